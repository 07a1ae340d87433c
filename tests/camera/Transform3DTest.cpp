/*
 * Checks a 3D transform against images of points worked out by hand. A test builds a transform
 * from operations such as rotating, scaling and translating, sends a point through it with
 * transformed, and compares the outcome, mostly through expectNear. What happens to the point
 * depends on which matrix is selected at that moment (point, vector or normal), so the selection
 * is state that the tests switch deliberately. throughMatrix repeats a transform without its
 * elementary shortcut, which holds both calculations to the same expected image.
 */
#include "camera/Transform3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes v by value because apply changes vertices in place; the caller's point stays as it was.
Vector3D transformed(Transform3D& t, Vector3D v) {
    t.apply(&v, 1, nullptr);
    return v;
}

// The tolerance is absolute and per coordinate, since float rotations do not land exactly on 0 or
// 1.
void expectNear(const Vector3D& actual, const Vector3D& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same transform applied through the full point matrix (selecting another matrix and
// back leaves the kind general).
Vector3D throughMatrix(const Transform3D& t, Vector3D v) {
    // Selecting a matrix changes the transform's state, so the switching happens on a copy and the
    // caller's kind and selection survive.
    Transform3D copy = t;
    copy.selectMatrix(NormalMatrix);
    copy.selectMatrix(PointMatrix);
    EXPECT_EQ(copy.kind(), TransformKind::general);
    return transformed(copy, v);
}

}  // namespace

// The constant is 3.1415926 / 180. Full pi would give 0.01745329252, too far off for the few units
// in the last place that EXPECT_DOUBLE_EQ allows.
TEST(Transform3D, DegreesToRadiansUsesTheShortPi) {
    EXPECT_DOUBLE_EQ(DEGREES_TO_RADIANS, 0.017453292222222222);
}

TEST(Transform3D, IdentityUntilAnyOperation) {
    Transform3D t;
    EXPECT_EQ(t.isTransformed(), 0);
    EXPECT_EQ(transformed(t, {1, 2, 3}), (Vector3D{1, 2, 3}));
    // A translation by nothing still counts: the flag and the kind follow the call, not its
    // effect.
    t.translate({0, 0, 0});
    EXPECT_EQ(t.isTransformed(), 1);
    EXPECT_EQ(t.kind(), TransformKind::translation);
    t.reset();
    EXPECT_EQ(t.isTransformed(), 0);
}

// Right-handed rotations by +90 degrees, elementary formula and full matrix alike, with the
// sign of a coordinate axis counting and its length not.
TEST(Transform3D, RotationSignRule) {
    struct Case { Vector3D axis; float degrees; Vector3D point, image; TransformKind kind; };
    const Case cases[] = {
        {{0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}, TransformKind::rotationZ},
        {{0, 0, -3}, 90, {1, 0, 0}, {0, -1, 0}, TransformKind::rotationZ},
        {{1, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}, TransformKind::rotationX},
        {{-2, 0, 0}, 90, {0, 1, 0}, {0, 0, -1}, TransformKind::rotationX},
        {{0, 1, 0}, 90, {0, 0, 1}, {1, 0, 0}, TransformKind::rotationY},
        {{0, -5, 0}, 90, {0, 0, 1}, {-1, 0, 0}, TransformKind::rotationY},
        {{0, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}, TransformKind::rotationX},  // zero axis is +x
        {{1, 1, 1}, 120, {1, 0, 0}, {0, 1, 0}, TransformKind::general},   // x -> y -> z
        {{2, 2, 2}, 120, {0, 1, 0}, {0, 0, 1}, TransformKind::general},
        {{0, 1, 1}, 180, {0, 1, 0}, {0, 0, 1}, TransformKind::general},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.axis.x << "," << c.axis.y << "," << c.axis.z);
        Transform3D t;
        t.rotateDegrees(c.axis, c.degrees, nullptr);
        EXPECT_EQ(t.kind(), c.kind);
        expectNear(transformed(t, c.point), c.image);
        expectNear(throughMatrix(t, c.point), c.image);
        // A rotation keeps lengths and angles, so the normal matrix must turn a normal exactly as
        // the point matrix turns a point.
        Transform3D normals = t;
        normals.selectMatrix(NormalMatrix);
        expectNear(transformed(normals, c.point), c.image);
    }
}

TEST(Transform3D, NegativeAxisEqualsPositiveAxisByMinusAngle) {
    Transform3D a, b;
    a.rotateDegrees({0, -5, 0}, 37, nullptr);
    b.rotateDegrees({0, 1, 0}, -37, nullptr);
    const Vector3D p{0.3f, -2, 1.5f};
    expectNear(transformed(a, p), transformed(b, p));
}

