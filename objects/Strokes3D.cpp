// Strokes3D: stroke records with their images, names and links; articulated rotation;
// the view-dependent draw as type-9 camera polygons.
#include "objects/Strokes3D.h"
#include "camera/Vector3D.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "camera/Allocation.h"
#include "camera/MainProjector.h"
#include "camera/Projector3D.h"
#include "camera/Transform3D.h"
#include "objects/vertex3Dtable.h"
#include "pixmap/Pixmap.h"

// An image made for one viewing direction. direction is in the stroke's own frame: x along
// the stroke's normal N, y along its direction D (start to end), z along N x D.
struct Strokes3D::Image {
    int pixmapId;
    float azimuth;    // degrees
    float elevation;  // degrees
    Vector3D direction;
    int startMargin;  // image rows beyond the first point
    int endMargin;    // image rows beyond the second point
    int flags;
    Image* next;
};

struct Strokes3D::Link {
    int stroke;
    Link* next;
};

struct Strokes3D::Stroke {
    uint32_t start = 0;   // position index of the first point
    uint32_t end = 0;     // position index of the second point
    uint32_t normal = 0;  // normal index of the stroke's own normal
    Image* images = nullptr;    // newest first
    Link* previous = nullptr;   // strokes s with a link (s, this), newest first
    Link* next = nullptr;       // strokes t with a link (this, t), newest first
    char* name = nullptr;       // std::malloc'd, or none
};

namespace {

Vector3D withLength(Vector3D v, float length) {
    setVectorLength(v, length);
    return v;
}

template <class Node>
void freeList(Node* node) {
    while (node) {
        Node* next = node->next;
        delete node;
        node = next;
    }
}

// The point of the line M + lambda D' that lies on the sight line from the eye (the
// origin) through Q, so the point keeps its place on the screen. false when the line runs
// along that sight line in both planes tried.
bool ontoSightLine(const Vector3D& middle, const Vector3D& direction, Vector3D& q) {
    float denominator = direction.x * q.z - direction.z * q.x;
    float lambda;
    if (denominator != 0.0f) {
        lambda = (middle.z * q.x - middle.x * q.z) / denominator;
    } else {
        denominator = direction.y * q.z - direction.z * q.y;
        if (denominator == 0.0f) return false;
        lambda = (middle.z * q.y - middle.y * q.z) / denominator;
    }
    q = middle + direction * lambda;
    return true;
}

}  // namespace

Strokes3D::Strokes3D(int strokeCapacity, vertex3Dtable* positions, vertex3Dtable* normals, PixmapTable* images,
                     int /*drawOption*/, int faceViewer, Transform3D* transform)
    : m_positions(positions), m_normals(normals), m_images(images), m_transform(transform),
      m_faceViewer(faceViewer) {
    m_valid = 0;
    if (!m_transform) m_transform = new (std::nothrow) Transform3D();
    // Four vertices per stroke must stay countable in an int.
    if (!m_transform || !m_positions || !m_normals || strokeCapacity < 0 || strokeCapacity > (INT32_MAX - 1) / 4)
        return;
    m_strokes = new (std::nothrow) Stroke[static_cast<size_t>(strokeCapacity) + 1];
    if (!m_strokes) return;
    m_capacity = strokeCapacity;
    m_valid = 1;
}

Strokes3D::~Strokes3D() {
    if (m_strokes) {
        for (int s = 1; s <= m_count; ++s) {
            freeList(m_strokes[s].images);
            freeList(m_strokes[s].previous);
            freeList(m_strokes[s].next);
            std::free(m_strokes[s].name);
        }
        delete[] m_strokes;
    }
    delete m_transform;
}

void Strokes3D::reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) {
    polygons = m_count;
    vertices = 4 * m_count;
    slotsPerPolygon = 4;
    attributeBytes = sizeof(StrokeImageAttributes);
}

void Strokes3D::resetFrame() {
    Object3D::resetFrame();
    m_transform->reset();
}

void Strokes3D::transformFrame(Transform3D& transform) {
    Object3D::transformFrame(transform);
    {
        SelectedMatrix points(transform, PointMatrix);
        m_positions->transformVertices(transform);
    }
    SelectedMatrix normals(transform, NormalMatrix);
    m_normals->transformVertices(transform);
}

const char* Strokes3D::className() const { return "Strokes3D"; }

int Strokes3D::isA(const char* name) const { return nameIsOneOf(name, {"Strokes3D", "Object3D"}); }

