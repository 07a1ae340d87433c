// Scan conversion of one textured outline: its left and right chains are walked from the
// top vertex down, and each band of rows between vertex rows goes to a span filler.
#include "display/Target.h"
#include "raster/Raster.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

ViewMotion currentMotion = ViewMotion::Moving;

// Texture coordinates come from geometry files. Bounding them keeps every edge and span
// delta, and a stepper that overshoots its edge by a step or two, inside an int; the
// general filler repeats the pixmap long before coordinates get that large.
constexpr int CoordinateLimit = 1 << 26;

bool samePoint(const ScreenPoint& a, const ScreenPoint& b) { return a.x == b.x && a.y == b.y; }

// Drops each vertex equal to the one kept before it, and any trailing copies of the
// first vertex, each with its record. At least one vertex stays.
int removeRepeatedVertices(ScreenPoint* outline, TextureVertex* records, int count) {
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        if (samePoint(outline[i], outline[kept - 1])) continue;
        outline[kept] = outline[i];
        records[kept] = records[i];
        ++kept;
    }
    while (kept > 1 && samePoint(outline[kept - 1], outline[0])) --kept;
    return kept;
}

// One side of the polygon: the vertex it stands at, the edge from there down and where it stops.
struct Chain {
    int vertex;
    int endRow;     // the row of `vertex`: the current edge ends there
    int bottom;     // the bottom-left (left chain) or bottom-right (right chain) vertex
    int direction;  // +1 or -1 through the vertex indices
    EdgeStepper x, u, v;
    bool noted;     // a vertex on the current row was passed; notedX is the outermost such x
    int notedX;
};

enum class Side { Left, Right };

class PolygonWalk {
public:
    PolygonWalk(const ScreenPoint* outline, const TextureVertex* records, int count, const TexelMap& map,
                Transparency transparency)
        : m_outline(outline), m_records(records), m_count(count), m_map(map), m_transparency(transparency),
          m_pitchBytes(targetPitchBytes()),
          m_filtered(viewMotion() == ViewMotion::AtRest && map.width < MaxFilteredSize &&
                     map.height < MaxFilteredSize) {}

    void run();

private:
    int next(int vertex, int direction) const { return (vertex + direction + m_count) % m_count; }
    void advance(Chain& chain, Side side, int y, bool& flatRow);
    void drawFlatRow(int y);
    void drawBand(int y, int rows);
    void drawChunk(uint8_t* row, int rows);
    bool staysInside(int rows) const;

    const ScreenPoint* m_outline;
    const TextureVertex* m_records;
    int m_count;
    const TexelMap& m_map;
    Transparency m_transparency;
    int m_pitchBytes;
    bool m_filtered;
    Chain m_left{}, m_right{};
};

void PolygonWalk::run() {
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
        bool flatRow = false;
        m_left.noted = m_right.noted = false;
        if (y >= m_left.endRow) advance(m_left, Side::Left, y, flatRow);
        if (y >= m_right.endRow) advance(m_right, Side::Right, y, flatRow);
        if (flatRow) {
            drawFlatRow(y);
            ++y;
        }
        const bool bothAtBottom = m_left.vertex == m_left.bottom && m_right.vertex == m_right.bottom;
        const int bandEnd = std::min(m_left.endRow, m_right.endRow);
        drawBand(y, bandEnd - y + (bothAtBottom ? 1 : 0));
        y = bandEnd;
        if (bothAtBottom) return;
    }
}

// Moves the chain to the next vertex below row y (or to its bottom vertex), noting the
// outermost x of the vertices it passes on row y, and sets up the new edge's steppers.
void PolygonWalk::advance(Chain& chain, Side side, int y, bool& flatRow) {
    int from = chain.vertex;
    int to;
    for (;;) {  // ends at chain.bottom at the latest
        to = next(from, chain.direction);
        const ScreenPoint& p = m_outline[to];
        if (p.y == y) {
            flatRow = true;
            if (!chain.noted || (side == Side::Left ? p.x < chain.notedX : p.x > chain.notedX)) chain.notedX = p.x;
            chain.noted = true;
        }
        if (to == chain.bottom || p.y > y) break;
        from = to;
    }
    const ScreenPoint& a = m_outline[from];
    const ScreenPoint& b = m_outline[to];
    const int rows = b.y - a.y;  // >= 0: `from` lies on or above row y, `to` below it or on the bottom row
    chain.x.setUp(a.x, b.x - a.x, rows);
    chain.u.setUp(m_records[from].u, m_records[to].u - m_records[from].u, rows);
    chain.v.setUp(m_records[from].v, m_records[to].v - m_records[from].v, rows);
    chain.vertex = to;
    chain.endRow = b.y;
}

