// A coloured polygon mesh whose polygons may carry an image on each side. A textured
// polygon becomes a camera polygon of type 4 to 7 whose attribute record names this
// object (by its registry handle) and the polygon; while drawing, the camera calls back
// for the corners' texture records. Lighting of textured polygons is baked into
// per-corner values of the attribute record.
//
// Attribute record of a textured camera polygon (after the type byte):
//   0  12  TexturedPolygonHeader (camera/TextureSources.h): owner, polygon, flags
//   12     per corner, in slot order, unless the record is texture only:
//          depth 1: intensity (int32, 0..1023), highlight (int32)           8 bytes
//          depth 2: light red, green, blue (int32, 256 = 1.0), highlight
//                   colour (3 bytes), padding (1)                           16 bytes
// Depth 1 gives types 4 (lit) and 6 (texture only), depth 2 types 5 and 7.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/HandleRegistry.h"
#include "camera/TextureSources.h"
#include "lighting/Lights3D.h"
#include "objects/ColorPolygons3D.h"

// The flags byte of one side of a polygon.
enum TextureSideFlags : uint8_t {
    TextureNoShading = 1,       // drawn without lighting
    TextureZeroTransparent = 2, // colour 0 of the image is transparent
    TextureFlash = 4,           // the two images change places at every draw
};
// A back flags byte with this value takes the front flags.
constexpr uint8_t BackFlagsAsFront = 0xFF;

// One corner's texture coordinates, as the image store's pixels are addressed.
struct TextureCoordinate {
    int32_t u;
    int32_t v;
};

class TexturePolygons3D : public ColorPolygons3D, public TextureRecordSource {
public:
    // The image store is not owned; pixmap ids refer to it. textureDepth 1 or 2 chooses
    // the lit record layout above; 0 draws every polygon with its colours.
    TexturePolygons3D(uint32_t polygonCapacity, uint32_t slotsPerPolygon, vertex3Dtable* positions,
                      vertex3Dtable* normals, VertexNormal3Dtable* pairs, Lights3D* lights, PixmapSource* imageStore,
                      int textureDepth, Transform3D* transform);
    ~TexturePolygons3D() override;

    void reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) override;
    void draw(Projector3D& camera, Transform3D& transform) override;
    const char* className() const override;
    int isA(const char* name) const override;

    // Images (0 none), the first min(n, slots) (u, v) pairs of each side and the flags
    // bytes (TextureSideFlags, or BackFlagsAsFront for the back). 0 for a polygon not in use.
    virtual int setPolygonTexture(uint32_t index, int n, int32_t frontImage, int32_t backImage,
                                  const int32_t (*frontCoordinates)[2], const int32_t (*backCoordinates)[2],
                                  int frontFlags, int backFlags);
    // Per corner: (u, v) of the record's side, then that corner's 16 bytes of lighting
    // unless the record is texture only. Also names the image store and the side's image.
    int textureRecords24(int cornerCount, const uint8_t* attributes, const uint8_t* lighting, PixmapSource*& pixmaps,
                         int& pixmapId, uint8_t*& records) override;
    // The same with 16-byte records and 8 bytes of lighting.
    int textureRecords16(int cornerCount, const uint8_t* attributes, const uint8_t* lighting, PixmapSource*& pixmaps,
                         int& pixmapId, uint8_t*& records) override;
    // Flags come out as signed bytes; either flags pointer may be null. A flashing
    // polygon reports the images of its last draw: they change places when it is next drawn.
    virtual int getPolygonTexture(uint32_t index, int32_t& frontImage, int32_t& backImage, int* frontFlags,
                                  int* backFlags) const;
    // Every texture of the model has arrived: draws may make images resident.
    virtual void setTextureReady(int ready);

    int textureDepth() const { return m_textureDepth; }
    int attributeSize() const { return m_attributeSize; }
    // The owner field of this object's textured camera polygons.
    uint32_t ownerHandle() const { return m_registration.handle(); }

private:
    void drawStoredTextured(Projector3D& camera, int firstVertex);
    void drawLitTextured(Projector3D& camera, int firstVertex);
    // The image a side shows in this draw. A flashing side's images change places, to be
    // seen from the next draw on: the camera still asks for this draw's image while it
    // renders.
    int32_t takeImage(uint32_t index, Side side, uint8_t& flags);
    // Adds polygon index textured with side's image: lit (lighting values per corner) or
    // texture only. Null when the camera refuses it or the depth draws no textures.
    int* addTexturedPolygon(Projector3D& camera, uint32_t index, Side side, uint8_t sideFlags, bool lit,
                            int firstVertex);
    // Corner lighting values after the header, from the prepared lighting of side.
    void writeCornerLighting(Side side);
    // Locks one row of image and lets go again when the polygon is not wholly outside
    // the view, so that the image store keeps it (or brings it back) in memory.
    void makeResident(Projector3D& camera, const int* record, int32_t image);
    int textureRecords(int recordBytes, int cornerCount, const uint8_t* attributes, const uint8_t* lighting,
                       PixmapSource*& pixmaps, int& pixmapId, uint8_t*& records);

    PixmapSource* m_imageStore;
    std::unique_ptr<int32_t[]> m_frontImages;  // polygon i's at i
    std::unique_ptr<int32_t[]> m_backImages;
    std::unique_ptr<uint8_t[]> m_frontFlags;
    std::unique_ptr<uint8_t[]> m_backFlags;
    std::unique_ptr<uint8_t[]> m_flashPending;  // images to change places before the next use
    std::unique_ptr<TextureCoordinate[]> m_frontCoordinates;  // polygon i's slots at i * slots
    std::unique_ptr<TextureCoordinate[]> m_backCoordinates;
    int m_textureDepth;
    int m_attributeSize;
    std::unique_ptr<uint8_t[]> m_attributeBlock;
    std::unique_ptr<uint8_t[]> m_records16;
    std::unique_ptr<uint8_t[]> m_records24;
    int m_textureReady = 0;
    HandleRegistration m_registration{HandleKind::PolygonOwner, static_cast<TextureRecordSource*>(this)};
};