int Strokes3D::addStroke(const Vector3D& start, const Vector3D& end, const Vector3D& normal, int locked) {
    if (!m_valid || m_count >= m_capacity) return 0;
    uint32_t startIndex = m_positions->addVertex(start, locked);
    uint32_t endIndex = startIndex ? m_positions->addVertex(end, locked) : 0;
    uint32_t normalIndex = endIndex ? m_normals->addVertex(normal, 1) : 0;
    if (!normalIndex) {
        if (endIndex) m_positions->releaseVertex(endIndex);
        if (startIndex) m_positions->releaseVertex(startIndex);
        return 0;
    }
    Stroke& stroke = m_strokes[++m_count];
    stroke.start = startIndex;
    stroke.end = endIndex;
    stroke.normal = normalIndex;
    return m_count;
}

int Strokes3D::addStrokeImage(int stroke, int pixmapId, float azimuthDegrees, float elevationDegrees,
                              int startMargin, int endMargin, int flags) {
    if (!isStroke(stroke)) return 0;
    Image* image = new (std::nothrow) Image;
    if (!image) return 0;
    double azimuth = (azimuthDegrees - 90.0) * DEGREES_TO_RADIANS;
    double elevation = elevationDegrees * DEGREES_TO_RADIANS;
    image->pixmapId = pixmapId;
    image->azimuth = azimuthDegrees;
    image->elevation = elevationDegrees;
    image->direction = {static_cast<float>(std::cos(azimuth) * std::cos(elevation)),
                        static_cast<float>(std::sin(elevation)),
                        static_cast<float>(std::sin(azimuth) * std::cos(elevation))};
    image->startMargin = startMargin;
    image->endMargin = endMargin;
    image->flags = flags;
    image->next = m_strokes[stroke].images;
    m_strokes[stroke].images = image;
    return 1;
}

int Strokes3D::setStrokeName(int stroke, const char* name) {
    if (!isStroke(stroke) || !name) return 0;
    size_t length = std::strlen(name);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return 0;
    std::memcpy(copy, name, length + 1);
    std::free(m_strokes[stroke].name);
    m_strokes[stroke].name = copy;
    return 1;
}

int Strokes3D::findStroke(const char* name) const {
    if (!name) return 0;
    for (int s = 1; s <= m_count; ++s)
        if (m_strokes[s].name && std::strcmp(m_strokes[s].name, name) == 0) return s;
    return 0;
}

int Strokes3D::linkByName(const char* first, const char* second) {
    int b = findStroke(second);
    int a = findStroke(first);
    return link(a, b);
}

bool Strokes3D::wouldCloseCycle(int a, int b) const {
    if (a == b) return true;
    // Depth-first walk of the next links from b; each stroke is pushed at most once.
    auto visited = allocateArray<uint8_t>(int64_t{m_count} + 1);
    auto pending = allocateArray<int>(m_count);
    if (!visited || !pending) return true;
    int depth = 0;
    pending[depth++] = b;
    visited[b] = 1;
    while (depth > 0) {
        int s = pending[--depth];
        for (const Link* link = m_strokes[s].next; link; link = link->next) {
            if (link->stroke == a) return true;
            if (!visited[link->stroke]) {
                visited[link->stroke] = 1;
                pending[depth++] = link->stroke;
            }
        }
    }
    return false;
}

int Strokes3D::link(int a, int b) {
    if (!isStroke(a) || !isStroke(b) || wouldCloseCycle(a, b)) return 0;
    Link* forward = new (std::nothrow) Link{b, m_strokes[a].next};
    Link* backward = forward ? new (std::nothrow) Link{a, m_strokes[b].previous} : nullptr;
    if (!backward) {
        delete forward;
        return 0;
    }
    m_strokes[a].next = forward;
    m_strokes[b].previous = backward;
    return 1;
}

int Strokes3D::rotateStrokeByName(const char* name, float angleDegrees, int axisKind, int propagation) {
    return rotateStroke(findStroke(name), angleDegrees, axisKind, propagation, 0);
}

int Strokes3D::rotateStroke(int stroke, float angleDegrees, int axisKind, int propagation, int pivot) {
    if (!isStroke(stroke)) return 0;
    m_transform->reset();
    const Stroke& record = m_strokes[stroke];
    Vector3D pivotPoint, farPoint, normal;
    m_positions->getVertex(pivot == 1 ? record.end : record.start, pivotPoint);
    m_positions->getVertex(pivot == 1 ? record.start : record.end, farPoint);
    m_normals->getVertex(record.normal, normal);
    Vector3D axis{1.0f, 0.0f, 0.0f};
    switch (axisKind) {
    case AlongStroke: axis = withLength(farPoint - pivotPoint, 1.0f); break;
    case AboutNormal: axis = normal; break;
    case AcrossStroke: axis = withLength(cross(farPoint - pivotPoint, normal), 1.0f); break;
    default: break;
    }
    m_transform->rotateDegrees(axis, angleDegrees, &pivotPoint);
    // With both bits the stroke moves once, with the strokes before it; those after it
    // then follow without moving it again.
    if (propagation & MovePreviousStrokes) moveStroke(stroke, 0, 0, MovePreviousStrokes, 0);
    if (propagation & MoveNextStrokes)
        moveStroke(stroke, 0, 0, MoveNextStrokes, (propagation & MovePreviousStrokes) ? 1 : 0);
    if (propagation == 0) moveStroke(stroke, 0, 0, 0, 0);
    return 1;
}

