// The conversion of the plug-in area for the canvas.
#include "host/web/CanvasFrame.h"

#include "platform/Desktop.h"

#include <new>

namespace {

constexpr size_t PixelValues = 1 << 16;

}  // namespace

bool CanvasFrame::buildTable() {
    m_table.reset(new (std::nothrow) uint32_t[PixelValues]);
    if (!m_table) return false;
    for (size_t pixel = 0; pixel < PixelValues; ++pixel) {
        const COLORREF colour = desktop::pixelToColor(static_cast<uint16_t>(pixel));
        m_table[pixel] = GetRValue(colour) | GetGValue(colour) << 8 | GetBValue(colour) << 16 | 0xFF000000u;
    }
    return true;
}

const uint8_t* CanvasFrame::convert(const RECT& area) {
    // The desktop keeps its layout for the instance's life, so the table is built once.
    if (desktop::screenLayout() != desktop::ScreenLayout::Xrgb8888 && !m_table && !buildTable()) return nullptr;
    const int width = area.right - area.left, height = area.bottom - area.top;
    const size_t count = static_cast<size_t>(width) * height;
    if (count != m_pixelCount) {
        m_pixels.reset(new (std::nothrow) uint32_t[count]);
        m_pixelCount = m_pixels ? count : 0;
        if (!m_pixels) return nullptr;
    }
    const uint8_t* screen = desktop::screenPixels();
    const int pitchBytes = desktop::screenPitchBytes();
    const bool wide = desktop::screenLayout() == desktop::ScreenLayout::Xrgb8888;
    // After row y: rows 0..y of the frame hold the area's rows top..top + y, converted.
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = screen + static_cast<size_t>(area.top + y) * pitchBytes;
        uint32_t* to = &m_pixels[static_cast<size_t>(y) * width];
        if (wide) {
            // Blue, green, red, unused in memory: the same bytes with red and blue swapped.
            const uint8_t* pixel = from + 4 * area.left;
            for (int x = 0; x < width; ++x, pixel += 4)
                to[x] = pixel[2] | pixel[1] << 8 | pixel[0] << 16 | 0xFF000000u;
        } else {
            const uint16_t* pixel = reinterpret_cast<const uint16_t*>(from) + area.left;
            for (int x = 0; x < width; ++x) to[x] = m_table[pixel[x]];
        }
    }
    return reinterpret_cast<const uint8_t*>(m_pixels.get());
}
