// Transform3D and the small matrix functions it is built on.
#include "camera/Transform3D.h"

#include <cmath>
#include <cstring>

// Builds up an affine transform as three row-major 4x4 matrices, for points, vectors and normals,
// and applies the selected one to vertices in place. Each building step fills m_working and
// multiplies it onto the left of the matrices it concerns, so steps take effect in the order they
// are called. m_kind records when the point matrix is still a single simple operation, which lets
// applyVertices use a short formula in place of the full product. reset returns to the identity,
// and m_selected always points at one of the object's own matrices.
void identityMatrix(float m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out must not overlap a or b, because their entries are still read after the first results are
// written. Callers therefore multiply into m_product and copy back.
void multiplyMatrices(const float a[16], const float b[16], float out[16]) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                             a[4 * i + 3] * b[12 + j];
        }
    }
}

void copyMatrix(float destination[16], const float source[16]) {
    std::memcpy(destination, source, 16 * sizeof(float));
}

Transform3D::Transform3D() : m_selected(m_point) { reset(); }

Transform3D::~Transform3D() = default;

// m_selected has to point into this object before the assignment runs; a memberwise copy would
// leave it pointing into other.
Transform3D::Transform3D(const Transform3D& other) : m_selected(m_point) { *this = other; }

Transform3D& Transform3D::operator=(const Transform3D& other) {
    if (this == &other) return *this;
    copyMatrix(m_working, other.m_working);
    copyMatrix(m_product, other.m_product);
    copyMatrix(m_point, other.m_point);
    copyMatrix(m_vector, other.m_vector);
    copyMatrix(m_normal, other.m_normal);
    // The selection is carried over by role, not by address, since each object selects among its
    // own arrays.
    const int which = other.selectedMatrix();
    m_selected = which == VectorMatrix ? m_vector : which == NormalMatrix ? m_normal : m_point;
    m_kind = other.m_kind;
    m_translation = other.m_translation;
    for (int i = 0; i < 3; ++i) m_scale[i] = other.m_scale[i];
    m_cosine = other.m_cosine;
    m_sine = other.m_sine;
    return *this;
}

void Transform3D::apply(Vector3D* vertices, int count, const uint8_t* mask) {
    applyVertices(vertices, count, mask);
}

// A null mask transforms every vertex; otherwise those with a zero mask byte stay as they are.
void Transform3D::applyVertices(Vector3D* vertices, int count, const uint8_t* mask) {
    // The short formulas describe the point matrix; a vector or normal matrix selected
    // before the transform was rebuilt must still go through its own matrix.
    const TransformKind kind = m_selected == m_point ? m_kind : TransformKind::general;
    const float c = m_cosine, s = m_sine;
    const float* m = m_selected;
    for (int i = 0; i < count; ++i) {
        if (mask && mask[i] == 0) continue;
        // The coordinates are copied out first because out is the same vertex, and each formula
        // needs the old values throughout.
        const float x = vertices[i].x, y = vertices[i].y, z = vertices[i].z;
        Vector3D& out = vertices[i];
        switch (kind) {
        case TransformKind::identity:
            break;
        case TransformKind::translation:
            out = {x + m_translation.x, y + m_translation.y, z + m_translation.z};
            break;
        case TransformKind::rotationX:
            out = {x, y * c - z * s, y * s + z * c};
            break;
        case TransformKind::rotationY:
            out = {x * c + z * s, y, z * c - x * s};
            break;
        case TransformKind::rotationZ:
            out = {x * c - y * s, x * s + y * c, z};
            break;
        case TransformKind::scaling:
            out = {m_scale[0] * x, m_scale[1] * y, m_scale[2] * z};
            break;
        // Uses the top three rows only: the bottom row is taken as 0, 0, 0, 1 and there is no
        // division by w.
        case TransformKind::general:
            out = {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                   m[8] * x + m[9] * y + m[10] * z + m[11]};
            break;
        }
    }
}

// Choosing the vector or normal matrix also gives up the short formulas. An unknown value keeps
// the current selection.
void Transform3D::selectMatrix(int which) {
    switch (which) {
    case PointMatrix: m_selected = m_point; break;
    case VectorMatrix: m_selected = m_vector; m_kind = TransformKind::general; break;
    case NormalMatrix: m_selected = m_normal; m_kind = TransformKind::general; break;
    default: break;
    }
}

int Transform3D::selectedMatrix() const {
    if (m_selected == m_vector) return VectorMatrix;
    if (m_selected == m_normal) return NormalMatrix;
    return PointMatrix;
}

