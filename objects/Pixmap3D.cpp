// The image billboard: one camera-space point and a type-3 primitive naming its pixmap.
#include "objects/Pixmap3D.h"

#include "camera/MainProjector.h"
#include "camera/Projector3D.h"
#include "camera/TextureSources.h"
#include "camera/Transform3D.h"
#include "pixmap/Pixmap.h"

Pixmap3D::Pixmap3D(PixmapTable* pixmaps, int32_t pixmapId) : m_pixmaps(pixmaps), m_pixmapId(pixmapId) {}

void Pixmap3D::reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) {
    polygons = pixmapCount();
    vertices = pixmapCount();
    slotsPerPolygon = 1;
    attributeBytes = sizeof(BillboardAttributes);
}

void Pixmap3D::draw(Projector3D& camera, Transform3D& transform) {
    int first = 0;
    Vector3D* vertex = camera.allocateVertices(1, first);
    if (!vertex) return;
    *vertex = origin();
    const uint8_t mask[1] = {1};
    camera.projectBufferedVertices(first, mask, &transform);

    // The frame's second axis and its origin, into the world and then the camera frame.
    Vector3D axis = yAxis();
    {
        SelectedMatrix vectors(transform, VectorMatrix);
        transform.apply(&axis, 1, nullptr);
    }
    camera.rotateToCamera(&axis, 1, nullptr);
    Vector3D centre = origin();
    {
        SelectedMatrix points(transform, PointMatrix);
        transform.apply(&centre, 1, nullptr);
    }
    camera.worldToCamera(&centre, 1, nullptr);

    const float size = camera.screenLength(vectorLength(centre), m_scale);
    BillboardAttributes attributes{m_pixmaps ? m_pixmaps->handle() : 0, 0, 1.0f};
    attributes.pixmapId = choosePixmap(centre, axis, size, attributes.factor);
    // The placement's scale, which the axis has taken on, scales the image as it does a model.
    attributes.factor *= vectorLength(axis);
    int* slots = camera.addPolygon(reinterpret_cast<const uint8_t*>(&attributes), BillboardPrimitive,
                                   sizeof(attributes));
    if (slots) slots[0] = first + 1;
}

const char* Pixmap3D::className() const { return "Pixmap3D"; }

int Pixmap3D::isA(const char* name) const { return nameIsOneOf(name, {"Pixmap3D", "Object3D"}); }

int Pixmap3D::pixmapCount() const { return 1; }

int32_t Pixmap3D::choosePixmap(const Vector3D&, const Vector3D&, float, float& factor) {
    factor = 1.0f;
    return m_pixmapId;
}
