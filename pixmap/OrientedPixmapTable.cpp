// Orientations and the view vector, and the swapping order they give.
#include "pixmap/OrientedPixmapTable.h"

#include <new>

#include "camera/Vector3D.h"

// Gives each pixmap id a direction and ranks pixmaps by how closely that direction follows the
// current view vector. setOrientation and setViewVector scale what they store to length 1, so the
// dot products in compare depend on angle alone. The direction array has capacity + 1 elements
// because ids start at 1.
OrientedPixmapTable::OrientedPixmapTable(uint32_t capacity, MemoryManager* memoryManager)
    : PixmapTable(capacity, memoryManager),
      m_orientations(m_entries ? new (std::nothrow) Vector3D[static_cast<size_t>(capacity) + 1]() : nullptr) {
    m_constructed = m_constructed && m_orientations;
}

OrientedPixmapTable::~OrientedPixmapTable() { delete[] m_orientations; }

// The caller's swappable argument is ignored: every file is added as swappable.
int OrientedPixmapTable::addFile(const char* fileName, const char* linkText, const Vector3D* corners, PixmapKind kind,
                                 bool isPrivate, bool) {
    return PixmapTable::addFile(fileName, linkText, corners, kind, isPrivate, true);
}

void OrientedPixmapTable::release() { swapOutAll(); }

int OrientedPixmapTable::compare(int a, int b) {
    if (!isValid(a) || !isValid(b) || !m_orientations) return 0;
    // With view (0, 0, 1), a at (0, 0, 1) scores 1 and b at (1, 0, 0) scores 0, so the result is
    // 1. A pixmap with no direction yet scores 0, like one at right angles to the view.
    const float da = dot(m_orientations[a], m_viewVector), db = dot(m_orientations[b], m_viewVector);
    return da > db ? 1 : da < db ? -1 : 0;
}

int OrientedPixmapTable::setOrientation(int id, const Vector3D& direction, bool replace) {
    if (!isValid(id) || !m_orientations) return 0;
    Vector3D& stored = m_orientations[id];
    if (replace || stored == Vector3D{}) {
        stored = direction;
    } else {
        // The new direction is scaled first so that its length cannot skew the average: stored (1,
        // 0, 0) and direction (0, 2, 0) give (0.5, 0.5, 0), then about (0.71, 0.71, 0).
        Vector3D unit = direction;
        setVectorLength(unit, 1.0f);
        stored = {(unit.x + stored.x) * 0.5f, (unit.y + stored.y) * 0.5f, (unit.z + stored.z) * 0.5f};
    }
    setVectorLength(stored, 1.0f);
    return 1;
}

int OrientedPixmapTable::setViewVector(const Vector3D& view) {
    m_viewVector = view;
    setVectorLength(m_viewVector, 1.0f);
    return 1;
}

Vector3D OrientedPixmapTable::orientation(int id) const {
    return m_orientations && id >= 1 && id <= static_cast<int>(m_capacity) ? m_orientations[id] : Vector3D{};
}
