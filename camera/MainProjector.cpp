// MainProjector: the perspective onto the screen, integer outlines, polygon types and the
// viewport around a frame.
#include "camera/MainProjector.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "camera/Allocation.h"
#include "camera/TextureSources.h"
#include "display/Numeric.h"
#include "display/Target.h"

namespace {

void writeWord(uint8_t* p, int32_t value) { std::memcpy(p, &value, sizeof value); }

static_assert(sizeof(TextureVertex) == 24, "texture-only polygons carry 24-byte corner records");

// Palette value of one corner of a corner-coloured polygon on an 8-bit target. The colour
// family is chosen once from the first corner so that a polygon stays on one ramp.
enum class Ramp { Black, Red, Green, Blue, Yellow, Cyan, Magenta, Grey };

Ramp rampOf(int r, int g, int b) {
    if (r < 10 && g < 10 && b < 10) return Ramp::Black;
    if (r - g > 30 && r - b > 30) return Ramp::Red;
    if (g - r > 30 && g - b > 30) return Ramp::Green;
    if (b - r > 30 && b - g > 30) return Ramp::Blue;
    if (r - b > 20 && g - b > 20) return Ramp::Yellow;
    if (b - r > 20 && g - r > 20) return Ramp::Cyan;
    if (r - g > 20 && b - g > 20) return Ramp::Magenta;
    return Ramp::Grey;
}

int rampValue(Ramp ramp, int r, int g, int b) {
    switch (ramp) {
    case Ramp::Black: return 143;
    case Ramp::Red: return 0x60 + (r >> 4);
    case Ramp::Green: return 0x70 + (g >> 4);
    case Ramp::Blue: return 0x80 + (b >> 4);
    case Ramp::Yellow: return 0x90 + ((r + g) >> 5);
    case Ramp::Cyan: return 0xA0 + ((g + b) >> 5);
    case Ramp::Magenta: return 0xB0 + ((r + b) >> 5);
    case Ramp::Grey: break;
    }
    return 0x40 + (r + g + b) / 24;
}

}  // namespace

MainProjector::MainProjector(const Vector3D& right, const Vector3D& up, const Vector3D& forward,
                             const Vector3D& origin, float distance, float halfWidth, float halfHeight,
                             Transform3D* transform, int centreX, int centreY, int halfExtentX, int halfExtentY)
    : Projector3D(right, up, forward, origin, distance, halfWidth, halfHeight, transform),
      m_homeX(centreX), m_homeY(centreY), m_centreX(centreX), m_centreY(centreY), m_halfExtentX(halfExtentX),
      m_halfExtentY(halfExtentY) {}

MainProjector::~MainProjector() = default;

void MainProjector::perspective(Vector3D& p) {
    p = {m_centreX + m_halfExtentX * p.x / p.z, m_centreY - m_halfExtentY * p.y / p.z, p.z};
}

void MainProjector::inversePerspective(Vector3D& p) {
    p = {(p.x - m_centreX) * p.z / m_halfExtentX, (m_centreY - p.y) * p.z / m_halfExtentY, p.z};
}

void MainProjector::setScreen(int centreX, int centreY, int halfExtentX, int halfExtentY) {
    m_homeX = m_centreX = centreX;
    m_homeY = m_centreY = centreY;
    m_halfExtentX = halfExtentX;
    m_halfExtentY = halfExtentY;
}

void MainProjector::setScale(float scaleX, float scaleY) {
    float distance, halfWidth, halfHeight;
    getView(distance, halfWidth, halfHeight);
    setView(distance, m_halfExtentX / scaleX, m_halfExtentY / scaleY);
}

void MainProjector::setProgressCallback(void (*callback)(), int mask) {
    m_progress = callback;
    m_progressMask = static_cast<uint32_t>(mask);
    m_polygonCounter = 0;
}

bool MainProjector::growOutline(int count) {
    if (count <= m_outlineCapacity) return true;
    m_outline = allocateArray<ScreenPoint>(static_cast<int64_t>(count) + 1);
    m_vertexValues = allocateArray<int>(static_cast<int64_t>(count) + 1);
    m_textureVertices = allocateArray<TextureVertex>(static_cast<int64_t>(count) + 1);
    if (m_outline && m_vertexValues && m_textureVertices) {
        m_outlineCapacity = count;
        return true;
    }
    m_outline.reset();
    m_vertexValues.reset();
    m_textureVertices.reset();
    m_outlineCapacity = 0;
    return false;
}

