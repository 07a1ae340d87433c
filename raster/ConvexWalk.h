// The enhanced fills' walk: which pixel centres a convex polygon covers, row by row, and
// the planes of the quantities its vertices carry. Private to raster/.
//
// Vertices are snapped to 1/256 of a pixel (24.8). Pixel (x, y) has its centre at
// (x + 1/2, y + 1/2); it is covered when the centre lies inside the polygon, or on a
// left or top edge: of two polygons sharing an edge exactly one covers each centre on it.
// The rows and columns are exact integer arithmetic; only the planes, set up once per
// polygon and evaluated once per row, are in doubles, whose basic operations round the
// same on every build.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace convexwalk {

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

// A vertex: its place and the K quantities it carries.
template <int K>
struct WalkVertex {
    SubpixelPoint point;
    double q[K];
};

// Twice the signed area of the triangle abc, in (1/256 pixel)^2; positive when it turns
// clockwise on the screen (y grows downwards).
inline int64_t doubledArea(SubpixelPoint a, SubpixelPoint b, SubpixelPoint c) {
    return (int64_t{b.x} - a.x) * (int64_t{c.y} - a.y) - (int64_t{c.x} - a.x) * (int64_t{b.y} - a.y);
}

// K quantities affine in the screen, through the quantities of three vertices: at (x, y)
// in pixels quantity k is origin[k] + perX[k] (x - x0) + perY[k] (y - y0).
template <int K>
struct Planes {
    double x0, y0;
    double origin[K], perX[K], perY[K];

    // The triangle abc has area (doubledArea not 0).
    Planes(const WalkVertex<K>& a, const WalkVertex<K>& b, const WalkVertex<K>& c) {
        const double det = static_cast<double>(doubledArea(a.point, b.point, c.point)) / (double{SubpixelOne} * SubpixelOne);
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
    void atCentre(int x, int y, double (&values)[K]) const { at(x + 0.5, y + 0.5, values); }
    // The quantities at a point, in pixels.
    void at(double x, double y, double (&values)[K]) const {
        const double dx = x - x0, dy = y - y0;
        for (int k = 0; k < K; ++k) values[k] = origin[k] + perX[k] * dx + perY[k] * dy;
    }
};

// One side of the polygon, from its top vertex down to its bottom one, stepping through the
// vertices in one direction; each edge covers the rows whose centres lie from its upper end
// (included) to its lower one (not).
template <typename PointAt>
class Chain {
public:
    Chain(const PointAt& pointAt, int count, int top, int bottom, int direction)
        : m_pointAt(pointAt), m_count(count), m_vertex(top), m_bottom(bottom), m_direction(direction),
          m_untilRow(firstRowAtOrBelow(pointAt(top).y)) {}
    // The first column of row y at or right of this side, for each row from the first down.
    int64_t columnOn(int64_t y) {
        // Each pass takes one edge; at most every vertex once, whatever the outline.
        for (int steps = 0; m_untilRow <= y && m_vertex != m_bottom && steps < m_count; ++steps) {
            const SubpixelPoint a = m_pointAt(m_vertex);
            m_vertex = (m_vertex + m_direction + m_count) % m_count;
            const SubpixelPoint b = m_pointAt(m_vertex);
            m_untilRow = firstRowAtOrBelow(b.y);
            if (m_untilRow > y) m_columns = EdgeColumns(a, b, y);
        }
        const int64_t column = m_columns.column();
        m_columns.step();
        return column;
    }

private:
    const PointAt& m_pointAt;
    int m_count, m_vertex, m_bottom, m_direction;
    int64_t m_untilRow;  // the row below the current edge
    EdgeColumns m_columns;
};

// Calls span(y, first, last, values, perX) for every row y in [0, height) on which the
// convex polygon of `count` vertices (pointAt(i), in order either way round) covers the
// centres of columns first..last (clipped to [0, width)): values are the planes'
// quantities at the centre of (first, y), perX their change per pixel to the right.
template <int K, typename PointAt, typename Span>
void walkConvex(int count, const PointAt& pointAt, const Planes<K>& planes, int width, int height, Span&& span) {
    if (count < 3) return;
    int top = 0, bottom = 0;
    double area2 = 0;  // in doubles: a hostile outline of many far vertices would overflow 64 bits
    const SubpixelPoint origin = pointAt(0);
    for (int i = 0; i < count; ++i) {
        const SubpixelPoint p = pointAt(i), next = pointAt((i + 1) % count);
        if (p.y < pointAt(top).y) top = i;
        if (p.y > pointAt(bottom).y) bottom = i;
        area2 += static_cast<double>(doubledArea(origin, p, next));
    }
    if (area2 == 0) return;  // no area, no pixel centre strictly inside
    // Turning clockwise on the screen, the side that steps forward from the top runs down
    // the right.
    const int rightDirection = area2 > 0 ? 1 : -1;
    Chain<PointAt> right(pointAt, count, top, bottom, rightDirection), left(pointAt, count, top, bottom, -rightDirection);
    const int64_t firstRow = std::max<int64_t>(firstRowAtOrBelow(pointAt(top).y), 0);
    const int64_t endRow = std::min<int64_t>(firstRowAtOrBelow(pointAt(bottom).y), height);
    double values[K];
    for (int64_t y = firstRow; y < endRow; ++y) {
        const int first = static_cast<int>(std::clamp<int64_t>(left.columnOn(y), 0, width));
        const int end = static_cast<int>(std::clamp<int64_t>(right.columnOn(y), 0, width));
        if (first < end) {
            planes.atCentre(first, static_cast<int>(y), values);
            span(static_cast<int>(y), first, end - 1, values, planes.perX);
        }
    }
}

}  // namespace convexwalk
