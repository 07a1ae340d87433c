// MainProjector: the perspective onto the screen, integer outlines, polygon types and the
// viewport around a frame.
#include "camera/MainProjector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "camera/Allocation.h"
#include "camera/TextureSources.h"
#include "display/Numeric.h"
#include "display/Target.h"

namespace {

void writeWord(uint8_t* p, int32_t value) { std::memcpy(p, &value, sizeof value); }

// Outline coordinates are held to this before they are scaled to an internal frame (they
// are clamped to the target anyway), so that the product stays an int.
constexpr int OutlineLimit = 1 << 28;

// The two sizes of the owners' per-corner records: u and v, then 8 or 16 bytes of lighting.
constexpr int ShortCornerRecord = 16;
constexpr int LongCornerRecord = 24;
static_assert(sizeof(TextureVertex) == LongCornerRecord, "texture-only polygons carry long corner records");
static_assert(sizeof(LitTextureVertex) == ShortCornerRecord && sizeof(ColourLitTextureVertex) == LongCornerRecord,
              "lit polygons carry the records of interpolation modes 3 and 4");

// Records in the polygon buffer or the clipper's come as bytes; the fillers take them as
// their own kind of record, which they may change, in the camera's scratch.
template <typename Record>
Record* copyRecords(const uint8_t* records, int n, Record* scratch) {
    std::memcpy(scratch, records, static_cast<size_t>(n) * sizeof(Record));
    return scratch;
}

RgbColour colourAt(const uint8_t* bytes) { return RgbColour{bytes[0], bytes[1], bytes[2]}; }

// The whole of one pixmap, lent for as long as this lives.
class WholePixmap {
public:
    WholePixmap(PixmapSource& pixmaps, int id) : m_pixmaps(pixmaps) {
        const int width = pixmaps.getWidth(id);
        const int height = pixmaps.getHeight(id);
        if (width <= 0 || height <= 0) return;
        int rows = height;
        const uint8_t* texels = pixmaps.lockRows(id, rows, 0, 0, nullptr);
        m_locked = texels != nullptr;
        // The fillers read the pixmap as one run of 16-bit texels: all its rows must have
        // come in one piece, two bytes per pixel.
        if (m_locked && rows >= height && pixmaps.getBytesPerPixel(id) == 2 &&
            reinterpret_cast<uintptr_t>(texels) % alignof(uint16_t) == 0)
            m_map = TexelMap{reinterpret_cast<const uint16_t*>(texels), width, height};
    }
    ~WholePixmap() {
        if (m_locked) m_pixmaps.unlock();
    }
    WholePixmap(const WholePixmap&) = delete;
    WholePixmap& operator=(const WholePixmap&) = delete;

    bool locked() const { return m_locked; }
    // Empty (no texels) unless the pixmap can be drawn from.
    const TexelMap& map() const { return m_map; }

private:
    PixmapSource& m_pixmaps;
    bool m_locked = false;
    TexelMap m_map{nullptr, 0, 0};
};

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
    const int64_t size = static_cast<int64_t>(count) + 1;
    m_outline = allocateArray<ScreenPoint>(size);
    m_vertexValues = allocateArray<int>(size);
    m_textureVertices = allocateArray<TextureVertex>(size);
    m_litVertices = allocateArray<LitTextureVertex>(size);
    m_colourLitVertices = allocateArray<ColourLitTextureVertex>(size);
    m_cornerColours = allocateArray<RgbColour>(size);
    m_depthPoints = allocateArray<DepthPoint>(size);
    m_lineOutline = allocateArray<ScreenPoint>(size);
    if (m_outline && m_vertexValues && m_textureVertices && m_litVertices && m_colourLitVertices && m_cornerColours &&
        m_depthPoints && m_lineOutline) {
        m_outlineCapacity = count;
        return true;
    }
    m_outline.reset();
    m_vertexValues.reset();
    m_textureVertices.reset();
    m_litVertices.reset();
    m_colourLitVertices.reset();
    m_cornerColours.reset();
    m_depthPoints.reset();
    m_lineOutline.reset();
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
    // A vertex from a file can be huge enough to overflow to infinity once placed and
    // projected, and the clipper's crossings with it are then NaN: such a polygon has no
    // outline to draw.
    for (int i = 0; i < n; ++i) {
        const Vector3D& v = clipped ? clipped[i] : bufferedVertex(vertexNumbers[i]);
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return 0;
    }
    if (!growOutline(n)) return 0;
    for (int i = 0; i < n; ++i) {
        const Vector3D& v = clipped ? clipped[i] : bufferedVertex(vertexNumbers[i]);
        m_outline[i] = {truncateToInt(v.x), truncateToInt(v.y)};  // toward zero, saturating
        // In an internal frame the target's pixel (x, y) is the frame's block from
        // multiple (x, y): lines and billboards keep the target's pixels, only finer.
        if (m_multiple > 1)
            m_outline[i] = {std::clamp(m_outline[i].x, -OutlineLimit, OutlineLimit) * m_multiple,
                            std::clamp(m_outline[i].y, -OutlineLimit, OutlineLimit) * m_multiple};
    }
    m_outline[n] = m_outline[0];
    return n;
}

