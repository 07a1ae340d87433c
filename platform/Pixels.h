// Pixels of the desktop's screen, surfaces and bitmaps, in each layout the desktop knows:
// reading and writing them, and turning them into colours and back.
#pragma once

#include "platform/Desktop.h"

#include <cstdint>
#include <cstring>

// 2 for the 16-bit layouts, 4 for the 32-bit one.
int bytesPerPixel(desktop::ScreenLayout layout);
// A pixel as a colour; narrow channels are widened by repeating their top bits, so that
// all ones is 255.
COLORREF colorOfPixel(desktop::ScreenLayout layout, uint32_t pixel);
// The pixel of a colour: each channel keeps its top bits.
uint32_t pixelOfColor(desktop::ScreenLayout layout, COLORREF color);

// Pixels a device context or a surface draws on: a surface, a bitmap or the screen.
struct PixelTarget {
    uint8_t* bytes = nullptr;
    int pitchBytes = 0;
    int width = 0;
    int height = 0;
    desktop::ScreenLayout layout = desktop::ScreenLayout::Rgb565;

    uint8_t* at(int x, int y) const {
        return bytes + static_cast<size_t>(y) * pitchBytes + static_cast<size_t>(x) * bytesPerPixel(layout);
    }
    uint32_t get(int x, int y) const {
        if (bytesPerPixel(layout) == 4) {
            uint32_t pixel;
            std::memcpy(&pixel, at(x, y), 4);
            return pixel;
        }
        uint16_t pixel;
        std::memcpy(&pixel, at(x, y), 2);
        return pixel;
    }
    void set(int x, int y, uint32_t pixel) const {
        if (bytesPerPixel(layout) == 4) {
            std::memcpy(at(x, y), &pixel, 4);
            return;
        }
        const uint16_t narrow = static_cast<uint16_t>(pixel);
        std::memcpy(at(x, y), &narrow, 2);
    }
};

// Zeroed storage for width x height pixels of a layout, rows of width pixels: four-byte
// words, so that either pixel size lies aligned. Null when out of memory.
uint32_t* newPixelStorage(desktop::ScreenLayout layout, int width, int height);
