// The configuration parse: keywords, comments, range tests, the scene container and the
// object and stroke requests.
#include "viewer/Configuration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BrowserStandIn.h"
#include "viewer/DynamicScenery.h"
#include "viewer/Requests.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"

namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The container and the request records are globals that outlive the fixture's members.
        // With no instance open, closing the browser does not hand the records back through
        // urlnotify, so they are freed here.
        delete viewer.scenery;
        viewer.scenery = nullptr;
        freeObjectRequests();
    }
    int parse(const std::string& text) {
        // The same file is overwritten each time, so a second parse in a test sees only its new
        // text.
        browser.writeFile("scene.cfg", text);
        return parseConfiguration(browser.path("scene.cfg").c_str(), browser.pluginWindow(), browser.instance());
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& box : browser.messageBoxes()) texts.push_back(box.caption + ": " + box.text);
        return texts;
    }
    const ObjectRequest& request(size_t k) const {
        // The record is owned by the viewer, so the reference is good only until
        // freeObjectRequests. at() throws if the parse made fewer requests than the test expects.
        return *static_cast<const ObjectRequest*>(browser.pending.at(k).notifyData);
    }

    BrowserStandIn browser;
};

TEST_F(ConfigurationTest, KeywordsAreCaseInsensitiveAndOtherWordsAreSkipped) {
    // "banner" is no keyword and must be passed over without a message. No visible range is given,
    // so the request shows the default of 300.
    EXPECT_EQ(parse("banner OBJECTRADIUS 5 ObjectScaling 2 objectrotatebias 45\nobject room.txt 1 2 3\n"), 1);
    ASSERT_EQ(browser.fetched, (std::vector<std::string>{"room.txt"}));
    const ObjectRequest& room = request(0);
    EXPECT_EQ(room.stage, 0);
    EXPECT_EQ(room.kind, PolygonModelEntry);
    EXPECT_EQ(room.position, (Vector3D{1, 2, 3}));
    EXPECT_EQ(room.visibleRange, 300.0f);
    EXPECT_EQ(room.placement.radius, 5.0f);
    EXPECT_EQ(room.placement.scaling, 2.0f);
    EXPECT_EQ(room.placement.rotateBiasDegrees, 45.0f);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigurationTest, IllegalValuesAreReportedAndDropped) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each value lies just outside its range or well below it. For the last, 2 x 1073741824 + 2 =
    // 2147483650, above the largest int, 2147483647.
    const Case cases[] = {
        {"objectradius 0", "ERROR: Illegal ObjectRadius: 0.000000\n"},
        {"objectvisiblerangeradius -2.5", "ERROR: Illegal ObjectVisibleRangeRadius: -2.500000\n"},
        {"objectscaling 0", "ERROR: Illegal ObjectScaling: 0.000000\n"},
        {"objectwallstotal 0", "ERROR: Illegal ObjectWallsTotal: 0\n"},
        // 2 x walls + 2 would not fit an int.
        {"objectwallstotal 1073741824", "ERROR: Illegal ObjectWallsTotal: 1073741824\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        browser.clearMessageBoxes();
        // The queue holds bare pointers to the records freed next. Emptying it also makes
        // request(0) the one from this case.
        browser.pending.clear();
        freeObjectRequests();
        // An illegal value does not fail the parse: the object line after it is still read and
        // must carry the defaults checked below.
        EXPECT_EQ(parse(std::string(c.line) + "\nobject a.txt 0 0 0\n"), 1);
        EXPECT_EQ(messages(), (std::vector<std::string>{c.message}));
        ASSERT_EQ(browser.pending.size(), 1u);
        EXPECT_EQ(request(0).placement.radius, 400.0f);
        EXPECT_EQ(request(0).visibleRange, 300.0f);
        EXPECT_EQ(request(0).placement.scaling, 1.0f);
        EXPECT_EQ(request(0).capacityD, 30);
    }
}