// The faithful picture shows the view, 2 hw pixels wide from cx - hw, in the 2 hw + 1
// columns cx - hw .. cx + hw, the last one holding the view's edge; the enhanced one draws
// the pixels whose centres lie inside, so it stretches the view by (2 hw + 1) / (2 hw)
// about its first column to fill the same ones (likewise rows).
DepthPoint MainProjector::framePlace(const Vector3D& v) const {
    const auto stretch = [](float at, int centre, int halfExtent) {
        const auto first = static_cast<float>(centre - halfExtent);
        return halfExtent > 0 ? first + (at - first) * ((2.0f * halfExtent + 1.0f) / (2.0f * halfExtent)) : at;
    };
    const auto multiple = static_cast<float>(m_multiple);
    float distance, halfWidth, halfHeight;
    getView(distance, halfWidth, halfHeight);
    // Inside the view z >= d: inverse depths run from 1 on the near plane down.
    return {stretch(v.x, m_centreX, m_halfExtentX) * multiple, stretch(v.y, m_centreY, m_halfExtentY) * multiple,
            distance / v.z};
}

void MainProjector::depthOutline(const int* vertexNumbers, int n, const Vector3D* clipped) {
    for (int i = 0; i < n; ++i) m_depthPoints[i] = framePlace(clipped ? clipped[i] : bufferedVertex(vertexNumbers[i]));
}

void MainProjector::render(SortMode sortMode, Filter filter, Picture picture) {
    if (picture == Picture::Enhanced && (bytesPerPixel() != 2 || !prepareDepthBuffer(targetWidth(), targetHeight())))
        picture = Picture::Faithful;
    Projector3D::render(sortMode, filter, picture);
}

void MainProjector::drawPolygon(const int* vertexNumbers, const uint8_t* record, int fullyInside, Filter filter,
                                Picture picture) {
    if (m_progress) {
        if ((m_polygonCounter & m_progressMask) == 0) m_progress();
        ++m_polygonCounter;
    }
    const int count = countVertexNumbers(vertexNumbers, slotsPerPolygon());
    if (count <= 0) return;
    switch (record[0]) {
    case FlatColourPolygon:
        drawColour(vertexNumbers, count, record, fullyInside, false, picture);
        break;
    case OutlinePolygon:
        drawColour(vertexNumbers, count, record, fullyInside, true, picture);
        break;
    case CornerColourPolygon:
        drawCornerColours(vertexNumbers, count, record, fullyInside, picture);
        break;
    case BillboardPrimitive:
        drawBillboard(vertexNumbers, record, fullyInside);
        break;
    case LitTexture16:
        drawTexture(vertexNumbers, count, record, fullyInside, InterpolateLitTexture16, ShortCornerRecord,
                    TextureLight::Intensity, filter, picture);
        break;
    case LitTexture24:
        drawTexture(vertexNumbers, count, record, fullyInside, InterpolateLitTexture24, LongCornerRecord,
                    TextureLight::Colour, filter, picture);
        break;
    case Texture16:
        if (!drawTexture(vertexNumbers, count, record, fullyInside, InterpolateTexture16, ShortCornerRecord,
                         TextureLight::None, filter, picture))
            drawTexture(vertexNumbers, count, record, fullyInside, InterpolateTexture24, LongCornerRecord,
                        TextureLight::None, filter, picture);
        break;
    case Texture24:
        drawTexture(vertexNumbers, count, record, fullyInside, InterpolateTexture24, LongCornerRecord,
                    TextureLight::None, filter, picture);
        break;
    case TexturedRectangle:
        drawTexturedRectangle(vertexNumbers, count, record, fullyInside, filter, picture);
        break;
    default:  // unknown types are not drawn
        break;
    }
}