// Judges by the recorded kind, not by the matrix entries: a translation followed by its opposite
// still counts as transformed.
int Transform3D::isTransformed() const { return m_kind != TransformKind::identity ? 1 : 0; }

// The selection survives a reset. The stored translation, scale and angle are left stale, which
// does no harm because they are read only under their own kind.
void Transform3D::reset() {
    identityMatrix(m_point);
    identityMatrix(m_vector);
    identityMatrix(m_normal);
    m_kind = TransformKind::identity;
}

// Only the first operation after the identity keeps a short formula; a second one, even of the
// same sort, makes the kind general. The result tells the caller whether its parameters are worth
// storing.
bool Transform3D::becomeElementary(TransformKind elementary) {
    const bool wasIdentity = m_kind == TransformKind::identity;
    m_kind = wasIdentity ? elementary : TransformKind::general;
    return wasIdentity;
}

// Bit i of updates stands for targets[i], so the order of this array and the values of the update
// flags belong together.
void Transform3D::composeWorking(int updates) {
    float* targets[3] = {m_point, m_vector, m_normal};
    for (int i = 0; i < 3; ++i) {
        if (!(updates & (1 << i))) continue;
        multiplyMatrices(m_working, targets[i], m_product);
        copyMatrix(targets[i], m_product);
    }
}

// Only the point matrix changes, since directions have no position to move.
void Transform3D::translate(const Vector3D& t) {
    if (becomeElementary(TransformKind::translation)) m_translation = t;
    identityMatrix(m_working);
    m_working[3] = t.x;
    m_working[7] = t.y;
    m_working[11] = t.z;
    composeWorking(UpdatePoint);
}

// With a centre, that point is moved to the origin, scaled about and moved back: for centre x = 10
// and sx = 2, x = 12 goes to 2, then 4, then 14. The normal matrix takes no part in scaling.
void Transform3D::scale(float sx, float sy, float sz, const Vector3D* centre) {
    if (centre) {
        translate({-centre->x, -centre->y, -centre->z});
        scale(sx, sy, sz, nullptr);
        translate(*centre);
        return;
    }
    if (becomeElementary(TransformKind::scaling)) {
        m_scale[0] = sx;
        m_scale[1] = sy;
        m_scale[2] = sz;
    }
    identityMatrix(m_working);
    m_working[0] = sx;
    m_working[5] = sy;
    m_working[10] = sz;
    composeWorking(UpdatePoint | UpdateVector);
}

// Takes the cosine and sine directly, so they must belong to the same angle. The axis may have any
// length, and a centre is handled by the same move there and back as in scale.
void Transform3D::rotate(const Vector3D& axis, float cosine, float sine, const Vector3D* centre) {
    if (centre) {
        translate({-centre->x, -centre->y, -centre->z});
        rotate(axis, cosine, sine, nullptr);
        translate(*centre);
        return;
    }
    const float c = cosine;
    float s = sine;
    // These are stored even when the kind ends up general, where nothing reads them.
    m_cosine = c;
    m_sine = s;
    identityMatrix(m_working);
    float* e = m_working;
    if (axis.y == 0.0f && axis.z == 0.0f) {  // the x axis, and the zero vector too
        // Turning about -x is turning about +x by the opposite angle: the cosine stays and the
        // sine changes sign. m_sine has to follow, or the short formula would turn the other way
        // from the matrix.
        if (axis.x < 0.0f) m_sine = s = -s;
        e[5] = c; e[6] = -s;
        e[9] = s; e[10] = c;
        becomeElementary(TransformKind::rotationX);
    } else if (axis.x == 0.0f && axis.z == 0.0f) {
        if (axis.y < 0.0f) m_sine = s = -s;
        e[0] = c; e[2] = s;
        e[8] = -s; e[10] = c;
        becomeElementary(TransformKind::rotationY);
    } else if (axis.x == 0.0f && axis.y == 0.0f) {
        if (axis.z < 0.0f) m_sine = s = -s;
        e[0] = c; e[1] = -s;
        e[4] = s; e[5] = c;
        becomeElementary(TransformKind::rotationZ);
    } else {
        m_kind = TransformKind::general;
        Vector3D u = axis;
        // The formula holds for a unit axis only. The branches above look just at the axis's sign
        // and need no scaling.
        setVectorLength(u, 1.0f);
        const float x = u.x, y = u.y, z = u.z, t = 1.0f - c;
        // Rodrigues' formula for the right-handed rotation about the unit axis (x, y, z).
        e[0] = x * x + c * (1.0f - x * x);
        e[5] = y * y + c * (1.0f - y * y);
        e[10] = z * z + c * (1.0f - z * z);
        // The s terms have opposite signs in mirrored entries, so negating the sine transposes the
        // matrix and gives the reverse rotation.
        e[1] = x * y * t - s * z;
        e[4] = x * y * t + s * z;
        e[2] = x * z * t + s * y;
        e[8] = x * z * t - s * y;
        e[6] = y * z * t - s * x;
        e[9] = y * z * t + s * x;
    }
    composeWorking(UpdateAll);
}