TEST_F(ConfigurationTest, ObjectAndStrokeLinesSizeTheirRequests) {
    EXPECT_EQ(parse("objectwallstotal 8\nobject a.txt 0 0 0\nobjectvisiblerangeradius 50\n"
                    "stroke s.stk 4 5 6 10 40 20\n"),
              1);
    ASSERT_EQ(browser.fetched, (std::vector<std::string>{"a.txt", "s.stk"}));
    const ObjectRequest& wall = request(0);
    // With 8 walls the capacities are 2 x 8 + 2 = 18, 8 + 1 = 9, 18 again, and 8 itself.
    EXPECT_EQ(std::vector<int>({wall.capacityA, wall.capacityB, wall.capacityC, wall.capacityD}),
              std::vector<int>({18, 9, 18, 8}));
    const ObjectRequest& stroke = request(1);
    EXPECT_EQ(stroke.kind, StrokeModelEntry);
    EXPECT_EQ(stroke.visibleRange, 50.0f);  // placement values in force when the line is read
    // The line's last three numbers, 10 40 20, do not land in order: the first goes to capacityD,
    // the next two to capacityA and capacityB.
    EXPECT_EQ(std::vector<int>({stroke.capacityA, stroke.capacityB, stroke.capacityC, stroke.capacityD}),
              std::vector<int>({40, 20, 0, 10}));
}

// A billboard line names an image file and its place; the image store holds two images.
TEST_F(ConfigurationTest, BillboardLinesAskForTheirImage) {
    EXPECT_EQ(parse("objectscaling 3\nbillboard face.hpc 4 5 6\n"), 1);
    ASSERT_EQ(browser.fetched, (std::vector<std::string>{"face.hpc"}));
    const ObjectRequest& billboard = request(0);
    EXPECT_EQ(billboard.kind, BillboardEntry);
    EXPECT_EQ(billboard.position.y, 5.0f);
    EXPECT_EQ(billboard.placement.scaling, 3.0f);
    EXPECT_EQ(std::vector<int>({billboard.capacityA, billboard.capacityB, billboard.capacityC, billboard.capacityD}),
              std::vector<int>({0, 0, 0, 1}));
}

TEST_F(ConfigurationTest, LinesWithoutTheirValuesAskForNothing) {
    // Each line is one number short, so the read of its last value meets the next keyword or the
    // end of the file. The line is dropped without failing the parse.
    EXPECT_EQ(parse("object a.txt 1 2\nstroke b.stk 0 0 0 1 2\nbillboard c.hpc 0 0\n"), 1);
    EXPECT_TRUE(browser.fetched.empty());
}

TEST_F(ConfigurationTest, CommentsRunToTheLineEndForAtMost79Characters) {
    // A rest of exactly 79 characters is discarded whole, its last word included.
    const std::string rest79 = " " + std::string(63, 'x') + "objectscaling 3";
    // 1 space, 63 x's and the 15 characters of "objectscaling 3" make 79. The check keeps the test
    // at the exact limit if the text is edited.
    ASSERT_EQ(rest79.size(), 79u);
    EXPECT_EQ(parse("// objectradius 5\n//" + rest79 + "\nobjectrotatex 7\n"), 1);
    EXPECT_EQ(viewerSettings.objectRadius, 400.0f);
    EXPECT_EQ(viewerSettings.objectScaling, 1.0f);
    // Shows that reading resumes with the line after a comment of full length.
    EXPECT_EQ(viewerSettings.objectRotateX, 7.0f);
    // A longer rest goes on being read as words.
    EXPECT_EQ(parse("//" + std::string(80, ' ') + "objectscaling 3\n"), 1);
    EXPECT_EQ(viewerSettings.objectScaling, 3.0f);
}

TEST_F(ConfigurationTest, AValueThatIsNoNumberIsReadAgainAsAWord) {
    // The number wanted after objectradius meets "objectscaling": the radius stays 400 and the
    // word is then taken as a keyword with its own value 2. The last value ends at the end of the
    // file, without a newline.
    EXPECT_EQ(parse("objectradius objectscaling 2 mousexstep 0.5"), 1);
    EXPECT_EQ(viewerSettings.objectRadius, 400.0f);
    EXPECT_EQ(viewerSettings.objectScaling, 2.0f);
    EXPECT_EQ(viewerSettings.mouseXStep, 0.5f);
}

// Values are read as a formatted read takes them: the number at the start of the word,
// and what follows it is read as the next word.
TEST_F(ConfigurationTest, AValueIsTheNumberAtTheStartOfItsWord) {
    // "12abc" gives 12 and leaves "abc", an unknown word. The integer read of "8.0" stops at the
    // point and leaves ".0", skipped likewise. "5//comment" gives 5 and then starts a comment, and
    // "3objectrotatex" gives 3 and then a keyword.
    EXPECT_EQ(parse("userleap 12abc objectwallstotal 8.0 objectradius 5//comment objectscaling 9\n"
                    "mouseystep 3objectrotatex 4"),
              1);
    EXPECT_EQ(viewerSettings.userLeap, 12.0f);
    EXPECT_EQ(viewerSettings.objectWallsTotal, 8);
    EXPECT_EQ(viewerSettings.objectRadius, 5.0f);
    EXPECT_EQ(viewerSettings.objectScaling, 1.0f);  // in the comment
    EXPECT_EQ(viewerSettings.mouseYStep, 3.0f);
    EXPECT_EQ(viewerSettings.objectRotateX, 4.0f);
}

