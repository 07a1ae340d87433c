// The whole viewer on small scenes, seen from outside: two rooms of textured walls along
// the y axis, walking from one into the other, a link, a texture that never comes, and
// textures that arrive after their room was left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BrowserStandIn.h"
#include "TestScenes.h"
#include "camera/MainProjector.h"
#include "memory/MemoryManager.h"
#include "models/TextureRequest.h"
#include "pixmap/JpegPixmapTable.h"
#include "viewer/Arrival.h"
#include "viewer/DynamicScenery.h"
#include "viewer/ViewerState.h"

namespace {

constexpr uint32_t Red = 0xE02020, Green = 0x20C020, Blue = 0x2020E0, Yellow = 0xE0E020;
constexpr uint32_t Magenta = 0xE020E0, Grey = 0x808080;

// Each channel within what JPEG and 5-6-5 storage may change.
bool near(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 12) return false;
    return true;
}

::testing::AssertionResult colourIs(uint32_t seen, uint32_t wanted) {
    if (near(seen, wanted)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "saw 0x" << seen << ", wanted about 0x" << wanted;
}

// Room 1 around the origin: a long box, its front wall 400 ahead and 100 to either side,
// so the side walls lie just outside the 26-degree view. Room 2 the same around
// (0, 1000, 0). Spheres of 300: the viewpoint passes from one to the other by walking
// 700 forward, which the middle button does in two leaps.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string room1[4] = {"red.jpg", "green.jpg", "blue.jpg", "yellow.jpg"};
        std::vector<TestWall> walls1 = boxRoom(0, 100, 400, 100, room1);
        walls1[FrontWall].link = "page2.htm";
        const std::string room2[4] = {"magenta.jpg", "grey.jpg", "grey.jpg", "grey.jpg"};
        browser.writeFile("room1.txt", roomModel(walls1));
        browser.writeFile("room2.txt", roomModel(boxRoom(0, 100, 400, 100, room2)));
        for (auto [name, colour] : {std::pair{"red.jpg", Red}, {"green.jpg", Green}, {"blue.jpg", Blue},
                                    {"yellow.jpg", Yellow}, {"magenta.jpg", Magenta}, {"grey.jpg", Grey}})
            ASSERT_TRUE(browser.writeJpeg(name, 64, 64, colour));
        browser.writeFile("figure.stk", "stroke 0 0 0 0 0 50 1 0 0\n");
        browser.writeFile("scene.cfg",
                          "objectstotal 3\nobjectwallstotal 8\nuserleap 350\n"
                          "object room1.txt 0 0 0\nobject room2.txt 0 1000 0\n"
                          "objectvisiblerangeradius 50\nstroke figure.stk 0 -2000 0 4 20 10\n");
        ASSERT_TRUE(browser.open());
        browser.embed("scene.cfg");
    }
    // Every fetch served (the configured files, then the textures they lead to), then a
    // frame.
    void settle() {
        browser.deliverAll();
        browser.wait(100);
    }
    uint32_t centre() const { return browser.pixel(80, 60); }
    void leap() {
        desktop::pressButton(desktop::Button::Middle);
        browser.moveTo(81, 60);
        desktop::releaseButton(desktop::Button::Middle);
        browser.moveTo(80, 60);
        browser.pump();
    }
    int polygonsOf(unsigned entry) {
        Object3D* drawable = viewer.scenery->entryDrawable(entry);
        if (!drawable) return -1;
        int polygons = 0, vertices = 0, slots = 0, attributes = 0;
        drawable->reportSizes(polygons, vertices, slots, attributes);
        return polygons;
    }

    BrowserStandIn browser{160, 120};
};

TEST_F(SceneTest, ShowsTheWallAheadThenTurnsLeftTowardsTheLeftWall) {
    settle();
    EXPECT_TRUE(colourIs(centre(), Red));
    EXPECT_TRUE(colourIs(browser.pixel(4, 60), Red));
    desktop::pressKey(VK_LEFT);
    browser.pump();
    EXPECT_TRUE(colourIs(centre(), Red));
    EXPECT_TRUE(colourIs(browser.pixel(4, 60), Green));  // the left wall enters from the left
    EXPECT_TRUE(browser.messageBoxes().empty());
}

TEST_F(SceneTest, EveryFrameStartsFromBlackWhereNothingIsDrawn) {
    settle();
    ASSERT_TRUE(colourIs(centre(), Red));
    viewer.camera->setOrigin(Vector3D{5000, 5000, 0});  // inside no entry's sphere
    InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
    browser.pump();
    EXPECT_TRUE(colourIs(centre(), 0x000000));           // not the red wall of the last frame
    EXPECT_TRUE(colourIs(browser.pixel(2, 3), 0x000000));  // nor the placeholder's text
}

