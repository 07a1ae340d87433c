// The drawable base: a frame, an empty draw and the class-name type test.
#include "objects/Object3D.h"

#include <cstring>

#include "camera/Transform3D.h"

Object3D::Object3D() { resetFrame(); }

Object3D::~Object3D() = default;

int Object3D::isValid() const { return m_valid; }

// The base draw adds nothing, yet room for one polygon of one vertex is reported.
void Object3D::reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) {
    polygons = 1;
    vertices = 1;
    slotsPerPolygon = 1;
    attributeBytes = 0;
}

void Object3D::draw(Projector3D&, Transform3D&) {}

void Object3D::resetFrame() {
    m_origin = {0.0f, 0.0f, 0.0f};
    m_xAxis = {1.0f, 0.0f, 0.0f};
    m_yAxis = {0.0f, 1.0f, 0.0f};
    m_zAxis = {0.0f, 0.0f, 1.0f};
}

void Object3D::transformFrame(Transform3D& transform) {
    {
        // The inner block ends the point matrix's selection before the normal matrix is selected
        // for the axes.
        SelectedMatrix points(transform, PointMatrix);
        transform.apply(&m_origin, 1, nullptr);
    }
    SelectedMatrix normals(transform, NormalMatrix);
    for (Vector3D* axis : {&m_xAxis, &m_yAxis, &m_zAxis}) transform.apply(axis, 1, nullptr);
}

const char* Object3D::className() const { return "Object3D"; }

// Nothing walks the class hierarchy: an override must list its bases itself, as Pixmap3D does with
// Pixmap3D and Object3D.
int Object3D::isA(const char* name) const { return nameIsOneOf(name, {"Object3D"}); }

int Object3D::nameIsOneOf(const char* name, std::initializer_list<const char*> names) {
    // strcmp must not be given null, so a null name simply matches no class.
    if (!name) return 0;
    for (const char* candidate : names)
        if (std::strcmp(name, candidate) == 0) return 1;
    return 0;
}
