// Bicubic patches: the patch table, and the split of each patch into quadrilaterals by
// repeated halving of its control net.
#include "objects/ColorPatches3D.h"
#include "camera/Vector3D.h"

#include <climits>
#include <cstring>
#include <new>

#include "camera/Allocation.h"
#include "camera/Transform3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/VertexNormal3Dtable.h"
#include "objects/vertex3Dtable.h"

namespace {

// Control points on the border of a 4 x 4 net: a walk round it is back at its start after these.
constexpr int BorderPoints = 12;
// Exponents above this would make 2^u overflow an int.
constexpr int LargestExponent = 30;

// The step from index i of the net towards its inside: +1 from 0, -1 from 3.
int inward(int i) { return i == 3 ? -1 : 1; }
bool insideNet(int i) { return i >= 0 && i <= 3; }

// Walks the border of the net from the corner (row, column), first along the rows when
// rowFirst is set, else along the columns, turning at the net's corners, to the first
// control point whose bytes differ from the corner's. false when the walk comes back to
// the corner without one.
bool borderTangent(const ControlNet& net, int row, int column, bool rowFirst, Vector3D& tangent) {
    const Vector3D& corner = net.point[row][column];
    int dr = rowFirst ? inward(row) : 0;
    int dc = rowFirst ? 0 : inward(column);
    int r = row, c = column;
    for (int step = 0; step < BorderPoints; ++step) {
        if (!insideNet(r + dr) || !insideNet(c + dc)) {
            // The edge ends here: turn to the other direction, into the net.
            if (dr != 0) {
                dr = 0;
                dc = inward(c);
            } else {
                dc = 0;
                dr = inward(r);
            }
        }
        r += dr;
        c += dc;
        if (r == row && c == column) return false;
        if (std::memcmp(&net.point[r][c], &corner, sizeof(Vector3D)) != 0) {
            tangent = net.point[r][c] - corner;
            return true;
        }
    }
    return false;
}

}  // namespace

ColorPatches3D::ColorPatches3D(uint32_t patchCapacity, vertex3Dtable* patchVertices, Lights3D* lights,
                               ColorPolygons3D* polygonObject, Transform3D* transform)
    : Item3Dtable(patchCapacity, sizeof(PatchElement)),
      m_patchVertices(patchVertices),
      m_lights(lights),
      m_polygonObject(polygonObject),
      m_transform(transform) {
    if (!Object3D::isValid() || !Item3Dtable::isValid() || !patchVertices || !polygonObject) return;
    if (!m_transform) m_transform.reset(new (std::nothrow) Transform3D);
    if (!m_transform) return;
    m_patchValid = 1;
}

ColorPatches3D::~ColorPatches3D() = default;

int ColorPatches3D::isValid() const { return m_patchValid; }

void ColorPatches3D::reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) {
    ColorPolygons3D* polygonsObject = polygonObject();
    if (polygonsObject) {
        polygonsObject->reportSizes(polygons, vertices, slotsPerPolygon, attributeBytes);
        return;
    }
    polygons = vertices = slotsPerPolygon = attributeBytes = 0;
}

void ColorPatches3D::draw(Projector3D& camera, Transform3D& transform) {
    if (ColorPolygons3D* polygons = polygonObject()) polygons->draw(camera, transform);
}

void ColorPatches3D::resetFrame() {
    Object3D::resetFrame();
    if (m_transform) m_transform->reset();
    if (m_polygonObject) m_polygonObject->resetFrame();
}

void ColorPatches3D::transformFrame(Transform3D& transform) {
    Object3D::transformFrame(transform);
    if (m_patchVertices) m_patchVertices->transformVertices(transform);
    if (m_polygonObject) m_polygonObject->transformFrame(transform);
}

const char* ColorPatches3D::className() const { return "ColorPatches3D"; }

int ColorPatches3D::isA(const char* name) const { return nameIsOneOf(name, {"ColorPatches3D", "Object3D"}); }

uint32_t ColorPatches3D::addPatch(const Vector3D points[16], const uint8_t front[3], const uint8_t back[3],
                                  int vertexLocked, int patchLocked) {
    if (!m_patchValid) return 0;
    PatchElement patch{};
    int added = 0;
    while (added < 16) {
        patch.points[added] = static_cast<int32_t>(m_patchVertices->addVertex(points[added], vertexLocked));
        if (patch.points[added] == 0) break;
        ++added;
    }
    uint32_t index = 0;
    if (added == 16) {
        std::memcpy(patch.front, front, 3);
        std::memcpy(patch.back, back, 3);
        index = add(&patch, patchLocked);
    }
    if (index == 0) {
        for (int k = 0; k < added; ++k) m_patchVertices->releaseVertex(patch.points[k]);
        return 0;
    }
    markChanged();
    return index;
}

