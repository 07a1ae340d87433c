// The scan converter's walk, shared by every polygon filler: the outline's left and right
// chains are walked from the top vertex down, each carrying x and the polygon's per-vertex
// quantities down its current edge, and each band of rows between vertex rows goes to the
// polygon's bands. Private to raster/.
//
// A Polygon supplies
//     static constexpr int Quantities;              // per vertex, after x
//     int quantity(int vertex, int k) const;        // quantity k of outline vertex `vertex`
//     void fill(uint8_t* row, int rows, SpanEdge<Quantities>& left, SpanEdge<Quantities>& right, Band band);
// where fill draws `rows` rows from the granted row pointer and steps both sides past them.
#pragma once

#include "display/Target.h"
#include "raster/Raster.h"
#include "raster/SpanRows.h"

#include <algorithm>
#include <cstdint>

namespace polygonwalk {

// How a band's two sides stand.
enum class Band {
    Interior,   // left x <= right x on the band's first row
    Exchanged,  // the sides were exchanged because right x < left x
    FlatRow,    // one row along a horizontal edge, from its leftmost to its rightmost point
};

inline bool samePoint(const ScreenPoint& a, const ScreenPoint& b) { return a.x == b.x && a.y == b.y; }

// Clamps the outline to the current target and drops each vertex equal to the one kept
// before it, and any trailing copies of the first vertex, each with its record (records
// may be null). Returns the vertices left: at least one, or 0 with nothing to draw on.
template <typename Record>
int prepareOutline(ScreenPoint* outline, Record* records, int count) {
    const int width = targetWidth();
    const int height = targetHeight();
    if (!outline || count < 1 || width < 1 || height < 1) return 0;
    for (int i = 0; i < count; ++i) {
        outline[i].x = std::clamp(outline[i].x, 0, width - 1);
        outline[i].y = std::clamp(outline[i].y, 0, height - 1);
    }
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        if (samePoint(outline[i], outline[kept - 1])) continue;
        outline[kept] = outline[i];
        if (records) records[kept] = records[i];
        ++kept;
    }
    while (kept > 1 && samePoint(outline[kept - 1], outline[0])) --kept;
    return kept;
}

template <typename Polygon>
class PolygonWalk {
public:
    static constexpr int K = Polygon::Quantities;
    using Edge = SpanEdge<K>;

    PolygonWalk(const ScreenPoint* outline, int count, Polygon& polygon)
        : m_outline(outline), m_count(count), m_polygon(polygon) {}

    void run();

private:
    // One side of the polygon: the vertex it stands at, the edge from there down and where it stops.
    struct Chain {
        int vertex;
        int endRow;     // the row of `vertex`: the current edge ends there
        int bottom;     // the bottom-left (left chain) or bottom-right (right chain) vertex
        int direction;  // +1 or -1 through the vertex indices
        Edge edge;
    };
    // The leftmost and rightmost points of row y: the vertices the sides stand at or pass
    // there, and where the sides stand on it. flat: a side passed a vertex on the row,
    // so the row runs along a horizontal edge.
    struct RowExtent {
        bool flat = false;
        bool any = false;
        Edge least{}, greatest{};
        void take(const Edge& point) {
            if (!any || point.x.value < least.x.value) least = point;
            if (!any || point.x.value > greatest.x.value) greatest = point;
            any = true;
        }
    };

    int next(int vertex, int direction) const { return (vertex + direction + m_count) % m_count; }
    Edge pointAt(int vertex) const;
    void advance(Chain& chain, int y, RowExtent& row);
    void drawFlatRow(int y, RowExtent& row);
    void drawBand(int y, int rows);

    const ScreenPoint* m_outline;
    int m_count;
    Polygon& m_polygon;
    Chain m_left{}, m_right{};
};