int MainProjector::screenPolygon(const int* vertexNumbers, int count, int fullyInside, uint8_t** attributes,
                                 int attributeSize, Vector3D** firstClipped) {
    if (firstClipped) *firstClipped = nullptr;
    int n = countVertexNumbers(vertexNumbers, count);
    if (n <= 0) return 0;
    const int classification = fullyInside ? 1 : classifyPolygon(vertexNumbers, n);
    if (classification == 0) return 0;
    Vector3D* clipped = nullptr;
    if (classification < 0) {
        uint8_t* clippedAttributes = nullptr;
        const uint8_t* source = attributes ? *attributes : nullptr;
        if (!clipPolygon(vertexNumbers, n, source, attributeSize, clipped, n, clippedAttributes, ClipAll)) return 0;
        if (attributes) *attributes = clippedAttributes;
        if (firstClipped) *firstClipped = clipped;
        if (n == 0) return 0;
    }
    if (!growOutline(n)) return 0;
    for (int i = 0; i < n; ++i) {
        const Vector3D& v = clipped ? clipped[i] : bufferedVertex(vertexNumbers[i]);
        m_outline[i] = {truncateToInt(v.x), truncateToInt(v.y)};  // toward zero, saturating
    }
    m_outline[n] = m_outline[0];
    return n;
}

void MainProjector::drawPolygon(const int* vertexNumbers, const uint8_t* record, int fullyInside) {
    if (m_progress) {
        if ((m_polygonCounter & m_progressMask) == 0) m_progress();
        ++m_polygonCounter;
    }
    const int count = countVertexNumbers(vertexNumbers, slotsPerPolygon());
    if (count <= 0) return;
    switch (record[0]) {
    case FlatColourPolygon:
    case OutlinePolygon:
        setInterpolationMode(0);
        screenPolygon(vertexNumbers, count, fullyInside, nullptr, 0, nullptr);
        break;
    case CornerColourPolygon:
        drawCornerColours(vertexNumbers, count, record, fullyInside);
        break;
    case LitTexture16:
        drawTexture(vertexNumbers, count, record, fullyInside, 3, 16, false);
        break;
    case LitTexture24:
        drawTexture(vertexNumbers, count, record, fullyInside, 4, 24, false);
        break;
    case Texture16:
        if (!drawTexture(vertexNumbers, count, record, fullyInside, 5, 16, false)) {
            drawTexture(vertexNumbers, count, record, fullyInside, 6, 24, true);
        }
        break;
    case Texture24:
        drawTexture(vertexNumbers, count, record, fullyInside, 6, 24, true);
        break;
    case TexturedRectangle:
        drawTexturedRectangle(vertexNumbers, count, record, fullyInside);
        break;
    default:  // billboards and unknown types are not drawn by this camera
        break;
    }
}

void MainProjector::drawCornerColours(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside) {
    if (1 + 3 * count > attributeRecordSize()) return;  // fewer colours than corners
    setInterpolationMode(1);
    // Only read: the colours stay in the polygon buffer or come back from the clipper.
    uint8_t* colours = const_cast<uint8_t*>(record + 1);
    const int n = screenPolygon(vertexNumbers, count, fullyInside, &colours, 3, nullptr);
    if (n == 0 || bytesPerPixel() != 1) return;
    const Ramp ramp = rampOf(colours[0], colours[1], colours[2]);
    for (int i = 0; i < n; ++i) {
        const uint8_t* c = colours + 3 * i;
        m_vertexValues[i] = rampValue(ramp, c[0], c[1], c[2]);
    }
}

bool MainProjector::drawTexture(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside,
                                int mode, int recordBytes, bool fill) {
    if (attributeRecordSize() < 1 + static_cast<int>(sizeof(TexturedPolygonHeader))) return false;
    const uint8_t* attributes = record + 1;
    const TexturedPolygonHeader header = TexturedPolygonHeader::read(attributes);
    TextureRecordSource* owner = resolvePolygonOwner(header.ownerHandle);
    if (!owner) return false;  // the object is gone: a stale record is not followed
    PixmapSource* pixmaps = nullptr;
    int id = 0;
    uint8_t* records = nullptr;
    const uint8_t* lighting = attributes + sizeof(TexturedPolygonHeader);
    const int prepared = recordBytes == 16 ? owner->textureRecords16(count, attributes, lighting, pixmaps, id, records)
                                           : owner->textureRecords24(count, attributes, lighting, pixmaps, id, records);
    if (!prepared || !pixmaps || !records) return false;
    setInterpolationMode(mode);
    const int n = screenPolygon(vertexNumbers, count, fullyInside, &records, recordBytes, nullptr);
    if (n == 0) return false;
    const int width = pixmaps->getWidth(id);
    const int height = pixmaps->getHeight(id);
    if (width <= 0 || height <= 0) return false;
    int rows = height;
    const uint8_t* texels = pixmaps->lockRows(id, rows, 0, 0, nullptr);
    if (!texels) return false;
    // The scan converter reads the pixmap as one run of 16-bit texels: all its rows must
    // have come in one piece, two bytes per pixel.
    const bool drawable = rows >= height && pixmaps->getBytesPerPixel(id) == 2 &&
                          reinterpret_cast<uintptr_t>(texels) % alignof(uint16_t) == 0;
    if (fill && drawable) {
        std::memcpy(m_textureVertices.get(), records, static_cast<size_t>(n) * sizeof(TextureVertex));
        const TexelMap map{reinterpret_cast<const uint16_t*>(texels), width, height};
        const bool zeroIsTransparent = header.recordFlags & RecordZeroTransparent;
        const Transparency transparency = zeroIsTransparent ? Transparency::ZeroIsTransparent : Transparency::Opaque;
        fillTexturedPolygon(m_outline.get(), n, map, m_textureVertices.get(), transparency);
    }
    pixmaps->unlock();
    if (fill && drawable) pixmaps->markDrawn(id);
    return true;
}

