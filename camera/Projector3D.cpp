// Projector3D: camera frame, per-frame buffers, classification, depth sort and clipping.
#include "camera/Projector3D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "camera/Allocation.h"
#include "display/Numeric.h"

namespace {

float dot(const Vector3D& a, const Vector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3D operator-(const Vector3D& a, const Vector3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3D operator+(const Vector3D& a, const Vector3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3D operator*(float k, const Vector3D& v) { return {k * v.x, k * v.y, k * v.z}; }
Vector3D negated(const Vector3D& v) { return {-v.x, -v.y, -v.z}; }

// a * b when it fits an int, else -1.
int productIfFits(int a, int b) {
    const int64_t product = static_cast<int64_t>(a) * b;
    return product <= INT_MAX ? static_cast<int>(product) : -1;
}

// The planes in the order the clipper cuts them.
constexpr int ClipOrder[5] = {ClipNear, ClipBelow, ClipAbove, ClipRight, ClipLeft};

// Every clipping pass emits at most 1.5 times the vertices it is given (each inside run
// gains at most two crossings), so five passes stay below ten times the input.
constexpr int ClipGrowth = 10;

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
        m_slots = allocateArray<int>(slotInts);
        m_attributes = allocateArray<uint8_t>(attributeBytes);
        if (m_slots && m_attributes) {
            m_polygonCapacity = polygons;
            m_slotsPerPolygon = slots;
            m_attributeRecordSize = record;
        } else {
            m_slots.reset();
            m_attributes.reset();
            m_polygonCapacity = m_slotsPerPolygon = m_attributeRecordSize = 0;
            result = 0;
        }
    }
    if (maxVertices > m_vertexCapacity) {
        m_vertexRecords = allocateArray<Vector3D>(static_cast<int64_t>(maxVertices) + 1);
        m_codeRecords = allocateArray<uint8_t>(static_cast<int64_t>(maxVertices) + 1);
        if (m_vertexRecords && m_codeRecords) {
            m_vertexCapacity = maxVertices;
        } else {
            m_vertexRecords.reset();
            m_codeRecords.reset();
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

void Projector3D::render(int sortMode) {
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
                    entries[k].fullyInside);
    }
}

void Projector3D::freeBuffers() {
    m_vertexRecords.reset();
    m_codeRecords.reset();
    m_slots.reset();
    m_attributes.reset();
    m_sortEntries.reset();
    m_vertexCapacity = m_polygonCapacity = m_slotsPerPolygon = m_attributeRecordSize = m_sortCapacity = 0;
    m_vertexCount = m_polygonCount = m_sortCount = 0;
}

int Projector3D::beginSort(int capacity, int sortMode, int classifyFlag) {
    m_sortMode = sortMode;
    m_classifyFlag = classifyFlag;
    m_sortCount = 0;
    if (capacity > m_sortCapacity) {
        m_sortEntries = allocateArray<SortEntry>(capacity);
        m_sortCapacity = m_sortEntries ? capacity : 0;
        if (!m_sortEntries) return 0;
    }
    return 1;
}

float Projector3D::polygonDepth(const int* vertexNumbers, int count) const {
    const auto z = [&](int i) { return m_vertexRecords[vertexNumbers[i]].z; };
    if (count == 0) return 0.0f;
    switch (m_sortMode) {
    case 1: {
        float greatest = z(0);
        for (int i = 1; i < count; ++i) greatest = std::max(greatest, z(i));
        return greatest;
    }
    case 2: {
        float least = z(0);
        for (int i = 1; i < count; ++i) least = std::min(least, z(i));
        return least;
    }
    case 3: {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i) sum += z(i);
        return sum / count;
    }
    case 4: {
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
    if (m_sortMode == 1 || m_sortMode == 3 || m_sortMode == 4) {
        std::sort(begin, end, [](const SortEntry& a, const SortEntry& b) { return a.depth > b.depth; });
    } else if (m_sortMode == 2) {
        std::sort(begin, end, [](const SortEntry& a, const SortEntry& b) { return a.depth < b.depth; });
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
    m_depthRows = allocateArray<std::unique_ptr<float[]>>(m_depthHeight);
    if (!m_depthRows) return 0;
    for (int row = 0; row < m_depthHeight; ++row) {
        m_depthRows[row] = allocateArray<float>(m_depthWidth);
        if (!m_depthRows[row]) {
            freeDepthBuffer();
            return 0;
        }
        std::fill(m_depthRows[row].get(), m_depthRows[row].get() + m_depthWidth, 1.0e10f);
    }
    m_depthLeast = m_depthWidth;
    m_depthGreatest = 0;
    m_depthTop = m_depthHeight;
    m_depthBottom = 0;
    return 1;
}

void Projector3D::freeDepthBuffer() { m_depthRows.reset(); }

float* Projector3D::depthRow(int x0, int x1, int row) {
    if (!m_depthRows || row < 0 || row >= m_depthHeight || x0 < 0 || x0 > x1 || x1 >= m_depthWidth) return nullptr;
    m_depthLeast = std::min(m_depthLeast, x0);
    m_depthGreatest = std::max(m_depthGreatest, x1);
    m_depthTop = std::min(m_depthTop, row);
    m_depthBottom = std::max(m_depthBottom, row);
    return &m_depthRows[row][x0];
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

void Projector3D::drawPolygon(const int*, const uint8_t*, int) {}

int Projector3D::interpolatedBytes(int mode) {
    switch (mode) {
    case 1: return 3;
    case 2: return 6 * 4;
    case 3: return 4 * 4;
    case 4: return 5 * 4 + 3;
    case 5:
    case 6: return 2 * 4;
    default: return 0;
    }
}

int Projector3D::growClipper(int count, int attributeSize) {
    attributeSize = std::max(attributeSize, 1);
    if (count <= m_clipVertexCapacity && attributeSize <= m_clipAttributeCapacity) return 1;
    const int vertices = std::max(count, m_clipVertexCapacity);
    const int size = std::max(attributeSize, m_clipAttributeCapacity);
    const int64_t slots = static_cast<int64_t>(vertices) * ClipGrowth;
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        m_clipVertices[k] = allocateArray<Vector3D>(slots);
        m_clipAttributes[k] = allocateArray<uint8_t>(slots * size);
        m_clipCodes[k] = allocateArray<uint8_t>(slots);
        ok = ok && m_clipVertices[k] && m_clipAttributes[k] && m_clipCodes[k];
    }
    if (!ok) {
        for (int k = 0; k < 2; ++k) {
            m_clipVertices[k].reset();
            m_clipAttributes[k].reset();
            m_clipCodes[k].reset();
        }
        m_clipVertexCapacity = m_clipAttributeCapacity = 0;
        return 0;
    }
    m_clipVertexCapacity = vertices;
    m_clipAttributeCapacity = size;
    return 1;
}

int Projector3D::clipPolygon(const int* vertexNumbers, int count, const uint8_t* attributes, int attributeSize,
                             Vector3D*& outVertices, int& outCount, uint8_t*& outAttributes, int planeMask) {
    count = countVertexNumbers(vertexNumbers, count);
    if (count <= 0) return 0;
    const bool withAttributes = attributes != nullptr;
    if (withAttributes && attributeSize < interpolatedBytes(m_interpolationMode)) return 0;
    if (!withAttributes) attributeSize = 0;
    if (!growClipper(count, attributeSize)) return 0;

    if (withAttributes) std::memcpy(m_clipAttributes[0].get(), attributes, static_cast<size_t>(count) * attributeSize);
    uint8_t planes = 0;
    for (int i = 0; i < count; ++i) {
        Vector3D v = m_vertexRecords[vertexNumbers[i]];
        const uint8_t code = m_codeRecords[vertexNumbers[i]];
        if (code == 0) inversePerspective(v);  // inside vertices were already projected
        m_clipVertices[0][i] = v;
        m_clipCodes[0][i] = code;
        planes |= code;
    }
    planes &= planeMask;

    int from = 0;
    for (int plane : ClipOrder) {
        if (!(planes & plane) || count == 0) continue;
        count = clipAgainstPlane(plane, from, count, attributeSize, withAttributes);
        from ^= 1;
    }
    for (int i = 0; i < count; ++i) perspective(m_clipVertices[from][i]);
    outVertices = m_clipVertices[from].get();
    outCount = count;
    outAttributes = withAttributes ? m_clipAttributes[from].get() : nullptr;
    return 1;
}

// Sutherland-Hodgman against one plane: a vertex is outside when its code has the plane's
// bit. Walks the edges (p, c) from p = the last vertex, emitting the crossing where an edge
// leaves or enters and every inside vertex, skipping crossings that coincide exactly with a
// vertex already there.
int Projector3D::clipAgainstPlane(int plane, int from, int count, int attributeSize, bool withAttributes) {
    const Vector3D* vertices = m_clipVertices[from].get();
    const uint8_t* codes = m_clipCodes[from].get();
    const uint8_t* records = m_clipAttributes[from].get();
    Vector3D* outVertices = m_clipVertices[from ^ 1].get();
    uint8_t* outCodes = m_clipCodes[from ^ 1].get();
    uint8_t* outRecords = m_clipAttributes[from ^ 1].get();
    const int limit = m_clipVertexCapacity * ClipGrowth;
    const size_t size = static_cast<size_t>(attributeSize);

    int emitted = 0;
    const auto emitVertex = [&](int c) {
        outVertices[emitted] = vertices[c];
        outCodes[emitted] = codes[c];
        if (withAttributes) std::memcpy(outRecords + emitted * size, records + c * size, size);
        ++emitted;
    };
    const auto emitCrossing = [&](const Vector3D& crossing, float w1, float w2, int outside, int inside) {
        if (withAttributes) {
            interpolateAttributes(w1, w2, records + outside * size, records + inside * size, outRecords + emitted * size);
        }
        outVertices[emitted] = crossing;
        outcode(crossing, outCodes[emitted]);
        ++emitted;
    };

    for (int c = 0, p = count - 1; c < count && emitted + 2 <= limit; p = c++) {
        const bool pOutside = codes[p] & plane, cOutside = codes[c] & plane;
        Vector3D crossing;
        float w1, w2;
        if (cOutside && !pOutside) {
            intersectEdge(vertices[c], vertices[p], plane, crossing, w1, w2);
            if (crossing != vertices[p]) emitCrossing(crossing, w1, w2, c, p);
        } else if (!cOutside && pOutside) {
            intersectEdge(vertices[p], vertices[c], plane, crossing, w1, w2);
            if (crossing != vertices[c] && (emitted == 0 || crossing != outVertices[emitted - 1])) {
                emitCrossing(crossing, w1, w2, p, c);
            }
            emitVertex(c);
        } else if (!cOutside) {
            emitVertex(c);
        }
    }
    if (emitted > 1 && outVertices[emitted - 1] == outVertices[0]) --emitted;
    return emitted;
}

void Projector3D::intersectEdge(const Vector3D& a, const Vector3D& b, int plane, Vector3D& crossing, float& w1,
                                float& w2) {
    const Vector3D delta = b - a;
    // The parameter axis is the one along which the edge moves most of x (or y) and z,
    // so that the other coordinate is interpolated over the longer run.
    const auto alongXOrZ = [&](float x, float z) {
        if (std::fabs(delta.z) > std::fabs(delta.x)) {
            crossing = {x, a.y + delta.y * (z - a.z) / delta.z, z};
            w1 = z - a.z;
            w2 = b.z - z;
        } else {
            crossing = {x, a.y + delta.y * (x - a.x) / delta.x, z};
            w1 = x - a.x;
            w2 = b.x - x;
        }
    };
    const auto alongYOrZ = [&](float y, float z) {
        if (std::fabs(delta.z) > std::fabs(delta.y)) {
            crossing = {a.x + delta.x * (z - a.z) / delta.z, y, z};
            w1 = z - a.z;
            w2 = b.z - z;
        } else {
            crossing = {a.x + delta.x * (y - a.y) / delta.y, y, z};
            w1 = y - a.y;
            w2 = b.y - y;
        }
    };
    switch (plane) {
    case ClipLeft: {  // x = -z
        const float x = (a.x * delta.z - a.z * delta.x) / (delta.z + delta.x);
        alongXOrZ(x, -x);
        break;
    }
    case ClipRight: {  // x = z
        const float x = (a.z * delta.x - a.x * delta.z) / (delta.x - delta.z);
        alongXOrZ(x, x);
        break;
    }
    case ClipAbove: {  // y = z
        const float y = (a.z * delta.y - a.y * delta.z) / (delta.y - delta.z);
        alongYOrZ(y, y);
        break;
    }
    case ClipBelow: {  // y = -z
        const float y = (a.y * delta.z - a.z * delta.y) / (delta.z + delta.y);
        alongYOrZ(y, -y);
        break;
    }
    case ClipNear: {  // z = d
        const float d = m_distance;
        crossing = {a.x + delta.x * (d - a.z) / delta.z, a.y + delta.y * (d - a.z) / delta.z, d};
        w1 = d - a.z;
        w2 = b.z - d;
        break;
    }
    default:
        crossing = b;
        w1 = 1.0f;
        w2 = 0.0f;
        break;
    }
}

namespace {

int readInt(const uint8_t* p) {
    int value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void writeInt(uint8_t* p, int value) { std::memcpy(p, &value, sizeof value); }

// n ints, then bytes bytes, each out = t outside + (1 - t) inside, truncated toward zero.
void blendInts(double t, const uint8_t* outside, const uint8_t* inside, uint8_t* out, int n, int bytes) {
    for (int k = 0; k < n; ++k) {
        writeInt(out + 4 * k, truncateToInt(t * readInt(outside + 4 * k) + (1.0 - t) * readInt(inside + 4 * k)));
    }
    for (int k = 4 * n; k < 4 * n + bytes; ++k) out[k] = truncateToByte(t * outside[k] + (1.0 - t) * inside[k]);
}

}  // namespace

void Projector3D::interpolateAttributes(float w1, float w2, const uint8_t* outside, const uint8_t* inside,
                                        uint8_t* out) {
    const double t = static_cast<double>(w2) / (static_cast<double>(w1) + w2);  // weight of the outside record
    switch (m_interpolationMode) {
    case 1: blendInts(t, outside, inside, out, 0, 3); break;
    case 2:
        for (int k = 0; k < 6; ++k) {
            float o, i;
            std::memcpy(&o, outside + 4 * k, 4);
            std::memcpy(&i, inside + 4 * k, 4);
            const float value = static_cast<float>(t * o + (1.0 - t) * i);
            std::memcpy(out + 4 * k, &value, 4);
        }
        break;
    case 3: blendInts(t, outside, inside, out, 4, 0); break;
    case 4: blendInts(t, outside, inside, out, 5, 3); break;
    case 5:
    case 6: blendInts(t, outside, inside, out, 2, 0); break;
    default: break;
    }
}
