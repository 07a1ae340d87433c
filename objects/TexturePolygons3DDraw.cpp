// Drawing a textured polygon mesh: untextured sides as coloured polygons, textured ones
// as camera polygons that name this object, and the images about to be shown kept
// resident in the image store.
#include <algorithm>
#include <cstring>
#include <utility>

#include "camera/MainProjector.h"
#include "camera/Projector3D.h"
#include "display/Numeric.h"
#include "lighting/Lights3D.h"
#include "objects/TexturePolygons3D.h"

namespace {

// Sends each polygon to the camera either with its colours or, when the side to be shown has an
// image, as a record that names this object and the polygon. draw chooses between a path without
// lighting and a lit one; both get the image from takeImage, which also advances flashing, then
// add the polygon and pass the result to makeResident. The textured polygons of a draw are built
// one after another in the single attribute block, header first and corner lighting behind it. The
// lit path needs the corner list loaded before it asks for facing, colours or lighting.
constexpr uint8_t NoCorner[3] = {0, 0, 0};
// Used with NoCorner when a pair has no light or highlight to look up, so that the corner comes
// out unlit instead of being read through a null pointer.
constexpr float NoLight[3] = {0.0f, 0.0f, 0.0f};

// classifyFacing's low half when no listed corner faces the viewer.
constexpr uint32_t NoCornerFaces = 2;

}  // namespace

void TexturePolygons3D::draw(Projector3D& camera, Transform3D& transform) {
    if (m_textureDepth == 0) {
        ColorPolygons3D::draw(camera, transform);
        return;
    }
    int firstVertex = 0;
    if (beginDraw(camera, transform, firstVertex)) {
        switch (m_shadingMethod) {
        case StoredColour:
        case OutlineOnly: drawStoredTextured(camera, firstVertex); break;
        case FlatLit:
        case CornerLit: drawLitTextured(camera, firstVertex); break;
        default: break;  // the sorted path is not used for textured meshes
        }
    }
    // Reached whatever beginDraw returned, so endDraw also has to cope with a draw that did not
    // begin.
    endDraw();
}

void TexturePolygons3D::drawStoredTextured(Projector3D& camera, int firstVertex) {
    forEachFacedPolygon(camera, [&](uint32_t index, bool away) {
        // Outlines use the side's plain colour and return before takeImage, so drawing them does
        // not advance a flashing polygon.
        if (m_shadingMethod == OutlineOnly) {
            addCameraPolygon(camera, away ? backColour(index) : frontColour(index), OutlinePolygon, 3, firstVertex);
            return;
        }
        const Side side = away ? Side::Back : Side::Front;
        uint8_t sideFlags;
        const int32_t image = takeImage(index, side, sideFlags);
        const int* record =
            image != 0 ? addTexturedPolygon(camera, index, side, sideFlags, false, firstVertex)
                       : addCameraPolygon(camera, keyed(away ? backColour(index) : frontColour(index)),
                                          FlatColourPolygon, 3, firstVertex);
        // An untextured polygon also gets here, with image 0, and makeResident ignores it.
        if (record) makeResident(camera, record, image);
    });
}

void TexturePolygons3D::drawLitTextured(Projector3D& camera, int firstVertex) {
    const int slots = static_cast<int>(m_slots);
    Thinning thinning(m_percentage);
    uint32_t index;
    for (const uint8_t* element = first(index); element; element = next(index)) {
        // A polygon thinned out here skips takeImage too, so its images do not change places in
        // this draw.
        if (!thinning.keep()) continue;
        loadCorners(element);
        // Only the low 16 bits tell the facing: a result of 0x00010002 gives 2, the back side.
        const uint32_t facing = m_lights->classifyFacing(m_cornerList.get(), slots) & 0xFFFF;
        const Side side = facing == NoCornerFaces ? Side::Back : Side::Front;
        uint8_t sideFlags;
        // Has to come before the back-face test below. With a flashing back side whose image is 0
        // and back faces off, the polygon is skipped in this draw, but the pending swap brings the
        // front image round to the back for the next one.
        const int32_t image = takeImage(index, side, sideFlags);
        const int* record = nullptr;
        if (image != 0) {
            // A textured side is drawn whichever way it faces.
            const bool lit = !(sideFlags & TextureNoShading);
            record = addTexturedPolygon(camera, index, side, sideFlags, lit, firstVertex);
        } else {
            if (!m_backFaces && side == Side::Back) continue;
            const int n = m_lights->colourCorners(m_cornerList.get(), slots, keyed(frontColour(index)),
                                                  keyed(backColour(index)), m_shadedColours.get());
            // No coloured corners means nothing to add; otherwise the record holds 3 bytes for
            // each of the n corners.
            if (n <= 0) continue;
            record = addCameraPolygon(camera, m_shadedColours.get(), CornerColourPolygon, 3 * n, firstVertex);
        }
        if (record) makeResident(camera, record, image);
    }
}