void MainProjector::drawTexturedRectangle(const int* vertexNumbers, int count, const uint8_t* record,
                                          int fullyInside) {
    if (attributeRecordSize() < 1 + static_cast<int>(sizeof(StrokeImageAttributes))) return;
    StrokeImageAttributes attributes;
    std::memcpy(&attributes, record + 1, sizeof attributes);
    PixmapSource* pixmaps = resolvePixmapTable(attributes.pixmapTable);
    if (!pixmaps) return;
    const int id = attributes.pixmapId;
    const uint32_t flags = static_cast<uint32_t>(attributes.flags);
    const int width = pixmaps->getWidth(id);
    const int height = pixmaps->getHeight(id);
    if (width <= 0 || height <= 0) return;
    if (count > m_cornerCapacity) {
        m_cornerRecords = allocateArray<uint8_t>(static_cast<int64_t>(count) * 24);
        m_cornerCapacity = m_cornerRecords ? count : 0;
        if (!m_cornerRecords) return;
    }
    // The pixmap spans the corners in order: (u0, v0), (u1, v0), (u1, v1), (u0, v1).
    int u0 = 0, u1 = width - 1, v0 = 0, v1 = height - 1;
    if (flags & 0x01) std::swap(u0, u1);
    if (flags & 0x02) std::swap(v0, v1);
    const auto writeCorners = [&](int recordBytes) {
        std::memset(m_cornerRecords.get(), 0, static_cast<size_t>(count) * recordBytes);
        for (int k = 0; k < count; ++k) {
            uint8_t* corner = m_cornerRecords.get() + static_cast<size_t>(k) * recordBytes;
            writeWord(corner, (k & 3) == 1 || (k & 3) == 2 ? u1 : u0);
            writeWord(corner + 4, (k & 3) >= 2 ? v1 : v0);
        }
    };
    int rows = height;
    if (!pixmaps->lockRows(id, rows, 0, 0, nullptr)) return;
    int n = 0;
    if (bytesPerPixel() == 1) {
        writeCorners(16);
        setInterpolationMode(3);
        uint8_t* corners = m_cornerRecords.get();
        n = screenPolygon(vertexNumbers, count, fullyInside, &corners, 16, nullptr);
    }
    if (n == 0) {
        writeCorners(24);
        setInterpolationMode(4);
        uint8_t* corners = m_cornerRecords.get();
        screenPolygon(vertexNumbers, count, fullyInside, &corners, 24, nullptr);
    }
    pixmaps->unlock();
}

int MainProjector::openViewport() {
    if (!m_offscreen) {
        setClipRectangle(m_homeX - m_halfExtentX, m_homeY - m_halfExtentY, 2 * m_halfExtentX + 1,
                         2 * m_halfExtentY + 1);
        setViewportFlag(1);
        return 1;
    }
    requestOffscreen();
    selectTarget(BackSurfaceTarget);
    if (isOffscreenTargetSelected()) {
        m_centreX = m_halfExtentX;
        m_centreY = m_halfExtentY;
        setViewportFlag(1);
        if (m_clearOnOpen) clearTarget();
    } else {
        selectTarget(ScreenTarget);
        m_centreX = m_homeX;
        m_centreY = m_homeY;
        setViewportFlag(0);
    }
    return isViewportOpen();
}

void MainProjector::closeViewport() {
    if (!m_offscreen) {
        setClipRectangle(0, 0, -1, -1);  // the whole screen again
        setViewportFlag(0);
        return;
    }
    if (!isViewportOpen()) return;
    if (m_present) m_present(m_homeX - m_halfExtentX, m_homeY - m_halfExtentY);
    leaveOffscreenTarget();
    setViewportFlag(0);
    m_centreX = m_homeX;
    m_centreY = m_homeY;
}
