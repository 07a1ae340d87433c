// Pair tables: corners as (position, normal) index pairs, added and released together
// with the vertices they refer to.
#include "objects/VertexNormal3Dtable.h"

#include "camera/Transform3D.h"
#include "objects/vertex3Dtable.h"

VertexNormal3Dtable::VertexNormal3Dtable(uint32_t capacity, vertex3Dtable* positions, vertex3Dtable* normals)
    : Item3Dtable(capacity, sizeof(VertexNormalPair)), m_positions(positions), m_normals(normals) {}

int VertexNormal3Dtable::isValid() const { return Item3Dtable::isValid() && m_positions && m_normals ? 1 : 0; }

uint32_t VertexNormal3Dtable::addPair(const Vector3D& position, const Vector3D& normal, int locked) {
    if (!isValid()) return 0;
    uint32_t p = m_positions->addVertex(position, locked);
    if (p == 0) return 0;
    uint32_t n = m_normals->addVertex(normal, locked);
    if (n == 0) {
        m_positions->releaseVertex(p);
        return 0;
    }
    VertexNormalPair pair{static_cast<int32_t>(p), static_cast<int32_t>(n)};
    uint32_t index = add(&pair, locked);
    if (index != 0) return index;
    m_positions->releaseVertex(p);
    m_normals->releaseVertex(n);
    return 0;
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