int ColorPatches3D::setPatchPoint(uint32_t index, int row, int column, const Vector3D& point) {
    PatchElement patch;
    if (!get(index, &patch) || row < 0 || row > 3 || column < 0 || column > 3) return 0;
    markChanged();
    return m_patchVertices->setVertex(patch.points[4 * row + column], point);
}

int ColorPatches3D::removePatch(uint32_t index) {
    PatchElement patch;
    if (!get(index, &patch)) return 0;
    for (int32_t point : patch.points)
        if (point != 0) m_patchVertices->releaseVertex(point);
    return release(index);
}

ColorPolygons3D* ColorPatches3D::polygonObject() {
    if (!m_splitCurrent) {
        split(-1, -1, -1, nullptr);
        m_splitCurrent = 1;
    }
    return m_polygonObject.get();
}

const SplitSettings& ColorPatches3D::splitSettings() const { return m_settings; }

int ColorPatches3D::split(int u, int v, int locked, ColorPolygons3D* target) {
    SplitSettings settings;
    settings.u = u == -1 ? m_settings.u : u;
    settings.v = v == -1 ? m_settings.v : v;
    settings.flags = locked == -1 ? (m_settings.flags & SplitLockedPairs) : (locked != 0 ? SplitLockedPairs : 0);
    if (!target) target = m_polygonObject.get();
    if (!m_patchValid || !target || !prepareSplit(settings)) {
        freeSplit();
        return 0;
    }
    target->clearAll();
    int result = 1;
    for (uint32_t index = 1; index <= capacity(); ++index) {
        PatchElement patch;
        if (!get(index, &patch)) continue;
        m_currentPatch = index;
        if (!splitPatch(patch, settings, target)) {
            result = 0;
            break;
        }
    }
    freeSplit();
    if (target == m_polygonObject.get()) {
        m_settings = settings;
        m_splitCurrent = 1;
    }
    return result;
}

ColorPolygons3D* ColorPatches3D::setPolygonObject(ColorPolygons3D* polygons, const SplitSettings& settings) {
    ColorPolygons3D* previous = m_polygonObject.release();
    m_polygonObject.reset(polygons);
    m_settings = settings;
    m_splitCurrent = 1;
    return previous;
}

void ColorPatches3D::markChanged() { m_splitCurrent = 0; }

int64_t ColorPatches3D::gridEntries(int u, int v) {
    if (u < 0 || v < 0 || u > LargestExponent || v > LargestExponent) return 0;
    int64_t entries = ((int64_t{1} << u) + 1) * ((int64_t{1} << v) + 1);
    return entries <= INT_MAX ? entries : 0;
}

int ColorPatches3D::prepareSplit(const SplitSettings& settings) {
    freeSplit();
    int64_t entries = gridEntries(settings.u, settings.v);
    if (entries == 0) return 0;
    // One record per halving level, rows and columns, with room to spare.
    int stackCapacity = settings.u + settings.v + 5;
    m_stack = allocateArray<SubPatch>(stackCapacity);
    m_grid = allocateArray<GridVertex>(entries);
    if (!m_stack || !m_grid) {
        freeSplit();
        return 0;
    }
    m_stackCapacity = stackCapacity;
    m_stackCount = 0;
    m_rows = 1 << settings.u;
    m_columns = 1 << settings.v;
    return 1;
}

bool ColorPatches3D::addGridVertex(VertexNormal3Dtable& pairs, const ControlNet& net, int row, int column,
                                   int netRow, int netColumn, int locked) {
    GridVertex& vertex = gridAt(row, column);
    vertex.position = net.point[netRow][netColumn];
    Vector3D normal;
    cornerNormal(net, netRow, netColumn, normal);
    vertex.pair = static_cast<int32_t>(pairs.addPair(vertex.position, normal, locked));
    return vertex.pair != 0;
}

