// An image billboard: one pixmap drawn at the object's origin, facing the viewer and sized
// by its distance. It queues a single-vertex camera primitive of type 3 whose attribute
// record names the image store, the pixmap and a size factor (camera/TextureSources.h).
#pragma once

#include <cstdint>

#include "camera/Vector3D.h"
#include "objects/Object3D.h"

class PixmapTable;
class Projector3D;
class Transform3D;

class Pixmap3D : public Object3D {
public:
    // The image store is not owned, and the pixmap is not released with the object.
    Pixmap3D(PixmapTable* pixmaps, int32_t pixmapId);

    // One vertex, one primitive of one vertex slot, 12 attribute bytes.
    void reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) override;
    // Queues the primitive whatever the origin's place: the camera's clipping decides.
    void draw(Projector3D& camera, Transform3D& transform) override;
    const char* className() const override;
    int isA(const char* name) const override;

    virtual int pixmapCount() const;
    // The pixmap to show at a camera-space origin with a camera-space axis, where the
    // object's scale covers size pixels; sets factor, the size factor to draw it with.
    virtual int32_t choosePixmap(const Vector3D& origin, const Vector3D& axis, float size, float& factor);

    int32_t pixmapId() const { return m_pixmapId; }
    // The length across the view whose on-screen size is measured when drawing.
    float scale() const { return m_scale; }

private:
    PixmapTable* m_pixmaps;
    int32_t m_pixmapId;
    float m_scale = 1.0f;
};
