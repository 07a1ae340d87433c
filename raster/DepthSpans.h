// What the enhanced fills share: the fan of triangles a polygon is drawn as, the rows and
// depth values a span is drawn into, the inverse depth carried across it and the way a
// pixel reaches the target. Private to raster/.
#pragma once

#include "display/Target.h"
#include "raster/EnhancedRaster.h"
#include "raster/ConvexWalk.h"

#include <algorithm>
#include <cmath>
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

// Draws the convex polygon points[0..count) on the current target. Quantity 0 of every
// vertex is its inverse depth, set before quantities(i, q) writes the other K - 1 of vertex
// i. The planes go through the vertices of the polygon's largest triangle from vertex 0;
// when onPlanes(vertex, planes there) says some vertex strays from them (a texture mapped
// other than affinely on its plane, a polygon that is not flat) the polygon is drawn as the
// fan of triangles (0, i, i + 1), each on planes of its own. span is the walk's
// (walkConvex).
template <int K, typename Quantities, typename OnPlanes, typename Span>
void walkPolygon(const DepthPoint* points, int count, Quantities quantities, OnPlanes onPlanes, Span&& span) {
    using Vertex = convexwalk::WalkVertex<K>;
    const int width = targetWidth(), height = targetHeight();
    if (!points || count < 3 || width < 1 || height < 1) return;
    const auto pointAt = [points](int i) {
        return convexwalk::SubpixelPoint{convexwalk::toSubpixel(points[i].x), convexwalk::toSubpixel(points[i].y)};
    };
    const auto vertex = [&](int i) {
        Vertex v;
        v.point = pointAt(i);
        const float w = points[i].inverseDepth;
        v.q[0] = w == w ? std::clamp(w, SmallestInverseDepth, 1.0f) : 1.0f;  // NaN as near
        quantities(i, v.q);
        return v;
    };
    const Vertex first = vertex(0);
    int largest = 1;
    double largestArea = 0;
    for (int i = 1; i + 1 < count; ++i) {
        const double area = std::fabs(static_cast<double>(convexwalk::doubledArea(first.point, pointAt(i), pointAt(i + 1))));
        if (area > largestArea) {
            largestArea = area;
            largest = i;
        }
    }
    if (largestArea == 0) return;  // no triangle of the fan has area
    const convexwalk::Planes<K> planes(first, vertex(largest), vertex(largest + 1));
    bool flat = true;
    for (int i = 1; i < count && flat; ++i) {
        const Vertex v = vertex(i);
        double there[K];
        planes.at(v.point.x / double{convexwalk::SubpixelOne}, v.point.y / double{convexwalk::SubpixelOne}, there);
        flat = onPlanes(v.q, there);
    }
    if (flat) {
        convexwalk::walkConvex(count, pointAt, planes, width, height, span);
        return;
    }
    Vertex previous = vertex(1);
    for (int i = 2; i < count; ++i) {
        const Vertex current = vertex(i);
        const convexwalk::SubpixelPoint corners[3] = {first.point, previous.point, current.point};
        if (convexwalk::doubledArea(corners[0], corners[1], corners[2]) != 0)
            convexwalk::walkConvex(3, [&corners](int k) { return corners[k]; }, convexwalk::Planes<K>(first, previous, current),
                                   width, height, span);
        previous = current;
    }
}

// How far a vertex's inverse depth may stray from the planes, as a fraction of itself, for
// the polygon to be drawn whole.
constexpr double InverseDepthOffPlane = 1.0 / (1 << 16);
inline bool depthOnPlane(double w, double there) { return std::fabs(w - there) <= w * InverseDepthOffPlane; }

// Row y of the target and the depth values of columns first..last, for one span; empty
// when either cannot be had, and then nothing is drawn. A span that writes every depth
// value of its columns (toWrite) may find them fresh: nothing drawn there yet, the values
// not cleared.
class SpanRows {
public:
    SpanRows(DepthRows& depth, int y, int first, int last, bool toWrite = false) {
        int rows = 1;
        m_row = rowAccess(0, y, rows);
        if (!m_row) return;
        m_depth = toWrite ? depth.depthRowToWrite(first, last, y, m_fresh) : depth.depthRow(first, last, y);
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
    bool fresh() const { return m_fresh; }

private:
    uint8_t* m_row = nullptr;
    uint32_t* m_depth = nullptr;
    bool m_fresh = false;
};

// Nearer than what is there, or as near to within 1 / 2^DepthToleranceShift. Inverse
// depths are at most 2^30, so the sum stays below 2^31 and compares as signed lanes do.
inline bool depthPasses(int32_t z, uint32_t stored) {
    return static_cast<uint32_t>(z + (z >> DepthToleranceShift)) >= stored;
}

// The inverse depth across a span of `steps` + 1 pixels, from its value at the first
// centre and its change per pixel: both ends held to [1, DepthScale], and after k pixels
// at(k) = first + k step, the step truncated toward zero so that every value lies between
// the ends. The same in lanes as one pixel at a time.
struct SpanDepth {
    int32_t first, step;

    SpanDepth(double atFirst, double perPixel, int steps) {
        const auto held = [](double w) {  // floor(w DepthScale) held to [1, DepthScale], NaN as 1
            const double scaled = w * DepthScale;
            if (!(scaled >= 1)) return 1;
            return scaled < DepthScale ? static_cast<int32_t>(scaled) : static_cast<int32_t>(DepthScale);
        };
        first = held(atFirst);
        step = steps > 0 ? (held(atFirst + perPixel * steps) - first) / steps : 0;
    }
    int32_t at(int k) const { return first + k * step; }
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
