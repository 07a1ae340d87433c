// Start-up and shutdown through the plug-in functions, and the first frames.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "BrowserStandIn.h"
#include "camera/MainProjector.h"
#include "display/Screen.h"
#include "lighting/Lights3D.h"
#include "memory/MemoryManager.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"

namespace {

constexpr uint32_t White = 0xFFFFFF;

std::vector<std::string> messagesOf(const BrowserStandIn& browser) {
    std::vector<std::string> texts;
    for (const auto& box : browser.messageBoxes()) texts.push_back(box.caption + ": " + box.text);
    return texts;
}

TEST(Startup, CentreAndProjectionScaleFollowTheScreenAndFieldOfView) {
    struct Case {
        int width, height;
        int cx, cy;
        float scale;
    };
    const double tan13 = std::tan(13.0 * 3.14159 / 180.0);
    const Case cases[] = {{640, 480, 320, 240, static_cast<float>(319 / (10 * tan13))},
                          {400, 300, 200, 150, static_cast<float>(199 / (10 * tan13))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        BrowserStandIn browser(c.width, c.height);
        browser.writeFile("scene.cfg", "");
        ASSERT_TRUE(browser.open());
        browser.embed("scene.cfg");
        ASSERT_NE(viewer.camera, nullptr);
        EXPECT_EQ(viewer.centreX, c.cx);
        EXPECT_EQ(viewer.centreY, c.cy);
        EXPECT_FLOAT_EQ(viewer.projectionScaleX, c.scale);
        EXPECT_FLOAT_EQ(viewer.projectionScaleY, c.scale);
        float d = 0, sx = 0, sy = 0;
        viewer.camera->getView(d, sx, sy);
        EXPECT_EQ(d, 10.0f);
        EXPECT_FLOAT_EQ(sx, (c.cx - 1) / c.scale);  // hw / k
        EXPECT_FLOAT_EQ(sy, (c.cy - 1) / c.scale);
    }
    EXPECT_NEAR(199 / (10 * tan13), 86.2, 0.05);
}

TEST(Startup, TurnsByTheInitialBiasAndResetsTheDragLimits) {
    BrowserStandIn browser;
    viewerSettings.swingDegMax = 1.0f;  // left by an earlier viewer of the module
    browser.writeFile("scene.cfg", "userinitrotatebias 90\n");
    ASSERT_TRUE(browser.open());
    browser.embed("scene.cfg");
    ASSERT_NE(viewer.camera, nullptr);
    Vector3D right, up, forward;
    viewer.camera->getAxes(right, up, forward);
    EXPECT_NEAR(forward.x, -1.0f, 1e-5);  // a quarter turn to the left of +y
    EXPECT_EQ(viewerSettings.swingDegMax, 20.0f);
    EXPECT_EQ(viewerSettings.tiltDegMax, 7.0f);
}

// A first manager that reports itself unusable, as one without memory would.
class UnusableManager : public MemoryManager {
public:
    UnusableManager() : MemoryManager(1) {}
    int isUsable() const override { return 0; }
};

TEST(Startup, FallsBackToTheConventionalManagerWithoutAMessage) {
    BrowserStandIn browser;
    setFirstMemoryManagerFactory([](uint32_t) -> MemoryManager* { return new UnusableManager(); });
    browser.writeFile("scene.cfg", "");
    ASSERT_TRUE(browser.open());
    browser.embed("scene.cfg");
    setFirstMemoryManagerFactory(nullptr);
    ASSERT_NE(viewer.memory, nullptr);
    EXPECT_EQ(typeid(*viewer.memory), typeid(MemoryManager));
    EXPECT_EQ(viewer.memory->capacity(), 900u);
    EXPECT_TRUE(messagesOf(browser).empty());
}

TEST(Startup, AConfigurationThatCannotBeOpenedFailsAfterScreenMemoryAndLights) {
    BrowserStandIn browser;
    ASSERT_TRUE(browser.open());
    browser.embed("absent.cfg");  // streamed under a name that is not in the folder
    EXPECT_EQ(messagesOf(browser),
              (std::vector<std::string>{"ERROR: Cannot open config tile (" + browser.path("absent.cfg") + ").\n",
                                        "ERROR: Error, cannot start Kelmira 95.\n"}));
    EXPECT_NE(viewer.memory, nullptr);
    ASSERT_NE(viewer.lights, nullptr);
    EXPECT_EQ(viewer.camera, nullptr);
    EXPECT_FALSE(IsWindow(browser.pluginWindow()));  // the plug-in window was destroyed
    browser.closeInstance();
    EXPECT_EQ(viewer.memory, nullptr);
    EXPECT_EQ(viewer.lights, nullptr);
}

TEST(Startup, ShutdownDestroysEverythingStartUpMade) {
    BrowserStandIn browser;
    browser.writeFile("scene.cfg", "objectstotal 4\nobject room.txt 0 0 0\n");
    ASSERT_TRUE(browser.open());
    browser.embed("scene.cfg");
    EXPECT_NE(viewer.scenery, nullptr);
    EXPECT_EQ(browser.fetched, (std::vector<std::string>{"room.txt"}));
    browser.pending.clear();  // the browser forgets the fetch; shutdown still frees its record
    browser.closeInstance();
    EXPECT_EQ(viewer.scenery, nullptr);
    EXPECT_EQ(viewer.camera, nullptr);
    EXPECT_EQ(viewer.lights, nullptr);
    EXPECT_EQ(viewer.memory, nullptr);
}

TEST(Frame, FirstPaintShowsWaitingOnWhiteMovedOnePixelLeftAndUp) {
    BrowserStandIn browser(160, 120);
    browser.writeFile("scene.cfg", "");
    ASSERT_TRUE(browser.open());
    browser.embed("scene.cfg");
    EXPECT_FALSE(frame.firstFrame);
    // The back surface lands one pixel up and left, so the area's last column and row
    // keep what was there before; the text's top-left row is cut off.
    EXPECT_EQ(browser.pixel(100, 60), White);
    EXPECT_EQ(browser.pixel(158, 118), White);
    EXPECT_NE(browser.pixel(159, 60), White);
    EXPECT_NE(browser.pixel(80, 119), White);
    int ink = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 11 * 8; ++x) ink += browser.pixel(x, y) != White;
    EXPECT_GT(ink, 20);  // "Waiting...." in black
}

// A tag without a size, or with one no surface can hold, leaves the viewer nothing to draw
// into: the area says so instead of staying blank.
TEST(Frame, WithoutASizeTheAreaSaysWhyItCannotDraw) {
    for (const char* width : {"0", "100000"}) {
        SCOPED_TRACE(width);
        BrowserStandIn browser(160, 120);
        browser.writeFile("scene.cfg", "");
        ASSERT_TRUE(browser.openWithTag({{"src", "scene.cfg"}, {"width", width}, {"height", "120"}}));
        browser.embed("scene.cfg");
        EXPECT_EQ(theScreen().backSurface(), nullptr);
        EXPECT_EQ(browser.pixel(100, 60), White);
        int ink = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 159; ++x) ink += browser.pixel(x, y) != White;
        EXPECT_GT(ink, 100);  // a line of text in black
    }
}

TEST(Frame, ALostPrimaryIsRestoredAtTheNextRedraw) {
    BrowserStandIn browser(160, 120);
    browser.writeFile("scene.cfg", "");
    ASSERT_TRUE(browser.open());
    browser.embed("scene.cfg");
    desktop::loseSurfaces();
    InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
    ASSERT_EQ(theScreen().primarySurface()->IsLost(), DDERR_SURFACELOST);
    browser.pump();
    EXPECT_EQ(theScreen().primarySurface()->IsLost(), DD_OK);
}

}  // namespace
