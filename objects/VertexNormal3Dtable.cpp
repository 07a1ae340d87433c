// Pair tables: corners as (position, normal) index pairs, added and released together
// with the vertices they refer to.
#include "objects/VertexNormal3Dtable.h"

#include <algorithm>

#include "camera/Transform3D.h"
#include "objects/vertex3Dtable.h"

namespace {

// Corners looked up together: a polygon's, or a long polygon's in runs of this many.
constexpr uint32_t CornerRun = 8;

// Adds n <= CornerRun corners as addPairs does: all normals first (a model has few, so
// their buckets are mostly at hand), then all positions, each pair's bucket fetched as
// soon as its position is known, then all pairs; the positions' buckets are fetched
// before the first of them is looked up. A pair in use holds a reference on its position
// and on its normal, so a corner whose position or normal was just made is a new pair:
// it is stored without a lookup, its bucket fetched for later.
uint32_t addCornerRun(VertexNormal3Dtable& table, const Vector3D* positions, const Vector3D* normals, uint32_t n,
                      int locked, int32_t* pairs) {
    vertex3Dtable& positionTable = *table.positionTable();
    vertex3Dtable& normalTable = *table.normalTable();
    VertexNormalPair corners[CornerRun];
    bool made[CornerRun];
    for (uint32_t k = 0; k < n; ++k) positionTable.prefetch(&positions[k]);
    uint32_t withNormal = 0;
    for (; withNormal < n; ++withNormal) {
        const uint32_t before = normalTable.count();
        corners[withNormal].normal = static_cast<int32_t>(normalTable.addVertex(normals[withNormal], locked));
        if (corners[withNormal].normal == 0) break;
        made[withNormal] = normalTable.count() != before;
    }
    uint32_t withPosition = 0;
    for (; withPosition < withNormal; ++withPosition) {
        const uint32_t before = positionTable.count();
        corners[withPosition].position = static_cast<int32_t>(positionTable.addVertex(positions[withPosition], locked));
        if (corners[withPosition].position == 0) break;
        made[withPosition] = made[withPosition] || positionTable.count() != before;
        if (!made[withPosition]) table.prefetch(&corners[withPosition]);
    }
    uint32_t added = 0;
    for (; added < withPosition; ++added) {
        const VertexNormalPair* corner = &corners[added];
        pairs[added] = static_cast<int32_t>(made[added] ? table.addNew(corner, locked) : table.add(corner, locked));
        if (pairs[added] == 0) break;
    }
    // The refused corner and those after it give back what they took, last first, so
    // that each table undoes its adds in reverse and is as it was before them.
    for (uint32_t k = withPosition; k-- > added;)
        positionTable.releaseVertex(static_cast<uint32_t>(corners[k].position));
    for (uint32_t k = withNormal; k-- > added;) normalTable.releaseVertex(static_cast<uint32_t>(corners[k].normal));
    return added;
}

}  // namespace

VertexNormal3Dtable::VertexNormal3Dtable(uint32_t capacity, vertex3Dtable* positions, vertex3Dtable* normals)
    : Item3Dtable(capacity, sizeof(VertexNormalPair)), m_positions(positions), m_normals(normals) {}

int VertexNormal3Dtable::isValid() const { return Item3Dtable::isValid() && m_positions && m_normals ? 1 : 0; }

uint32_t VertexNormal3Dtable::addPair(const Vector3D& position, const Vector3D& normal, int locked) {
    int32_t pair = 0;
    return addPairs(&position, &normal, 1, locked, &pair) == 1 ? static_cast<uint32_t>(pair) : 0;
}

uint32_t VertexNormal3Dtable::addPairs(const Vector3D* positions, const Vector3D* normals, uint32_t count, int locked,
                                       int32_t* pairs) {
    if (!isValid()) return 0;
    for (uint32_t first = 0; first < count; first += CornerRun) {
        const uint32_t run = std::min(CornerRun, count - first);
        const uint32_t added = addCornerRun(*this, positions + first, normals + first, run, locked, pairs + first);
        if (added < run) return first + added;
    }
    return count;
}

const VertexNormalPair* VertexNormal3Dtable::pairAt(uint32_t index) const {
    if (!Item3Dtable::isValid() || index < 1 || index > capacity() || flags()[index - 1] == FreeFlag) return nullptr;
    return reinterpret_cast<const VertexNormalPair*>(items()) + (index - 1);
}

int VertexNormal3Dtable::releasePair(uint32_t index) {
    const VertexNormalPair* pair = isValid() ? pairAt(index) : nullptr;
    if (!pair) return 0;
    m_positions->releaseVertex(static_cast<uint32_t>(pair->position));
    m_normals->releaseVertex(static_cast<uint32_t>(pair->normal));
    return release(index);
}

VertexNormalPair* VertexNormal3Dtable::copyPairs(uint32_t& count, const uint8_t*& flags,
                                                 VertexNormalPair* destination) const {
    return static_cast<VertexNormalPair*>(copyOut(count, flags, destination));
}

int VertexNormal3Dtable::replaceIndices(int32_t* list, int n, bool normals, int32_t offset) const {
    int converted = 0;
    for (int k = 0; k < n; ++k) {
        // A free pair's bytes are its free-list link, not vertex indices: stop there too.
        const VertexNormalPair* pair = pairAt(static_cast<uint32_t>(list[k]));
        if (!pair) break;
        // Unsigned sum: a wild offset wraps instead of overflowing.
        uint32_t vertex = static_cast<uint32_t>(normals ? pair->normal : pair->position);
        list[k] = static_cast<int32_t>(vertex + static_cast<uint32_t>(offset));
        ++converted;
    }
    return converted;
}

int VertexNormal3Dtable::vertexIndices(int32_t* list, int n, int32_t offset) const {
    return replaceIndices(list, n, false, offset);
}

int VertexNormal3Dtable::normalIndices(int32_t* list, int n) const { return replaceIndices(list, n, true, 0); }

int VertexNormal3Dtable::getPair(uint32_t index, Vector3D& position, Vector3D& normal) const {
    const VertexNormalPair* pair = isValid() ? pairAt(index) : nullptr;
    if (!pair) return 0;
    m_positions->getVertex(static_cast<uint32_t>(pair->position), position);
    m_normals->getVertex(static_cast<uint32_t>(pair->normal), normal);
    return 1;
}

void VertexNormal3Dtable::transformPairs(Transform3D& transform) {
    if (!isValid()) return;
    {
        SelectedMatrix points(transform, PointMatrix);
        m_positions->transformVertices(transform);
    }
    SelectedMatrix normals(transform, NormalMatrix);
    m_normals->transformVertices(transform);
}