// A row on which a chain ran along a horizontal edge. The chains are exchanged when the
// outermost x noted on the left lies right of the one on the right; a chain that noted
// nothing stands at its stepper's x.
void PolygonWalk::drawFlatRow(int y) {
    int rows = 1;
    uint8_t* row = rowAccess(0, y, rows);
    if (!row || rows < 1) {  // the row is not writable; keep the edges in step with y
        for (EdgeStepper* s : {&m_left.x, &m_right.x, &m_left.u, &m_right.u, &m_left.v, &m_right.v}) s->step();
        return;
    }
    const int leastX = m_left.noted ? m_left.notedX : m_left.x.value;
    const int greatestX = m_right.noted ? m_right.notedX : m_right.x.value;
    if (greatestX < leastX)
        fillGeneral(row, m_map, m_pitchBytes, 1, m_right.x, m_left.x, m_right.u, m_left.u, m_right.v, m_left.v,
                    m_transparency);
    else
        fillGeneral(row, m_map, m_pitchBytes, 1, m_left.x, m_right.x, m_left.u, m_right.u, m_left.v, m_right.v,
                    m_transparency);
    releaseRowAccess();
}

// Rows y .. y + rows - 1, in the chunks that row access grants. When it refuses, the
// rest of the band is skipped: the steppers jump over it at once.
void PolygonWalk::drawBand(int y, int rows) {
    for (int done = 0; done < rows;) {
        int granted = rows - done;
        uint8_t* row = rowAccess(0, y + done, granted);
        if (!row || granted < 1) {
            for (EdgeStepper* s : {&m_left.x, &m_right.x, &m_left.u, &m_right.u, &m_left.v, &m_right.v})
                s->skip(rows - done);
            return;
        }
        drawChunk(row, granted);
        releaseRowAccess();
        done += granted;
    }
}

// Texture coordinates of both edges inside the pixmap on the chunk's first and last row.
// The steppers move monotonically, so then they are inside on every row between, and so
// is every pixel of every span.
bool PolygonWalk::staysInside(int rows) const {
    const auto inside = [rows](const EdgeStepper& s, int size) {
        const int64_t last = s.valueAfter(rows - 1);
        return s.value >= 0 && s.value < size && last >= 0 && last < size;
    };
    return inside(m_left.u, m_map.width) && inside(m_right.u, m_map.width) && inside(m_left.v, m_map.height) &&
           inside(m_right.v, m_map.height);
}

void PolygonWalk::drawChunk(uint8_t* row, int rows) {
    Chain& l = m_left;
    Chain& r = m_right;
    if (r.x.value < l.x.value)
        fillGeneral(row, m_map, m_pitchBytes, rows, r.x, l.x, r.u, l.u, r.v, l.v, m_transparency);
    else if (!staysInside(rows))
        fillGeneral(row, m_map, m_pitchBytes, rows, l.x, r.x, l.u, r.u, l.v, r.v, m_transparency);
    else if (m_filtered)
        fillFiltered(row, m_map, m_pitchBytes, rows, l.x, r.x, l.u, r.u, l.v, r.v, m_transparency);
    else
        fillFast(row, m_map, m_pitchBytes, rows, l.x, r.x, l.u, r.u, l.v, r.v, m_transparency);
}

}  // namespace

void setViewMotion(ViewMotion motion) { currentMotion = motion; }
ViewMotion viewMotion() { return currentMotion; }

void fillTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map, TextureVertex* records,
                         Transparency transparency) {
    const int width = targetWidth();
    const int height = targetHeight();
    if (!outline || !records || count < 1 || width < 1 || height < 1) return;
    for (int i = 0; i < count; ++i) {
        outline[i].x = std::clamp(outline[i].x, 0, width - 1);
        outline[i].y = std::clamp(outline[i].y, 0, height - 1);
        records[i].u = std::clamp(records[i].u, -CoordinateLimit, CoordinateLimit);
        records[i].v = std::clamp(records[i].v, -CoordinateLimit, CoordinateLimit);
    }
    count = removeRepeatedVertices(outline, records, count);
    // Only 16-bit targets are drawn on; an 8-bit one gets no filler at all.
    if (bytesPerPixel() != 2 || !map.texels || map.width < 1 || map.height < 1) return;
    PolygonWalk(outline, records, count, map, transparency).run();
}