void Strokes3D::transformPoint(uint32_t index, uint32_t keptA, uint32_t keptB) {
    if (index == keptA || index == keptB) return;
    Vector3D point;
    if (!m_positions->getVertex(index, point)) return;
    m_transform->apply(&point, 1, nullptr);
    m_positions->setVertex(index, point);
}

int Strokes3D::moveStroke(int stroke, uint32_t keptA, uint32_t keptB, int propagation, int skipSelf) {
    if (!isStroke(stroke)) return 0;
    // The strokes still to move, each with the joints it shares with the stroke that led
    // to it. An explicit stack instead of recursion, so a long chain cannot exhaust the
    // call stack; the order of the moves does not change where the points end up.
    struct Move {
        int stroke;
        uint32_t keptA, keptB;
        int skipSelf;
    };
    size_t capacity = static_cast<size_t>(m_count) + 1;
    Move* pending = static_cast<Move*>(std::malloc(capacity * sizeof(Move)));
    if (!pending) return 0;
    size_t depth = 0;
    pending[depth++] = {stroke, keptA, keptB, skipSelf};
    while (depth > 0) {
        Move move = pending[--depth];
        const Stroke& record = m_strokes[move.stroke];
        if (!move.skipSelf) {
            Vector3D normal;
            if (m_normals->getVertex(record.normal, normal)) {
                SelectedMatrix normals(*m_transform, NormalMatrix);
                m_transform->apply(&normal, 1, nullptr);
                m_normals->setVertex(record.normal, normal);
            }
            transformPoint(record.start, move.keptA, move.keptB);
            transformPoint(record.end, move.keptA, move.keptB);
        }
        // Links never form a cycle (link refuses them), so this walk ends.
        const Link* followers = (propagation & MovePreviousStrokes) ? record.previous
                                : (propagation & MoveNextStrokes) ? record.next
                                                                  : nullptr;
        for (const Link* link = followers; link; link = link->next) {
            if (depth == capacity) {
                Move* grown = static_cast<Move*>(std::realloc(pending, 2 * capacity * sizeof(Move)));
                if (!grown) break;
                pending = grown;
                capacity *= 2;
            }
            pending[depth++] = {link->stroke, record.start, record.end, 0};
        }
    }
    std::free(pending);
    return 1;
}

int Strokes3D::strokeIndices(int stroke, uint32_t& start, uint32_t& end, uint32_t& normal) const {
    if (!isStroke(stroke)) return 0;
    start = m_strokes[stroke].start;
    end = m_strokes[stroke].end;
    normal = m_strokes[stroke].normal;
    return 1;
}

