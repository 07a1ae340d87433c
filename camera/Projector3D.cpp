// Projector3D: camera frame, per-frame buffers, classification, depth sort and clipping.
#include "camera/Projector3D.h"
#include "camera/Vector3D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "camera/Allocation.h"

namespace {

Vector3D negated(const Vector3D& v) { return {-v.x, -v.y, -v.z}; }

// a * b when it fits an int, else -1.
int productIfFits(int a, int b) {
    const int64_t product = static_cast<int64_t>(a) * b;
    return product <= INT_MAX ? static_cast<int>(product) : -1;
}

}  // namespace

Projector3D::Projector3D(const Vector3D& right, const Vector3D& up, const Vector3D& forward, const Vector3D& origin,
                         float distance, float halfWidth, float halfHeight, Transform3D* transform)
    : m_right(right), m_up(up), m_forward(forward), m_origin(origin), m_distance(distance),
      m_halfWidth(halfWidth), m_halfHeight(halfHeight), m_transform(transform), m_ownsTransform(false) {
    if (!m_transform) {
        m_transform = new (std::nothrow) Transform3D;
        m_ownsTransform = m_transform != nullptr;
        if (!m_transform) m_transform = &sharedFallbackTransform();
    }
}

Projector3D::~Projector3D() {
    if (m_ownsTransform) delete m_transform;
}

int Projector3D::allocateBuffers(int maxPolygons, int maxVertices, int slotsPerPolygon, int attributeSize) {
    maxPolygons = std::max(maxPolygons, 0);
    maxVertices = std::max(maxVertices, 0);
    slotsPerPolygon = std::max(slotsPerPolygon, 0);
    attributeSize = std::max(attributeSize, 0);
    int result = 1;
    const int recordSize = attributeSize < INT_MAX ? attributeSize + 1 : -1;
    if (maxPolygons > m_polygonCapacity || slotsPerPolygon > m_slotsPerPolygon ||
        recordSize > m_attributeRecordSize || recordSize < 0) {
        const int polygons = std::max(maxPolygons, m_polygonCapacity);
        const int slots = std::max(slotsPerPolygon, m_slotsPerPolygon);
        const int record = recordSize < 0 ? -1 : std::max(recordSize, m_attributeRecordSize);
        const int slotInts = productIfFits(polygons, slots);
        const int attributeBytes = record < 0 ? -1 : productIfFits(polygons, record);
        if (m_slots.hold(slotInts) && m_attributes.hold(attributeBytes)) {
            m_polygonCapacity = polygons;
            m_slotsPerPolygon = slots;
            m_attributeRecordSize = record;
        } else {
            m_slots.release();
            m_attributes.release();
            m_polygonCapacity = m_slotsPerPolygon = m_attributeRecordSize = 0;
            result = 0;
        }
    }
    if (maxVertices > m_vertexCapacity) {
        if (m_vertexRecords.hold(static_cast<int64_t>(maxVertices) + 1) &&
            m_codeRecords.hold(static_cast<int64_t>(maxVertices) + 1)) {
            m_vertexCapacity = maxVertices;
        } else {
            m_vertexRecords.release();
            m_codeRecords.release();
            m_vertexCapacity = 0;
            result = 0;
        }
    }
    // Every polygon's slots are cleared as addPolygon hands them out, so a record always
    // ends at the first slot its object left unwritten.
    m_vertexCount = 0;
    m_polygonCount = 0;
    return result;
}

Vector3D* Projector3D::allocateVertices(int count, int& first) {
    if (count < 0 || !m_vertexRecords || static_cast<int64_t>(m_vertexCount) + count > m_vertexCapacity) return nullptr;
    first = m_vertexCount;
    m_vertexCount += count;
    return &m_vertexRecords[first + 1];
}

void Projector3D::startTransform() {
    m_transform->selectMatrix(PointMatrix);
    m_transform->reset();
}

void Projector3D::composeCameraTransform() {
    m_transform->translate(negated(m_origin));
    m_transform->setRows(m_right, m_up, m_forward);
    m_transform->translate({0.0f, 0.0f, m_distance});
    m_transform->scale(m_distance / m_halfWidth, m_distance / m_halfHeight, 1.0f, nullptr);
}

void Projector3D::projectVertices(Vector3D* vertices, int count, const uint8_t* mask, uint8_t* codes) {
    startTransform();
    composeCameraTransform();
    m_transform->apply(vertices, count, mask);
    for (int i = 0; i < count; ++i) {
        if (mask && mask[i] == 0) continue;
        if (codes) {
            if (outcode(vertices[i], codes[i]) == 0) perspective(vertices[i]);
        } else if (vertices[i].z > 0.0f) {
            perspective(vertices[i]);
        }
    }
}

