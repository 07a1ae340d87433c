// Vertex tables: sharing equal vertices, transforming them, and their centroid.
#include "objects/vertex3Dtable.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "camera/Transform3D.h"

// Keeps vertices in the base table through its untyped add, get, set and release, and adds a
// cached centroid and a separately allocated transformed copy. Readers of whole arrays get that
// copy while it exists, whereas centroid and transformVertices work on the elements themselves.
// The copy is a snapshot: later changes to the elements reach it only when makeTransformedCopy
// runs again.
static_assert(sizeof(Vector3D) == 12, "vertex elements are three packed floats");

void applyInRuns(Transform3D& transform, Vector3D* vertices, uint32_t count, const uint8_t* mask) {
    while (count > 0) {
        // apply takes an int count, so 3,000,000,000 vertices go as runs of 2,147,483,647 and
        // 852,516,353; the mask advances in step to stay matched to its vertices.
        uint32_t run = count < static_cast<uint32_t>(INT_MAX) ? count : static_cast<uint32_t>(INT_MAX);
        transform.apply(vertices, static_cast<int>(run), mask);
        vertices += run;
        mask += run;
        count -= run;
    }
}

vertex3Dtable::vertex3Dtable(uint32_t capacity) : Item3Dtable(capacity, sizeof(Vector3D)) {}

vertex3Dtable::~vertex3Dtable() { std::free(m_transformedCopy); }

uint32_t vertex3Dtable::addVertex(const Vector3D& vertex, int locked) { return add(&vertex, locked); }

int vertex3Dtable::releaseVertex(uint32_t index) { return release(index); }

int vertex3Dtable::getVertex(uint32_t index, Vector3D& out) const { return get(index, &out); }

int vertex3Dtable::setVertex(uint32_t index, const Vector3D& vertex) { return set(index, &vertex); }

Vector3D* vertex3Dtable::copyVertices(uint32_t& count, const uint8_t*& flags, Vector3D* destination) const {
    Vector3D* copy = static_cast<Vector3D*>(copyOut(count, flags, destination));
    if (copy && m_transformedCopy) std::copy(m_transformedCopy, m_transformedCopy + capacity(), copy);
    return copy;
}

void vertex3Dtable::transformVertices(Transform3D& transform) {
    if (!isValid()) return;
    applyInRuns(transform, reinterpret_cast<Vector3D*>(mutableItems()), capacity(), flags());
    // The coordinates were written directly, not through set, so the table has to be reindexed
    // afterwards.
    reindex();
    m_centroidStale = 1;
}

int vertex3Dtable::makeTransformedCopy(Transform3D* transform) {
    // Each copy starts from the elements, never from the previous copy, so repeated calls do not
    // accumulate transforms. On failure the pointer stays null and readers fall back to the
    // elements.
    std::free(m_transformedCopy);
    m_transformedCopy = nullptr;
    if (!transform) return 0;
    uint32_t count;
    const uint8_t* mask;
    m_transformedCopy = static_cast<Vector3D*>(copyOut(count, mask, nullptr));
    if (!m_transformedCopy) return 0;
    applyInRuns(*transform, m_transformedCopy, count, mask);
    return 1;
}

uint32_t vertex3Dtable::centroid(Vector3D& out) {
    if (!m_centroidStale) {
        out = m_centroid;
        return count();
    }
    m_centroidStale = 0;
    const Vector3D* vertices = reinterpret_cast<const Vector3D*>(items());
    const uint8_t* inUse = flags();
    Vector3D sum;
    uint32_t n = 0;
    for (uint32_t k = 0; k < capacity() && vertices; ++k) {
        // Free slots must not weigh in: (0, 0, 0) and (2, 4, 6) in use beside a free slot give (1,
        // 2, 3), with n = 2.
        if (inUse[k] == FreeFlag) continue;
        sum.x += vertices[k].x;
        sum.y += vertices[k].y;
        sum.z += vertices[k].z;
        ++n;
    }
    m_centroid = n > 0 ? Vector3D{sum.x / n, sum.y / n, sum.z / n} : Vector3D{};
    out = m_centroid;
    return n;
}

const Vector3D* vertex3Dtable::currentVertices() const {
    return m_transformedCopy ? m_transformedCopy : reinterpret_cast<const Vector3D*>(items());
}