void Transform3D::rotateDegrees(const Vector3D& axis, float angleDegrees, const Vector3D* centre) {
    const double a = angleDegrees * DEGREES_TO_RADIANS;
    rotate(axis, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), centre);
}

// As columns, the axes are where the unit x, y and z vectors go; as rows, they turn a vector into
// its components along each axis. Each axis is scaled to length 1, but nothing makes them
// perpendicular.
void Transform3D::setAxesMatrix(const Vector3D& a0, const Vector3D& a1, const Vector3D& a2, bool asRows) {
    m_kind = TransformKind::general;
    identityMatrix(m_working);
    const Vector3D* axes[3] = {&a0, &a1, &a2};
    for (int i = 0; i < 3; ++i) {
        // A zero axis stays a zero row or column rather than filling the matrix with NaN.
        const float length = vectorLength(*axes[i]);
        const float k = length != 0.0f ? 1.0f / length : 0.0f;
        const float values[3] = {axes[i]->x * k, axes[i]->y * k, axes[i]->z * k};
        // For axis 1 and component 2 this is entry 6 as a row and entry 9 as a column.
        for (int j = 0; j < 3; ++j) m_working[asRows ? 4 * i + j : 4 * j + i] = values[j];
    }
    composeWorking(UpdateAll);
}

void Transform3D::setRows(const Vector3D& r0, const Vector3D& r1, const Vector3D& r2) {
    setAxesMatrix(r0, r1, r2, true);
}

void Transform3D::setColumns(const Vector3D& c0, const Vector3D& c1, const Vector3D& c2) {
    setAxesMatrix(c0, c1, c2, false);
}

// p takes effect after everything built so far and enters all three matrices whole, last column
// included.
void Transform3D::multiply(const float p[16]) {
    m_kind = TransformKind::general;
    copyMatrix(m_working, p);
    composeWorking(UpdateAll);
}

// Adds other after this transform, each matrix with its counterpart. If this moves x by 5 and
// other doubles it, x becomes 2(x + 5). Going through m_product also allows other to be this
// object.
void Transform3D::append(const Transform3D& other) {
    m_kind = TransformKind::general;
    float* mine[3] = {m_point, m_vector, m_normal};
    const float* theirs[3] = {other.m_point, other.m_vector, other.m_normal};
    for (int i = 0; i < 3; ++i) {
        multiplyMatrices(theirs[i], mine[i], m_product);
        copyMatrix(mine[i], m_product);
    }
}

// Adds other before this transform: with the same two as in append, x becomes 2x + 5.
void Transform3D::prepend(const Transform3D& other) {
    m_kind = TransformKind::general;
    float* mine[3] = {m_point, m_vector, m_normal};
    const float* theirs[3] = {other.m_point, other.m_vector, other.m_normal};
    for (int i = 0; i < 3; ++i) {
        multiplyMatrices(mine[i], theirs[i], m_product);
        copyMatrix(mine[i], m_product);
    }
}

void Transform3D::place(const Vector3D& position, const Vector3D& xAxis, const Vector3D& yAxis,
                        const Vector3D& zAxis) {
    // The order matters: turning first and translating last puts the local origin exactly at
    // position, whereas the reverse would turn position as well.
    reset();
    setColumns(xAxis, yAxis, zAxis);
    translate(position);
}

// direction serves as the local y axis, so the y axis of whatever is placed points along it.
void Transform3D::placeAlong(const Vector3D& position, const Vector3D& direction) {
    Vector3D xAxis, zAxis;
    frameFromDirection(direction, xAxis, zAxis);
    place(position, xAxis, direction, zAxis);
}

void Transform3D::getPointMatrix(float out[16]) const { copyMatrix(out, m_point); }
void Transform3D::getVectorMatrix(float out[16]) const { copyMatrix(out, m_vector); }
void Transform3D::getNormalMatrix(float out[16]) const { copyMatrix(out, m_normal); }

namespace {
Transform3D fallbackTransform;
}

// Hands out one modifiable object, so a change made through this reference is seen by everyone
// else who holds it.
Transform3D& sharedFallbackTransform() { return fallbackTransform; }
