// Fixtures shared by the rasterizer tests: a 16-bit memory target installed as the
// display's current target, and small pixmaps with distinct texels.
#pragma once

#include "display/Target.h"
#include "raster/Raster.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// Value of an untouched target pixel; no texel of the test pixmaps has it.
constexpr uint16_t Untouched = 0xA5A5;

// A width x height target whose rows are exactly 2 * width bytes, so a write past any
// row end lands in the next row or, past the last, outside the buffer (seen by ASan).
class TestTarget {
public:
    TestTarget(int width, int height, SixteenBitLayout layout = SixteenBitLayout::Rgb565, int bytes = 2)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, Untouched) {
        installPixelFunctions(bytes);
        setSixteenBitLayout(layout);
        setRequestedSize(width, height);
        setBackSurfaceExists(false);
        selectTarget(ScreenTarget);
        setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(m_pixels.data()), 2 * width);
    }
    ~TestTarget() {
        setTargetSurface(ScreenTarget, nullptr, 0);
        installPixelFunctions(2);
        setSixteenBitLayout(SixteenBitLayout::Rgb565);
    }
    TestTarget(const TestTarget&) = delete;
    TestTarget& operator=(const TestTarget&) = delete;

    uint16_t at(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    bool touched(int x, int y) const { return at(x, y) != Untouched; }
    uint8_t* row(int y) { return reinterpret_cast<uint8_t*>(m_pixels.data() + static_cast<size_t>(y) * m_width); }
    const std::vector<uint16_t>& pixels() const { return m_pixels; }
    void reset() { m_pixels.assign(m_pixels.size(), Untouched); }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The touched columns of row y as [first, last], or {-1, -1} when none; fails the
    // test when the touched pixels of the row are not one run.
    std::pair<int, int> run(int y) const;
    // Every touched pixel as (x, y).
    std::set<std::pair<int, int>> touchedPixels() const;

private:
    int m_width, m_height;
    std::vector<uint16_t> m_pixels;
};

// A pixmap whose texel (u, v) is distinctTexel(u, v): never 0 and never Untouched.
inline uint16_t distinctTexel(int u, int v) { return static_cast<uint16_t>(0x0800 + 64 * v + u + 1); }

struct TestPixmap {
    int width, height;
    std::vector<uint16_t> texels;
    TestPixmap(int w, int h) : width(w), height(h), texels(static_cast<size_t>(w) * h) {
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) texels[static_cast<size_t>(v) * w + u] = distinctTexel(u, v);
    }
    TexelMap map() const { return TexelMap{texels.data(), width, height}; }
};

// Room for texels that ends where a page no one may read begins (on Linux; plain memory
// elsewhere), so that a read past a pixmap's last texel fails.
class GuardedTexels {
public:
    explicit GuardedTexels(size_t texels);
    ~GuardedTexels();
    GuardedTexels(const GuardedTexels&) = delete;
    GuardedTexels& operator=(const GuardedTexels&) = delete;

    // The last `count` texels of the room, count at most its size.
    uint16_t* last(size_t count) { return m_end - count; }

private:
#if defined(__linux__)
    void* m_pages = nullptr;  // the mapping, guard page included
    size_t m_bytes = 0;
#endif
    std::vector<uint16_t> m_storage;  // where there is no guard page
    uint16_t* m_end = nullptr;
};

inline EdgeStepper stepper(int start, int delta, int n) {
    EdgeStepper s;
    s.setUp(start, delta, n);
    return s;
}

inline TextureVertex texture(int u, int v) { return TextureVertex{u, v, {0, 0, 0, 0}}; }