bool Strokes3D::strokeQuadrilateral(const Stroke& stroke, const Vector3D* positions, const Vector3D* normals,
                                    Vector3D* corners, const Image*& chosen) {
    Vector3D start = positions[stroke.start - 1];
    Vector3D end = positions[stroke.end - 1];
    const Vector3D& normal = normals[stroke.normal - 1];
    Vector3D direction = withLength(end - start, 1.0f);
    Vector3D across = cross(normal, direction);
    Vector3D middle = (start + end) * 0.5f;
    // A normal of zero length or along the stroke leaves the stroke without a frame.
    if (vectorLength(normal) == 0.0f || vectorLength(across) == 0.0f) return false;

    // The view direction (towards the eye) in the stroke's frame.
    Vector3D view = withLength(middle * -1.0f, 1.0f);
    m_transform->reset();
    m_transform->setRows(normal, direction, across);
    m_transform->apply(&view, 1, nullptr);

    // The nearest image; on equal distances the one nearer the head (added last) stays.
    chosen = stroke.images;
    float nearest = vectorLength(chosen->direction - view);
    for (const Image* image = chosen->next; image; image = image->next) {
        float distance = vectorLength(image->direction - view);
        if (distance < nearest) {
            nearest = distance;
            chosen = image;
        }
    }

    // The width direction starts along the normal and turns about the stroke.
    Vector3D width = normal;
    {
        m_transform->reset();
        SelectedMatrix normalsOnly(*m_transform, NormalMatrix);
        if (m_faceViewer) {
            if (view.x != 0.0f || view.z != 0.0f) {
                float r = std::sqrt(view.x * view.x + view.z * view.z);
                m_transform->rotate(direction, -view.z / r, -view.x / r, nullptr);
                m_transform->apply(&width, 1, nullptr);
            }
        } else if (chosen->azimuth != 0.0f) {
            m_transform->rotateDegrees(direction, -chosen->azimuth, nullptr);
            m_transform->apply(&width, 1, nullptr);
        }
    }
    // Elevation tilts the stroke in depth while both ends keep their place on the screen.
    if (chosen->elevation != 0.0f) {
        Vector3D tilted = direction;
        m_transform->reset();
        SelectedMatrix normalsOnly(*m_transform, NormalMatrix);
        m_transform->rotateDegrees(width, chosen->elevation, nullptr);
        m_transform->apply(&tilted, 1, nullptr);
        if (!ontoSightLine(middle, tilted, start) || !ontoSightLine(middle, tilted, end)) return false;
    }

    int imageWidth = m_images->getWidth(chosen->pixmapId);
    int imageHeight = m_images->getHeight(chosen->pixmapId);
    int stretchedRows = imageHeight - chosen->startMargin - chosen->endMargin;
    if (imageWidth <= 0 || imageHeight <= 0 || stretchedRows == 0) return false;
    Vector3D along = end - start;
    float halfWidth = vectorLength(along) * imageWidth / stretchedRows * 0.5f;
    if (!std::isfinite(halfWidth)) return false;
    setVectorLength(width, halfWidth);
    Vector3D farEnd = end + withLength(along, static_cast<float>(chosen->endMargin));
    Vector3D nearEnd = start - withLength(along, static_cast<float>(chosen->startMargin));
    corners[0] = farEnd - width;
    corners[1] = farEnd + width;
    corners[2] = nearEnd + width;
    corners[3] = nearEnd - width;
    return true;
}

void Strokes3D::draw(Projector3D& camera, Transform3D& transform) {
    if (!m_valid || m_count == 0) return;
    int copied;
    {
        SelectedMatrix points(transform, PointMatrix);
        copied = m_positions->makeTransformedCopy(&transform);
    }
    {
        SelectedMatrix normals(transform, NormalMatrix);
        copied = copied && m_normals->makeTransformedCopy(&transform);
    }

    int first = 0;
    Vector3D* records = copied ? camera.allocateVertices(4 * m_count, first) : nullptr;
    uint32_t normalCount = 0, positionCount = 0;
    const uint8_t* normalFlags = nullptr;
    const uint8_t* positionFlags = nullptr;
    Vector3D* normals = records ? m_normals->copyVertices(normalCount, normalFlags, nullptr) : nullptr;
    Vector3D* positions = normals ? m_positions->copyVertices(positionCount, positionFlags, nullptr) : nullptr;
    if (positions) {
        camera.rotateToCamera(normals, static_cast<int>(normalCount), normalFlags);
        camera.worldToCamera(positions, static_cast<int>(positionCount), positionFlags);

        int written = 0;
        for (int s = 1; s <= m_count; ++s) {
            const Stroke& stroke = m_strokes[s];
            const Image* image = nullptr;
            int* slots = nullptr;
            int corners = 4;
            if (!stroke.images) {
                // No image to stretch along it: the stroke is a line between its points.
                records[written] = positions[stroke.start - 1];
                records[written + 1] = positions[stroke.end - 1];
                corners = 2;
                slots = camera.addPolygon(StrokeLineColour, OutlinePolygon, sizeof StrokeLineColour);
            } else if (m_images && strokeQuadrilateral(stroke, positions, normals, records + written, image)) {
                StrokeImageAttributes attributes{m_images->handle(), image->pixmapId, image->flags};
                slots = camera.addPolygon(reinterpret_cast<const uint8_t*>(&attributes), TexturedRectangle,
                                          sizeof attributes);
            }
            // A refused polygon leaves its vertices to be overwritten by the next stroke.
            if (!slots) continue;
            for (int k = 0; k < 4; ++k) slots[k] = k < corners ? first + written + k + 1 : 0;
            written += corners;
        }

        camera.cameraToView(records, written, nullptr);
        uint8_t* codes = camera.codeAddress(first);
        for (int k = 0; k < written; ++k)
            if (camera.outcode(records[k], codes[k]) == 0) camera.perspective(records[k]);
    }
    std::free(positions);
    std::free(normals);
    m_positions->makeTransformedCopy(nullptr);
    m_normals->makeTransformedCopy(nullptr);
}
