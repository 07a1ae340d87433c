// The one affine transform of the system: a point, a vector and a normal matrix kept
// side by side, built from elementary operations and applied in place to vertices.
#pragma once

#include <cstdint>

#include "camera/Vector3D.h"

// Degrees to radians, with pi cut to 3.1415926 as the system has always done.
constexpr double DEGREES_TO_RADIANS = 3.1415926 / 180.0;

// Matrices are 16 floats, row-major (m[r][c] at 4r + c), applied to column vectors,
// translation in the fourth column. The fourth row is carried but never divides.
void identityMatrix(float m[16]);
// out := a x b; out must be neither a nor b.
void multiplyMatrices(const float a[16], const float b[16], float out[16]);
void copyMatrix(float destination[16], const float source[16]);

// What the whole transform is so far. While it is one elementary operation, apply uses
// that operation's short formula instead of the matrix product.
enum class TransformKind : int32_t {
    identity = 0,
    translation = 1,
    rotationX = 2,
    rotationY = 3,
    rotationZ = 4,
    scaling = 5,
    general = 6,
};

// The matrix apply uses (selectMatrix / selectedMatrix).
enum MatrixChoice : int { PointMatrix = 0, VectorMatrix = 1, NormalMatrix = 2 };

// Every operation except prepend multiplies its elementary matrix E onto the left
// (M := E x M), so it acts after everything composed before it. Which of the three
// matrices an operation updates:
//   translate                    point
//   scale                        point, vector
//   rotate, setRows, setColumns,
//   multiply, append, prepend    point, vector, normal
class Transform3D {
public:
    Transform3D();
    virtual ~Transform3D();
    // Copies keep the selection by which matrix it is, not by the other's address.
    Transform3D(const Transform3D& other);
    Transform3D& operator=(const Transform3D& other);

    // vertices are replaced by their images; a vertex whose mask byte is 0 is left alone
    // (a null mask transforms all). A count of 0 or less does nothing.
    virtual void apply(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void applyVertices(Vector3D* vertices, int count, const uint8_t* mask);
    // 0 point, 1 vector, 2 normal matrix; 1 and 2 make the kind general. Other values do nothing.
    virtual void selectMatrix(int which);
    virtual int selectedMatrix() const;
    virtual int isTransformed() const;
    // All three matrices back to the identity; the selection is kept.
    virtual void reset();
    virtual void translate(const Vector3D& t);
    // centre may be null (scale about the origin).
    virtual void scale(float sx, float sy, float sz, const Vector3D* centre);
    // Right-handed rotation about axis by the angle whose cosine and sine are given; an
    // axis on a coordinate axis counts only by the sign of its one non-zero component.
    virtual void rotate(const Vector3D& axis, float cosine, float sine, const Vector3D* centre);
    virtual void rotateDegrees(const Vector3D& axis, float angleDegrees, const Vector3D* centre);
    // Carries world coordinates into the frame whose (normalised) axes are r0, r1, r2.
    virtual void setRows(const Vector3D& r0, const Vector3D& r1, const Vector3D& r2);
    // Maps the local x, y, z axes onto the normalised directions c0, c1, c2.
    virtual void setColumns(const Vector3D& c0, const Vector3D& c1, const Vector3D& c2);
    // Each matrix M := P x M, with the same P (translation included) for all three.
    virtual void multiply(const float p[16]);
    // other acts after this transform.
    virtual void append(const Transform3D& other);
    // other acts before this transform.
    virtual void prepend(const Transform3D& other);
    // A local point p maps to R p + position, R having the normalised axes as columns.
    virtual void place(const Vector3D& position, const Vector3D& xAxis, const Vector3D& yAxis,
                       const Vector3D& zAxis);
    // Local y along direction, local x horizontal.
    virtual void placeAlong(const Vector3D& position, const Vector3D& direction);
    virtual void getPointMatrix(float out[16]) const;
    virtual void getVectorMatrix(float out[16]) const;
    virtual void getNormalMatrix(float out[16]) const;

    TransformKind kind() const { return m_kind; }

private:
    // Multiplies the working matrix onto the left of each matrix named by the flags.
    enum Updates { UpdatePoint = 1, UpdateVector = 2, UpdateNormal = 4, UpdateAll = 7 };
    void composeWorking(int updates);
    // The kind after an elementary operation that would be `elementary` on its own.
    bool becomeElementary(TransformKind elementary);
    void setAxesMatrix(const Vector3D& a0, const Vector3D& a1, const Vector3D& a2, bool asRows);

    float m_working[16];
    float m_product[16];
    float m_point[16];
    float m_vector[16];
    float m_normal[16];
    float* m_selected;
    TransformKind m_kind = TransformKind::identity;
    Vector3D m_translation;
    float m_scale[3] = {1.0f, 1.0f, 1.0f};
    float m_cosine = 1.0f;
    float m_sine = 0.0f;  // already negated when the rotation axis points along a negative axis
};

// The transform a projector falls back on when it cannot allocate its own. It lives for
// the whole life of the module and is never freed.
Transform3D& sharedFallbackTransform();

// Selects a matrix for the guard's lifetime, then the one that was selected before, so that
// guards nest and a caller's selection survives whatever its callees select.
class SelectedMatrix {
public:
    SelectedMatrix(Transform3D& transform, MatrixChoice which)
        : m_transform(transform), m_previous(transform.selectedMatrix()) {
        m_transform.selectMatrix(which);
    }
    ~SelectedMatrix() { m_transform.selectMatrix(m_previous); }
    SelectedMatrix(const SelectedMatrix&) = delete;
    SelectedMatrix& operator=(const SelectedMatrix&) = delete;

private:
    Transform3D& m_transform;
    int m_previous;
};
