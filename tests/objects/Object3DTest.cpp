/*
 * Checks the base class of the drawables: the buffer sizes it reports, its type test by name, and
 * the local frame of an origin and three axes. A small derived class shows that the type test
 * works through a base reference. The frame test applies one transform twice, because
 * transformFrame builds on the current frame until resetFrame restores it.
 */
#include "objects/Object3D.h"

#include <gtest/gtest.h>

#include "camera/Transform3D.h"

namespace {

TEST(Object3D, ABareObjectAsksForOneOfEverythingAndNoAttributes) {
    Object3D object;
    EXPECT_EQ(object.isValid(), 1);
    // attributeBytes starts at -1 because the expected answer is 0, which an untouched variable
    // must not imitate.
    int polygons = 0, vertices = 0, slots = 0, attributeBytes = -1;
    object.reportSizes(polygons, vertices, slots, attributeBytes);
    EXPECT_EQ(polygons, 1);
    EXPECT_EQ(vertices, 1);
    EXPECT_EQ(slots, 1);
    EXPECT_EQ(attributeBytes, 0);
}

TEST(Object3D, TypeTestAcceptsOnlyItsOwnNameExactly) {
    Object3D object;
    EXPECT_STREQ(object.className(), "Object3D");
    EXPECT_EQ(object.isA("Object3D"), 1);
    for (const char* name : {"object3D", "OBJECT3D", "Object3D ", "Object3", "", "ColorPolygons3D"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(object.isA(name), 0);
    }
    EXPECT_EQ(object.isA(nullptr), 0);
}

// A class two levels down, written the way every drawable writes its type test.
class Derived3D : public Object3D {
public:
    const char* className() const override { return "Derived3D"; }
    // This override replaces the base test entirely, so the list must name the base class too, or
    // isA("Object3D") would answer 0.
    int isA(const char* name) const override { return nameIsOneOf(name, {"Derived3D", "Object3D"}); }
};

TEST(Object3D, DerivedTypeTestsListTheirWholeChain) {
    Derived3D derived;
    const Object3D& asBase = derived;
    EXPECT_STREQ(asBase.className(), "Derived3D");
    EXPECT_EQ(asBase.isA("Derived3D"), 1);
    EXPECT_EQ(asBase.isA("Object3D"), 1);
    EXPECT_EQ(asBase.isA("Pixmap3D"), 0);
}

TEST(Object3D, TransformFrameMovesTheOriginFullyAndTurnsTheAxesOnly) {
    Object3D object;
    Transform3D transform;
    transform.scale(3, 3, 3, nullptr);
    transform.rotateDegrees({0, 0, 1}, 90, nullptr);
    transform.translate({1, 2, 3});
    object.transformFrame(transform);
    object.transformFrame(transform);
    EXPECT_EQ(transform.selectedMatrix(), PointMatrix);

    // Twice: scaled by 3 and turned a quarter, then shifted, each time.
    // (0,0,0) -> (1,2,3) -> (3*-2 + 1, 3*1 + 2, 3*3 + 3) = (-5, 5, 12).
    EXPECT_NEAR(object.origin().x, -5, 1e-4f);
    EXPECT_NEAR(object.origin().y, 5, 1e-4f);
    EXPECT_NEAR(object.origin().z, 12, 1e-4f);
    // The axes turn by a half and stay unit length.
    EXPECT_NEAR(object.xAxis().x, -1, 1e-5f);
    // Each quarter turn about z takes (1,0,0) to (0,1,0) and then to (-1,0,0), with neither the
    // scale nor the shift applied.
    EXPECT_NEAR(object.xAxis().y, 0, 1e-5f);
    EXPECT_NEAR(object.yAxis().y, -1, 1e-5f);
    EXPECT_NEAR(object.zAxis().z, 1, 1e-5f);

    object.resetFrame();
    // The reset assigns the starting values afresh, so exact equality holds where the turned frame
    // needed a tolerance.
    EXPECT_EQ(object.origin(), (Vector3D{0, 0, 0}));
    EXPECT_EQ(object.xAxis(), (Vector3D{1, 0, 0}));
    EXPECT_EQ(object.yAxis(), (Vector3D{0, 1, 0}));
    EXPECT_EQ(object.zAxis(), (Vector3D{0, 0, 1}));
}

}  // namespace
