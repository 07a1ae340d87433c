// Textured polygon meshes: construction, the images and coordinates of each side, and
// the corner records the camera asks for while it draws (the draw is in
// TexturePolygons3DDraw.cpp).
#include "objects/TexturePolygons3D.h"

#include <algorithm>
#include <cstring>

#include "camera/Allocation.h"

namespace {

// Keeps an image, a flags byte and the corner coordinates for each side of a polygon, and joins
// them with baked lighting into corner records on request. setPolygonTexture fills the arrays; a
// textured camera polygon carries only this object's handle, its index, its flags and its
// lighting, and textureRecords uses the index to find the image and coordinates here. The records
// therefore show the arrays as they stand when the camera asks, not as they stood when the polygon
// was added. The object counts as valid only once the constructor has obtained every array.
constexpr int HeaderBytes = sizeof(TexturedPolygonHeader);
constexpr int CoordinateBytes = sizeof(TextureCoordinate);
static_assert(CoordinateBytes == 8, "a corner record starts with u and v as 32-bit ints");

// Lighting bytes per corner in the attribute record for a texture depth; 0 for none.
int cornerLightingBytes(int textureDepth) {
    // These sizes are what a 16-byte and a 24-byte corner record have left after the 8 bytes of u
    // and v; textureRecords relies on that match.
    switch (textureDepth) {
    case 1: return 8;
    case 2: return 16;
    default: return 0;
    }
}

}  // namespace

TexturePolygons3D::TexturePolygons3D(uint32_t polygonCapacity, uint32_t slotsPerPolygon, vertex3Dtable* positions,
                                     vertex3Dtable* normals, VertexNormal3Dtable* pairs, Lights3D* lights,
                                     PixmapSource* imageStore, int textureDepth, Transform3D* transform)
    : ColorPolygons3D(polygonCapacity, slotsPerPolygon, positions, normals, pairs, lights, transform),
      m_imageStore(imageStore),
      m_textureDepth(textureDepth),
      m_attributeSize(0) {
    if (!m_meshValid) return;
    // The flag goes back to 0 so that each early return below leaves the object invalid; it is set
    // again only after the last allocation.
    m_meshValid = 0;
    // With 4 slots, depth 1 gives 12 + 8 * 4 = 44 bytes and depth 2 gives 12 + 16 * 4 = 76. Other
    // depths leave the size 0, so there is no attribute block and addTexturedPolygon adds nothing.
    const int lightingBytes = cornerLightingBytes(textureDepth);
    // Within the slot limit this stays far below INT_MAX.
    if (lightingBytes > 0) m_attributeSize = HeaderBytes + lightingBytes * static_cast<int>(m_slots);
    // One entry more than the capacity, so that index polygonCapacity itself has a place. The sum
    // is made in 64 bits, since in 32 bits a capacity of 0xFFFFFFFF would wrap to 0.
    const int64_t entries = static_cast<int64_t>(polygonCapacity) + 1;
    m_frontImages = allocateArray<int32_t>(entries);
    if (!m_frontImages) return;
    m_backImages = allocateArray<int32_t>(entries);
    if (!m_backImages) return;
    m_frontFlags = allocateArray<uint8_t>(entries);
    if (!m_frontFlags) return;
    m_backFlags = allocateArray<uint8_t>(entries);
    if (!m_backFlags) return;
    m_flashPending = allocateArray<uint8_t>(entries);
    if (!m_flashPending) return;
    m_frontCoordinates = allocateArray<TextureCoordinate>(entries * m_slots);
    if (!m_frontCoordinates) return;
    m_backCoordinates = allocateArray<TextureCoordinate>(entries * m_slots);
    if (!m_backCoordinates) return;
    // One record per slot, which is why textureRecords refuses more than m_slots corners. Both
    // sizes are allocated whatever the depth, since texture-only records can be asked for in
    // either.
    m_records16 = allocateArray<uint8_t>(16 * static_cast<int64_t>(m_slots));
    if (!m_records16) return;
    m_records24 = allocateArray<uint8_t>(24 * static_cast<int64_t>(m_slots));
    if (!m_records24) return;
    if (m_attributeSize > 0) {
        m_attributeBlock = allocateArray<uint8_t>(m_attributeSize);
        if (!m_attributeBlock) return;
    }
    m_meshValid = 1;
}

TexturePolygons3D::~TexturePolygons3D() = default;

// Reports the larger of the coloured and the textured record, because one mesh can add polygons of
// both kinds.
void TexturePolygons3D::reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) {
    ColorPolygons3D::reportSizes(polygons, vertices, slotsPerPolygon, attributeBytes);
    if (m_meshValid) attributeBytes = std::max(attributeBytes, m_attributeSize);
}

const char* TexturePolygons3D::className() const { return "TexturePolygons3D"; }

int TexturePolygons3D::isA(const char* name) const {
    return nameIsOneOf(name, {"TexturePolygons3D", "ColorPolygons3D", "Object3D"});
}

