// The canvas conversion: every pixel comes out as the colour `kelmira render` writes for
// it, in red, green, blue, alpha order, for the area asked for only, in each layout the
// desktop can have.
#include "host/web/CanvasFrame.h"
#include "platform/Desktop.h"
#include "platform/DirectDraw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills the screen through a locked primary surface: the 256 x 256 area at (20, 3) with
// the pixel values 0 to 65535 (16-bit layouts) or a spread of 32-bit ones, everything
// else with all ones, which must not leak into the area.
void fillScreen(desktop::ScreenLayout layout) {
    IDirectDraw* directDraw = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* screen = nullptr;
    ASSERT_EQ(directDraw->CreateSurface(&description, &screen, nullptr), DD_OK);
    ASSERT_EQ(screen->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
    const int bytesPerPixel = layout == desktop::ScreenLayout::Xrgb8888 ? 4 : 2;
    auto* bytes = static_cast<uint8_t*>(description.lpSurface);
    std::memset(bytes, 0xFF, static_cast<size_t>(description.lPitch) * description.dwHeight);
    for (uint32_t value = 0; value < 65536; ++value) {
        const uint32_t pixel = bytesPerPixel == 4 ? value * 2654435761u : value;
        std::memcpy(bytes + (3 + value / 256) * description.lPitch + (20 + value % 256) * bytesPerPixel, &pixel,
                    bytesPerPixel);
    }
    screen->Unlock(nullptr);
    screen->Release();
    directDraw->Release();
}

TEST(CanvasFrame, EveryPixelGetsTheColourOfTheRenderedPicturesInEachLayout) {
    for (const auto layout :
         {desktop::ScreenLayout::Rgb565, desktop::ScreenLayout::Rgb555, desktop::ScreenLayout::Xrgb8888}) {
        SCOPED_TRACE(static_cast<int>(layout));
        desktop::reset({300, 260, layout});
        fillScreen(layout);
        const RECT area = {20, 3, 276, 259};
        CanvasFrame frame;
        const uint8_t* rgba = frame.convert(area);
        ASSERT_NE(rgba, nullptr);
        const std::vector<uint8_t> rgb = desktop::readScreenRgb(area);
        int differing = 0, opaque = 0, white = 0;
        for (int p = 0; p < 65536; ++p) {
            differing +=
                rgba[p * 4] != rgb[p * 3] || rgba[p * 4 + 1] != rgb[p * 3 + 1] || rgba[p * 4 + 2] != rgb[p * 3 + 2];
            opaque += rgba[p * 4 + 3] == 255;
            white += (rgba[p * 4] & rgba[p * 4 + 1] & rgba[p * 4 + 2]) == 255;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(opaque, 65536);
        EXPECT_LT(white, 4);  // the all-ones surround stayed out

        // A second, smaller area: its own size, its own pixels.
        const uint8_t* corner = frame.convert({21, 3, 23, 4});
        ASSERT_NE(corner, nullptr);
        const std::vector<uint8_t> cornerRgb = desktop::readScreenRgb({21, 3, 23, 4});
        EXPECT_EQ((std::vector<uint8_t>{corner[0], corner[1], corner[2], corner[4], corner[5], corner[6]}), cornerRgb);
    }
    desktop::reset();
}

TEST(CanvasFrame, FullChannelsStayFullIn565) {
    desktop::reset({300, 260, desktop::ScreenLayout::Rgb565});
    fillScreen(desktop::ScreenLayout::Rgb565);
    CanvasFrame frame;
    const uint8_t* rgba = frame.convert({20, 3, 276, 259});
    ASSERT_NE(rgba, nullptr);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(rgba + 0xF800 * 4, red, 4), 0);
    EXPECT_EQ(std::memcmp(rgba + 0x07E0 * 4, green, 4), 0);
    EXPECT_EQ(std::memcmp(rgba + 0x001F * 4, blue, 4), 0);
    desktop::reset();
}

}  // namespace
