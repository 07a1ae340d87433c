// The arrival of configured model files: registration, its errors and failed fetches.
#include <gtest/gtest.h>

#include "BrowserStandIn.h"
#include "viewer/DynamicScenery.h"
#include "viewer/ViewerState.h"

namespace {

// The comparisons are exact, so the spelling and the trailing newline are part of what is
// expected. The text is a box's caption and text as messages() joins them.
const char* const RegistrationError = "ERROR: Object registation error: ObjectsTotal too small or out of memory\n";

class ArrivalTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need that. Object files are written after this call,
    // since they are only taken up when deliverAll() runs.
    void start(const std::string& configuration) {
        browser.writeFile("scene.cfg", configuration);
        ASSERT_TRUE(browser.open());
        browser.embed("scene.cfg");
        ASSERT_NE(viewer.camera, nullptr);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& box : browser.messageBoxes()) texts.push_back(box.caption + ": " + box.text);
        return texts;
    }

    BrowserStandIn browser;
};

// Far from the viewpoint, so that nothing is loaded: only registration is seen.
TEST_F(ArrivalTest, RegistersEachArrivedFileUnderItsLocalPath) {
    // Three objects for a total of 2: the third arrival finds no free entry and raises the single
    // expected message, though deliverAll() still counts 3.
    start("objectstotal 2\nobject a.txt 1000 0 0\nobject b.txt 2000 0 0\nobject c.txt 3000 0 0\n");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) browser.writeFile(name, "");
    EXPECT_EQ(browser.deliverAll(), 3);
    EXPECT_STREQ(viewer.scenery->entryName(1), browser.path("a.txt").c_str());
    EXPECT_STREQ(viewer.scenery->entryName(2), browser.path("b.txt").c_str());
    EXPECT_EQ(messages(), (std::vector<std::string>{RegistrationError}));
    Vector3D position;
    float range = 0;
    ASSERT_TRUE(viewer.scenery->getEntryPosition(2, position, range));
    EXPECT_EQ(position, (Vector3D{2000, 0, 0}));
    // The configuration sets no radius, so this is the default; the nearest object, 1000 units
    // off, lies well outside it.
    EXPECT_EQ(range, 300.0f);
    EXPECT_FALSE(viewer.scenery->isEntryLoaded(1));  // not around the viewpoint
}

TEST_F(ArrivalTest, WithoutAContainerTheArrivalIsDiscardedWithTheRegistrationError) {
    // With no objectstotal line no scenery is created, so even a first object cannot be
    // registered.
    start("object a.txt 0 0 0\n");
    browser.writeFile("a.txt", "");
    browser.deliverAll();
    EXPECT_EQ(viewer.scenery, nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{RegistrationError}));
}

TEST_F(ArrivalTest, AFailedFetchIsReportedAndNeverTakesThePreviousFile) {
    // A total of 4 leaves room to spare, so entry 2 can stay empty only because its fetch failed.
    start("objectstotal 4\nobject a.txt 1000 0 0\nobject missing.txt 2000 0 0\n");
    browser.writeFile("a.txt", "");
    // Capture starts after start(), so that only output from the deliveries is compared.
    testing::internal::CaptureStdout();
    browser.deliverAll();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(browser.failed, (std::vector<std::string>{"missing.txt"}));
    EXPECT_EQ(output, "\a[missing.txt]: FETCH ERROR\a\n\r");
    EXPECT_TRUE(viewer.scenery->isValidEntry(1));
    EXPECT_FALSE(viewer.scenery->isValidEntry(2));  // a.txt was not registered a second time
    EXPECT_TRUE(messages().empty());
}

TEST_F(ArrivalTest, FilesOfAReplacedConfigurationAreNotRegistered) {
    start("objectstotal 2\nobject a.txt 1000 0 0\n");
    browser.writeFile("second.cfg", "objectstotal 2\nobject b.txt 2000 0 0\n");
    browser.embed("second.cfg");  // the same instance starts again before a.txt is in
    for (const char* name : {"a.txt", "b.txt"}) browser.writeFile(name, "");
    // Both fetches are delivered, the outdated one too, but only b.txt takes an entry, and it
    // takes the first.
    EXPECT_EQ(browser.deliverAll(), 2);
    EXPECT_STREQ(viewer.scenery->entryName(1), browser.path("b.txt").c_str());
    EXPECT_FALSE(viewer.scenery->isValidEntry(2));
    EXPECT_TRUE(messages().empty());
}

}  // namespace
