#include "objects/Strokes3D.h"
#include "camera/Vector3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "camera/MainProjector.h"
#include "camera/Projector3D.h"
#include "camera/Transform3D.h"
#include "memory/MemoryManager.h"
#include "objects/vertex3Dtable.h"
#include "pixmap/PixmapTable.h"

namespace {

Vector3D midpoint(const Vector3D& a, const Vector3D& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}
float distance(const Vector3D& a, const Vector3D& b) { return vectorLength(a - b); }
// Length of a x b over |a| |b|: 0 when the two point along one line through the origin.
float sineBetween(const Vector3D& a, const Vector3D& b) {
    Vector3D c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return vectorLength(c) / (vectorLength(a) * vectorLength(b));
}

#define EXPECT_VECTOR_NEAR(actual, ex, ey, ez)   \
    do {                                         \
        Vector3D value = (actual);               \
        EXPECT_NEAR(value.x, (ex), 1e-4);        \
        EXPECT_NEAR(value.y, (ey), 1e-4);        \
        EXPECT_NEAR(value.z, (ez), 1e-4);        \
    } while (0)

// A camera at the world origin looking along +y with z up, whose view space differs from
// its camera frame only by the shift of the view distance (sx = sy = d), and whose base
// perspective leaves points alone: the vertices a stroke writes can be read back in the
// camera frame (x = world x, y = world z, z = world y).
class RecordingCamera : public Projector3D {
public:
    static constexpr float Distance = 10.0f;
    RecordingCamera()
        : Projector3D({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, Distance, Distance, Distance, nullptr) {}

    struct Polygon {
        uint8_t type;
        int length;
        StrokeImageAttributes attributes;
        int* slots;
    };
    std::vector<Polygon> polygons;

    int* addPolygon(const uint8_t* attributes, uint8_t type, int length) override {
        int* slots = Projector3D::addPolygon(attributes, type, length);
        if (slots) {
            Polygon polygon{type, length, {}, slots};
            std::memcpy(&polygon.attributes, attributes, std::min<size_t>(length, sizeof polygon.attributes));
            polygons.push_back(polygon);
        }
        return slots;
    }
    // Vertex by 1-based number, back in the camera frame.
    Vector3D cameraVertex(int number) {
        Vector3D v = bufferedVertex(number);
        return {v.x, v.y, v.z - Distance};
    }
};

struct StrokeScene {
    vertex3Dtable positions{32};
    vertex3Dtable normals{32};
    MemoryManager memory{16};
    PixmapTable images{8, &memory};
    RecordingCamera camera;
    Transform3D placement;

    // A 32 x 64 image, and the usual stroke: 2 long, across the view 20 ahead, its normal
    // pointing back at the eye.
    int image = images.addBlank(32, 64, 2, nullptr);
    const Vector3D start{-1, 20, 0}, end{1, 20, 0}, towardsEye{0, -1, 0};

