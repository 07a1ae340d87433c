// What the main camera needs of the objects whose textured polygons it draws and of the
// image stores those polygons read: the attribute records both sides write and read, and
// two small interfaces that objects/ and pixmap/ implement, found from the 4-byte handles
// in those records (camera/HandleRegistry.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "camera/HandleRegistry.h"

// Flags byte of a textured camera polygon's attribute record.
enum TextureRecordFlags : uint8_t {
    RecordBackSide = 1,
    RecordTextureOnly = 2,  // no lighting values follow the header
    RecordZeroTransparent = 4,
};

// The attribute record of a textured camera polygon (types 4 to 7) after the type byte
// starts with this header; the owner's per-corner lighting follows it. Records sit
// unaligned in the camera's buffer, so they are copied in and out with memcpy.
struct TexturedPolygonHeader {
    uint32_t ownerHandle;   // the owner's TextureRecordSource in the handle registry
    uint32_t polygonIndex;  // 1-based, in the owner
    uint8_t recordFlags;    // TextureRecordFlags
    uint8_t padding[3];

    static TexturedPolygonHeader read(const uint8_t* attributes) {
        TexturedPolygonHeader header;
        std::memcpy(&header, attributes, sizeof header);
        return header;
    }
    void write(uint8_t* attributes) const { std::memcpy(attributes, this, sizeof *this); }
};
static_assert(offsetof(TexturedPolygonHeader, ownerHandle) == 0, "owner handle first");
static_assert(offsetof(TexturedPolygonHeader, polygonIndex) == 4, "polygon index at 4");
static_assert(offsetof(TexturedPolygonHeader, recordFlags) == 8, "record flags at 8");
static_assert(sizeof(TexturedPolygonHeader) == 12, "per-corner lighting starts at 12");

// The attribute bytes of a textured rectangle (type 9), as strokes write them.
struct StrokeImageAttributes {
    uint32_t pixmapTable;  // handle of the image store
    int32_t pixmapId;
    int32_t flags;         // StrokeImageFlags
};
static_assert(sizeof(StrokeImageAttributes) == 12, "type-9 attributes are three 32-bit words");

enum StrokeImageFlags : int32_t {
    StrokeImageReverseU = 0x01,
    StrokeImageReverseV = 0x02,
    StrokeImageZeroTransparent = 0x04,  // texel 0 leaves the screen as it was
};

// The attribute bytes of an image billboard (type 3), as Pixmap3D writes them. Its one
// vertex is the image's centre; the image shows factor world units per texel.
struct BillboardAttributes {
    uint32_t pixmapTable;  // handle of the image store
    int32_t pixmapId;
    float factor;
};
static_assert(sizeof(BillboardAttributes) == 12, "type-3 attributes are three 32-bit words");

// An image store as the camera uses it. Ids are 1-based; 0 is none.
class PixmapSource {
public:
    // 0 for an id that is not valid.
    virtual int getWidth(int id) = 0;
    virtual int getHeight(int id) = 0;
    // 1, 2 or 3; the camera textures only from 2-byte (5-6-5) pixmaps.
    virtual int getBytesPerPixel(int id) = 0;
    // Lends pixel (x, y) of the pixmap onwards: rows asks for that many rows and comes back
    // as the number of whole rows reachable from there in one piece. Null on failure. Every
    // call ends the previous loan.
    virtual uint8_t* lockRows(int id, int& rows, int x, int y, int* rowsBefore) = 0;
    virtual void unlock() = 0;
    // The camera drew this pixmap in the current frame (picking looks only at drawn ones).
    virtual void markDrawn(int id) = 0;

protected:
    ~PixmapSource() = default;
};

// The object that owns a textured camera polygon and prepares its per-corner records.
//
// attributes is the polygon's attribute record after the type byte: a
// TexturedPolygonHeader, then per-corner lighting. lighting is the per-corner lighting data to copy after each corner's (u, v).
// On success the owner writes cornerCount records into its own buffer and returns 1 with
// records pointing at them, and names the image store and pixmap to texture with. It
// returns 0 for a polygon not in use, or when cornerCount exceeds its slots per polygon.
class TextureRecordSource {
public:
    // 24-byte records: u, v (ints), then 16 bytes of lighting.
    virtual int textureRecords24(int cornerCount, const uint8_t* attributes, const uint8_t* lighting,
                                 PixmapSource*& pixmaps, int& pixmapId, uint8_t*& records) = 0;
    // 16-byte records: u, v (ints), then 8 bytes of lighting.
    virtual int textureRecords16(int cornerCount, const uint8_t* attributes, const uint8_t* lighting,
                                 PixmapSource*& pixmaps, int& pixmapId, uint8_t*& records) = 0;

protected:
    ~TextureRecordSource() = default;
};

// Owners register the interface pointer itself, e.g.
//   HandleRegistration m_handle{HandleKind::PolygonOwner, static_cast<TextureRecordSource*>(this)};
inline TextureRecordSource* resolvePolygonOwner(uint32_t handle) {
    return static_cast<TextureRecordSource*>(resolveHandle(handle, HandleKind::PolygonOwner));
}
inline PixmapSource* resolvePixmapTable(uint32_t handle) {
    return static_cast<PixmapSource*>(resolveHandle(handle, HandleKind::PixmapTable));
}
