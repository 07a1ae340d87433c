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
    if (!m_table && !buildTable()) return nullptr;
    const int width = area.right - area.left, height = area.bottom - area.top;
    const size_t count = static_cast<size_t>(width) * height;
    if (count != m_pixelCount) {
        m_pixels.reset(new (std::nothrow) uint32_t[count]);
        m_pixelCount = m_pixels ? count : 0;
        if (!m_pixels) return nullptr;
    }
    const uint16_t* screen = desktop::screenPixels();
    const int pitch = desktop::screenWidth();
    // After row y: rows 0..y of the frame hold the area's rows top..top + y, converted.
    for (int y = 0; y < height; ++y) {
        const uint16_t* from = screen + static_cast<size_t>(area.top + y) * pitch + area.left;
        uint32_t* to = &m_pixels[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x) to[x] = m_table[from[x]];
    }
    return reinterpret_cast<const uint8_t*>(m_pixels.get());
}