void MainProjector::drawLines(int n, RgbColour colour) {
    if (m_multiple == 1) {
        drawOutline(m_outline.get(), n, colour);
        return;
    }
    // A pen of multiple x multiple pixels on the outline of target pixels: the same lines
    // as without the internal frame once it is filtered down.
    for (int dy = 0; dy < m_multiple; ++dy)
        for (int dx = 0; dx < m_multiple; ++dx) {
            for (int i = 0; i < n; ++i) m_lineOutline[i] = {m_outline[i].x + dx, m_outline[i].y + dy};
            drawOutline(m_lineOutline.get(), n, colour);  // which clamps its copy of the outline
        }
}

void MainProjector::drawColour(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside,
                               bool outlineOnly, Picture picture) {
    if (attributeRecordSize() < 1 + static_cast<int>(sizeof(RgbColour))) return;  // no colour to draw with
    setInterpolationMode(InterpolateNothing);
    Vector3D* clipped = nullptr;
    const int n = screenPolygon(vertexNumbers, count, fullyInside, nullptr, 0, &clipped);
    if (n == 0) return;
    if (outlineOnly) {
        drawLines(n, colourAt(record + 1));
    } else if (picture == Picture::Enhanced) {
        depthOutline(vertexNumbers, n, clipped);
        fillFlatPolygonWithDepth(m_depthPoints.get(), n, colourAt(record + 1), m_depthAccess);
    } else {
        fillFlatPolygon(m_outline.get(), n, colourAt(record + 1));
    }
}

void MainProjector::drawCornerColours(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside,
                                      Picture picture) {
    if (1 + 3 * count > attributeRecordSize()) return;  // fewer colours than corners
    setInterpolationMode(InterpolateColour);
    // Only read: the colours stay in the polygon buffer or come back from the clipper.
    uint8_t* colours = const_cast<uint8_t*>(record + 1);
    Vector3D* clipped = nullptr;
    const int n = screenPolygon(vertexNumbers, count, fullyInside, &colours, 3, &clipped);
    if (n == 0) return;
    if (bytesPerPixel() != 1) {
        const RgbColour* corners = copyRecords(colours, n, m_cornerColours.get());
        if (picture == Picture::Enhanced) {
            depthOutline(vertexNumbers, n, clipped);
            fillCornerColourPolygonWithDepth(m_depthPoints.get(), n, corners, m_depthAccess);
        } else {
            fillCornerColourPolygon(m_outline.get(), n, m_cornerColours.get());
        }
        return;
    }
    const Ramp ramp = rampOf(colours[0], colours[1], colours[2]);
    for (int i = 0; i < n; ++i) {
        const uint8_t* c = colours + 3 * i;
        m_vertexValues[i] = rampValue(ramp, c[0], c[1], c[2]);
    }
    fillPaletteValuePolygon(m_outline.get(), n, m_vertexValues.get());
}