void Projector3D::projectBufferedVertices(int first, const uint8_t* mask, const Transform3D* objectTransform) {
    if (!mask || first < 0 || first >= m_vertexCount) return;
    startTransform();
    if (objectTransform) m_transform->append(*objectTransform);
    composeCameraTransform();
    const int count = m_vertexCount - first;
    Vector3D* vertices = &m_vertexRecords[first + 1];
    uint8_t* codes = &m_codeRecords[first + 1];
    m_transform->apply(vertices, count, mask);
    for (int i = 0; i < count; ++i) {
        if (mask[i] != 0 && outcode(vertices[i], codes[i]) == 0) perspective(vertices[i]);
    }
}

uint8_t* Projector3D::codeAddress(int index) {
    if (!m_codeRecords || index < 0 || index >= m_vertexCapacity) return nullptr;
    return &m_codeRecords[index + 1];
}

void Projector3D::clearVertices() { m_vertexCount = 0; }

int Projector3D::countVertexNumbers(const int* vertexNumbers, int slots) const {
    int count = 0;
    for (; count < slots && vertexNumbers[count] != 0; ++count) {
        if (vertexNumbers[count] < 0 || vertexNumbers[count] > m_vertexCount) return -1;
    }
    return count;
}

int Projector3D::classifyPolygon(const int* vertexNumbers, int count) {
    count = countVertexNumbers(vertexNumbers, count);
    if (count <= 0) return 0;  // nothing to draw, or a vertex that is not in the buffer
    uint8_t all = ClipAll, any = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t code = m_codeRecords[vertexNumbers[i]];
        all &= code;
        any |= code;
    }
    if (any == 0) return 1;
    return all != 0 ? 0 : -1;
}

void Projector3D::projectPoint(Vector3D& point, uint8_t* code) {
    const Vector3D q = point - m_origin;
    Vector3D camera{m_distance / m_halfWidth * dot(m_right, q), m_distance / m_halfHeight * dot(m_up, q),
                    dot(m_forward, q) + m_distance};
    if (code) outcode(camera, *code);
    if (camera.z > 0.0f) perspective(camera);
    point = camera;
}

uint8_t Projector3D::outcode(const Vector3D& p, uint8_t& code) {
    // A point with a NaN coordinate lies in no half-space: outside every plane, so that
    // such a polygon is dropped instead of drawn from meaningless numbers.
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return code = ClipAll;
    uint8_t bits = 0;
    if (p.x < -p.z) bits |= ClipLeft;
    if (p.x > p.z) bits |= ClipRight;
    if (p.y > p.z) bits |= ClipAbove;
    if (p.y < -p.z) bits |= ClipBelow;
    if (p.z < m_distance) bits |= ClipNear;
    return code = bits;
}

int* Projector3D::addPolygon(const uint8_t* attributes, uint8_t type, int attributeLength) {
    if (m_polygonCount >= m_polygonCapacity || attributeLength < 0 || attributeLength >= m_attributeRecordSize) {
        return nullptr;
    }
    uint8_t* record = &m_attributes[static_cast<size_t>(m_polygonCount) * m_attributeRecordSize];
    record[0] = type;
    if (attributes && attributeLength > 0) std::memcpy(record + 1, attributes, attributeLength);
    std::memset(record + 1 + attributeLength, 0, m_attributeRecordSize - 1 - attributeLength);
    int* slots = &m_slots[static_cast<size_t>(m_polygonCount) * m_slotsPerPolygon];
    std::fill(slots, slots + m_slotsPerPolygon, 0);
    ++m_polygonCount;
    return slots;
}

void Projector3D::render(SortMode sortMode, Filter filter, Picture picture) {
    if (!beginSort(m_polygonCount, sortMode, 1)) return;
    for (int i = 0; i < m_polygonCount; ++i) {
        addToSort(i, &m_slots[static_cast<size_t>(i) * m_slotsPerPolygon], m_slotsPerPolygon);
    }
    int count = 0;
    const SortEntry* entries = sortPolygons(count);
    if (!entries) return;
    for (int k = 0; k < count; ++k) {
        const size_t i = static_cast<size_t>(entries[k].polygon);
        drawPolygon(&m_slots[i * m_slotsPerPolygon], &m_attributes[i * m_attributeRecordSize],
                    entries[k].fullyInside, filter, picture);
    }
}

