/*
 * Drives the display target through its free functions, from pixel packing to clipping, target
 * selection and row access. That state outlives a test: the pixel size, clip rectangle, selected
 * target and attached surface stay as the last call left them. Tests that need a screen therefore
 * call openTarget first, and those that change the pixel size or lend a surface put things back
 * before they end. Row access depends on order: a target is selected, a surface is attached, and
 * only then do rows have an address.
 */
#include "display/Target.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Each test starts from a 16-bit screen of the given size with a back surface.
void openTarget(int width, int height) {
    installPixelFunctions(2);
    setSixteenBitLayout(SixteenBitLayout::Rgb565);
    setRequestedSize(width, height);
    setBackSurfaceExists(true);
    requestOffscreen();
    selectTarget(ScreenTarget);
    resetClipAndClearState();
}

}  // namespace

TEST(Target, SixteenBitPackingAndExtractors) {
    openTarget(16, 8);
    EXPECT_EQ(packPixel(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(packPixel(255, 0, 0), 0xF800u);
    // The extractors fill the bits that 565 drops with ones. A red field of 31 gives 31 * 8 + 7 =
    // 255, and the empty green and blue fields still give 3 and 7, not 0.
    EXPECT_EQ(redOfPixel(0xF800), 255);
    EXPECT_EQ(greenOfPixel(0xF800), 3);
    EXPECT_EQ(blueOfPixel(0xF800), 7);
    EXPECT_EQ(to555(0xFFFF), 0x7FFF);
    EXPECT_EQ(to555(0xF800), 0x7C00);
}

TEST(Target, FixedPaletteRule) {
    struct Case { int r, g, b, index; };
    // In the coloured cases the low four bits are the level divided by 16: 200 gives 12 in 0x7C,
    // 64 gives 4 in 0x84. Black alone is index 0, as even 1, 1, 1 lands at 0x40.
    const Case cases[] = {{0, 0, 0, 0},         {255, 0, 0, 0x6F},   {255, 255, 0, 0x9F}, {255, 255, 255, 0x5F},
                          {0, 200, 0, 0x7C},    {0, 0, 64, 0x84},    {0, 128, 128, 0xA8}, {128, 0, 128, 0xB8},
                          {1, 1, 1, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(paletteIndexFor(c.r, c.g, c.b), c.index);
    }
    installPixelFunctions(1);
    EXPECT_EQ(bytesPerPixel(), 1);
    EXPECT_EQ(packPixel(255, 0, 0), 0x6Fu);
    installPixelFunctions(3);  // not a depth: nothing changes
    EXPECT_EQ(bytesPerPixel(), 1);
    installPixelFunctions(2);
}

TEST(Target, ClipRectangleClamps) {
    openTarget(320, 240);
    // The arguments are x, y, width and height, and the edges read back are inclusive: 10 + 20 - 1
    // = 29. A width of -1 reaches the right edge.
    setClipRectangle(-5, 10, -1, 20);
    int left, right, top, bottom;
    getClipRectangle(left, right, top, bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(right, 319);
    EXPECT_EQ(bottom, 29);
    // An origin beyond the screen collapses to the last pixel, not to an empty rectangle.
    setClipRectangle(400, 300, 50, 50);
    getClipRectangle(left, right, top, bottom);
    EXPECT_EQ(left, 319);
    EXPECT_EQ(right, 319);
    EXPECT_EQ(top, 239);
    EXPECT_EQ(bottom, 239);
}

TEST(Target, BackSurfaceSelectionNeedsASurface) {
    openTarget(32, 16);
    setBackSurfaceExists(false);
    selectTarget(BackSurfaceTarget);
    EXPECT_FALSE(isOffscreenTargetSelected());
    setBackSurfaceExists(true);
    selectTarget(BackSurfaceTarget);
    EXPECT_TRUE(isOffscreenTargetSelected());
    EXPECT_EQ(largestX(), 31);
    EXPECT_EQ(largestY(), 15);
    leaveOffscreenTarget();
    EXPECT_FALSE(isOffscreenTargetSelected());
}

TEST(Target, RowAccessAndClearUseTheLockedSurface) {
    openTarget(4, 3);
    selectTarget(BackSurfaceTarget);
    int rows = 2;
    EXPECT_EQ(rowAccess(0, 0, rows), nullptr);  // nothing locked yet

    const int pitchBytes = 12;  // wider than the 8 bytes of a row: padding must survive
    std::vector<uint8_t> surface(pitchBytes * 3, 0xAB);
    setTargetSurface(BackSurfaceTarget, surface.data(), pitchBytes);
    EXPECT_EQ(targetPitchBytes(), pitchBytes);
    // The row count goes in as a wish and comes back as what is left: from row 1 of 3, 10 becomes
    // 2.
    rows = 10;
    EXPECT_EQ(rowAccess(1, 1, rows), surface.data() + pitchBytes + 2);
    EXPECT_EQ(rows, 2);
    rows = 1;
    EXPECT_EQ(rowAccess(0, 3, rows), nullptr);

    clearTarget();
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < pitchBytes; ++i) EXPECT_EQ(surface[y * pitchBytes + i], i < 8 ? 0 : 0xAB) << y << "," << i;
    // The target holds a bare pointer into the vector, so it is detached before the vector is
    // destroyed.
    setTargetSurface(BackSurfaceTarget, nullptr, 0);
    selectTarget(ScreenTarget);
}
