// The entry loader: the image store it makes and the model loader of each kind.
#include "viewer/EntryLoader.h"

#include <gtest/gtest.h>

#include "BrowserStandIn.h"
#include "models/ModelLoading.h"
#include "objects/Pixmap3D.h"
#include "objects/Strokes3D.h"
#include "camera/MainProjector.h"
#include "pixmap/JpegPixmapTable.h"
#include "viewer/DynamicScenery.h"
#include "viewer/ViewerState.h"

namespace {

class EntryLoaderTest : public ::testing::Test {
protected:
    void start(const std::string& configuration) {
        browser.writeFile("scene.cfg", configuration);
        ASSERT_TRUE(browser.open());
        browser.embed("scene.cfg");
        ASSERT_NE(viewer.scenery, nullptr);
    }
    // Delivers the configured files, then paints: the entry around the viewpoint loads.
    void arriveAndPaint() {
        browser.deliverAll();
        InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
        browser.pump();
    }

    BrowserStandIn browser;
};

TEST_F(EntryLoaderTest, AStrokeEntryLoadsIntoAStoreOfTwiceItsCapacity) {
    start("objectstotal 1\nstroke figure.stk 0 50 0 6 20 10\n");
    std::string figure = "stroke 0 0 0 0 0 10 1 0 0\nname spine\n";
    for (int k = 1; k < 6; ++k) figure += "stroke 0 0 " + std::to_string(10 * k) + " 0 0 " + std::to_string(10 * k + 10) + " 1 0 0\n";
    browser.writeFile("figure.stk", figure);
    verboseLoading = 1;
    arriveAndPaint();
    ASSERT_TRUE(viewer.scenery->isEntryLoaded(1));
    EXPECT_EQ(verboseLoading, 0);  // the loaders are silenced before a model is loaded
    JpegPixmapTable* store = viewer.scenery->entryImageStore(1);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getCount(), 12);
    EXPECT_EQ(store->mode(), PixelMode::TwoBytes);
    Object3D* drawable = viewer.scenery->entryDrawable(1);
    ASSERT_NE(drawable, nullptr);
    EXPECT_TRUE(drawable->isA("Strokes3D"));
    EXPECT_EQ(static_cast<Strokes3D*>(drawable)->findStroke("spine"), 1);
}

TEST_F(EntryLoaderTest, ABillboardEntryLoadsItsImageAsItsOnlyDrawable) {
    start("objectstotal 2\nbillboard face.hpc 0 50 0\nbillboard gone.hpc 1000 0 0\n");
    // A 2 x 1 xPC image: width and height, then two 5-6-5 texels.
    browser.writeFile("face.hpc", std::string("\x02\x00\x01\x00\x1f\x00\x00\xf8", 8));
    browser.writeFile("gone.hpc", "");
    arriveAndPaint();
    ASSERT_TRUE(viewer.scenery->isEntryLoaded(1));
    JpegPixmapTable* store = viewer.scenery->entryImageStore(1);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getCount(), 2);
    Object3D* drawable = viewer.scenery->entryDrawable(1);
    ASSERT_NE(drawable, nullptr);
    ASSERT_TRUE(drawable->isA("Pixmap3D"));
    const int32_t id = static_cast<Pixmap3D*>(drawable)->pixmapId();
    EXPECT_EQ(store->getWidth(id), 2);

    // An image that cannot be read leaves its entry out for good.
    testing::internal::CaptureStdout();
    viewer.camera->setOrigin(Vector3D{1000, 0, 0});
    InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
    browser.pump();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(viewer.scenery->isValidEntry(2));
}

TEST_F(EntryLoaderTest, AModelThatCannotBeLoadedIsDroppedForGood) {
    // The first file vanishes before it is needed; the second asks for an image store of
    // a negative size. Both lie away from the viewpoint until they have arrived.
    start("objectstotal 2\nstroke gone.stk 1000 0 0 4 20 10\nstroke negative.stk 1000 0 0 -5 20 10\n");
    browser.writeFile("gone.stk", "stroke 0 0 0 0 0 10 1 0 0\n");
    browser.writeFile("negative.stk", "stroke 0 0 0 0 0 10 1 0 0\n");
    browser.deliverAll();
    std::remove(browser.path("gone.stk").c_str());
    viewer.camera->setOrigin(Vector3D{1000, 0, 0});
    InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
    testing::internal::CaptureStdout();
    browser.pump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[" + browser.path("gone.stk") + "] OPEN ERROR\n\r");
    EXPECT_FALSE(viewer.scenery->isValidEntry(1));
    EXPECT_FALSE(viewer.scenery->isValidEntry(2));
    EXPECT_EQ(viewer.scenery->currentEntry(), 0u);
}

}  // namespace

// Counts from the configuration are what its author expected, not what the file holds:
// the entry's image store and its model are sized by the file. Ten million walls (or
// strokes) over a file of one record load at once with a store of two images.
TEST_F(EntryLoaderTest, AHugeCountOverASmallFileTakesOnlyWhatTheFileCanFill) {
    start("objectstotal 2\nobjectwallstotal 10000000\nobject room.pol 0 50 0\n"
          "stroke figure.stk 5000 0 0 10000000 10000000 10000000\n");
    browser.writeFile("room.pol", "texture wall.jpg noobject\ntexturerectangle 1 2 3 4 5 6\n"
                                  "0 0 0 0 -1 0 0 0\n0 0 5 0 -1 0 0 63\n10 0 5 0 -1 0 63 63\n10 0 0 0 -1 0 63 0\n");
    browser.writeFile("figure.stk", "stroke 0 0 0 0 0 10 1 0 0\n");
    arriveAndPaint();
    ASSERT_TRUE(viewer.scenery->isEntryLoaded(1));
    // 133 bytes hold no more than two records of 31 words and numbers.
    const int walls = viewer.scenery->entry(1)->capacityD;
    EXPECT_GE(walls, 1);
    EXPECT_LE(walls, 2);
    EXPECT_EQ(viewer.scenery->entryImageStore(1)->getCount(), 2 * walls);
    viewer.camera->setOrigin(Vector3D{5000, 0, 0});
    InvalidateRect(browser.pluginWindow(), nullptr, FALSE);
    browser.pump();
    ASSERT_TRUE(viewer.scenery->isEntryLoaded(2));
    EXPECT_EQ(viewer.scenery->entryImageStore(2)->getCount(), 2);
}