void Projector3D::freeBuffers() {
    m_vertexRecords.drop();
    m_codeRecords.drop();
    m_slots.drop();
    m_attributes.drop();
    m_sortEntries.drop();
    m_vertexCapacity = m_polygonCapacity = m_slotsPerPolygon = m_attributeRecordSize = m_sortCapacity = 0;
    m_vertexCount = m_polygonCount = m_sortCount = 0;
}

int Projector3D::beginSort(int capacity, SortMode sortMode, int classifyFlag) {
    m_sortMode = sortMode;
    m_classifyFlag = classifyFlag;
    m_sortCount = 0;
    if (capacity > m_sortCapacity) {
        m_sortCapacity = m_sortEntries.hold(capacity) ? capacity : 0;
        if (!m_sortEntries) return 0;
    }
    return 1;
}

float Projector3D::polygonDepth(const int* vertexNumbers, int count) const {
    const auto z = [&](int i) { return m_vertexRecords[vertexNumbers[i]].z; };
    if (count == 0) return 0.0f;
    switch (m_sortMode) {
    case FarthestByGreatestZ: {
        float greatest = z(0);
        for (int i = 1; i < count; ++i) greatest = std::max(greatest, z(i));
        return greatest;
    }
    case NearestByLeastZ: {
        float least = z(0);
        for (int i = 1; i < count; ++i) least = std::min(least, z(i));
        return least;
    }
    case FarthestByMeanZ: {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i) sum += z(i);
        return sum / count;
    }
    case FarthestByCutMeanZ: {
        // The mean depth of the outline once cut at the near plane: each edge that crosses
        // the plane contributes a sample at z = d, each vertex beyond it its own z.
        const float d = m_distance;
        float sum = 0.0f;
        int samples = 0;
        for (int c = 0, p = count - 1; c < count; p = c++) {
            const bool pBeyond = z(p) >= d, cBeyond = z(c) >= d;
            if (pBeyond != cBeyond) {
                sum += d;
                ++samples;
            }
            if (cBeyond) {
                sum += z(c);
                ++samples;
            }
        }
        return samples ? sum / samples : 0.0f;
    }
    default:
        return 0.0f;
    }
}

int Projector3D::addToSort(int polygonNumber, const int* vertexNumbers, int slots) {
    int r = 0;
    if (m_classifyFlag) {
        r = classifyPolygon(vertexNumbers, slots);
        if (r == 0) return 1;
    }
    if (m_sortCount >= m_sortCapacity) return 0;
    const int count = countVertexNumbers(vertexNumbers, slots);
    if (count < 0) return 1;  // names a vertex that is not in the buffer: dropped
    float depth = polygonDepth(vertexNumbers, count);
    if (std::isnan(depth)) depth = 0.0f;  // keeps the sort's ordering well defined
    m_sortEntries[m_sortCount++] = {polygonNumber, depth, static_cast<uint8_t>(r == 1)};
    return 1;
}

SortEntry* Projector3D::sortPolygons(int& count) {
    if (!m_sortEntries) return nullptr;
    SortEntry* begin = m_sortEntries.get();
    SortEntry* end = begin + m_sortCount;
    // Polygons of equal depth keep their polygon order, so that every standard library (and so
    // every build: native, web, Windows) draws the same frame.
    if (m_sortMode == FarthestByGreatestZ || m_sortMode == FarthestByMeanZ || m_sortMode == FarthestByCutMeanZ) {
        std::sort(begin, end, [](const SortEntry& a, const SortEntry& b) {
            return a.depth != b.depth ? a.depth > b.depth : a.polygon < b.polygon;
        });
    } else if (m_sortMode == NearestByLeastZ) {
        std::sort(begin, end, [](const SortEntry& a, const SortEntry& b) {
            return a.depth != b.depth ? a.depth < b.depth : a.polygon < b.polygon;
        });
    }
    count = m_sortCount;
    return begin;
}

void Projector3D::directPolygon(const int*, int, const uint8_t*, int) {}

void Projector3D::directShadedPolygon(const int*, int, const void*, const Lights3D*, const uint8_t*, const uint8_t*,
                                      int) {}

int Projector3D::openViewport() {
    m_viewportOpen = 1;
    return 1;
}

void Projector3D::closeViewport() { m_viewportOpen = 0; }

void Projector3D::setDepthBufferSize(int width, int height) {
    m_depthWidth = std::max(width, 0);
    m_depthHeight = std::max(height, 0);
}

