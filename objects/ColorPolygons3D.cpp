// Coloured polygon meshes: construction, the polygon table's own operations and the
// settings that steer drawing (the draw itself is in ColorPolygons3DDraw.cpp).
#include "objects/ColorPolygons3D.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "camera/Allocation.h"
#include "camera/Transform3D.h"
#include "lighting/Lights3D.h"
#include "objects/VertexNormal3Dtable.h"
#include "objects/vertex3Dtable.h"

namespace {

// Bytes of one polygon element; 0 (which the table refuses) for a slot count out of range.
uint32_t polygonElementBytes(uint32_t slots) {
    // The range check comes before the multiplication, so a huge count cannot wrap to a small
    // size: 0x40000001 slots times 4 would be 4 in 32 bits.
    return slots >= 1 && slots <= ColorPolygons3D::MaxSlotsPerPolygon ? slots * 4 : 0;
}

}  // namespace

ColorPolygons3D::ColorPolygons3D(uint32_t polygonCapacity, uint32_t slotsPerPolygon, vertex3Dtable* positions,
                                 vertex3Dtable* normals, VertexNormal3Dtable* pairs, Lights3D* lights,
                                 Transform3D* transform)
    : Item3Dtable(polygonCapacity, polygonElementBytes(slotsPerPolygon)),
      m_slots(slotsPerPolygon),
      m_positions(positions),
      m_normals(normals),
      m_pairs(pairs),
      m_transform(transform),
      m_lights(lights) {
    // A slot count out of range also ends here, because its element size of 0 leaves the polygon
    // table invalid.
    if (!Object3D::isValid() || !Item3Dtable::isValid()) return;
    // Corners are looked up through the pair table's indices, so it must be over these two.
    if (!positions || !normals || !pairs || pairs->positionTable() != positions || pairs->normalTable() != normals)
        return;
    if (!m_transform) m_transform.reset(new (std::nothrow) Transform3D());
    if (!m_transform) return;
    // Scratch space for one polygon element, shared by the add and remove methods; each call
    // overwrites what the last one left there.
    m_cornerList = allocateArray<int32_t>(m_slots);
    if (!m_cornerList) return;
    m_shadedColours = allocateArray<uint8_t>(3 * static_cast<int64_t>(m_slots));
    if (!m_shadedColours) return;
    m_cornerRecords = allocateArray<CornerRecord>(m_slots);
    if (!m_cornerRecords) return;
    // The product is taken in 64 bits: for 1431655766 polygons, three bytes each would wrap to 2
    // in 32 bits.
    m_frontColours = allocateArray<uint8_t>(3 * static_cast<int64_t>(polygonCapacity));
    if (!m_frontColours) return;
    m_backColours = allocateArray<uint8_t>(3 * static_cast<int64_t>(polygonCapacity));
    if (!m_backColours) {
        m_frontColours.reset();
        return;
    }
    setMaterial(0.2f, 0.6f, 0.2f, 1.0f, 10.0f);
    // Set last, after every allocation has succeeded, because the other methods rely on this flag
    // alone before they use the tables and buffers.
    m_meshValid = 1;
}

// Both caches are given back through the light list, so the list must still exist when the mesh is
// destroyed.
ColorPolygons3D::~ColorPolygons3D() {
    if (m_lights) {
        m_lights->freeDiffuseCache(m_lightingA);
        m_lights->freeSpecularCache(m_lightingB);
    }
}

int ColorPolygons3D::isValid() const { return m_meshValid; }

void ColorPolygons3D::reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) {
    if (!m_meshValid) {
        polygons = vertices = slotsPerPolygon = attributeBytes = 0;
        return;
    }
    // Capped before the cast, since an unsigned value above 0x7FFFFFFF would not fit the int
    // results. The vertex figure is the position table's capacity, not the number of positions in
    // use.
    polygons = static_cast<int>(std::min<uint32_t>(count(), 0x7FFFFFFF));
    vertices = static_cast<int>(std::min<uint32_t>(m_positions->capacity(), 0x7FFFFFFF));
    slotsPerPolygon = static_cast<int>(m_slots);
    // One colour per polygon (outlines too, for their lines), or one per corner.
    attributeBytes = m_shadingMethod == CornerLit ? 3 * slotsPerPolygon : 3;
}

