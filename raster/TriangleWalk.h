// The enhanced fills' walk: which pixel centres a triangle covers, row by row, and the
// planes of the quantities its vertices carry. Private to raster/.
//
// Vertices are snapped to 1/256 of a pixel (24.8). Pixel (x, y) has its centre at
// (x + 1/2, y + 1/2); it is covered when the centre lies inside the triangle, or on a
// left or top edge: of two triangles sharing an edge exactly one covers each centre on it.
// The rows and columns are exact integer arithmetic; only the planes, set up once per
// triangle and evaluated once per row, are in doubles, whose basic operations round the
// same on every build.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace trianglewalk {

constexpr int32_t SubpixelOne = 256;  // 24.8: one pixel
constexpr int32_t PixelCentre = SubpixelOne / 2;

// Vertices are held within this many pixels of the target's origin, which keeps every
// product of the walk inside 64 bits (below 2^59).
constexpr float LargestCoordinate = float(1 << 20);

// A point in 24.8 pixels.
struct SubpixelPoint {
    int32_t x;
    int32_t y;
};

// The nearest 1/256 pixel, halves up; NaN as 0.
inline int32_t toSubpixel(float pixels) {
    if (!(pixels == pixels)) return 0;
    const float held = std::clamp(pixels, -LargestCoordinate, LargestCoordinate);
    const double scaled = static_cast<double>(held) * SubpixelOne + 0.5;  // exact: 24 + 8 + 1 bits
    const auto truncated = static_cast<int32_t>(scaled);
    return truncated > scaled ? truncated - 1 : truncated;  // floor
}

// ceil(n / d) for d > 0.
inline int64_t ceilDiv(int64_t n, int64_t d) { return n / d + (n % d > 0 ? 1 : 0); }

// The first row whose centre lies at or below y (24.8).
inline int64_t firstRowAtOrBelow(int32_t y) { return ceilDiv(int64_t{y} - PixelCentre, SubpixelOne); }

// The first column whose centre lies at or right of an edge, on each row down the edge:
// with x(c) the edge's x at the row's centre c, ceil((x(c) - 1/2)) in pixels, that is
// ceil(N / D) with N = (c - a.y) (b.x - a.x) + (a.x - 1/2) (b.y - a.y) and D = b.y - a.y,
// everything in 1/256 pixels. The column is kept as N = column D - remainder with
// 0 <= remainder < D, and N grows by 256 (b.x - a.x) per row, so each row is exact.
class EdgeColumns {
public:
    EdgeColumns() = default;
    // The edge from a to b (a.y < b.y), standing on row `row`.
    EdgeColumns(SubpixelPoint a, SubpixelPoint b, int64_t row) : m_denominator(SubpixelOne * (int64_t{b.y} - a.y)) {
        const int64_t dx = int64_t{b.x} - a.x;
        const int64_t centre = row * SubpixelOne + PixelCentre;
        split((centre - a.y) * dx + (int64_t{a.x} - PixelCentre) * (int64_t{b.y} - a.y), m_column, m_remainder);
        split(SubpixelOne * dx, m_columnStep, m_remainderStep);
    }
    int64_t column() const { return m_column; }
    void step() {
        m_column += m_columnStep;
        m_remainder += m_remainderStep;
        if (m_remainder >= m_denominator) {
            m_remainder -= m_denominator;
            m_column -= 1;
        }
    }

private:
    // n = quotient D - remainder, 0 <= remainder < D.
    void split(int64_t n, int64_t& quotient, int64_t& remainder) const {
        quotient = ceilDiv(n, m_denominator);
        remainder = quotient * m_denominator - n;
    }
    int64_t m_denominator = 1;
    int64_t m_column = 0, m_remainder = 0, m_columnStep = 0, m_remainderStep = 0;
};

// A triangle's vertex: its place and the K quantities it carries.
template <int K>
struct TriangleVertex {
    SubpixelPoint point;
    double q[K];
};

// K quantities affine in the screen over one triangle: at (x, y) in pixels quantity k is
// origin[k] + perX[k] (x - x0) + perY[k] (y - y0).
template <int K>
struct Planes {
    double x0, y0;
    double origin[K], perX[K], perY[K];

