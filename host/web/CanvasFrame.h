// The plug-in area as a canvas shows it: the desktop's pixels turned into 8-bit red,
// green, blue and opaque alpha, rows top first, the layout of the canvas's ImageData.
// The colours are the desktop's own (bit replication), so a canvas shows exactly what
// `kelmira render` writes into its pictures.
#pragma once

#include "platform/Win32.h"

#include <cstdint>
#include <memory>

class CanvasFrame {
public:
    CanvasFrame() = default;
    CanvasFrame(const CanvasFrame&) = delete;
    CanvasFrame& operator=(const CanvasFrame&) = delete;

    // Converts the area of the screen (which must lie on it) into the frame; returns the
    // first byte of width x height x 4, valid until the next call, or null when out of memory.
    const uint8_t* convert(const RECT& area);

private:
    // The colour of every 16-bit pixel as one little-endian word: red, green, blue, alpha.
    bool buildTable();

    std::unique_ptr<uint32_t[]> m_table;
    std::unique_ptr<uint32_t[]> m_pixels;
    size_t m_pixelCount = 0;
};