void ColorPolygons3D::resetFrame() {
    Object3D::resetFrame();
    if (m_transform) m_transform->reset();
}

void ColorPolygons3D::transformFrame(Transform3D& transform) {
    Object3D::transformFrame(transform);
    // Polygons hold only pair indices, so moving the geometry behind the pairs leaves the polygon
    // table as it is.
    if (m_meshValid) m_pairs->transformPairs(transform);
}

const char* ColorPolygons3D::className() const { return "ColorPolygons3D"; }

int ColorPolygons3D::isA(const char* name) const { return nameIsOneOf(name, {"ColorPolygons3D", "Object3D"}); }

uint32_t ColorPolygons3D::addPolygonByPairs(const int32_t* pairIndices, int n, const uint8_t front[3],
                                            const uint8_t back[3], int locked) {
    if (!m_meshValid || !pairIndices || n < 1) return 0;
    // Corners beyond the slot count are dropped: with 4 slots, n = 6 keeps the first four.
    const uint32_t corners = std::min(static_cast<uint32_t>(n), m_slots);
    std::copy(pairIndices, pairIndices + corners, m_cornerList.get());
    // Index 0 marks the end of a shorter polygon, so three corners in 4 slots are stored as a, b,
    // c, 0. Without the fill, indices left from an earlier polygon would be read as further
    // corners.
    std::fill(m_cornerList.get() + corners, m_cornerList.get() + m_slots, 0);
    const uint32_t index = add(m_cornerList.get(), locked);
    if (index == 0) return 0;
    // Indices start at 1 and the colours lie in table order, three bytes each: polygon 5 has bytes
    // 12 to 14.
    std::memcpy(m_frontColours.get() + 3 * (index - 1), front, 3);
    std::memcpy(m_backColours.get() + 3 * (index - 1), back, 3);
    return index;
}

uint32_t ColorPolygons3D::addPolygonByVertices(const Vector3D* positions, const Vector3D* normals, int n,
                                               const uint8_t front[3], const uint8_t back[3], int pairLocked,
                                               int polygonLocked) {
    if (!m_meshValid || !positions || !normals || n < 1) return 0;
    const uint32_t corners = std::min(static_cast<uint32_t>(n), m_slots);
    int32_t* list = m_cornerList.get();
    // The pair indices go straight into the scratch list, which then serves as the polygon element
    // and, on failure, as the list of pairs to release. If only 2 of 4 pairs fit, the polygon is
    // not added and entries 1 and 0 are released.
    uint32_t added = m_pairs->addPairs(positions, normals, corners, pairLocked, list);
    if (added == corners) {
        std::fill(list + corners, list + m_slots, 0);
        const uint32_t index = add(list, polygonLocked);
        if (index != 0) {
            std::memcpy(m_frontColours.get() + 3 * (index - 1), front, 3);
            std::memcpy(m_backColours.get() + 3 * (index - 1), back, 3);
            return index;
        }
    }
    // Give back what this call took, last first, so every table is as it was.
    while (added > 0) m_pairs->releasePair(static_cast<uint32_t>(list[--added]));
    return 0;
}

int ColorPolygons3D::removePolygon(uint32_t index) {
    if (!polygonInUse(index)) return 0;
    get(index, m_cornerList.get());
    // The element was copied out first, so its pairs can be released before its slot is given up.
    // The walk stops at the first 0, the padding of a shorter polygon.
    for (uint32_t k = 0; k < m_slots && m_cornerList[k] != 0; ++k)
        m_pairs->releasePair(static_cast<uint32_t>(m_cornerList[k]));
    return release(index);
}

