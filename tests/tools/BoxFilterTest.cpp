// Shrinking pictures to texture size: the size rule and the averaging.
#include "tools/BoxFilter.h"

#include <gtest/gtest.h>


// Checks the size rule and the averaging that shrink a picture to a texture. Sizes are compared
// from a table; the averaging is driven through begin with the source size, one addRow per source
// row, then finish, which fills the image or reports failure.
TEST(BoxFilter, FittedSizeKeepsAspectRatioWithinTheLimit) {
    struct Case {
        int width, height, fittedWidth, fittedHeight;
    };
    // A longer side above 256 comes down to it and the other follows: 600 x 200 gives 200 * 256 /
    // 600 = 85.33, so 85. For 1000 x 1 the 0.256 would round to 0, but 1 is expected.
    const Case cases[] = {{100, 50, 100, 50},  {256, 256, 256, 256}, {257, 257, 256, 256}, {300, 150, 256, 128},
                          {150, 300, 128, 256}, {600, 200, 256, 85},  {1000, 1, 256, 1},    {1, 1000, 1, 256},
                          {65535, 3, 256, 1},   {300, 200, 256, 171}};  // 170.67 rounds up
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const TextureSize size = fittedSize(c.width, c.height, 256);
        EXPECT_EQ(size.width, c.fittedWidth);
        EXPECT_EQ(size.height, c.fittedHeight);
    }
}

// 5 x 2 grey levels shrunk to fit 2 texels: one row of 2, the first texel averaging
// columns 0-2 of both rows, the second columns 3-4 (rounded to nearest).
TEST(BoxFilter, EverySourcePixelCountsOnceInItsTexel) {
    BoxFilter filter(2);
    ASSERT_TRUE(filter.begin(5, 2));
    const int rows[2][5] = {{0, 10, 20, 100, 200}, {30, 40, 50, 102, 201}};
    for (const auto& levels : rows) {
        unsigned char rgb[5 * 3];
        for (int x = 0; x < 5; ++x) {
            rgb[x * 3] = static_cast<unsigned char>(levels[x]);
            rgb[x * 3 + 1] = 0;
            rgb[x * 3 + 2] = 255;
        }
        filter.addRow(rgb);
    }
    RgbImage image;
    ASSERT_TRUE(filter.finish(image));
    ASSERT_EQ(image.width, 2);
    // The height 2 * 2 / 5 = 0.8 rounds to one row.
    ASSERT_EQ(image.height, 1);
    const unsigned char* texels = image.pixels.data.get();
    EXPECT_EQ(texels[0], 25);   // (0 + 10 + 20 + 30 + 40 + 50) / 6
    EXPECT_EQ(texels[3], 151);  // (100 + 200 + 102 + 201) / 4 = 150.75
    // Constant green and blue would show channels mixed up in the sums.
    EXPECT_EQ(texels[1], 0);
    EXPECT_EQ(texels[5], 255);
}

TEST(BoxFilter, MissingRowsLeaveNoPicture) {
    BoxFilter filter(256);
    ASSERT_TRUE(filter.begin(4, 3));
    const unsigned char row[12] = {};
    // Only one of the three announced rows is given.
    filter.addRow(row);
    RgbImage image;
    EXPECT_FALSE(filter.finish(image));
}