TEST_F(SceneTest, ImagesFaceWhereTheyHangAndTheViewVectorFollowsTheCamera) {
    settle();
    JpegPixmapTable* store = viewer.scenery->entryImageStore(1);
    ASSERT_NE(store, nullptr);
    int checked = 0;
    for (int id = 1; id <= store->getCount(); ++id) {
        const char* name = store->getName(id);
        if (!name) continue;
        const std::string file = name;
        const Vector3D facing = store->orientation(id);
        if (file.find("red.jpg") != std::string::npos) {
            EXPECT_NEAR(facing.y, 1.0f, 1e-4);  // the front wall's centre lies ahead
            ++checked;
        } else if (file.find("green.jpg") != std::string::npos) {
            EXPECT_NEAR(facing.x, -1.0f, 1e-4);  // the left wall's to the left
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
    EXPECT_NEAR(store->viewVector().y, 1.0f, 1e-4);
    desktop::pressKey(VK_LEFT);
    browser.pump();
    EXPECT_NEAR(store->viewVector().x, -std::sin(3.0f * 3.1415926f / 180.0f), 1e-4);
}

TEST_F(SceneTest, WalkingIntoTheSecondSphereShowsTheSecondRoomAndUnloadsTheFirst) {
    settle();
    browser.wait(1000);  // timer 2 brings every image of the room into memory
    const uint64_t oneRoom = viewer.memory->bytesInUse();
    ASSERT_GT(oneRoom, 4u * 64 * 64 * 2);
    leap();
    EXPECT_EQ(viewer.scenery->currentEntry(), 0u);  // between the spheres: nothing around
    leap();
    settle();
    browser.wait(1000);
    EXPECT_EQ(viewer.scenery->currentEntry(), 2u);
    EXPECT_FALSE(viewer.scenery->isEntryLoaded(1));
    EXPECT_TRUE(colourIs(centre(), Magenta));
    const uint64_t secondRoom = viewer.memory->bytesInUse();
    EXPECT_LT(secondRoom, oneRoom + oneRoom / 4);  // one room's worth, not two
    EXPECT_GT(secondRoom + secondRoom / 4, oneRoom);
}

TEST_F(SceneTest, HoveringTheLinkShowsTheUpArrowAndADoubleClickOpensItsPage) {
    settle();
    browser.moveTo(60, 50);
    browser.pump();
    EXPECT_EQ(desktop::cursorShape(), desktop::CursorShape::UpArrow);
    for (int click = 0; click < 2; ++click) {
        desktop::pressButton(desktop::Button::Left);
        desktop::releaseButton(desktop::Button::Left);
    }
    browser.pump();
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"ObjectViewer: page2.html"}));
}

TEST_F(SceneTest, ALinkOfAnUnloadedRoomOpensNothing) {
    settle();
    browser.moveTo(60, 50);
    browser.pump();
    ASSERT_EQ(desktop::cursorShape(), desktop::CursorShape::UpArrow);
    viewer.camera->setOrigin(Vector3D{0, 1000, 0});  // into room 2 without moving the mouse
    InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
    settle();
    ASSERT_FALSE(viewer.scenery->isEntryLoaded(1));
    desktop::pressKey(VK_DOWN);  // the key's hover test looks the old store up again
    for (int click = 0; click < 2; ++click) {
        desktop::pressButton(desktop::Button::Left);
        desktop::releaseButton(desktop::Button::Left);
    }
    browser.pump();
    EXPECT_TRUE(browser.opened.empty());
}

TEST_F(SceneTest, ATextureThatFailsLeavesItsWallOutWhileTheOthersShow) {
    std::remove(browser.path("yellow.jpg").c_str());
    settle();
    EXPECT_EQ(browser.failed, (std::vector<std::string>{"yellow.jpg"}));
    EXPECT_EQ(texturesArrived, 4);
    EXPECT_EQ(polygonsOf(1), 3);
    EXPECT_TRUE(colourIs(centre(), Red));
}

// The texture requests of a room left before its textures came: they arrive after the
// room is gone, and must neither touch the room that replaced it nor keep the two
// counters from meeting.
class StaleTextureTest : public SceneTest {
protected:
    // Serves the scene's configured files only; room 1 is then loaded and asks for its
    // four textures.
    void arriveRooms() {
        for (const char* name : {"room1.txt", "room2.txt", "figure.stk"}) ASSERT_TRUE(browser.deliverFirst(name));
        ASSERT_TRUE(viewer.scenery->isEntryLoaded(1));
        ASSERT_EQ(browser.pending.size(), 4u);
    }
    void goTo(float y) {
        viewer.camera->setOrigin(Vector3D{0, y, 0});
        InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
        browser.pump();
    }
};

TEST_F(StaleTextureTest, ArrivingLastTheyStillLetTheNewRoomFinish) {
    arriveRooms();
    goTo(1000);
    ASSERT_TRUE(viewer.scenery->isEntryLoaded(2));
    for (const char* name : {"magenta.jpg", "grey.jpg", "grey.jpg", "grey.jpg"}) ASSERT_TRUE(browser.deliverFirst(name));
    EXPECT_EQ(texturesArrived, 4);
    browser.deliverAll();  // room 1's four, stale
    EXPECT_EQ(texturesArrived, 8);
    EXPECT_EQ(polygonsOf(2), 4);
    browser.wait(100);
    EXPECT_TRUE(colourIs(centre(), Magenta));
}

TEST_F(StaleTextureTest, ARoomLoadedAgainTakesOnlyTheTexturesOfItsNewLoad) {
    arriveRooms();
    goTo(1000);
    goTo(0);  // room 1 again, asking for its textures a second time
    ASSERT_TRUE(viewer.scenery->isEntryLoaded(1));
    ASSERT_EQ(browser.pending.size(), 12u);
    browser.deliverAll();
    EXPECT_EQ(texturesArrived, 12);
    EXPECT_EQ(polygonsOf(1), 4);
    browser.wait(100);
    EXPECT_TRUE(colourIs(centre(), Red));
}

}  // namespace

TEST_F(StaleTextureTest, FetchesThatNeverComeBackAreFreedWithTheViewer) {
    arriveRooms();
    EXPECT_EQ(outstandingTextureRequests(), 4u);
    browser.pending.clear();  // a browser that drops its fetches without a word
    browser.closeInstance();
    EXPECT_EQ(outstandingTextureRequests(), 0u);
}