// Polygons refer to pairs, and pairs to positions and normals, all by index, so the four tables
// are emptied together. The tables come from the constructor's caller: anything else that uses
// them loses its entries too.
void ColorPolygons3D::clearAll() {
    if (!m_meshValid) return;
    m_positions->clear();
    m_normals->clear();
    m_pairs->clear();
    clear();
}

void ColorPolygons3D::setMaterial(float ka, float kd, float ks, float ia, float n) {
    m_material[0] = ka;
    m_material[1] = kd;
    m_material[2] = ks;
    m_material[3] = ia;
    m_material[4] = n;
}

// Switching to or from CornerLit changes the attribute bytes that reportSizes gives, for 4 slots
// 12 against 3, so sizes obtained earlier no longer hold.
void ColorPolygons3D::setShadingMethod(int method) { m_shadingMethod = method; }

void ColorPolygons3D::setBackFaces(int on) { m_backFaces = on; }

vertex3Dtable* ColorPolygons3D::positionTable() const { return m_positions; }

vertex3Dtable* ColorPolygons3D::normalTable() const { return m_normals; }

VertexNormal3Dtable* ColorPolygons3D::pairTable() const { return m_pairs; }

int ColorPolygons3D::getColours(uint32_t index, uint8_t front[3], uint8_t back[3]) const {
    if (!polygonInUse(index)) return 0;
    std::memcpy(front, frontColour(index), 3);
    std::memcpy(back, backColour(index), 3);
    return 1;
}

// Averages the corner positions, unweighted by area: (0,0,0), (2,0,0), (2,2,0) and (0,2,0) give
// (1,1,0). It reads the element in place and leaves the scratch list alone. out is written only on
// success.
int ColorPolygons3D::polygonCentroid(uint32_t index, Vector3D& out) const {
    if (!polygonInUse(index)) return 0;
    const uint8_t* element = items() + static_cast<size_t>(index - 1) * elementSize();
    Vector3D sum;
    uint32_t corners = 0;
    for (uint32_t k = 0; k < m_slots; ++k) {
        int32_t pairIndex;
        std::memcpy(&pairIndex, element + 4 * k, sizeof pairIndex);
        const VertexNormalPair* pair = m_pairs->pairAt(static_cast<uint32_t>(pairIndex));
        Vector3D position;
        // The first index that leads to no pair or no position ends the polygon, and the corners
        // summed so far still count.
        if (!pair || !m_positions->getVertex(static_cast<uint32_t>(pair->position), position)) break;
        sum.x += position.x;
        sum.y += position.y;
        sum.z += position.z;
        ++corners;
    }
    // Guards the division below when not even the first corner could be resolved.
    if (corners == 0) return 0;
    out = {sum.x / corners, sum.y / corners, sum.z / corners};
    return 1;
}

void ColorPolygons3D::setColourKey(const uint8_t key[3], const uint8_t replacement[3]) {
    std::memcpy(m_keyColour, key, 3);
    std::memcpy(m_replacementColour, replacement, 3);
}

// Out-of-range values are pulled to the nearest limit: 150 becomes 100 and -5 becomes 0.
void ColorPolygons3D::setPercentage(int percentage) { m_percentage = std::clamp(percentage, 0, 100); }

void ColorPolygons3D::setKeepLighting(int keep) { m_keepLighting = keep; }

void ColorPolygons3D::releaseLighting() {
    if (m_lights) {
        m_lights->freeDiffuseCache(m_lightingA);
        m_lights->freeSpecularCache(m_lightingB);
    }
    // Cleared so that the destructor, or a second call, does not hand the same caches back twice.
    m_lightingA = nullptr;
    m_lightingB = nullptr;
}

bool ColorPolygons3D::polygonInUse(uint32_t index) const {
    // The order of the tests matters: index 0 must fail before index - 1 is formed, which would
    // wrap, and an index above the capacity before the flags are read.
    return m_meshValid && index >= 1 && index <= capacity() && flags()[index - 1] != FreeFlag;
}
