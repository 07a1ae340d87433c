// Viewpoints: where placeCamera puts the camera within the navigation's limits, what
// cameraViewpoint reads back, and the whole viewer starting at, moving to and reporting a
// viewpoint through the plug-in table.
#include "viewer/Viewpoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrowserStandIn.h"
#include "TestScenes.h"
#include "camera/Projector3D.h"
#include "viewer/Navigation.h"
#include "viewer/ViewerSettings.h"

namespace {

class PlaceCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigation = NavigationState();
        viewerSettings = ViewerSettings();
    }
    Viewpoint placedAndRead(const Viewpoint& viewpoint) {
        placeCamera(camera, viewpoint);
        Viewpoint read;
        EXPECT_TRUE(cameraViewpoint(camera, read));
        return read;
    }

    // Turned and walked away from the start, so that placing it must undo both.
    Projector3D camera{{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {7, 7, 7}, 10.0f, 5.0f, 5.0f, nullptr};
};

// The heading is a direction: any number of turns names one in -180..180.
TEST_F(PlaceCameraTest, HeadingIsTakenIntoOneTurn) {
    struct Case { float given, read; };
    const Case cases[] = {{90, 90}, {-90, -90}, {450, 90}, {-190, 170}, {180, 180}, {-180, 180}, {720, 0}, {1e9f, 280 - 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const Viewpoint read = placedAndRead({1, 2, 3, c.given, 0});
        EXPECT_NEAR(read.headingDegrees, c.read, 1e-3);
        EXPECT_NEAR(read.tiltDegrees, 0, 1e-4);
        EXPECT_EQ(read.x, 1);
        EXPECT_EQ(read.y, 2);
        EXPECT_EQ(read.z, 3);
    }
}

// A drag tilts no further than tiltDegMax while autoLevel is on; without autoLevel the
// view turns step by step, bounded only by straight up and down.
TEST_F(PlaceCameraTest, TiltStaysWhereADragCanTakeIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float tiltDegMax; int autoLevel; float given, read; };
    const Case cases[] = {
        {7, 1, 5, 5},      {7, 1, 30, 7},     {7, 1, -30, -7},  {-4, 1, 30, 4},     {0, 1, 10, 0},
        {nan, 1, 60, 60},  {1000, 1, 95, 90}, {7, 0, 30, 30},   {7, 0, -120, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tiltDegMax << " " << c.autoLevel << " " << c.given);
        viewerSettings.tiltDegMax = c.tiltDegMax;
        viewerSettings.autoLevel = c.autoLevel;
        const Viewpoint read = placedAndRead({0, 0, 0, 30, c.given});
        EXPECT_NEAR(read.tiltDegrees, c.read, 1e-3);
        EXPECT_NEAR(read.headingDegrees, 30, 1e-3);  // also straight up, from the right axis
        EXPECT_EQ(navigation.currentTilt, c.read);
        EXPECT_EQ(navigation.currentSwing, 0.0f);
    }
}

// The default viewpoint is the frame the viewer starts in, bit for bit, so that a render
// at it draws what a render without one does.
TEST_F(PlaceCameraTest, TheStartViewpointIsTheStartFrameExactly) {
    placeCamera(camera, {0, 0, 0, 0, 0});
    Vector3D right, up, forward, origin;
    camera.getAxes(right, up, forward);
    camera.getOrigin(origin);
    EXPECT_EQ(right, StartRight);
    EXPECT_EQ(up, StartUp);
    EXPECT_EQ(forward, StartForward);
    EXPECT_EQ(origin, (Vector3D{0, 0, 0}));
}

// A lean turns only the right and up axes: where the view looks is unchanged.
TEST_F(PlaceCameraTest, ALeanLeavesHeadingAndTilt) {
    placeCamera(camera, {0, 0, 0, 30, 5});
    camera.rotateAboutForward(15);
    Viewpoint read;
    ASSERT_TRUE(cameraViewpoint(camera, read));
    EXPECT_NEAR(read.headingDegrees, 30, 1e-3);
    EXPECT_NEAR(read.tiltDegrees, 5, 1e-3);
}

// Navigation goes on from the viewpoint: a drag in progress starts afresh, the drag's tilt
// is the viewpoint's (so a small drag sets a small absolute tilt), and the viewpoint is
// where limitToVisible takes a move back to.
TEST_F(PlaceCameraTest, NavigationGoesOnFromTheViewpoint) {
    navigateMouse(camera, 10, 10, RightButton);  // anchors a drag
    navigation.currentSwing = 6;
    placeCamera(camera, {4, 5, 6, 0, 5});
    EXPECT_FALSE(navigation.rightAnchor.present());
    EXPECT_EQ(navigation.savedViewpoint, (Vector3D{4, 5, 6}));
    navigateMouse(camera, 50, 50, RightButton);  // anchors anew
    navigateMouse(camera, 50, 52, RightButton);  // 2 pixels down: a tilt of 1 from level
    Viewpoint read;
    ASSERT_TRUE(cameraViewpoint(camera, read));
    EXPECT_NEAR(read.tiltDegrees, 1, 1e-3);
}