// With images 5 and 9 and a flashing front, the first draw returns 5 and marks the swap; the
// second exchanges them, returns 9 and marks it again. Call it once per polygon and draw, since a
// second call would already swap. The flags stay with their sides, and only the shown side's flash
// flag counts.
int32_t TexturePolygons3D::takeImage(uint32_t index, Side side, uint8_t& flags) {
    if (m_flashPending[index]) {
        std::swap(m_frontImages[index], m_backImages[index]);
        m_flashPending[index] = 0;
    }
    flags = side == Side::Back ? m_backFlags[index] : m_frontFlags[index];
    if (flags & TextureFlash) m_flashPending[index] = 1;
    return side == Side::Back ? m_backImages[index] : m_frontImages[index];
}

int* TexturePolygons3D::addTexturedPolygon(Projector3D& camera, uint32_t index, Side side, uint8_t sideFlags,
                                           bool lit, int firstVertex) {
    if (!m_attributeBlock) return nullptr;  // only depths 1 and 2 have a record layout
    uint8_t* block = m_attributeBlock.get();
    const TexturedPolygonHeader header{
        ownerHandle(), index,
        static_cast<uint8_t>((side == Side::Back ? RecordBackSide : 0) | (lit ? 0 : RecordTextureOnly) |
                             (sideFlags & TextureZeroTransparent ? RecordZeroTransparent : 0)),
        {0, 0, 0}};
    // Writes the fixed part that textureRecords later reads back to find the polygon and its side.
    header.write(block);
    if (lit) writeCornerLighting(side);
    // The attribute block exists only for depths 1 and 2, so a depth other than 1 must be 2 here.
    const uint8_t type = m_textureDepth == 1 ? (lit ? LitTexture16 : Texture16)
                                             : (lit ? LitTexture24 : Texture24);
    // The full size is passed even for a texture-only record or one with fewer corners than slots;
    // the flags and the corner count tell textureRecords how much to use.
    return addCameraPolygon(camera, block, type, m_attributeSize, firstVertex);
}

// The lighting handles hold, per pair, the diffuse sums of each side (L, 1.0 = full
// light) and the highlight colour (H).
void TexturePolygons3D::writeCornerLighting(Side side) {
    uint8_t* corner = m_attributeBlock.get() + sizeof(TexturedPolygonHeader);
    // Corners end at the first 0 or, when every slot is used, at m_slots, which also keeps the
    // writes within m_attributeSize.
    for (uint32_t k = 0; k < m_slots && m_cornerList[k] != 0; ++k) {
        const uint32_t pair = static_cast<uint32_t>(m_cornerList[k]);
        const float* light = Lights3D::pairLight(m_lightingA, pair, side);
        const uint8_t* highlight = Lights3D::pairHighlight(m_lightingB, pair);
        if (!light) light = NoLight;
        if (!highlight) highlight = NoCorner;
        if (m_textureDepth == 1) {
            const int32_t values[2] = {textureIntensity(light), textureHighlight(highlight)};
            std::memcpy(corner, values, sizeof values);
            corner += sizeof values;
        } else {
            // Fixed point with 256 as full light: 0.5 becomes 128 and 1.0 becomes 256. Stronger
            // light is not capped here, so 1.5 gives 384.
            const int32_t values[3] = {truncateToInt(light[0] * 256.0), truncateToInt(light[1] * 256.0),
                                       truncateToInt(light[2] * 256.0)};
            std::memcpy(corner, values, sizeof values);
            std::memcpy(corner + sizeof values, highlight, 3);
            // Three ints and three highlight bytes make 15; this byte fills the 16-byte step by
            // which textureRecords walks the lighting.
            corner[15] = 0;
            corner += 16;
        }
    }
}

void TexturePolygons3D::makeResident(Projector3D& camera, const int* record, int32_t image) {
    if (!m_textureReady || image == 0 || !m_imageStore) return;
    // The record is read as a list closed by 0, with m_slots as the limit for a polygon that fills
    // every slot.
    int count = 0;
    while (count < static_cast<int>(m_slots) && record[count] != 0) ++count;
    if (camera.classifyPolygon(record, count) == 0) return;  // wholly outside the view
    int rows = 1;
    m_imageStore->lockRows(image, rows, 0, 0, nullptr);
    m_imageStore->unlock();
}
