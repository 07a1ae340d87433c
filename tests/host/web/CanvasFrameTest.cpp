// The canvas conversion: every 16-bit pixel value comes out as the colour `kelmira
// render` writes for it, in red, green, blue, alpha order, for the area asked for only.
#include "host/web/CanvasFrame.h"
#include "platform/Desktop.h"
#include "platform/DirectDraw.h"

#include <gtest/gtest.h>

namespace {

TEST(CanvasFrame, EveryPixelValueGetsTheColourOfTheRenderedPictures) {
    desktop::reset({300, 260, desktop::ScreenLayout::Rgb565});
    IDirectDraw* directDraw = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
    DDSURFACEDESC description = {};
    description.dwSize = DDSURFACEDESC_LegacySize;
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* screen = nullptr;
    ASSERT_EQ(directDraw->CreateSurface(&description, &screen, nullptr), DD_OK);
    ASSERT_EQ(screen->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
    // The area at (20, 3) holds all 65536 values, one row of 256 per high byte; the rest
    // of the screen is 0xFFFF, which must not leak in.
    auto* pixels = static_cast<uint16_t*>(description.lpSurface);
    for (int i = 0; i < 300 * 260; ++i) pixels[i] = 0xFFFF;
    for (int value = 0; value < 65536; ++value)
        pixels[(3 + value / 256) * 300 + 20 + value % 256] = static_cast<uint16_t>(value);
    screen->Unlock(nullptr);

    const RECT area = {20, 3, 276, 259};
    CanvasFrame frame;
    const uint8_t* rgba = frame.convert(area);
    ASSERT_NE(rgba, nullptr);
    const std::vector<uint8_t> rgb = desktop::readScreenRgb(area);
    int differing = 0, opaque = 0;
    for (int p = 0; p < 65536; ++p) {
        differing += rgba[p * 4] != rgb[p * 3] || rgba[p * 4 + 1] != rgb[p * 3 + 1] || rgba[p * 4 + 2] != rgb[p * 3 + 2];
        opaque += rgba[p * 4 + 3] == 255;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(opaque, 65536);
    // Full-scale channels stay full: pure red, green and blue of 5-6-5.
    EXPECT_EQ(rgba[0xF800 * 4], 255);
    EXPECT_EQ(rgba[0x07E0 * 4 + 1], 255);
    EXPECT_EQ(rgba[0x001F * 4 + 2], 255);

    // A second, smaller area reuses nothing of the first's size.
    const uint8_t* corner = frame.convert({20, 3, 22, 4});
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);  // value 0: black
    EXPECT_EQ(corner[4] | corner[5], 0);              // value 1: a little blue only
    EXPECT_EQ(corner[6], rgb[5]);
    screen->Release();
    directDraw->Release();
}

}  // namespace
