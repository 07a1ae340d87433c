// The viewer draws 16-bit frames whatever the desktop's depth: on a 32-bit desktop its
// back surface stays 5-6-5 and frames reach the window through GDI, in the same colours
// as on a 5-6-5 desktop, moving and at rest.
#include <gtest/gtest.h>

#include "BrowserStandIn.h"
#include "TestScenes.h"

namespace {

struct Frames {
    std::vector<uint8_t> ahead, turnedAtRest;
};

Frames framesOn(desktop::ScreenLayout layout) {
    BrowserStandIn browser(160, 120, layout);
    const std::string textures[4] = {"red.jpg", "green.jpg", "blue.jpg", "yellow.jpg"};
    browser.writeFile("room.txt", roomModel(boxRoom(0, 100, 400, 100, textures)));
    const std::pair<const char*, uint32_t> colours[] = {
        {"red.jpg", 0xE02020}, {"green.jpg", 0x20C020}, {"blue.jpg", 0x2020E0}, {"yellow.jpg", 0xE0E020}};
    for (const auto& [name, colour] : colours) EXPECT_TRUE(browser.writeJpeg(name, 64, 64, colour));
    browser.writeFile("scene.cfg", "objectstotal 1\nobjectwallstotal 8\nobject room.txt 0 0 0\n");
    Frames frames;
    if (!browser.open()) return frames;
    browser.embed("scene.cfg");
    browser.deliverAll();
    browser.wait(100);
    frames.ahead = browser.shot();
    for (int step = 0; step < 4; ++step) {
        desktop::pressKey(VK_LEFT);
        desktop::releaseKey(VK_LEFT);
        browser.pump();
    }
    browser.wait(1100);  // still long enough for the filtered frame
    frames.turnedAtRest = browser.shot();
    EXPECT_TRUE(browser.messageBoxes().empty());
    return frames;
}

TEST(DesktopDepth, AThirtyTwoBitDesktopShowsTheFramesOfASixteenBitOne) {
    const Frames sixteen = framesOn(desktop::ScreenLayout::Rgb565);
    const Frames thirtyTwo = framesOn(desktop::ScreenLayout::Xrgb8888);
    ASSERT_EQ(sixteen.ahead.size(), 160u * 120u * 3u);
    EXPECT_NE(sixteen.ahead, sixteen.turnedAtRest);  // the turn shows the green wall
    EXPECT_EQ(thirtyTwo.ahead, sixteen.ahead);
    EXPECT_EQ(thirtyTwo.turnedAtRest, sixteen.turnedAtRest);
}

}  // namespace
