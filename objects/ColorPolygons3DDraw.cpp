// Drawing a coloured polygon mesh into a camera: geometry moved and projected once per
// draw, then one pass over the polygons in use for the shading method.
#include <algorithm>
#include "camera/Vector3D.h"
#include <climits>
#include <cstring>

#include "camera/Allocation.h"
#include "camera/MainProjector.h"
#include "camera/Projector3D.h"
#include "camera/Transform3D.h"
#include "lighting/Lights3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/VertexNormal3Dtable.h"
#include "objects/vertex3Dtable.h"

// Turns a polygon mesh into camera polygons, or into direct shading calls for the sorted method.
// draw brackets a single pass over the polygons with beginDraw and endDraw; the pass relies on the
// moved geometry, the projected vertices and any lighting that beginDraw has set up. The passes
// share one corner list as scratch space: loadCorners fills it with a polygon's pair indices, and
// these become camera vertex numbers either in the camera's own record or, when sorting, in the
// list itself.
bool ColorPolygons3D::beginDraw(Projector3D& camera, Transform3D& transform, int& firstVertex) {
    // The camera's polygon records must hold every slot of ours.
    if (!m_meshValid || camera.slotsPerPolygon() < static_cast<int>(m_slots)) return false;
    // The capacity is passed on as an int below, and a larger value would not survive the cast.
    if (m_positions->capacity() > static_cast<uint32_t>(INT_MAX)) return false;
    {
        SelectedMatrix points(transform, PointMatrix);
        if (!m_positions->makeTransformedCopy(&transform)) return false;
    }
    {
        SelectedMatrix normals(transform, NormalMatrix);
        if (!m_normals->makeTransformedCopy(&transform)) return false;
    }

    // Room is taken for the table's whole capacity, gaps included, so a position's number gives
    // its camera vertex by adding firstVertex, with no renumbering. The inUse flags go along to
    // the projection.
    Vector3D* vertices = camera.allocateVertices(static_cast<int>(m_positions->capacity()), firstVertex);
    if (!vertices) return false;
    uint32_t copied;
    const uint8_t* inUse;
    m_positions->copyVertices(copied, inUse, vertices);
    camera.projectBufferedVertices(firstVertex, inUse, nullptr);

    // Without per-corner lighting the draw can go on with no light list; the two lit methods end
    // just below if there is none.
    if (m_shadingMethod != FlatLit && m_shadingMethod != CornerLit) {
        if (m_lights) m_lights->setSurfaceParameters(m_material[0], m_material[1], m_material[2], m_material[3],
                                                     m_material[4]);
        return true;
    }
    if (!m_lights) return false;
    // The light list takes the old caches back, reusing them when they are big enough.
    m_lightingA = m_lights->prepareDiffuse(*m_pairs, m_material[0], m_material[1], m_material[2], m_material[3],
                                           m_material[4], m_lightingA);
    if (!m_lightingA) return false;
    // Takes the diffuse cache as input, so it has to be prepared second.
    m_lightingB = m_lights->prepareSpecular(*m_pairs, camera, m_lightingA, m_lightingB);
    return m_lightingB != nullptr;
}

void ColorPolygons3D::endDraw() {
    // An invalid mesh may lack its tables, so nothing is touched.
    if (!m_meshValid) return;
    m_positions->makeTransformedCopy(nullptr);
    m_normals->makeTransformedCopy(nullptr);
    if (!m_keepLighting) releaseLighting();
}

void ColorPolygons3D::draw(Projector3D& camera, Transform3D& transform) {
    int firstVertex = 0;
    if (beginDraw(camera, transform, firstVertex)) {
        switch (m_shadingMethod) {
        case StoredColour:
        case OutlineOnly: drawStored(camera, firstVertex); break;
        case FlatLit:
        case CornerLit: drawLit(camera, firstVertex); break;
        case SortedPath: drawSorted(camera, firstVertex); break;
        default: break;
        }
    }
    // Outside the if because beginDraw can fail after one or both transformed copies were made.
    endDraw();
}

std::unique_ptr<uint8_t[]> ColorPolygons3D::pairFacing(Projector3D& camera) const {
    const uint32_t pairCapacity = m_pairs->capacity();
    // One entry more than the capacity, so that pair numbers, which start at 1, index the array
    // directly.
    std::unique_ptr<uint8_t[]> facing = allocateArray<uint8_t>(static_cast<int64_t>(pairCapacity) + 1);
    if (!facing) return facing;
    Vector3D eye;
    camera.eyePosition(eye);
    const Vector3D* positions = m_positions->currentVertices();
    const Vector3D* normals = m_normals->currentVertices();
    for (uint32_t p = 1; p <= pairCapacity; ++p) {
        const VertexNormalPair* pair = m_pairs->pairAt(p);
        if (!pair) continue;
        const Vector3D& position = positions[pair->position - 1];
        const Vector3D toEye{eye.x - position.x, eye.y - position.y, eye.z - position.z};
        // Only the sign matters, so toEye is not normalised. With the eye at (0, 0, 10) and a
        // position at the origin, normal (0, 0, 1) gives 10 and counts as front, (0, 0, -1) gives
        // -10 and does not; edge-on, at 0, is front.
        facing[p] = dot(toEye, normals[pair->normal - 1]) >= 0.0f ? 1 : 0;
    }
    return facing;
}

// The first index outside 1..capacity ends the corners, as 0 does in a short polygon. A polygon
// without corners therefore counts as facing away.
bool ColorPolygons3D::facesAway(const uint8_t* facing) const {
    const uint32_t pairCapacity = m_pairs->capacity();
    for (uint32_t k = 0; k < m_slots; ++k) {
        const int32_t pair = m_cornerList[k];
        if (pair <= 0 || static_cast<uint32_t>(pair) > pairCapacity) break;
        if (facing[pair]) return false;
    }
    return true;
}

