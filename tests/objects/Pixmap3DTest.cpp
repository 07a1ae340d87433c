#include "objects/Pixmap3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera/MainProjector.h"
#include "camera/Projector3D.h"
#include "camera/TextureSources.h"
#include "camera/Transform3D.h"
#include "memory/MemoryManager.h"
#include "pixmap/PixmapTable.h"

namespace {

// A camera at the world origin looking along +z with y up. The base perspective leaves
// points alone, so buffered vertices stay in view space: the camera frame shifted by d
// along z and scaled by d / sx across.
class RecordingCamera : public Projector3D {
public:
    static constexpr float Distance = 2.0f;
    static constexpr float HalfWidth = 1.0f;
    RecordingCamera() : Projector3D({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, Distance, HalfWidth, 1.0f, nullptr) {}

    struct Primitive {
        uint8_t type;
        int length;
        BillboardAttributes attributes;
        int* slots;
    };
    std::vector<Primitive> primitives;

    int* addPolygon(const uint8_t* attributes, uint8_t type, int length) override {
        int* slots = Projector3D::addPolygon(attributes, type, length);
        if (slots) {
            Primitive primitive{type, length, {}, slots};
            std::memcpy(&primitive.attributes, attributes, sizeof primitive.attributes);
            primitives.push_back(primitive);
        }
        return slots;
    }
    Vector3D& vertex(int number) { return bufferedVertex(number); }
};

// Records what the draw hands to choosePixmap.
class WatchedPixmap : public Pixmap3D {
public:
    using Pixmap3D::Pixmap3D;
    Vector3D origin, axis;
    float size = -1.0f;
    int32_t choosePixmap(const Vector3D& o, const Vector3D& a, float s, float& factor) override {
        origin = o;
        axis = a;
        size = s;
        return Pixmap3D::choosePixmap(o, a, s, factor);
    }
};

struct Billboard : testing::Test {
    MemoryManager memory{4};
    PixmapTable pixmaps{4, &memory};
    RecordingCamera camera;

    void prepare(int vertices) {
        int polygons, wanted, slots, attributes;
        Pixmap3D(&pixmaps, 1).reportSizes(polygons, wanted, slots, attributes);
        ASSERT_EQ(camera.allocateBuffers(polygons, vertices, slots, attributes), 1);
    }
};

TEST_F(Billboard, ReportsOneVertexAndOneTwelveBytePrimitiveAndItsNames) {
    Pixmap3D billboard(&pixmaps, 3);
    int polygons = 0, vertices = 0, slots = 0, attributes = 0;
    billboard.reportSizes(polygons, vertices, slots, attributes);
    EXPECT_EQ(polygons, 1);
    EXPECT_EQ(vertices, 1);
    EXPECT_EQ(slots, 1);
    EXPECT_EQ(attributes, 12);
    EXPECT_STREQ(billboard.className(), "Pixmap3D");
    EXPECT_EQ(billboard.isA("Pixmap3D"), 1);
    EXPECT_EQ(billboard.isA("Object3D"), 1);
    EXPECT_EQ(billboard.isA("ColorPatches3D"), 0);
    EXPECT_EQ(billboard.isA("pixmap3D"), 0);
}

TEST_F(Billboard, ChoosesItsOnePixmapAtFactorOneWhateverTheSize) {
    Pixmap3D billboard(&pixmaps, 5);
    for (float size : {0.0f, 1.0f, 1000.0f, -3.0f}) {
        float factor = 0.0f;
        EXPECT_EQ(billboard.choosePixmap({0, 0, 1}, {0, 1, 0}, size, factor), 5);
        EXPECT_EQ(factor, 1.0f);
    }
}

// In front of the eye or behind it, the primitive is queued: classifying is the camera's.
TEST_F(Billboard, QueuesATypeThreePrimitiveOnItsProjectedOrigin) {
    struct Case {
        float z;
        bool inside;
    };
    for (const Case& c : {Case{10.0f, true}, Case{-10.0f, false}}) {
        SCOPED_TRACE(c.z);
        camera.primitives.clear();
        prepare(1);
        Pixmap3D billboard(&pixmaps, 2);
        Transform3D placement;
        placement.translate({0.0f, 0.0f, c.z});
        billboard.draw(camera, placement);

        ASSERT_EQ(camera.primitives.size(), 1u);
        const RecordingCamera::Primitive& primitive = camera.primitives[0];
        EXPECT_EQ(primitive.type, BillboardPrimitive);
        EXPECT_EQ(primitive.length, 12);
        EXPECT_EQ(primitive.attributes.pixmapTable, pixmaps.handle());
        EXPECT_EQ(primitive.attributes.pixmapId, 2);
        EXPECT_EQ(primitive.attributes.factor, 1.0f);
        EXPECT_EQ(primitive.slots[0], 1);
        EXPECT_FLOAT_EQ(camera.vertex(1).z, c.z + RecordingCamera::Distance);
        EXPECT_EQ(*camera.codeAddress(0) == 0, c.inside);
        EXPECT_EQ(placement.selectedMatrix(), PointMatrix);
    }
}

// The axis is turned by the placement without its translation; the size is what the
// scale covers at the origin's distance.
TEST_F(Billboard, MeasuresItsSizeAtTheCameraSpaceOrigin) {
    prepare(1);
    WatchedPixmap billboard(&pixmaps, 1);
    Transform3D placement;
    placement.rotateDegrees({0, 0, 1}, 90.0f, nullptr);
    placement.translate({0.0f, 0.0f, 10.0f});
    billboard.draw(camera, placement);

    EXPECT_NEAR(billboard.origin.x, 0.0f, 1e-5);
    EXPECT_NEAR(billboard.origin.y, 0.0f, 1e-5);
    EXPECT_NEAR(billboard.origin.z, 10.0f, 1e-5);
    EXPECT_NEAR(billboard.axis.x, -1.0f, 1e-5);
    EXPECT_NEAR(billboard.axis.y, 0.0f, 1e-5);
    EXPECT_NEAR(billboard.axis.z, 0.0f, 1e-5);
    // Scale 1 across the view: d / sx view units, the base camera dividing nothing.
    EXPECT_FLOAT_EQ(billboard.size, RecordingCamera::Distance / RecordingCamera::HalfWidth);
}

// The placement's scale scales the image as it scales a model: the factor is the chosen
// one times the length the placement gives the frame's axis.
TEST_F(Billboard, ThePlacementsScaleScalesTheFactor) {
    for (float scale : {1.0f, 2.5f}) {
        SCOPED_TRACE(scale);
        camera.primitives.clear();
        prepare(1);
        Pixmap3D billboard(&pixmaps, 1);
        Transform3D placement;
        placement.scale(scale, scale, scale, nullptr);
        placement.rotateDegrees({0, 0, 1}, 30.0f, nullptr);
        placement.translate({0.0f, 0.0f, 10.0f});
        billboard.draw(camera, placement);
        ASSERT_EQ(camera.primitives.size(), 1u);
        EXPECT_FLOAT_EQ(camera.primitives[0].attributes.factor, scale);
    }
}

TEST_F(Billboard, AddsNothingWithoutRoomForItsVertex) {
    prepare(0);
    Pixmap3D billboard(&pixmaps, 1);
    Transform3D placement;
    billboard.draw(camera, placement);
    EXPECT_TRUE(camera.primitives.empty());
    EXPECT_EQ(camera.polygonCount(), 0);
}

}  // namespace