    // det is twice the triangle's signed area in pixels (not 0).
    Planes(const TriangleVertex<K>& a, const TriangleVertex<K>& b, const TriangleVertex<K>& c, double det) {
        x0 = a.point.x / double{SubpixelOne};
        y0 = a.point.y / double{SubpixelOne};
        const double bx = b.point.x / double{SubpixelOne} - x0, by = b.point.y / double{SubpixelOne} - y0;
        const double cx = c.point.x / double{SubpixelOne} - x0, cy = c.point.y / double{SubpixelOne} - y0;
        for (int k = 0; k < K; ++k) {
            const double db = b.q[k] - a.q[k], dc = c.q[k] - a.q[k];
            origin[k] = a.q[k];
            perX[k] = (db * cy - dc * by) / det;
            perY[k] = (dc * bx - db * cx) / det;
        }
    }
    // The quantities at the centre of pixel (x, y).
    void atCentre(int x, int y, double (&values)[K]) const {
        const double dx = x + 0.5 - x0, dy = y + 0.5 - y0;
        for (int k = 0; k < K; ++k) values[k] = origin[k] + perX[k] * dx + perY[k] * dy;
    }
};

// Calls span(y, first, last, values, perX) for every row y in [0, height) on which the
// triangle covers the centres of columns first..last (clipped to [0, width)): values are
// the quantities at the centre of (first, y), perX their change per pixel to the right.
template <int K, typename Span>
void walkTriangle(const TriangleVertex<K>& v0, const TriangleVertex<K>& v1, const TriangleVertex<K>& v2, int width,
                  int height, Span&& span) {
    const TriangleVertex<K>* sorted[3] = {&v0, &v1, &v2};
    std::sort(sorted, sorted + 3, [](const auto* a, const auto* b) { return a->point.y < b->point.y; });
    const SubpixelPoint top = sorted[0]->point, middle = sorted[1]->point, bottom = sorted[2]->point;
    // y grows downwards: a positive cross product puts the middle vertex left of the long
    // edge from top to bottom, and with it the two short edges.
    const int64_t cross = (int64_t{bottom.x} - top.x) * (int64_t{middle.y} - top.y) -
                          (int64_t{bottom.y} - top.y) * (int64_t{middle.x} - top.x);
    if (cross == 0) return;  // no area, no pixel centre strictly inside
    const bool shortEdgesLeft = cross > 0;

    const int64_t firstRow = std::max<int64_t>(firstRowAtOrBelow(top.y), 0);
    const int64_t middleRow = std::clamp<int64_t>(firstRowAtOrBelow(middle.y), firstRow, height);
    const int64_t endRow = std::min<int64_t>(firstRowAtOrBelow(bottom.y), height);
    if (firstRow >= endRow) return;

    // The planes take the vertices in their own order, and the doubled area with its sign.
    const int64_t area2 = (int64_t{v1.point.x} - v0.point.x) * (int64_t{v2.point.y} - v0.point.y) -
                          (int64_t{v2.point.x} - v0.point.x) * (int64_t{v1.point.y} - v0.point.y);
    const Planes<K> planes(v0, v1, v2, static_cast<double>(area2) / (double{SubpixelOne} * SubpixelOne));

    EdgeColumns longEdge(top, bottom, firstRow);
    EdgeColumns upper, lower;
    if (middleRow > firstRow) upper = EdgeColumns(top, middle, firstRow);
    if (endRow > middleRow) lower = EdgeColumns(middle, bottom, middleRow);
    double values[K];
    for (int64_t y = firstRow; y < endRow; ++y) {
        EdgeColumns& shortEdge = y < middleRow ? upper : lower;
        const EdgeColumns& left = shortEdgesLeft ? shortEdge : longEdge;
        const EdgeColumns& right = shortEdgesLeft ? longEdge : shortEdge;
        const int first = static_cast<int>(std::clamp<int64_t>(left.column(), 0, width));
        const int end = static_cast<int>(std::clamp<int64_t>(right.column(), 0, width));
        if (first < end) {
            planes.atCentre(first, static_cast<int>(y), values);
            span(static_cast<int>(y), first, end - 1, values, planes.perX);
        }
        longEdge.step();
        shortEdge.step();
    }
}

}  // namespace trianglewalk