TEST(Transform3D, LaterOperationsActAfterEarlierOnes) {
    Transform3D t;
    t.rotateDegrees({0, 0, 1}, 90, nullptr);
    t.translate({1, 0, 0});
    EXPECT_EQ(t.kind(), TransformKind::general);
    // (1, 0, 0) turns to (0, 1, 0), then shifts to (1, 1, 0).
    expectNear(transformed(t, {1, 0, 0}), {1, 1, 0});

    Transform3D u;
    u.translate({1, 0, 0});
    u.rotateDegrees({0, 0, 1}, 90, nullptr);
    // In the opposite order it shifts to (2, 0, 0) first and then turns to (0, 2, 0).
    expectNear(transformed(u, {1, 0, 0}), {0, 2, 0});
}

TEST(Transform3D, CentredOperationsKeepTheCentreFixed) {
    const Vector3D centre{1, 2, 0};
    Transform3D r;
    r.rotateDegrees({0, 0, 1}, 90, &centre);
    expectNear(transformed(r, centre), centre);
    // The offset from the centre, (1, 0, 0), turns to (0, 1, 0); adding the centre back gives (1,
    // 3, 0).
    expectNear(transformed(r, {2, 2, 0}), {1, 3, 0});

    Transform3D s;
    s.scale(3, 3, 3, &centre);
    // Here the offset (1, 0, 0) grows to (3, 0, 0), which lands on (4, 2, 0).
    expectNear(transformed(s, {2, 2, 0}), {4, 2, 0});
}

// Each operation reaches only the matrices it belongs to.
TEST(Transform3D, PointVectorAndNormalMatrices) {
    Transform3D t;
    t.scale(2, 2, 2, nullptr);
    EXPECT_EQ(t.kind(), TransformKind::scaling);
    t.translate({5, 0, 0});
    expectNear(transformed(t, {1, 1, 1}), {7, 2, 2});
    {
        // The guard selects a matrix for its scope and puts the previous selection back at the
        // end. Vectors are scaled but not translated.
        SelectedMatrix vectors(t, VectorMatrix);
        expectNear(transformed(t, {1, 1, 1}), {2, 2, 2});
    }
    EXPECT_EQ(t.selectedMatrix(), PointMatrix);
    {
        SelectedMatrix normals(t, NormalMatrix);
        EXPECT_EQ(t.selectedMatrix(), NormalMatrix);
        // Normals take neither the scaling nor the translation.
        expectNear(transformed(t, {1, 1, 1}), {1, 1, 1});
        {
            SelectedMatrix points(t, PointMatrix);
            expectNear(transformed(t, {1, 1, 1}), {7, 2, 2});
        }
        EXPECT_EQ(t.selectedMatrix(), NormalMatrix);  // the selection before the inner guard
    }
    EXPECT_EQ(t.selectedMatrix(), PointMatrix);
}

// The shortcut kinds describe the point matrix only: a vector matrix left selected across a
// reset must not pick up the translation or the scaling that follows.
TEST(Transform3D, ElementaryKindDoesNotLeakIntoOtherMatrices) {
    Transform3D t;
    t.selectMatrix(VectorMatrix);
    t.reset();
    t.translate({5, 5, 5});
    EXPECT_EQ(t.kind(), TransformKind::translation);
    // Taking the translation shortcut here would give (6, 5, 5), although the vector matrix is
    // still selected.
    expectNear(transformed(t, {1, 0, 0}), {1, 0, 0});

    t.selectMatrix(NormalMatrix);
    t.reset();
    t.scale(3, 3, 3, nullptr);
    expectNear(transformed(t, {1, 0, 0}), {1, 0, 0});
}