void ColorPolygons3D::loadCorners(const uint8_t* element) {
    std::memcpy(m_cornerList.get(), element, sizeof(int32_t) * m_slots);
}

int* ColorPolygons3D::addCameraPolygon(Projector3D& camera, const uint8_t* attributes, uint8_t type, int length,
                                       int firstVertex) const {
    int* record = camera.addPolygon(attributes, type, length);
    if (!record) return nullptr;
    // Converting in the record leaves the corner list holding pair indices. The record has room
    // for m_slots because beginDraw compared the slot counts.
    std::copy(m_cornerList.get(), m_cornerList.get() + m_slots, record);
    // An unconverted pair index must not pass for a vertex number: the list ends there.
    const int converted = m_pairs->vertexIndices(record, static_cast<int>(m_slots), firstVertex);
    std::fill(record + converted, record + m_slots, 0);
    return record;
}

const uint8_t* ColorPolygons3D::keyed(const uint8_t* colour) const {
    // The result points at the argument or at the member, never at a copy. Key and replacement
    // start out equal, so nothing changes until setColourKey sets them apart.
    return std::memcmp(colour, m_keyColour, 3) == 0 ? m_replacementColour : colour;
}

void ColorPolygons3D::drawStored(Projector3D& camera, int firstVertex) {
    forEachFacedPolygon(camera, [&](uint32_t index, bool away) {
        const uint8_t* colour = away ? backColour(index) : frontColour(index);
        addCameraPolygon(camera, colour, m_shadingMethod == OutlineOnly ? OutlinePolygon : FlatColourPolygon, 3,
                         firstVertex);
    });
}

void ColorPolygons3D::drawLit(Projector3D& camera, int firstVertex) {
    Thinning thinning(m_percentage);
    uint32_t index;
    for (const uint8_t* element = first(index); element; element = next(index)) {
        // At 40 percent the sum runs 40, 80, 120: the third polygon is kept and 20 carried over,
        // then 60, 100 keeps the fifth. Skipped polygons cost no lighting.
        if (!thinning.keep()) continue;
        loadCorners(element);
        const int n = m_lights->colourCorners(m_cornerList.get(), static_cast<int>(m_slots),
                                              keyed(frontColour(index)), keyed(backColour(index)),
                                              m_shadedColours.get());
        // Also keeps the mean below from dividing by zero.
        if (n <= 0) continue;
        // Facing comes from the light list here, not from pairFacing, so it is asked after
        // colourCorners has handled this polygon.
        if (!m_backFaces && m_lights->allBack()) continue;
        if (m_shadingMethod == CornerLit) {
            addCameraPolygon(camera, m_shadedColours.get(), CornerColourPolygon, 3 * n, firstVertex);
            continue;
        }
        int sums[3] = {0, 0, 0};
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c) sums[c] += m_shadedColours[3 * k + c];
        // Integer division drops the fraction: corner values 10, 20 and 25 sum to 55 and give 18.
        const uint8_t mean[3] = {static_cast<uint8_t>(sums[0] / n), static_cast<uint8_t>(sums[1] / n),
                                 static_cast<uint8_t>(sums[2] / n)};
        addCameraPolygon(camera, mean, FlatColourPolygon, 3, firstVertex);
    }
}

// Hands every polygon, nearest first, to the camera's direct shading entry with its
// corners as drawn. Sorting reads the camera's projected vertices, so the corners are
// given as camera vertex numbers.
void ColorPolygons3D::drawSorted(Projector3D& camera, int firstVertex) {
    if (!camera.beginSort(static_cast<int>(std::min<uint32_t>(capacity(), INT_MAX)), NearestByLeastZ, 1)) return;
    const int slots = static_cast<int>(m_slots);
    uint32_t index;
    for (const uint8_t* element = first(index); element; element = next(index)) {
        loadCorners(element);
        const int converted = m_pairs->vertexIndices(m_cornerList.get(), slots, firstVertex);
        // The sort is given numbers from 0, so polygon 5 goes in as 4 and is turned back into 5
        // when the entries are read.
        if (converted > 0) camera.addToSort(static_cast<int>(index - 1), m_cornerList.get(), converted);
    }
    int sorted = 0;
    const SortEntry* entries = camera.sortPolygons(sorted);
    const Vector3D* positions = m_positions->currentVertices();
    const Vector3D* normals = m_normals->currentVertices();
    for (int e = 0; entries && e < sorted; ++e) {
        const uint32_t polygon = static_cast<uint32_t>(entries[e].polygon) + 1;
        if (!polygonInUse(polygon)) continue;
        // Loaded afresh, since the list still holds the vertex numbers of whichever polygon was
        // converted last.
        loadCorners(items() + static_cast<size_t>(polygon - 1) * elementSize());
        int n = 0;
        for (; n < slots; ++n) {
            const VertexNormalPair* pair = m_pairs->pairAt(static_cast<uint32_t>(m_cornerList[n]));
            if (!pair) break;
            m_cornerRecords[n] = {positions[pair->position - 1], normals[pair->normal - 1]};
        }
        // Must follow the loop above: it overwrites the pair indices which that loop reads to fill
        // the corner records.
        m_pairs->vertexIndices(m_cornerList.get(), n, firstVertex);
        camera.directShadedPolygon(m_cornerList.get(), n, m_cornerRecords.get(), m_lights, frontColour(polygon),
                                   backColour(polygon), entries[e].fullyInside & 1);
    }
}
