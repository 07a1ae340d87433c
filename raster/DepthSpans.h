// What the enhanced fills share: the fan of triangles a polygon is drawn as, the rows and
// depth values a span is drawn into, the inverse depth carried across it and the way a
// pixel reaches the target. Private to raster/.
#pragma once

#include "display/Target.h"
#include "raster/EnhancedRaster.h"
#include "raster/TriangleWalk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace depthspans {

static_assert((int64_t{-1} >> 1) == -1, "fixed-point values floor with an arithmetic shift");

// floor(value), held to +-2^60 so that sums of a few such values stay inside 64 bits; NaN as 0.
inline int64_t floorToInt64(double value) {
    constexpr double Limit = double(int64_t{1} << 60);
    if (!(value == value)) return 0;
    const double held = std::clamp(value, -Limit, Limit);
    const auto truncated = static_cast<int64_t>(held);
    return static_cast<double>(truncated) > held ? truncated - 1 : truncated;
}

// The least inverse depth a vertex keeps: a vertex at a distance that large is as far as
// depth can tell anyway.
constexpr float SmallestInverseDepth = 1.0f / float(1 << 24);

// Draws the convex polygon points[0..count) as the fan of triangles (0, i, i + 1) on the
// current target. Quantity 0 of every vertex is its inverse depth, set before
// quantities(i, q) writes the other K - 1 of vertex i. span is the walk's (walkTriangle).
template <int K, typename Quantities, typename Span>
void walkFan(const DepthPoint* points, int count, Quantities quantities, Span&& span) {
    const int width = targetWidth(), height = targetHeight();
    if (!points || count < 3 || width < 1 || height < 1) return;
    const auto vertex = [&](int i) {
        trianglewalk::TriangleVertex<K> v;
        v.point = {trianglewalk::toSubpixel(points[i].x), trianglewalk::toSubpixel(points[i].y)};
        const float w = points[i].inverseDepth;
        v.q[0] = w == w ? std::clamp(w, SmallestInverseDepth, 1.0f) : 1.0f;  // NaN as near
        quantities(i, v.q);
        return v;
    };
    const trianglewalk::TriangleVertex<K> first = vertex(0);
    trianglewalk::TriangleVertex<K> previous = vertex(1);
    for (int i = 2; i < count; ++i) {
        const trianglewalk::TriangleVertex<K> current = vertex(i);
        trianglewalk::walkTriangle(first, previous, current, width, height, span);
        previous = current;
    }
}

// Row y of the target and the depth values of columns first..last, for one span; empty
// when either cannot be had, and then nothing is drawn.
class SpanRows {
public:
    SpanRows(DepthRows& depth, int y, int first, int last) {
        int rows = 1;
        m_row = rowAccess(0, y, rows);
        if (!m_row) return;
        m_depth = depth.depthRow(first, last, y);
        if (m_depth) m_depth -= first;  // indexed by column from here on
    }
    ~SpanRows() {
        if (m_row) releaseRowAccess();
    }
    SpanRows(const SpanRows&) = delete;
    SpanRows& operator=(const SpanRows&) = delete;

    bool usable() const { return m_row && m_depth; }
    uint8_t* row() const { return m_row; }
    uint32_t* depth() const { return m_depth; }

private:
    uint8_t* m_row = nullptr;
    uint32_t* m_depth = nullptr;
};

// The inverse depth across a span of pixels first..last, from its value at the first
// centre and its change per pixel: 32.16 fixed point, both ends held to (0, DepthScale],
// stepped exactly from one to the other.
class SpanDepth {
public:
    SpanDepth(double atFirst, double perPixel, int steps) {
        const double scale = double{DepthScale} * Fraction;
        const int64_t start = hold(floorToInt64(atFirst * scale));
        const int64_t end = hold(floorToInt64((atFirst + perPixel * steps) * scale));
        m_value48 = start;
        m_step48 = steps > 0 ? (end - start) / steps : 0;
    }
    uint32_t value() const { return static_cast<uint32_t>(m_value48 >> 16); }
    // Nearer than what is there, or as near to within 1 / 2^DepthToleranceShift (fits 32
    // bits: the value is at most 2^31).
    bool passes(uint32_t stored) const {
        const uint32_t z = value();
        return z + (z >> DepthToleranceShift) >= stored;
    }
    void step() { m_value48 += m_step48; }

private:
    static constexpr double Fraction = 65536.0;
    static int64_t hold(int64_t value48) { return std::clamp<int64_t>(value48, int64_t{1} << 16, int64_t{DepthScale} << 16); }
    int64_t m_value48, m_step48;
};

// A value affine across a span (a light, a colour channel), as 16.16 fixed point.
class SpanValue {
public:
    SpanValue() = default;
    SpanValue(double atFirst, double perPixel)
        : m_value16(static_cast<int32_t>(floorToInt64(atFirst * 65536.0))),
          m_step16(static_cast<int32_t>(floorToInt64(perPixel * 65536.0))) {}
    int value() const { return m_value16 >> 16; }
    void step() { m_value16 += m_step16; }

private:
    int32_t m_value16 = 0, m_step16 = 0;
};

// One 16-bit pixel, 5-6-5 or converted to 5-5-5 as the target wants.
inline void putPixel(uint8_t* row, int x, uint32_t value, bool to555Layout) {
    const uint16_t pixel = to555Layout ? to555(value) : static_cast<uint16_t>(value);
    std::memcpy(row + 2 * static_cast<ptrdiff_t>(x), &pixel, sizeof pixel);
}

inline bool targetIs555() { return sixteenBitLayout() == SixteenBitLayout::Rgb555; }

}  // namespace depthspans