uint8_t* MainProjector::finerTextureRecords(const uint8_t* records, int n, int recordBytes) {
    const int64_t bytes = static_cast<int64_t>(n) * recordBytes;
    if (bytes > m_finerCapacity) {
        m_finerRecords = allocateArray<uint8_t>(bytes);
        m_finerCapacity = m_finerRecords ? bytes : 0;
        if (!m_finerRecords) return nullptr;
    }
    std::memcpy(m_finerRecords.get(), records, static_cast<size_t>(bytes));
    // Coordinates from files are held far outside any pixmap first, so that 256 times
    // them still fits the record's int.
    constexpr int32_t Held = 1 << 22;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k) {
            uint8_t* field = m_finerRecords.get() + static_cast<size_t>(i) * recordBytes + 4 * k;
            int32_t value;
            std::memcpy(&value, field, sizeof value);
            writeWord(field, std::clamp(value, -Held, Held) * 256);
        }
    return m_finerRecords.get();
}

bool MainProjector::drawTexture(const int* vertexNumbers, int count, const uint8_t* record, int fullyInside,
                                InterpolationMode mode, int recordBytes, TextureLight light, Filter filter,
                                Picture picture) {
    if (attributeRecordSize() < 1 + static_cast<int>(sizeof(TexturedPolygonHeader))) return false;
    const uint8_t* attributes = record + 1;
    const TexturedPolygonHeader header = TexturedPolygonHeader::read(attributes);
    TextureRecordSource* owner = resolvePolygonOwner(header.ownerHandle);
    if (!owner) return false;  // the object is gone: a stale record is not followed
    PixmapSource* pixmaps = nullptr;
    int id = 0;
    uint8_t* records = nullptr;
    const uint8_t* lighting = attributes + sizeof(TexturedPolygonHeader);
    const int prepared = recordBytes == ShortCornerRecord
                             ? owner->textureRecords16(count, attributes, lighting, pixmaps, id, records)
                             : owner->textureRecords24(count, attributes, lighting, pixmaps, id, records);
    if (!prepared || !pixmaps || !records) return false;
    if (picture == Picture::Enhanced && !(records = finerTextureRecords(records, count, recordBytes))) return false;
    setInterpolationMode(mode);
    Vector3D* clipped = nullptr;
    const int n = screenPolygon(vertexNumbers, count, fullyInside, &records, recordBytes, &clipped);
    if (n == 0) return false;
    const WholePixmap pixmap(*pixmaps, id);
    if (!pixmap.locked()) return false;
    if (!pixmap.map().texels) return true;  // lent, but not in a form the fillers read
    if (picture == Picture::Enhanced) depthOutline(vertexNumbers, n, clipped);
    const bool zeroIsTransparent = header.recordFlags & RecordZeroTransparent;
    fillTexture(n, records, recordBytes, light, pixmap.map(),
                zeroIsTransparent ? Transparency::ZeroIsTransparent : Transparency::Opaque, filter, picture);
    pixmaps->markDrawn(id);
    return true;
}

void MainProjector::fillTexture(int n, const uint8_t* records, int recordBytes, TextureLight light,
                                const TexelMap& map, Transparency transparency, Filter filter, Picture picture) {
    const bool enhanced = picture == Picture::Enhanced;
    switch (light) {
    case TextureLight::Intensity: {
        LitTextureVertex* lit = copyRecords(records, n, m_litVertices.get());
        if (enhanced)
            fillLitTexturedPolygonWithDepth(m_depthPoints.get(), n, map, lit, transparency, filter, m_depthAccess);
        else
            fillLitTexturedPolygon(m_outline.get(), n, map, lit, transparency, filter);
        return;
    }
    case TextureLight::Colour: {
        ColourLitTextureVertex* lit = copyRecords(records, n, m_colourLitVertices.get());
        if (enhanced)
            fillColourLitTexturedPolygonWithDepth(m_depthPoints.get(), n, map, lit, transparency, filter,
                                                  m_depthAccess);
        else
            fillColourLitTexturedPolygon(m_outline.get(), n, map, lit, transparency, filter);
        return;
    }
    case TextureLight::None:
        break;
    }
    // Texture only: u and v lead every record, whatever its size.
    for (int i = 0; i < n; ++i) {
        TextureVertex& vertex = m_textureVertices[i];
        vertex = TextureVertex{0, 0, {0, 0, 0, 0}};
        std::memcpy(&vertex.u, records + static_cast<size_t>(i) * recordBytes, sizeof vertex.u);
        std::memcpy(&vertex.v, records + static_cast<size_t>(i) * recordBytes + sizeof vertex.u, sizeof vertex.v);
    }
    if (enhanced)
        fillTexturedPolygonWithDepth(m_depthPoints.get(), n, map, m_textureVertices.get(), transparency, filter,
                                     m_depthAccess);
    else
        fillTexturedPolygon(m_outline.get(), n, map, m_textureVertices.get(), transparency, filter);
}