int Projector3D::allocateDepthBuffer() {
    freeDepthBuffer();
    m_depthRows = allocateArray<std::unique_ptr<uint32_t[]>>(m_depthHeight);
    m_depthRuns = allocateArray<DepthRun>(m_depthHeight);
    if (!m_depthRows || !m_depthRuns) {
        freeDepthBuffer();
        return 0;
    }
    std::fill(m_depthRuns.get(), m_depthRuns.get() + m_depthHeight, DepthRun{0, m_depthWidth - 1});  // all cleared
    for (int row = 0; row < m_depthHeight; ++row) {
        m_depthRows[row] = allocateArray<uint32_t>(m_depthWidth);
        if (!m_depthRows[row]) {
            freeDepthBuffer();
            return 0;
        }
        std::fill(m_depthRows[row].get(), m_depthRows[row].get() + m_depthWidth, 0u);
    }
    m_depthLeast = m_depthWidth;
    m_depthGreatest = 0;
    m_depthTop = m_depthHeight;
    m_depthBottom = 0;
    return 1;
}

void Projector3D::freeDepthBuffer() {
    m_depthRows.reset();
    m_depthRuns.reset();
}

int Projector3D::prepareDepthBuffer(int width, int height) {
    if (!m_depthRows || width != m_depthWidth || height != m_depthHeight) {
        setDepthBufferSize(width, height);
        return allocateDepthBuffer();
    }
    for (int row = m_depthTop; row <= m_depthBottom; ++row) m_depthRuns[row] = NoColumns;
    m_depthLeast = m_depthWidth;
    m_depthGreatest = 0;
    m_depthTop = m_depthHeight;
    m_depthBottom = 0;
    return 1;
}

uint32_t* Projector3D::depthRow(int x0, int x1, int row) {
    bool fresh;
    return frameDepthRow(x0, x1, row, false, fresh);
}

uint32_t* Projector3D::depthRowToWrite(int x0, int x1, int row, bool& fresh) {
    return frameDepthRow(x0, x1, row, true, fresh);
}

uint32_t* Projector3D::frameDepthRow(int x0, int x1, int row, bool toWrite, bool& fresh) {
    fresh = false;
    if (!m_depthRows || row < 0 || row >= m_depthHeight || x0 < 0 || x0 > x1 || x1 >= m_depthWidth) return nullptr;
    m_depthLeast = std::min(m_depthLeast, x0);
    m_depthGreatest = std::max(m_depthGreatest, x1);
    m_depthTop = std::min(m_depthTop, row);
    m_depthBottom = std::max(m_depthBottom, row);
    uint32_t* values = m_depthRows[row].get();
    DepthRun& run = m_depthRuns[row];
    if (run.empty()) {
        run = {x0, x1};
        fresh = toWrite;
        if (!fresh) std::fill(values + x0, values + x1 + 1, 0u);
        return values + x0;
    }
    const auto clear = [values](int from, int to) { std::fill(values + from, values + to + 1, 0u); };  // from..to
    // The columns that join the run are cleared, those between it and the request too (the
    // run stays one), but for a request apart from it that its caller writes whole.
    fresh = toWrite && (x1 < run.first || x0 > run.last);
    if (x0 < run.first) clear(fresh ? x1 + 1 : x0, run.first - 1);
    if (x1 > run.last) clear(run.last + 1, fresh ? x0 - 1 : x1);
    run = {std::min(run.first, x0), std::max(run.last, x1)};
    return values + x0;
}

void Projector3D::worldToCamera(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->translate(negated(m_origin));
    m_transform->setRows(m_right, m_up, m_forward);
    m_transform->apply(vertices, count, mask);
}

void Projector3D::cameraToWorld(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->setColumns(m_right, m_up, m_forward);
    m_transform->translate(m_origin);
    m_transform->apply(vertices, count, mask);
}

void Projector3D::rotateToCamera(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->setRows(m_right, m_up, m_forward);
    m_transform->apply(vertices, count, mask);
}

void Projector3D::rotateToWorld(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->setColumns(m_right, m_up, m_forward);
    m_transform->apply(vertices, count, mask);
}

void Projector3D::cameraToView(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->translate({0.0f, 0.0f, m_distance});
    m_transform->scale(m_distance / m_halfWidth, m_distance / m_halfHeight, 1.0f, nullptr);
    m_transform->apply(vertices, count, mask);
}

void Projector3D::viewToCamera(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->scale(m_halfWidth / m_distance, m_halfHeight / m_distance, 1.0f, nullptr);
    m_transform->translate({0.0f, 0.0f, -m_distance});
    m_transform->apply(vertices, count, mask);
}

void Projector3D::scaleToView(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->scale(m_distance / m_halfWidth, m_distance / m_halfHeight, 1.0f, nullptr);
    m_transform->apply(vertices, count, mask);
}