int ColorPatches3D::splitPatch(const PatchElement& patch, const SplitSettings& settings, ColorPolygons3D* target) {
    if (!m_grid || !target || !target->pairTable()) return 0;
    const int locked = settings.flags & SplitLockedPairs;
    VertexNormal3Dtable& pairs = *target->pairTable();

    ControlNet net;
    for (int k = 0; k < 16; ++k)
        if (!m_patchVertices->getVertex(patch.points[k], net.point[k / 4][k % 4])) return 0;
    const int rows = m_rows, columns = m_columns;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) gridAt(r, c).pair = gridAt(r, c).polygon = 0;

    if (!addGridVertex(pairs, net, 0, 0, 0, 0, locked) || !addGridVertex(pairs, net, 0, columns, 0, 3, locked) ||
        !addGridVertex(pairs, net, rows, 0, 3, 0, locked) || !addGridVertex(pairs, net, rows, columns, 3, 3, locked))
        return 0;

    // The current sub-patch covers grid rows r0..r1 and columns c0..c1 with net as its
    // control points. Rows are halved before columns and the upper or left half goes on
    // while the other waits on the stack, so strips finish top to bottom and the cells of
    // a strip left to right. A halving's new grid vertices lie on the edges it creates;
    // when a strip's columns are halved, the grid vertex on its top edge was already made
    // as the bottom edge of the strip above, and its stored position is reused exactly.
    m_stackCount = 0;
    int r0 = 0, r1 = rows, c0 = 0, c1 = columns;
    for (;;) {
        if (r1 - r0 < 2 && c1 - c0 < 2) {
            const int32_t corners[4] = {gridAt(r0, c0).pair, gridAt(r1, c0).pair, gridAt(r1, c1).pair,
                                        gridAt(r0, c1).pair};
            uint32_t polygon = target->addPolygonByPairs(corners, 4, patch.front, patch.back, 1);
            if (polygon == 0) return 0;
            gridAt(r0, c0).polygon = static_cast<int32_t>(polygon);
            if (m_stackCount == 0) return 1;
            const SubPatch& next = m_stack[--m_stackCount];
            net = next.net;
            r0 = next.r0;
            r1 = next.r1;
            c0 = next.c0;
            c1 = next.c1;
            continue;
        }
        if (m_stackCount == m_stackCapacity) return 0;
        SubPatch& other = m_stack[m_stackCount++];
        ControlNet& half = other.net;
        if (r1 - r0 >= 2) {
            const int m = r0 + (r1 - r0) / 2;
            for (int c = 0; c < 4; ++c)
                splitCubic(net.point[0][c], net.point[1][c], net.point[2][c], net.point[3][c], half.point[0][c],
                           half.point[1][c], half.point[2][c], half.point[3][c], nullptr);
            other.r0 = m, other.r1 = r1, other.c0 = c0, other.c1 = c1;
            r1 = m;
            if (!addGridVertex(pairs, net, m, c0, 3, 0, locked) || !addGridVertex(pairs, net, m, c1, 3, 3, locked))
                return 0;
        } else {
            const int m = c0 + (c1 - c0) / 2;
            for (int r = 0; r < 4; ++r) {
                const Vector3D* midpoint = r == 0 && r0 >= 1 ? &gridAt(r0, m).position : nullptr;
                splitCubic(net.point[r][0], net.point[r][1], net.point[r][2], net.point[r][3], half.point[r][0],
                           half.point[r][1], half.point[r][2], half.point[r][3], midpoint);
            }
            other.r0 = r0, other.r1 = r1, other.c0 = m, other.c1 = c1;
            c1 = m;
            if (r0 == 0 && !addGridVertex(pairs, net, 0, m, 0, 3, locked)) return 0;
            if (!addGridVertex(pairs, net, r1, m, 3, 3, locked)) return 0;
        }
    }
}

void ColorPatches3D::freeSplit() {
    m_stack.reset();
    m_grid.reset();
    m_stackCapacity = 0;
    m_stackCount = 0;
}

void ColorPatches3D::cornerNormal(const ControlNet& net, int row, int column, Vector3D& out) const {
    // Only corners have a border walk; any other index is taken as the far corner.
    row = row == 0 ? 0 : 3;
    column = column == 0 ? 0 : 3;
    // At (0, 0) and (3, 3) the first tangent runs along the rows, at (0, 3) and (3, 0)
    // along the columns, so that every corner's normal comes out on the same side.
    const bool rowFirst = row == column;
    Vector3D t1, t2;
    if (!borderTangent(net, row, column, rowFirst, t1) || !borderTangent(net, row, column, !rowFirst, t2)) {
        t1 = {1.0f, 0.0f, 0.0f};
        t2 = {0.0f, 1.0f, 0.0f};
    }
    out = cross(t1, t2);
    setVectorLength(out, 1.0f);
    // -0 becomes +0, so that normals of one direction are equal byte for byte and the pair
    // table shares them (neighbouring patches in a plane then share their edge pairs).
    out = out + Vector3D{0.0f, 0.0f, 0.0f};
}

void ColorPatches3D::splitCubic(Vector3D& p0, Vector3D& p1, Vector3D& p2, Vector3D& p3, Vector3D& m, Vector3D& r1,
                                Vector3D& r2, Vector3D& r3, const Vector3D* midpoint) const {
    const Vector3D inner = (p1 + p2) * 0.25f;
    r3 = p3;
    r2 = (p2 + p3) * 0.5f;
    r1 = inner + r2 * 0.5f;
    const Vector3D l2 = inner + (p0 + p1) * 0.25f;
    const Vector3D l1 = (p0 + p1) * 0.5f;
    m = midpoint ? *midpoint : (l2 + r1) * 0.5f;
    p1 = l1;
    p2 = l2;
    p3 = m;
}

bool ColorPatches3D::patchInUse(uint32_t index) const {
    return Item3Dtable::isValid() && index >= 1 && index <= capacity() && flags()[index - 1] != FreeFlag;
}