void MainProjector::drawTexturedRectangle(const int* vertexNumbers, int count, const uint8_t* record,
                                          int fullyInside, Filter filter, Picture picture) {
    if (attributeRecordSize() < 1 + static_cast<int>(sizeof(StrokeImageAttributes))) return;
    StrokeImageAttributes attributes;
    std::memcpy(&attributes, record + 1, sizeof attributes);
    PixmapSource* pixmaps = resolvePixmapTable(attributes.pixmapTable);
    if (!pixmaps) return;
    const int id = attributes.pixmapId;
    const int width = pixmaps->getWidth(id);
    const int height = pixmaps->getHeight(id);
    if (width <= 0 || height <= 0) return;
    if (count > m_cornerCapacity) {
        m_cornerRecords = allocateArray<uint8_t>(static_cast<int64_t>(count) * LongCornerRecord);
        m_cornerCapacity = m_cornerRecords ? count : 0;
        if (!m_cornerRecords) return;
    }
    // The pixmap spans the corners in order: (u0, v0), (u1, v0), (u1, v1), (u0, v1); the
    // enhanced fills take them in 1/256 texels.
    const int unit = picture == Picture::Enhanced ? 256 : 1;
    int u0 = 0, u1 = (width - 1) * unit, v0 = 0, v1 = (height - 1) * unit;
    if (attributes.flags & StrokeImageReverseU) std::swap(u0, u1);
    if (attributes.flags & StrokeImageReverseV) std::swap(v0, v1);
    const auto writeCorners = [&](int recordBytes) {
        std::memset(m_cornerRecords.get(), 0, static_cast<size_t>(count) * recordBytes);
        for (int k = 0; k < count; ++k) {
            uint8_t* corner = m_cornerRecords.get() + static_cast<size_t>(k) * recordBytes;
            writeWord(corner, (k & 3) == 1 || (k & 3) == 2 ? u1 : u0);
            writeWord(corner + 4, (k & 3) >= 2 ? v1 : v0);
        }
    };
    const WholePixmap pixmap(*pixmaps, id);
    if (!pixmap.locked()) return;
    uint8_t* corners = m_cornerRecords.get();
    Vector3D* clipped = nullptr;
    int n = 0, recordBytes = ShortCornerRecord;
    if (bytesPerPixel() == 1) {
        writeCorners(recordBytes);
        setInterpolationMode(InterpolateLitTexture16);
        n = screenPolygon(vertexNumbers, count, fullyInside, &corners, recordBytes, &clipped);
    }
    if (n == 0) {
        recordBytes = LongCornerRecord;
        writeCorners(recordBytes);
        corners = m_cornerRecords.get();
        setInterpolationMode(InterpolateLitTexture24);
        n = screenPolygon(vertexNumbers, count, fullyInside, &corners, recordBytes, &clipped);
    }
    if (n == 0 || !pixmap.map().texels) return;
    if (picture == Picture::Enhanced) depthOutline(vertexNumbers, n, clipped);
    const bool zeroIsTransparent = attributes.flags & StrokeImageZeroTransparent;
    fillTexture(n, corners, recordBytes, TextureLight::None, pixmap.map(),
                zeroIsTransparent ? Transparency::ZeroIsTransparent : Transparency::Opaque, filter, picture);
    pixmaps->markDrawn(id);
}