void Projector3D::scaleToCamera(Vector3D* vertices, int count, const uint8_t* mask) {
    startTransform();
    m_transform->scale(m_halfWidth / m_distance, m_halfHeight / m_distance, 1.0f, nullptr);
    m_transform->apply(vertices, count, mask);
}

float Projector3D::screenLength(float distance, float length) {
    Vector3D ahead = m_origin + distance * m_forward;
    Vector3D across = ahead + length * m_right;
    projectPoint(ahead, nullptr);
    projectPoint(across, nullptr);
    return std::fabs(across.x - ahead.x);
}

float Projector3D::sphereExtent(const Vector3D& centre, float radius, float boxX, float boxY, float boxZ) {
    const Vector3D q = centre - m_origin;
    if ((boxX != 0.0f && std::fabs(q.x) > boxX) || (boxY != 0.0f && std::fabs(q.y) > boxY) ||
        (boxZ != 0.0f && std::fabs(q.z) > boxZ)) {
        return -2.0f;
    }
    const float d = m_distance;
    const float x = d / m_halfWidth * dot(m_right, q);
    const float y = d / m_halfHeight * dot(m_up, q);
    const float z = dot(m_forward, q) + d;
    const float zNear = z < d ? z + radius : z;  // a sphere reaching past the near plane
    if (zNear < d) return 0.0f;
    const float rx = radius * d / m_halfWidth, ry = radius * d / m_halfHeight, w = z + radius;
    if (x - rx > w || x + rx < -w || y - ry > w || y + ry < -w) return -1.0f;
    Vector3D centreOnScreen{x, y, zNear}, edgeOnScreen{x + rx, y, zNear};
    perspective(centreOnScreen);
    perspective(edgeOnScreen);
    return edgeOnScreen.x - centreOnScreen.x;
}

void Projector3D::perspective(Vector3D&) {}

void Projector3D::inversePerspective(Vector3D&) {}

void Projector3D::setOrigin(const Vector3D& position) { m_origin = position; }

void Projector3D::moveOrigin(const Vector3D& offset) { m_origin = m_origin + offset; }

void Projector3D::moveAlongAxes(const Vector3D& amounts) {
    const Vector3D* axes[3] = {&m_right, &m_up, &m_forward};
    const float lengths[3] = {amounts.x, amounts.y, amounts.z};
    for (int i = 0; i < 3; ++i) {
        Vector3D step = *axes[i];
        setVectorLength(step, lengths[i]);
        moveOrigin(step);
    }
}

void Projector3D::setAxes(const Vector3D& right, const Vector3D& up, const Vector3D& forward) {
    m_right = right;
    m_up = up;
    m_forward = forward;
    setVectorLength(m_right, 1.0f);
    setVectorLength(m_up, 1.0f);
    setVectorLength(m_forward, 1.0f);
}

void Projector3D::turnAxes(const Vector3D& axis, float angleDegrees, Vector3D& first, Vector3D& second) {
    startTransform();
    m_transform->rotateDegrees(axis, angleDegrees, nullptr);
    m_transform->apply(&first, 1, nullptr);
    m_transform->apply(&second, 1, nullptr);
}

void Projector3D::rotateAboutRight(float angleDegrees) {
    const Vector3D axis = m_right;
    turnAxes(axis, angleDegrees, m_up, m_forward);
}

void Projector3D::rotateAboutUp(float angleDegrees) {
    const Vector3D axis = m_up;
    turnAxes(axis, angleDegrees, m_right, m_forward);
}

void Projector3D::rotateAboutForward(float angleDegrees) {
    const Vector3D axis = m_forward;
    turnAxes(axis, angleDegrees, m_right, m_up);
}

void Projector3D::setView(float distance, float halfWidth, float halfHeight) {
    m_distance = distance;
    m_halfWidth = halfWidth;
    m_halfHeight = halfHeight;
}

void Projector3D::getView(float& distance, float& halfWidth, float& halfHeight) const {
    distance = m_distance;
    halfWidth = m_halfWidth;
    halfHeight = m_halfHeight;
}

void Projector3D::getAxes(Vector3D& right, Vector3D& up, Vector3D& forward) const {
    right = m_right;
    up = m_up;
    forward = m_forward;
}

void Projector3D::getOrigin(Vector3D& origin) const { origin = m_origin; }

void Projector3D::eyePosition(Vector3D& eye) {
    eye = {0.0f, 0.0f, -m_distance};
    scaleToCamera(&eye, 1, nullptr);
    rotateToWorld(&eye, 1, nullptr);
    eye = eye + m_origin;
}

void Projector3D::drawPolygon(const int*, const uint8_t*, int, Filter, Picture) {}