TEST_F(PlaceCameraTest, AFrameOfNoFiniteViewpointIsNotRead) {
    camera.setOrigin({std::numeric_limits<float>::infinity(), 0, 0});
    Viewpoint read{1, 1, 1, 1, 1};
    EXPECT_FALSE(cameraViewpoint(camera, read));
    EXPECT_EQ(read.x, 1);
}

constexpr uint32_t Red = 0xE02020, Green = 0x20C020, Blue = 0x2020E0, Yellow = 0xE0E020;

bool near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 12) return false;
    return true;
}

// One room around the origin: red ahead (+y), green to the left, blue to the right,
// yellow behind; its sphere is 300 across.
class ViewpointSceneTest : public ::testing::Test {
protected:
    void write(const std::string& settings) {
        const std::string walls[4] = {"red.jpg", "green.jpg", "blue.jpg", "yellow.jpg"};
        browser.writeFile("room.txt", roomModel(boxRoom(0, 400, 400, 100, walls)));
        for (auto [name, colour] : {std::pair{"red.jpg", Red}, {"green.jpg", Green}, {"blue.jpg", Blue},
                                    {"yellow.jpg", Yellow}})
            ASSERT_TRUE(browser.writeJpeg(name, 64, 64, colour));
        browser.writeFile("scene.cfg", "objectstotal 1\nobjectwallstotal 8\n" + settings + "\nobject room.txt 0 0 0\n");
        ASSERT_TRUE(browser.open());
    }
    void settle() {
        browser.deliverAll();
        browser.wait(100);
    }
    uint32_t centre() const { return browser.pixel(80, 60); }
    std::string readText() {
        Viewpoint read;
        return browser.viewpoint(read) == NPERR_NO_ERROR ? viewpointText(read) : "none";
    }

    BrowserStandIn browser{160, 120};
};

TEST_F(ViewpointSceneTest, TheFirstFrameOfTheSceneIsAtTheViewpointGivenBeforeIt) {
    struct Case { float heading; uint32_t ahead; };
    for (const Case& c : {Case{90, Green}, Case{-90, Blue}, Case{180, Yellow}, Case{0, Red}}) {
        SCOPED_TRACE(c.heading);
        BrowserStandIn& b = browser;
        write("");
        ASSERT_EQ(b.setViewpoint({0, 0, 0, c.heading, 0}), NPERR_NO_ERROR);
        b.embed("scene.cfg");
        settle();
        EXPECT_TRUE(near(centre(), c.ahead)) << std::hex << centre();
        b.closeInstance();
    }
}

TEST_F(ViewpointSceneTest, ARunningViewerGoesToAViewpointAndReportsWhereItIs) {
    write("");
    EXPECT_EQ(readText(), "none");  // nothing runs yet
    browser.embed("scene.cfg");
    settle();
    ASSERT_TRUE(near(centre(), Red));
    EXPECT_EQ(readText(), "0,0,0,0,0");
    ASSERT_EQ(browser.setViewpoint({0, 50, 0, 180, 0}), NPERR_NO_ERROR);
    browser.pump();
    EXPECT_TRUE(near(centre(), Yellow));
    for (int key : {VK_UP, VK_LEFT}) {
        desktop::pressKey(key);
        desktop::releaseKey(key);
    }
    browser.pump();
    EXPECT_EQ(readText(), "0,40,0,-177,0");  // 10 ahead, then turned 3 to the left
}

// The configuration's limits hold for a viewpoint as for a drag, and with limittovisible
// a move out of every sphere comes back to the viewpoint rather than to where the scene
// starts.
TEST_F(ViewpointSceneTest, TheScenesLimitsHold) {
    write("tiltdegmax 4\nlimittovisible\nuserleap 1000");
    ASSERT_EQ(browser.setViewpoint({0, -100, 0, 0, 30}), NPERR_NO_ERROR);
    browser.embed("scene.cfg");
    settle();
    EXPECT_EQ(readText(), "0,-100,0,0,4");
    desktop::pressButton(desktop::Button::Middle);  // a leap of 1000 leaves the sphere
    browser.moveTo(81, 60);
    desktop::releaseButton(desktop::Button::Middle);
    browser.pump();
    EXPECT_EQ(readText(), "0,-100,0,0,4");
}

}  // namespace
