// Pixel layouts of the desktop: sizes and colour conversions.
#include "platform/Pixels.h"

#include <new>

namespace {

// Widens an n-bit channel to 8 bits by repeating its top bits, so that all ones is 255.
int widen5(uint32_t v) { return static_cast<int>((v << 3) | (v >> 2)); }
// The masked input must fit six bits: 32 becomes 128 | 2 = 130.
int widen6(uint32_t v) { return static_cast<int>((v << 2) | (v >> 4)); }

}  // namespace

int bytesPerPixel(desktop::ScreenLayout layout) { return layout == desktop::ScreenLayout::Xrgb8888 ? 4 : 2; }

COLORREF colorOfPixel(desktop::ScreenLayout layout, uint32_t pixel) {
    switch (layout) {
    case desktop::ScreenLayout::Rgb555:
        return RGB(widen5((pixel >> 10) & 0x1F), widen5((pixel >> 5) & 0x1F), widen5(pixel & 0x1F));
    case desktop::ScreenLayout::Xrgb8888:
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    case desktop::ScreenLayout::Rgb565:
        // Leaves the switch for the 5-6-5 return below, which also catches a value outside the
        // enum.
        break;
    }
    return RGB(widen5((pixel >> 11) & 0x1F), widen6((pixel >> 5) & 0x3F), widen5(pixel & 0x1F));
}

uint32_t pixelOfColor(desktop::ScreenLayout layout, COLORREF color) {
    const uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    switch (layout) {
    case desktop::ScreenLayout::Rgb555:
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case desktop::ScreenLayout::Xrgb8888:
        // COLORREF keeps red in its low byte, so red and blue trade places here; the top byte
        // stays 0.
        return (r << 16) | (g << 8) | b;
    case desktop::ScreenLayout::Rgb565:
        break;
    }
    // RGB(255, 128, 0) gives 0xF800 | 0x0400 = 0xFC00; colorOfPixel reads its green back as 130,
    // not 128.
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

uint32_t* newPixelStorage(desktop::ScreenLayout layout, int width, int height) {
    // The cast comes first so that the product is computed in size_t, not int.
    const size_t bytes = static_cast<size_t>(width) * height * bytesPerPixel(layout);
    // Only the total is rounded up to whole words, not each row: 3 x 1 pixels of two bytes take 6
    // bytes, so 2 words. The caller owns the array and frees it with delete[].
    return new (std::nothrow) uint32_t[(bytes + 3) / 4]();
}