TEST(Transform3D, MaskLeavesUnmarkedVerticesAlone) {
    Transform3D t;
    t.translate({1, 0, 0});
    Vector3D v[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Any nonzero mask byte marks its vertex, so 7 works like 1.
    const uint8_t mask[3] = {1, 0, 7};
    t.apply(v, 3, mask);
    EXPECT_EQ(v[0], (Vector3D{1, 0, 0}));
    EXPECT_EQ(v[1], (Vector3D{0, 0, 0}));
    EXPECT_EQ(v[2], (Vector3D{1, 0, 0}));
    // With a null mask every vertex counts as marked, so only the zero and negative counts keep
    // v[0] from moving on to 2.
    t.applyVertices(v, 0, nullptr);
    t.applyVertices(v, -4, nullptr);
    EXPECT_EQ(v[0], (Vector3D{1, 0, 0}));
}

TEST(Transform3D, AppendPrependAndMultiplyOrder) {
    Transform3D shift, turn;
    shift.translate({1, 0, 0});
    turn.rotateDegrees({0, 0, 1}, 90, nullptr);

    Transform3D appended = shift;
    appended.append(turn);  // shift, then turn
    // The origin shifts to (1, 0, 0), and the turn carries it to (0, 1, 0).
    expectNear(transformed(appended, {0, 0, 0}), {0, 1, 0});

    Transform3D prepended = shift;
    prepended.prepend(turn);  // turn, then shift
    // The turn comes first: (1, 0, 0) becomes (0, 1, 0), then shifts to (1, 1, 0).
    expectNear(transformed(prepended, {1, 0, 0}), {1, 1, 0});

    float p[16];
    turn.getPointMatrix(p);
    Transform3D multiplied = shift;
    multiplied.multiply(p);
    expectNear(transformed(multiplied, {0, 0, 0}), {0, 1, 0});
    multiplied.selectMatrix(VectorMatrix);
    expectNear(transformed(multiplied, {1, 0, 0}), {0, 1, 0});  // P reaches every matrix
}

TEST(Transform3D, RowsAndColumnsNormaliseTheirAxes) {
    Transform3D rows;
    rows.setRows({0, 2, 0}, {0, 0, 3}, {4, 0, 0});
    // Each result coordinate is the point's dot product with one unit row, which picks out y, z
    // and x.
    expectNear(transformed(rows, {1, 2, 3}), {2, 3, 1});

    Transform3D columns;
    columns.setColumns({0, 2, 0}, {0, 0, 3}, {4, 0, 0});
    // The unit columns are the images of the axes: 1 along y, 2 along z and 3 along x add up to
    // (3, 1, 2).
    expectNear(transformed(columns, {1, 2, 3}), {3, 1, 2});

    // A zero axis contributes nothing instead of poisoning the matrix with NaN.
    Transform3D degenerate;
    degenerate.setRows({1, 0, 0}, {0, 0, 0}, {0, 0, 1});
    expectNear(transformed(degenerate, {1, 2, 3}), {1, 0, 3});
}

TEST(Transform3D, PlaceAndPlaceAlong) {
    Transform3D t;
    t.translate({9, 9, 9});
    t.place({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});  // starts from a reset
    // The origin plus the image of local x. Had the earlier translation survived the reset, the
    // result would be off by 9 on each axis.
    expectNear(transformed(t, {1, 0, 0}), {10, 1, 0});
    expectNear(transformed(t, {0, 1, 0}), {9, 0, 0});

    Transform3D along;
    along.placeAlong({0, 0, 5}, {1, 0, 0});
    expectNear(transformed(along, {0, 2, 0}), {2, 0, 5});   // local y along the direction
    expectNear(transformed(along, {1, 0, 0}), {0, -1, 5});  // local x horizontal
    expectNear(transformed(along, {0, 0, 1}), {0, 0, 6});   // local z up
}

TEST(Transform3D, FrameFromDirection) {
    struct Case { Vector3D d, x, z; };
    // Gives the slanted direction (0, h, h) unit length.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, h, h}, {1, 0, 0}, {0, -h, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.x << "," << c.d.y << "," << c.d.z);
        Vector3D x, z;
        // For a vertical direction many horizontal x axes would fit; the table pins the choice to
        // (1, 0, 0).
        frameFromDirection(c.d, x, z);
        expectNear(x, c.x);
        expectNear(z, c.z);
        // z = x cross d
        expectNear(z, {x.y * c.d.z - x.z * c.d.y, x.z * c.d.x - x.x * c.d.z, x.x * c.d.y - x.y * c.d.x});
    }
}

TEST(Transform3D, SetVectorLength) {
    Vector3D v{3, 0, 4};
    // The return value is the length before the change: 5, while the vector doubles to reach 10.
    EXPECT_FLOAT_EQ(setVectorLength(v, 10), 5);
    expectNear(v, {6, 0, 8});
    Vector3D zero;
    EXPECT_FLOAT_EQ(setVectorLength(zero, 2), 0);
    // A zero vector has no direction to keep, so it comes out along +x with the requested length.
    EXPECT_EQ(zero, (Vector3D{2, 0, 0}));
}

// out = a x b applies b first: a translation times a scaling scales, then translates.
TEST(Transform3D, MultiplyMatricesOrder) {
    float shift[16], grow[16], out[16];
    identityMatrix(shift);
    // Element 3 is the x translation, at the end of the first row; 0, 5 and 10 are the diagonal
    // scale factors.
    shift[3] = 1;
    identityMatrix(grow);
    grow[0] = grow[5] = grow[10] = 2;
    multiplyMatrices(shift, grow, out);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[3], 1);
    multiplyMatrices(grow, shift, out);
    EXPECT_EQ(out[0], 2);
    // Scaling after the shift doubles the shift as well, from 1 to 2.
    EXPECT_EQ(out[3], 2);
    EXPECT_EQ(out[15], 1);
}

TEST(Transform3D, CopiesKeepTheirOwnSelection) {
    Transform3D t;
    t.translate({1, 0, 0});
    t.selectMatrix(VectorMatrix);
    Transform3D copy = t;
    t.selectMatrix(PointMatrix);
    EXPECT_EQ(copy.selectedMatrix(), VectorMatrix);
    // The copy still has its vector matrix selected, which ignores the translation, whatever t
    // selects afterwards.
    expectNear(transformed(copy, {0, 0, 0}), {0, 0, 0});
    expectNear(transformed(t, {0, 0, 0}), {1, 0, 0});
}