// Slots from n upwards, and a side whose coordinate pointer is null, keep the coordinates they
// had. Image ids are stored without a check.
int TexturePolygons3D::setPolygonTexture(uint32_t index, int n, int32_t frontImage, int32_t backImage,
                                         const int32_t (*frontCoordinates)[2], const int32_t (*backCoordinates)[2],
                                         int frontFlags, int backFlags) {
    if (!polygonInUse(index)) return 0;
    m_frontImages[index] = frontImage;
    m_backImages[index] = backImage;
    m_frontFlags[index] = static_cast<uint8_t>(frontFlags);
    // The mask makes -1 and 255 the same request: with frontFlags 2, either stores 2 for the back.
    m_backFlags[index] = static_cast<uint8_t>((backFlags & 0xFF) == BackFlagsAsFront ? frontFlags : backFlags);
    // A swap still pending from an earlier flashing draw would exchange the new images before they
    // were first shown.
    m_flashPending[index] = 0;
    // Clamped before the cast, so -1 becomes 0 corners and not a huge unsigned count; 6 with 4
    // slots becomes 4, which keeps the writes out of the next polygon's slots.
    const uint32_t corners = std::min(static_cast<uint32_t>(std::max(n, 0)), m_slots);
    TextureCoordinate* front = m_frontCoordinates.get() + static_cast<size_t>(index) * m_slots;
    TextureCoordinate* back = m_backCoordinates.get() + static_cast<size_t>(index) * m_slots;
    for (uint32_t k = 0; k < corners; ++k) {
        if (frontCoordinates) front[k] = {frontCoordinates[k][0], frontCoordinates[k][1]};
        if (backCoordinates) back[k] = {backCoordinates[k][0], backCoordinates[k][1]};
    }
    return 1;
}

int TexturePolygons3D::getPolygonTexture(uint32_t index, int32_t& frontImage, int32_t& backImage, int* frontFlags,
                                         int* backFlags) const {
    if (!polygonInUse(index)) return 0;
    frontImage = m_frontImages[index];
    backImage = m_backImages[index];
    if (frontFlags) *frontFlags = static_cast<int8_t>(m_frontFlags[index]);
    if (backFlags) *backFlags = static_cast<int8_t>(m_backFlags[index]);
    return 1;
}

void TexturePolygons3D::setTextureReady(int ready) { m_textureReady = ready; }

int TexturePolygons3D::textureRecords24(int cornerCount, const uint8_t* attributes, const uint8_t* lighting,
                                        PixmapSource*& pixmaps, int& pixmapId, uint8_t*& records) {
    return textureRecords(24, cornerCount, attributes, lighting, pixmaps, pixmapId, records);
}

int TexturePolygons3D::textureRecords16(int cornerCount, const uint8_t* attributes, const uint8_t* lighting,
                                        PixmapSource*& pixmaps, int& pixmapId, uint8_t*& records) {
    return textureRecords(16, cornerCount, attributes, lighting, pixmaps, pixmapId, records);
}

// On a result of 0 the output arguments are left as they were. On success records points into this
// object's own buffer, which the next request for the same record size overwrites.
int TexturePolygons3D::textureRecords(int recordBytes, int cornerCount, const uint8_t* attributes,
                                      const uint8_t* lighting, PixmapSource*& pixmaps, int& pixmapId,
                                      uint8_t*& records) {
    uint8_t* buffer = recordBytes == 16 ? m_records16.get() : m_records24.get();
    if (!m_meshValid || !buffer || !attributes) return 0;
    const TexturedPolygonHeader header = TexturedPolygonHeader::read(attributes);
    const uint32_t index = header.polygonIndex;
    // The index comes from the attribute bytes and the polygon may have gone out of use since it
    // was drawn, so it is checked before it selects anything.
    if (!polygonInUse(index) || cornerCount < 0 || static_cast<uint32_t>(cornerCount) > m_slots) return 0;
    const bool back = header.recordFlags & RecordBackSide;
    const bool textureOnly = header.recordFlags & RecordTextureOnly;
    // A lit polygon is thus answered only in its own depth's size: at depth 1 a 24-byte request
    // leaves 24 - 8 = 16 bytes, which is not 8, and is refused.
    const int lightingBytes = recordBytes - CoordinateBytes;
    // Lighting values are only as long as this object's depth made them.
    if (!textureOnly && (!lighting || lightingBytes != cornerLightingBytes(m_textureDepth))) return 0;

    pixmaps = m_imageStore;
    // Looked up now and not carried in the record, which is why takeImage puts off a flashing
    // polygon's swap until its next draw.
    pixmapId = back ? m_backImages[index] : m_frontImages[index];
    const TextureCoordinate* coordinates =
        (back ? m_backCoordinates : m_frontCoordinates).get() + static_cast<size_t>(index) * m_slots;
    for (int k = 0; k < cornerCount; ++k) {
        uint8_t* record = buffer + static_cast<size_t>(k) * recordBytes;
        std::memcpy(record, &coordinates[k], CoordinateBytes);
        if (textureOnly) {
            // Clears the lighting that an earlier request may have left in the shared buffer.
            std::memset(record + CoordinateBytes, 0, lightingBytes);
        } else {
            std::memcpy(record + CoordinateBytes, lighting + static_cast<size_t>(k) * lightingBytes, lightingBytes);
        }
    }
    records = buffer;
    return 1;
}