// The image upright on the screen, centred on its projected vertex, as large as
// factor x its texels are in world units at the vertex's depth. Its colour 0 is
// transparent, as a cut-out figure's background should be. It is drawn with nearest
// texels whether the view moves or rests: blending would pull the transparent colour
// into its rim. A billboard whose centre lies outside the view is not drawn.
void MainProjector::drawBillboard(const int* vertexNumbers, const uint8_t* record, int fullyInside) {
    if (attributeRecordSize() < 1 + static_cast<int>(sizeof(BillboardAttributes))) return;
    BillboardAttributes attributes;
    std::memcpy(&attributes, record + 1, sizeof attributes);
    PixmapSource* pixmaps = resolvePixmapTable(attributes.pixmapTable);
    if (!pixmaps) return;
    setInterpolationMode(InterpolateNothing);
    if (screenPolygon(vertexNumbers, 1, fullyInside, nullptr, 0, nullptr) != 1) return;
    float distance, halfWidth, halfHeight;
    getView(distance, halfWidth, halfHeight);
    // Camera x and y are scaled by d / sx and d / sy, and the perspective divides by z; an
    // internal frame's pixels are 1 / multiple of the target's.
    const float z = bufferedVertex(vertexNumbers[0]).z;
    const int id = attributes.pixmapId;
    const auto pixels = [this](double size) {
        return m_multiple == 1 ? truncateToInt(size) : std::min(truncateToInt(size), OutlineLimit) * m_multiple;
    };
    const int width = pixels(attributes.factor * pixmaps->getWidth(id) * (m_halfExtentX * distance / (halfWidth * z)));
    const int height = pixels(attributes.factor * pixmaps->getHeight(id) * (m_halfExtentY * distance / (halfHeight * z)));
    if (width < 1 || height < 1) return;
    const WholePixmap pixmap(*pixmaps, id);
    if (!pixmap.locked() || !pixmap.map().texels) return;
    const ScreenPoint centre = m_outline[0];
    fillSprite(centre.x - width / 2, centre.y - height / 2, width, height, pixmap.map(), Transparency::ZeroIsTransparent);
    pixmaps->markDrawn(id);
}

bool MainProjector::openInternalFrame(int multiple) {
    if (m_internal.open || multiple < 2 || multiple > LargestResolutionMultiple || bytesPerPixel() != 2) return false;
    const int width = targetWidth(), height = targetHeight();
    int rows = 1;
    uint8_t* base = rowAccess(0, 0, rows);  // the target's own surface, given back on closing
    if (!base) return false;
    releaseRowAccess();
    const int64_t pixels = int64_t{width} * multiple * height * multiple;
    if (pixels > m_internal.capacity) {
        m_internal.pixels = allocateArray<uint16_t>(pixels);
        m_internal.capacity = m_internal.pixels ? pixels : 0;
        if (!m_internal.pixels) return false;
    }
    m_internal.open = true;
    m_internal.target = isOffscreenTargetSelected() ? BackSurfaceTarget : ScreenTarget;
    m_internal.base = base;
    m_internal.pitchBytes = targetPitchBytes();
    m_internal.width = width;
    m_internal.height = height;
    setTargetSize(m_internal.target, width * multiple, height * multiple);
    setTargetSurface(m_internal.target, reinterpret_cast<uint8_t*>(m_internal.pixels.get()), 2 * width * multiple);
    m_multiple = multiple;
    return true;
}

void MainProjector::closeInternalFrame() {
    if (!m_internal.open) return;
    setTargetSize(m_internal.target, m_internal.width, m_internal.height);
    setTargetSurface(m_internal.target, m_internal.base, m_internal.pitchBytes);
    filterDownFrame(m_internal.pixels.get(), m_multiple);
    m_multiple = 1;
    m_internal.open = false;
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