TEST_F(ConfigurationTest, SettingsWithoutEffectAreReadAndKept) {
    // The three words before tiltdegmax take no value; each sets its flag by being present, and
    // noautolevel sets its flag to 0.
    EXPECT_EQ(parse("generalviewdeg 40 polhemusxaxis 1 2 3 shaftencodercountgate 9 shadingparameter 1 2 3 4 5 "
                    "limittovisible noautolevel usemousebuttonleap tiltdegmax 3"),
              1);
    EXPECT_EQ(viewerSettings.accepted.generalViewDeg, 40.0f);
    // The general view angle is stored apart, so the full-screen angle keeps its default.
    EXPECT_EQ(viewerSettings.fullScreenViewDeg, 26.0f);
    EXPECT_EQ(viewerSettings.accepted.polhemusXAxis[2], 3.0f);
    EXPECT_EQ(viewerSettings.accepted.shaftEncoderCountGate, 9);
    // Checking the last of the five values shows that the whole row was read, as does index 2 of
    // the axis above.
    EXPECT_EQ(viewerSettings.shadingParameters[4], 5.0f);
    EXPECT_EQ(viewerSettings.limitToVisible, 1);
    EXPECT_EQ(viewerSettings.autoLevel, 0);
    EXPECT_EQ(viewerSettings.useMouseButtonLeap, 1);
    EXPECT_EQ(viewerSettings.tiltDegMax, 3.0f);
}

TEST_F(ConfigurationTest, PlacementResetsAtEachParseWhileOtherSettingsCarryOver) {
    EXPECT_EQ(parse("objectradius 5 objectwallstotal 4 userleap 50"), 1);
    // Even an empty file restores the placement defaults, so one scene's radius or wall count does
    // not leak into the next, while userLeap keeps the 50 from the first parse.
    EXPECT_EQ(parse(""), 1);
    EXPECT_EQ(viewerSettings.objectRadius, 400.0f);
    EXPECT_EQ(viewerSettings.objectWallsTotal, 30);
    EXPECT_EQ(viewerSettings.userLeap, 50.0f);
    EXPECT_EQ(viewer.scenery, nullptr);  // the empty file made no container
}

TEST_F(ConfigurationTest, ObjectsTotalMakesTheContainerOnce) {
    // The repeated line is reported and skipped: the first count of 10 stands and the parse still
    // succeeds.
    EXPECT_EQ(parse("objectstotal 10\nobjectstotal 3\n"), 1);
    ASSERT_NE(viewer.scenery, nullptr);
    EXPECT_EQ(viewer.scenery->entryCount(), 10u);
    EXPECT_EQ(messages(), (std::vector<std::string>{"ERROR: Duplicate \"ObjectsTotal\" not allowed, discarded.\n"}));
}

TEST_F(ConfigurationTest, AnImpossibleObjectsTotalFailsTheParse) {
    // One count below the accepted range and one above it. Unlike an illegal placement value, this
    // ends the parse at once, so the object line that follows asks for nothing.
    for (const char* count : {"-1", "70000"}) {
        SCOPED_TRACE(count);
        browser.clearMessageBoxes();
        EXPECT_EQ(parse(std::string("objectstotal ") + count + "\nobject a.txt 0 0 0\n"), 0);
        EXPECT_EQ(viewer.scenery, nullptr);
        EXPECT_EQ(messages(), (std::vector<std::string>{"ERROR: No array entry for objects.\n"}));
        EXPECT_TRUE(browser.fetched.empty());
    }
}

TEST_F(ConfigurationTest, AFileThatCannotBeOpenedFails) {
    const std::string missing = browser.path("missing.cfg");
    // Nothing is written under this name, so the open fails, and the message must quote the path
    // exactly as passed.
    EXPECT_EQ(parseConfiguration(missing.c_str(), browser.pluginWindow(), browser.instance()), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"ERROR: Cannot open config tile (" + missing + ").\n"}));
}

}  // namespace