    void draw(Strokes3D& strokes) {
        int polygons, vertices, slots, bytes;
        strokes.reportSizes(polygons, vertices, slots, bytes);
        ASSERT_EQ(camera.allocateBuffers(polygons, vertices, slots, bytes), 1);
        camera.polygons.clear();
        strokes.draw(camera, placement);
    }
    // The corners of the n-th polygon drawn, in the camera frame.
    std::vector<Vector3D> corners(size_t n) {
        std::vector<Vector3D> out;
        for (int k = 0; k < 4; ++k) out.push_back(camera.cameraVertex(camera.polygons.at(n).slots[k]));
        return out;
    }
};

}  // namespace

TEST(Strokes3D, ReportsTenStrokesAsTheCameraNeedsThem) {
    StrokeScene scene;
    Strokes3D strokes(10, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    ASSERT_EQ(strokes.isValid(), 1);
    for (int s = 0; s < 10; ++s) ASSERT_EQ(strokes.addStroke({0, 0, float(s)}, {1, 0, float(s)}, {0, 1, 0}, 0), s + 1);
    EXPECT_EQ(strokes.addStroke({5, 5, 5}, {6, 6, 6}, {0, 1, 0}, 0), 0);  // the object is full
    int polygons, vertices, slots, bytes;
    strokes.reportSizes(polygons, vertices, slots, bytes);
    EXPECT_EQ(polygons, 10);
    EXPECT_EQ(vertices, 40);
    EXPECT_EQ(slots, 4);
    EXPECT_EQ(bytes, 12);
    EXPECT_STREQ(strokes.className(), "Strokes3D");
    EXPECT_EQ(strokes.isA("Strokes3D"), 1);
    EXPECT_EQ(strokes.isA("Object3D"), 1);
    EXPECT_EQ(strokes.isA("ColorPolygons3D"), 0);
}

// Strokes meeting at a point share it; each keeps a normal of its own; a stroke that
// does not fit gives back the point it had taken.
TEST(Strokes3D, SharesJointsAndGivesBackPointsOfARefusedStroke) {
    vertex3Dtable positions(3), normals(8);
    MemoryManager memory(4);
    PixmapTable images(2, &memory);
    Strokes3D strokes(4, &positions, &normals, &images, 0, 0, nullptr);
    ASSERT_EQ(strokes.addStroke({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0), 1);
    ASSERT_EQ(strokes.addStroke({1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0), 2);
    uint32_t start1, end1, normal1, start2, end2, normal2;
    strokes.strokeIndices(1, start1, end1, normal1);
    strokes.strokeIndices(2, start2, end2, normal2);
    EXPECT_EQ(end1, start2);
    EXPECT_NE(normal1, normal2);
    EXPECT_EQ(positions.count(), 3u);

    EXPECT_EQ(strokes.addStroke({2, 0, 0}, {9, 9, 9}, {0, 0, 1}, 0), 0);  // (9, 9, 9) does not fit
    EXPECT_EQ(positions.count(), 3u);
    EXPECT_EQ(normals.count(), 2u);
    Vector3D shared;
    ASSERT_EQ(positions.getVertex(end2, shared), 1);
    // Its count went up for the refused stroke and back down again: one release frees it
    // only if nobody else holds it.
    EXPECT_EQ(positions.releaseVertex(end2), 2);
}

TEST(Strokes3D, NamesFindTheLowestNumberedStroke) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    for (int s = 0; s < 3; ++s) strokes.addStroke({0, 0, float(s)}, {1, 0, float(s)}, {0, 1, 0}, 0);
    EXPECT_EQ(strokes.setStrokeName(0, "none"), 0);
    EXPECT_EQ(strokes.setStrokeName(4, "none"), 0);
    ASSERT_EQ(strokes.setStrokeName(3, "arm"), 1);
    ASSERT_EQ(strokes.setStrokeName(2, "arm"), 1);
    ASSERT_EQ(strokes.setStrokeName(1, "leg"), 1);
    EXPECT_EQ(strokes.findStroke("arm"), 2);
    EXPECT_EQ(strokes.findStroke("Arm"), 0);
    ASSERT_EQ(strokes.setStrokeName(1, "hand"), 1);  // a new name replaces the old
    EXPECT_EQ(strokes.findStroke("leg"), 0);
    EXPECT_EQ(strokes.findStroke("hand"), 1);
    EXPECT_EQ(strokes.linkByName("hand", "arm"), 1);
    EXPECT_EQ(strokes.linkByName("hand", "foot"), 0);
}

// A link that would lead back to where it starts is refused, so moving strokes ends.
TEST(Strokes3D, RefusesLinksThatCloseACycle) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    for (int s = 0; s < 4; ++s) strokes.addStroke({0, 0, float(s)}, {1, 0, float(s)}, {0, 1, 0}, 0);
    EXPECT_EQ(strokes.link(1, 1), 0);
    EXPECT_EQ(strokes.link(0, 1), 0);
    EXPECT_EQ(strokes.link(1, 5), 0);
    ASSERT_EQ(strokes.link(1, 2), 1);
    ASSERT_EQ(strokes.link(2, 3), 1);
    ASSERT_EQ(strokes.link(1, 3), 1);  // a second way to 3 closes no cycle
    EXPECT_EQ(strokes.link(3, 1), 0);
    EXPECT_EQ(strokes.link(2, 1), 0);
    EXPECT_EQ(strokes.link(3, 4), 1);
    EXPECT_EQ(strokes.rotateStroke(1, 90, AboutNormal, MoveNextStrokes, 0), 1);
}

// Stroke 1 from the origin to (1, 0, 0), stroke 2 on from there to (2, 0, 0), linked
// (1, 2); both lie in the plane z = 0 and turn about their normal (0, 0, 1).
TEST(Strokes3D, RotationMovesEachJointOnceAndFollowsTheLinks) {
    struct Case {
        int stroke, pivot, propagation;
        Vector3D first, joint, last;
    };
    const Case cases[] = {
        {1, 0, MoveNextStrokes, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
        {1, 0, MoveNextStrokes | MovePreviousStrokes, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
        {1, 0, 0, {0, 0, 0}, {0, 1, 0}, {2, 0, 0}},
        {1, 0, MovePreviousStrokes, {0, 0, 0}, {0, 1, 0}, {2, 0, 0}},
        {2, 1, MovePreviousStrokes, {2, -2, 0}, {2, -1, 0}, {2, 0, 0}},
        {2, 1, MoveNextStrokes, {0, 0, 0}, {2, -1, 0}, {2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stroke " << c.stroke << " propagation " << c.propagation);
        StrokeScene scene;
        Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
        strokes.addStroke({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0);
        strokes.addStroke({1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0);
        ASSERT_EQ(strokes.link(1, 2), 1);
        ASSERT_EQ(strokes.rotateStroke(c.stroke, 90, AboutNormal, c.propagation, c.pivot), 1);
        uint32_t start1, end1, start2, end2, normal;
        strokes.strokeIndices(1, start1, end1, normal);
        strokes.strokeIndices(2, start2, end2, normal);
        Vector3D first, joint, last, turnedNormal;
        scene.positions.getVertex(start1, first);
        scene.positions.getVertex(end1, joint);
        scene.positions.getVertex(end2, last);
        EXPECT_VECTOR_NEAR(first, c.first.x, c.first.y, c.first.z);
        EXPECT_VECTOR_NEAR(joint, c.joint.x, c.joint.y, c.joint.z);
        EXPECT_VECTOR_NEAR(last, c.last.x, c.last.y, c.last.z);
        scene.normals.getVertex(normal, turnedNormal);
        EXPECT_VECTOR_NEAR(turnedNormal, 0, 0, 1);  // turned about itself
    }
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    EXPECT_EQ(strokes.rotateStroke(1, 90, AboutNormal, 0, 0), 0);
    EXPECT_EQ(strokes.rotateStrokeByName("nobody", 90, AboutNormal, 0), 0);
}

TEST(Strokes3D, RotationAboutTheStrokeTurnsItsNormal) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    strokes.addStroke({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0);
    strokes.setStrokeName(1, "bone");
    ASSERT_EQ(strokes.rotateStrokeByName("bone", 90, AlongStroke, 0), 1);
    uint32_t start, end, normal;
    strokes.strokeIndices(1, start, end, normal);
    Vector3D turned, farPoint;
    scene.normals.getVertex(normal, turned);
    scene.positions.getVertex(end, farPoint);
    EXPECT_VECTOR_NEAR(turned, 0, -1, 0);
    EXPECT_VECTOR_NEAR(farPoint, 1, 0, 0);
}

TEST(Strokes3D, TransformFrameMovesPointsAndTurnsNormalsForGood) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    strokes.addStroke({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0);
    Transform3D transform;
    transform.rotateDegrees({1, 0, 0}, 90, nullptr);
    transform.translate({0, 5, 0});
    transform.selectMatrix(VectorMatrix);  // whatever the caller selected, points take the translation
    strokes.transformFrame(transform);
    uint32_t start, end, normal;
    strokes.strokeIndices(1, start, end, normal);
    Vector3D point, turned;
    scene.positions.getVertex(end, point);
    scene.normals.getVertex(normal, turned);
    EXPECT_VECTOR_NEAR(point, 1, 5, 0);
    EXPECT_VECTOR_NEAR(turned, 0, -1, 0);
    EXPECT_VECTOR_NEAR(strokes.origin(), 0, 5, 0);
    EXPECT_EQ(transform.selectedMatrix(), VectorMatrix);  // and it is left selected
}

// A 32 x 64 image without margins stretched along a stroke of length 2: a quadrilateral
// 2 long and 1 wide, its corners in the order E' - W, E' + W, S' + W, S' - W, the four
// vertices reserved for it, and a type-9 polygon naming the image store by its handle.
TEST(Strokes3D, DrawsAnImageStretchedAlongTheStroke) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    ASSERT_EQ(strokes.addStroke(scene.start, scene.end, scene.towardsEye, 0), 1);
    ASSERT_EQ(strokes.addStrokeImage(1, scene.image, 90, 0, 0, 0, 0x02), 1);
    EXPECT_EQ(strokes.addStrokeImage(2, scene.image, 90, 0, 0, 0, 0), 0);
    scene.draw(strokes);
    ASSERT_EQ(scene.camera.polygons.size(), 1u);
    const auto& polygon = scene.camera.polygons[0];
    EXPECT_EQ(polygon.type, 9);
    EXPECT_EQ(polygon.length, 12);
    EXPECT_EQ(polygon.attributes.pixmapTable, scene.images.handle());
    EXPECT_EQ(polygon.attributes.pixmapId, scene.image);
    EXPECT_EQ(polygon.attributes.flags, 0x02);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(polygon.slots[k], k + 1);

    std::vector<Vector3D> c = scene.corners(0);
    EXPECT_NEAR(distance(c[1], c[2]), 2.0f, 1e-5);  // along the stroke
    EXPECT_NEAR(distance(c[0], c[1]), 1.0f, 1e-5);  // across it
    // Azimuth 90 turns the width into the screen plane: the quadrilateral faces the eye.
    EXPECT_VECTOR_NEAR(c[0], 1, 0.5f, 20);
    EXPECT_VECTOR_NEAR(c[1], 1, -0.5f, 20);
    EXPECT_VECTOR_NEAR(c[2], -1, -0.5f, 20);
    EXPECT_VECTOR_NEAR(c[3], -1, 0.5f, 20);
}

TEST(Strokes3D, MarginsExtendTheQuadrilateralBeyondBothEnds) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    strokes.addStroke(scene.start, scene.end, scene.towardsEye, 0);
    strokes.addStrokeImage(1, scene.image, 90, 0, 1, 3, 0);
    scene.draw(strokes);
    ASSERT_EQ(scene.camera.polygons.size(), 1u);
    std::vector<Vector3D> c = scene.corners(0);
    // 60 rows stretched over the stroke's length 2 make the width 2 x 32 / 60.
    EXPECT_NEAR(distance(c[0], c[1]), 2 * 32.0f / 60, 1e-5);
    EXPECT_NEAR(midpoint(c[0], c[1]).x, 1 + 3, 1e-5);
    EXPECT_NEAR(midpoint(c[2], c[3]).x, -1 - 1, 1e-5);
}

// The stroke's normal points at the eye, so the view lies along x of the stroke's frame.
TEST(Strokes3D, DrawsTheImageNearestTheViewAndTheNewestOnATie) {
    struct Case {
        std::vector<float> azimuths;  // in the order added
        float drawn;
    };
    const Case cases[] = {
        {{90, 0, 180}, 90},  // (1, 0, 0) is the view itself, though added first
        {{0, 180}, 180},     // both at the same distance: the one added last
        {{180, 0}, 0},
    };
    for (const auto& c : cases) {
        StrokeScene scene;
        Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
        strokes.addStroke(scene.start, scene.end, scene.towardsEye, 0);
        for (float azimuth : c.azimuths) {
            // The pixmap id says which image was drawn.
            int id = scene.images.addBlank(32, 64, 2, nullptr);
            strokes.addStrokeImage(1, id, azimuth, 0, 0, 0, static_cast<int>(azimuth));
        }
        scene.draw(strokes);
        ASSERT_EQ(scene.camera.polygons.size(), 1u);
        EXPECT_EQ(scene.camera.polygons[0].attributes.flags, static_cast<int>(c.drawn));
    }
}

// An image made for azimuth 0 keeps its width along the normal, here towards the eye: the
// quadrilateral is seen edge on, unless the object turns every image to face the viewer.
TEST(Strokes3D, FaceViewerTurnsTheWidthAcrossTheSightLine) {
    for (int faceViewer : {0, 1}) {
        SCOPED_TRACE(faceViewer);
        StrokeScene scene;
        Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, faceViewer, nullptr);
        strokes.addStroke(scene.start, scene.end, scene.towardsEye, 0);
        strokes.addStrokeImage(1, scene.image, 0, 0, 0, 0, 0);
        scene.draw(strokes);
        ASSERT_EQ(scene.camera.polygons.size(), 1u);
        std::vector<Vector3D> c = scene.corners(0);
        Vector3D width = c[1] - c[0];
        EXPECT_NEAR(vectorLength(width), 1.0f, 1e-5);
        EXPECT_NEAR(std::fabs(width.z), faceViewer ? 0.0f : 1.0f, 1e-5);
    }
}

// Elevation tilts the stroke in depth while each end stays on its sight line.
TEST(Strokes3D, ElevationTiltsTheStrokeAlongTheSightLines) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    strokes.addStroke(scene.start, scene.end, scene.towardsEye, 0);
    strokes.addStrokeImage(1, scene.image, 90, 30, 0, 0, 0);
    scene.draw(strokes);
    ASSERT_EQ(scene.camera.polygons.size(), 1u);
    std::vector<Vector3D> c = scene.corners(0);
    Vector3D farEnd = midpoint(c[0], c[1]), nearEnd = midpoint(c[2], c[3]);
    EXPECT_NEAR(sineBetween(farEnd, {1, 0, 20}), 0.0f, 1e-5);
    EXPECT_NEAR(sineBetween(nearEnd, {-1, 0, 20}), 0.0f, 1e-5);
    EXPECT_GT(std::fabs(farEnd.z - nearEnd.z), 0.5f);
}

// A stroke without images is a line between its points, in the stroke line colour; strokes
// with images that cannot be drawn from here leave no polygon and take no vertex numbers.
TEST(Strokes3D, StrokesWithoutImagesAreLinesAndUndrawableOnesAreLeftOut) {
    StrokeScene scene;
    Strokes3D strokes(4, &scene.positions, &scene.normals, &scene.images, 0, 0, nullptr);
    strokes.addStroke(scene.start, scene.end, scene.towardsEye, 0);  // no image
    strokes.addStroke({-1, 30, 0}, {1, 30, 0}, {1, 0, 0}, 0);      // normal along the stroke
    strokes.addStrokeImage(2, scene.image, 90, 0, 0, 0, 0);
    strokes.addStroke({-1, 40, 0}, {1, 40, 0}, scene.towardsEye, 0);  // rows all margins
    strokes.addStrokeImage(3, scene.image, 90, 0, 32, 32, 0);
    strokes.addStroke({-1, 50, 0}, {1, 50, 0}, scene.towardsEye, 0);  // no such pixmap
    strokes.addStrokeImage(4, 7, 90, 0, 0, 0, 0);
    scene.draw(strokes);
    ASSERT_EQ(scene.camera.polygons.size(), 1u);
    const auto& line = scene.camera.polygons[0];
    EXPECT_EQ(line.type, OutlinePolygon);
    ASSERT_EQ(line.length, 3);
    uint8_t colour[3];
    std::memcpy(colour, &line.attributes, 3);
    EXPECT_EQ(std::vector<uint8_t>(colour, colour + 3), std::vector<uint8_t>(StrokeLineColour, StrokeLineColour + 3));
    EXPECT_EQ(std::vector<int>(line.slots, line.slots + 4), (std::vector<int>{1, 2, 0, 0}));
    const Vector3D start = scene.camera.cameraVertex(1), end = scene.camera.cameraVertex(2);
    EXPECT_NEAR(start.x, -1, 1e-5);
    EXPECT_NEAR(start.z, 20, 1e-5);
    EXPECT_NEAR(end.x, 1, 1e-5);

    strokes.addStrokeImage(1, scene.image, 90, 0, 0, 0, 0);
    scene.draw(strokes);
    ASSERT_EQ(scene.camera.polygons.size(), 1u);
    EXPECT_EQ(scene.camera.polygons[0].type, TexturedRectangle);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(scene.camera.polygons[0].slots[k], k + 1);
}
