// The window procedure through desktop input, and the hot-spot test on a real image store.
#include <gtest/gtest.h>

#include <cmath>

#include "BrowserStandIn.h"
#include "camera/MainProjector.h"
#include "memory/MemoryManager.h"
#include "pixmap/JpegPixmapTable.h"
#include "raster/Raster.h"
#include "viewer/HotSpots.h"
#include "viewer/ViewerState.h"

namespace {

// Drives the plug-in window with simulated desktop input and checks the camera, frame state and
// mouse capture that result, then tests hot-spot picking and link names by direct calls. In the
// window tests input comes first, pump or wait lets the window handle it, and only then is the
// shared viewer state read. HotSpotTest embeds no scene: it fills a store of its own and sets by
// hand the values that picking reads.
class WindowProcedureTest : public ::testing::Test {
protected:
    void SetUp() override {
        browser.writeFile("scene.cfg", "objectstotal 1\n");
        ASSERT_TRUE(browser.open());
        browser.embed("scene.cfg");
        // The tests dereference the camera unchecked; a fatal failure in SetUp keeps their bodies
        // from running.
        ASSERT_NE(viewer.camera, nullptr);
    }
    Vector3D forward() {
        Vector3D right, up, ahead;
        viewer.camera->getAxes(right, up, ahead);
        return ahead;
    }

    BrowserStandIn browser{160, 120};
};

TEST_F(WindowProcedureTest, ArrowKeysMoveTheCameraWithoutABoxAndEscapeCloses) {
    desktop::pressKey(VK_LEFT);
    browser.pump();
    // The view starts along +y and a left turn makes x negative, hence the minus sign: after one
    // key press forward is about (-0.052, 0.999), a heading of 3 degrees.
    EXPECT_NEAR(std::atan2(-forward().x, forward().y) * 57.29578f, 3.0f, 1e-3);
    EXPECT_TRUE(browser.messageBoxes().empty());
    desktop::pressKey(VK_ESCAPE);
    browser.pump();
    EXPECT_NE(std::find(browser.browserMessages.begin(), browser.browserMessages.end(), WM_CLOSE),
              browser.browserMessages.end());
}

TEST_F(WindowProcedureTest, ThirtyPixelRightDragDownTiltsBySevenDegrees) {
    browser.moveTo(50, 40);
    desktop::pressButton(desktop::Button::Right);
    browser.moveTo(50, 41);  // the drag's anchor
    browser.moveTo(50, 71);
    browser.pump();
    // Forward has unit length, so the arcsine of its z is the tilt. The 7 degrees are the default
    // tiltDegMax, which this configuration leaves alone, and not a measure of the 30 pixels.
    EXPECT_NEAR(std::asin(forward().z) * 57.29578f, 7.0f, 1e-3);
    desktop::releaseButton(desktop::Button::Right);
}

TEST_F(WindowProcedureTest, TheCursorCapturedInsideIsReleasedOutside) {
    browser.moveTo(20, 20);
    browser.pump();
    EXPECT_EQ(GetCapture(), browser.pluginWindow());
    browser.moveTo(200, 20);  // beyond the area's right edge
    browser.pump();
    EXPECT_EQ(GetCapture(), nullptr);
}

// The redraw draws with the bilinear filter while the view is at rest.
TEST_F(WindowProcedureTest, TimerOneBringsTheViewToRestAndAKeyMovesItAgain) {
    browser.moveTo(20, 20);
    browser.pump();
    EXPECT_FALSE(frame.viewAtRest);
    browser.wait(1100);  // two ticks of timer 1 with the cursor still
    EXPECT_TRUE(frame.viewAtRest);
    desktop::pressKey(VK_UP);
    browser.pump();
    EXPECT_FALSE(frame.viewAtRest);
}

// A store with one linked image whose projected corners span x 10..40, y 10..30.
class HotSpotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(browser.writeJpeg("link.jpg", 8, 8, 0x3366CC));
        const Vector3D corners[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
        id = store.addFile(browser.path("link.jpg").c_str(), "room2.page", corners, PixmapKind::None, false, false);
        // hotSpotTest answers 0 for no image, so an id of 0 could not be told from a miss.
        ASSERT_GT(id, 0);
        PixmapEntry* image = store.entry(id);
        ASSERT_TRUE(image->hasLink);
        // No camera renders here, so the drawn mark and the projected corners are filled in
        // directly.
        image->drawn = 1;
        image->link->extent[0] = {10, 10, 5};
        image->link->extent[1] = {10, 30, 5};
        image->link->extent[2] = {40, 10, 5};
    }

    BrowserStandIn browser;
    MemoryManager memory{16};
    // Declared after memory because it takes its address; members are destroyed in reverse order,
    // so the store goes first.
    JpegPixmapTable store{4, &memory, nullptr};
    int id = 0;
};

TEST_F(HotSpotTest, StrictlyInsideTheRectanglePicksTheImage) {
    struct Case {
        int x, y;
        bool inside;
    };
    // The hits come before the misses, so the later cases also show that hover and the cursor
    // shape are set back. (11, 29) lies one pixel inside two edges, while x = 10 or 40 and y = 10
    // or 30 lie on an edge and miss.
    const Case cases[] = {{20, 20, true}, {11, 29, true}, {10, 20, false}, {40, 20, false},
                          {20, 10, false}, {20, 30, false}, {5, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(hotSpotTest(&store, c.x, c.y), c.inside ? id : 0);
        EXPECT_EQ(store.entry(id)->link->hover, c.inside ? 1 : 0);
        EXPECT_EQ(desktop::cursorShape(), c.inside ? desktop::CursorShape::UpArrow : desktop::CursorShape::Arrow);
    }
}

TEST_F(HotSpotTest, OnlyImagesDrawnSinceTheLastKeyCanBePicked) {
    // The corners keep their values and (20, 20) is still inside them, so the miss comes from the
    // cleared mark alone.
    clearDrawnMarks(&store);
    EXPECT_EQ(hotSpotTest(&store, 20, 20), 0);
    hotSpotTest(nullptr, 20, 20);  // without a store the cursor stays as it was
    EXPECT_EQ(desktop::cursorShape(), desktop::CursorShape::Arrow);
}

TEST(LinkPage, CutsAtTheFirstDotAndAddsHtml) {
    struct Case {
        const char* link;
        const char* page;
    };
    const Case cases[] = {{"room2.page", "room2.html"}, {"room2", "room2.html"}, {"a.b.c", "a.html"}, {".x", ".html"}};
    char page[32];
    for (const Case& c : cases) {
        EXPECT_TRUE(linkPage(c.link, page, sizeof page));
        EXPECT_STREQ(page, c.page);
    }
    // There is no dot to cut at, so the 39 characters plus ".html" and the terminator would need
    // 45 bytes, and page holds 32.
    EXPECT_FALSE(linkPage("a-link-text-that-is-far-too-long-for-it", page, sizeof page));
}

}  // namespace
