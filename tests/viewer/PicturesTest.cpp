// The picture the viewer draws in: asked for through the plug-in table, turned by the
// picture key, and drawn finer at rest.
#include <gtest/gtest.h>

#include "BrowserStandIn.h"
#include "TestScenes.h"
#include "platform/Desktop.h"
#include "viewer/Pictures.h"

namespace {

constexpr uint32_t Blue = 0x2020E0, Red = 0xE02020;

// A side wall from behind the eye to 475 ahead and a picture hung 1 unit in front of it
// from 290 to 430 ahead: the painter's sort draws the wall last, over the picture.
class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestWall wall{{{50, -500, 30}, {50, -500, -30}, {50, 475, -30}, {50, 475, 30}}, {-1, 0, 0}, "blue.jpg", 64, ""};
        TestWall picture{{{49, 290, 20}, {49, 290, -20}, {49, 430, -20}, {49, 430, 20}}, {-1, 0, 0}, "red.jpg", 64, ""};
        browser.writeFile("room.txt", roomModel({picture, wall}));
        ASSERT_TRUE(browser.writeJpeg("blue.jpg", 64, 64, Blue));
        ASSERT_TRUE(browser.writeJpeg("red.jpg", 64, 64, Red));
        browser.writeFile("scene.cfg", "fullscreenviewdeg 60\nobjectstotal 1\nobjectwallstotal 4\nobject room.txt 0 0 0\n");
        ASSERT_TRUE(browser.open());
    }
    void start() {
        browser.embed("scene.cfg");
        browser.deliverAll();
        browser.wait(100);
    }
    void pressPictureKey() {
        desktop::pressKey(PictureKey);
        desktop::releaseKey(PictureKey);
        browser.pump();
    }
    // The picture's middle: red where it shows, blue where the wall hides it.
    bool pictureShows() const { return (browser.pixel(98, 60) >> 16) > 0x80; }

    BrowserStandIn browser{160, 120};
};

}  // namespace

// Faithful by default; the key turns the enhanced picture on, in which the picture shows,
// and off again, back to the faithful frame exactly.
TEST_F(PicturesTest, TheKeyTurnsTheEnhancedPictureOnAndOff) {
    start();
    PictureMode mode = PictureMode::Enhanced;
    ASSERT_EQ(browser.picture(mode), NPERR_NO_ERROR);
    EXPECT_EQ(mode, PictureMode::Faithful);
    EXPECT_FALSE(pictureShows());
    const std::vector<uint8_t> faithful = browser.shot();

    pressPictureKey();
    ASSERT_EQ(browser.picture(mode), NPERR_NO_ERROR);
    EXPECT_EQ(mode, PictureMode::Enhanced);
    EXPECT_TRUE(pictureShows());

    pressPictureKey();
    EXPECT_EQ(browser.shot(), faithful);
    EXPECT_TRUE(browser.messageBoxes().empty());
}

// Asked for before the scene arrives, the enhanced picture is drawn from the first frame;
// at rest its frame is drawn at 3x and filtered down: the picture's edges take colours
// between the picture's and the wall's that no moving frame has.
TEST_F(PicturesTest, TheEnhancedPictureAskedForIsDrawnFromTheStartAndFinerAtRest) {
    ASSERT_EQ(browser.setPicture(PictureMode::Enhanced), NPERR_NO_ERROR);
    start();
    EXPECT_TRUE(pictureShows());
    const auto mixed = [this] {
        int count = 0;
        for (int y = 40; y < 80; ++y)
            for (int x = 85; x < 110; ++x) {
                const uint32_t p = browser.pixel(x, y);
                const int red = p >> 16, blue = p & 0xFF;
                count += red > 0x40 && red < 0xB0 && blue > 0x40 && blue < 0xB0;
            }
        return count;
    };
    EXPECT_EQ(mixed(), 0);
    browser.wait(1200);  // the mouse still: the redraw timer's frame at rest
    EXPECT_GT(mixed(), 3);
    EXPECT_TRUE(pictureShows());
}