template <typename Polygon>
void PolygonWalk<Polygon>::run() {
    // Extremes in index order: among the vertices on the top (bottom) row, the first with
    // the least x and the first with the greatest x.
    int topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    for (int i = 1; i < m_count; ++i) {
        const ScreenPoint& p = m_outline[i];
        if (p.y < m_outline[topLeft].y) {
            topLeft = topRight = i;
        } else if (p.y == m_outline[topLeft].y) {
            if (p.x < m_outline[topLeft].x) topLeft = i;
            if (p.x > m_outline[topRight].x) topRight = i;
        }
        if (p.y > m_outline[bottomLeft].y) {
            bottomLeft = bottomRight = i;
        } else if (p.y == m_outline[bottomLeft].y) {
            if (p.x < m_outline[bottomLeft].x) bottomLeft = i;
            if (p.x > m_outline[bottomRight].x) bottomRight = i;
        }
    }
    const int topRow = m_outline[topLeft].y;

    // Which way round the outline runs. With one top vertex: the sign of the cross product
    // of its two edges (y grows downwards). With a flat top: whether walking forward along
    // the top row from its left end reaches its right end.
    bool reverse;
    if (topLeft == topRight) {
        const ScreenPoint& t = m_outline[topLeft];
        const ScreenPoint& p = m_outline[next(topLeft, -1)];
        const ScreenPoint& n = m_outline[next(topLeft, +1)];
        reverse = int64_t{p.y - t.y} * (n.x - t.x) - int64_t{n.y - t.y} * (p.x - t.x) >= 0;
    } else {
        int walk = topLeft;
        for (int steps = 0; walk != topRight && steps < m_count; ++steps) {
            const int following = next(walk, +1);
            if (m_outline[following].y != topRow) break;
            walk = following;
        }
        reverse = walk == topRight;
    }
    const int leftDirection = reverse ? -1 : +1;
    m_left.vertex = topLeft;
    m_left.bottom = bottomLeft;
    m_left.direction = leftDirection;
    m_right.vertex = topRight;
    m_right.bottom = bottomRight;
    m_right.direction = -leftDirection;
    m_left.endRow = m_right.endRow = topRow;

    // Every vertex row belongs to the band below it; the last row of the polygon goes
    // with the last band. y only grows, and a chain that has reached its bottom vertex
    // is advanced again only on the bottom row, so the walk ends.
    int y = topRow;
    for (;;) {
        RowExtent row;
        if (y >= m_left.endRow) advance(m_left, y, row);
        if (y >= m_right.endRow) advance(m_right, y, row);
        if (row.flat) {
            row.take(m_left.edge);
            row.take(m_right.edge);
            drawFlatRow(y, row);
            ++y;
        }
        const bool bothAtBottom = m_left.vertex == m_left.bottom && m_right.vertex == m_right.bottom;
        const int bandEnd = std::min(m_left.endRow, m_right.endRow);
        drawBand(y, bandEnd - y + (bothAtBottom ? 1 : 0));
        y = bandEnd;
        if (bothAtBottom) return;
    }
}

// A vertex as a point that does not move: its x and quantities, stepping by nothing.
template <typename Polygon>
typename PolygonWalk<Polygon>::Edge PolygonWalk<Polygon>::pointAt(int vertex) const {
    Edge point;
    point.x.setUp(m_outline[vertex].x, 0, 0);
    for (int k = 0; k < K; ++k) point.q[k].setUp(m_polygon.quantity(vertex, k), 0, 0);
    return point;
}

// Moves the chain to the next vertex below row y (or to its bottom vertex), taking every
// vertex it stands at or passes on row y into the row's extent, and sets up the new
// edge's steppers.
template <typename Polygon>
void PolygonWalk<Polygon>::advance(Chain& chain, int y, RowExtent& row) {
    int from = chain.vertex;
    if (m_outline[from].y == y) row.take(pointAt(from));
    int to;
    for (;;) {  // ends at chain.bottom at the latest
        to = next(from, chain.direction);
        const ScreenPoint& p = m_outline[to];
        if (p.y == y) {
            row.flat = true;
            row.take(pointAt(to));
        }
        if (to == chain.bottom || p.y > y) break;
        from = to;
    }
    const ScreenPoint& a = m_outline[from];
    const ScreenPoint& b = m_outline[to];
    const int rows = b.y - a.y;  // >= 0: `from` lies on or above row y, `to` below it or on the bottom row
    chain.edge.x.setUp(a.x, b.x - a.x, rows);
    for (int k = 0; k < K; ++k) {
        const int start = m_polygon.quantity(from, k);
        chain.edge.q[k].setUp(start, m_polygon.quantity(to, k) - start, rows);
    }
    chain.vertex = to;
    chain.endRow = b.y;
}

// A row along a horizontal edge is drawn from its leftmost to its rightmost point; the
// sides then step past it with everything else.
template <typename Polygon>
void PolygonWalk<Polygon>::drawFlatRow(int y, RowExtent& extent) {
    int rows = 1;
    uint8_t* row = rowAccess(0, y, rows);
    if (row && rows >= 1) {
        m_polygon.fill(row, 1, extent.least, extent.greatest, Band::FlatRow);
        releaseRowAccess();
    }
    m_left.edge.step();
    m_right.edge.step();
}

// Rows y .. y + rows - 1, in the chunks that row access grants. When it refuses, the
// rest of the band is skipped: the steppers jump over it at once.
template <typename Polygon>
void PolygonWalk<Polygon>::drawBand(int y, int rows) {
    for (int done = 0; done < rows;) {
        int granted = rows - done;
        uint8_t* row = rowAccess(0, y + done, granted);
        if (!row || granted < 1) {
            m_left.edge.skip(rows - done);
            m_right.edge.skip(rows - done);
            return;
        }
        if (m_right.edge.x.value < m_left.edge.x.value)
            m_polygon.fill(row, granted, m_right.edge, m_left.edge, Band::Exchanged);
        else
            m_polygon.fill(row, granted, m_left.edge, m_right.edge, Band::Interior);
        releaseRowAccess();
        done += granted;
    }
}

}  // namespace polygonwalk
