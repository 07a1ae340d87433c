/*
 * Checks how a Bezier patch hands its texture down to the quadrilaterals it is split into. The
 * mapping tests add a control net, set images, corner coordinates and flags on the patch, and read
 * back what the camera would receive for a quadrilateral. A texture can be set before or after a
 * split, because asking for the polygon object brings the quadrilaterals up to date. Patches and
 * polygons are numbered from 1.
 */
#include "objects/TexturePatches3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "objects/TexturePolygons3D.h"
#include "tests/objects/ColorPatches3DFixtures.h"

namespace {

using TexturedScene = BasicPatchScene<TexturePatches3D, TexturePolygons3D, PixmapSource*, int>;
using Pairs = std::vector<std::array<int32_t, 2>>;

TexturedScene makeScene(Capacities sizes) { return TexturedScene(sizes, nullptr, 1); }

// The (u, v) the camera would be given for a quadrilateral's side, corner by corner.
Pairs coordinates(TexturedScene& scene, uint32_t polygon, bool back) {
    // The record holds the polygon number at byte 4 and its flags at byte 8. The owner handle in
    // bytes 0 to 3 stays zero, since the polygon object is asked directly. RecordTextureOnly is
    // what lets the lighting pointer be null.
    uint8_t attributes[12] = {};
    std::memcpy(attributes + 4, &polygon, sizeof polygon);
    attributes[8] = RecordTextureOnly | (back ? RecordBackSide : 0);
    PixmapSource* pixmaps = nullptr;
    int image = 0;
    uint8_t* records = nullptr;
    EXPECT_EQ(scene.polygons->textureRecords16(4, attributes, nullptr, pixmaps, image, records), 1);
    Pairs pairs(4);
    for (int k = 0; k < 4 && records; ++k) std::memcpy(pairs[k].data(), records + 16 * k, 8);
    return pairs;
}

// Corners in their order: at net[0][0], net[0][3], net[3][0], net[3][3].
struct Corners {
    // In the squares below u follows the first net index and v the second: net[3][0] has (63, 0)
    // and net[0][3] has (0, 63).
    int32_t uv[4][2];
};
const Corners Square63 = {{{0, 0}, {0, 63}, {63, 0}, {63, 63}}};
const Corners Square64 = {{{0, 0}, {0, 64}, {64, 0}, {64, 64}}};

// net[r][c] = (x[r], y[c], 0).
ControlNet gridNet(const float (&x)[4], const float (&y)[4]) {
    ControlNet net;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) net.point[r][c] = {x[r], y[c], 0.0f};
    return net;
}

const float Even[4] = {0, 1, 2, 3};
const float Gathered[4] = {0, 0, 0, 3};  // the surface runs 3 t^3: one eighth of the way at t = 1/2
const float Pinched[4] = {0, 0, 0, 0};

TEST(TexturePatches3D, FlatEvenSquareMapsItsCornersByHalves) {
    TexturedScene scene = makeScene({1, 4, 9});
    ASSERT_EQ(scene.add(gridNet(Even, Even)), 1u);
    ASSERT_EQ(scene.patches.split(1, 1, 0, nullptr), 1);

    const Corners back = {{{10, 10}, {10, 20}, {20, 10}, {20, 20}}};
    ASSERT_EQ(scene.patches.setPatchTexture(1, 5, 7, Square63.uv, back.uv, 1, 2), 1);
    // The texture reaches the quadrilaterals with the next split, which setting it asks for.
    EXPECT_EQ(scene.patches.polygonObject(), scene.polygons);

    // 63 x 0.5 = 31.5, truncated.
    EXPECT_EQ(coordinates(scene, 1, false), (Pairs{{0, 0}, {31, 0}, {31, 31}, {0, 31}}));
    EXPECT_EQ(coordinates(scene, 4, false), (Pairs{{31, 31}, {63, 31}, {63, 63}, {31, 63}}));
    // On the back, 10 + (20 - 10) x 0.5 = 15.
    EXPECT_EQ(coordinates(scene, 1, true), (Pairs{{10, 10}, {15, 10}, {15, 15}, {10, 15}}));
    int32_t frontImage = 0, backImage = 0;
    int frontFlags = 0, backFlags = 0;
    ASSERT_EQ(scene.polygons->getPolygonTexture(2, frontImage, backImage, &frontFlags, &backFlags), 1);
    EXPECT_EQ(frontImage, 5);
    EXPECT_EQ(backImage, 7);
    EXPECT_EQ(frontFlags, 1);
    EXPECT_EQ(backFlags, 2);
}

// The row and column parameters follow the distance along the surface, not the grid index.
TEST(TexturePatches3D, UnequalSpacingMovesTheCoordinatesByChordLength) {
    TexturedScene scene = makeScene({1, 4, 9});
    ASSERT_EQ(scene.add(gridNet(Gathered, Gathered)), 1u);
    ASSERT_EQ(scene.patches.setPatchTexture(1, 3, 0, Square64.uv, Square64.uv, 0, 0), 1);
    ASSERT_EQ(scene.patches.split(1, 1, 0, nullptr), 1);
    // The middle vertex lies at 3 x 0.5^3 = 0.375 of a length of 3, one eighth of the way, so it
    // takes 64 / 8 = 8 and not the 32 its grid index would give.
    EXPECT_EQ(coordinates(scene, 1, false), (Pairs{{0, 0}, {8, 0}, {8, 8}, {0, 8}}));
    EXPECT_EQ(coordinates(scene, 4, false), (Pairs{{8, 8}, {64, 8}, {64, 64}, {8, 64}}));
}

// A row or column of coincident grid vertices has no length to divide by: its vertices
// are mapped as if evenly spaced.
TEST(TexturePatches3D, CoincidentGridVerticesAreMappedAsEvenlySpaced) {
    struct Case {
        const char* name;
        ControlNet net;
    };
    // In the first case only the column direction has no length; in the second neither has. Both
    // must give 64 x 0.5 = 32 at the middle vertex, where dividing by the zero length would give
    // no usable number.
    const Case cases[] = {{"columns pinched", gridNet(Even, Pinched)}, {"one point", gridNet(Pinched, Pinched)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TexturedScene scene = makeScene({1, 4, 9});
        ASSERT_EQ(scene.add(c.net, 1), 1u);
        ASSERT_EQ(scene.patches.setPatchTexture(1, 3, 0, Square64.uv, Square64.uv, 0, 0), 1);
        ASSERT_EQ(scene.patches.split(1, 1, 1, nullptr), 1);
        EXPECT_EQ(coordinates(scene, 1, false), (Pairs{{0, 0}, {32, 0}, {32, 32}, {0, 32}}));
    }
}

TEST(TexturePatches3D, BackFlagsOfAllOnesTakeTheFrontFlags) {
    struct Case {
        int backFlags, stored;
    };
    // Both 0xFF and -1 have a low byte of all ones, and both become the front's 3. The 6 shows
    // that another value is kept as given.
    for (const Case& c : {Case{0xFF, 3}, Case{-1, 3}, Case{6, 6}}) {
        SCOPED_TRACE(c.backFlags);
        TexturedScene scene = makeScene({1, 1, 4});
        ASSERT_EQ(scene.add(gridNet(Even, Even)), 1u);
        ASSERT_EQ(scene.patches.setPatchTexture(1, 2, 2, Square63.uv, Square63.uv, 3, c.backFlags), 1);

        int32_t frontImage, backImage, front[4][2], back[4][2];
        int frontFlags, backFlags;
        ASSERT_EQ(scene.patches.getPatchTexture(1, frontImage, backImage, front, back, frontFlags, backFlags), 1);
        EXPECT_EQ(backFlags, c.stored);
        EXPECT_EQ(std::memcmp(front, Square63.uv, sizeof front), 0);
        // Called for its effect: it carries out the pending split, without which polygon 1 would
        // not hold the patch's flags yet.
        scene.patches.polygonObject();
        ASSERT_EQ(scene.polygons->getPolygonTexture(1, frontImage, backImage, &frontFlags, &backFlags), 1);
        EXPECT_EQ(frontFlags, 3);
        EXPECT_EQ(backFlags, c.stored);
    }
}

TEST(TexturePatches3D, PatchWithoutImagesStaysUntextured) {
    TexturedScene scene = makeScene({1, 4, 9});
    ASSERT_EQ(scene.add(gridNet(Even, Even)), 1u);
    ASSERT_EQ(scene.patches.setPatchTexture(1, 0, 0, Square63.uv, Square63.uv, 1, 1), 1);
    ASSERT_EQ(scene.patches.split(1, 1, 0, nullptr), 1);
    ASSERT_EQ(scene.polygons->count(), 4u);
    for (uint32_t polygon = 1; polygon <= 4; ++polygon) {
        // Starting at -1 shows that the call wrote the zeros checked below. The front flags were
        // set to 1 on the patch, yet a side without an image passes on neither its flags nor its
        // coordinates.
        int32_t frontImage = -1, backImage = -1;
        int frontFlags = -1, backFlags = -1;
        ASSERT_EQ(scene.polygons->getPolygonTexture(polygon, frontImage, backImage, &frontFlags, &backFlags), 1);
        EXPECT_EQ(frontImage, 0);
        EXPECT_EQ(backImage, 0);
        EXPECT_EQ(frontFlags, 0);
        EXPECT_EQ(coordinates(scene, polygon, false), (Pairs{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    }

    // A textured patch split into a plain polygon object is split the same way.
    ASSERT_EQ(scene.patches.setPatchTexture(1, 4, 4, Square63.uv, Square63.uv, 0, 0), 1);
    vertex3Dtable positions(9), normals(9);
    VertexNormal3Dtable pairs(9, &positions, &normals);
    ColorPolygons3D plain(4, 4, &positions, &normals, &pairs, &scene.lights, nullptr);
    EXPECT_EQ(scene.patches.split(1, 1, 0, &plain), 1);
    EXPECT_EQ(plain.count(), 4u);
}

TEST(TexturePatches3D, TakesOnlyTexturePolygonsAsItsPolygonObject) {
    TexturedScene scene = makeScene({1, 1, 4});
    vertex3Dtable positions(4), normals(4);
    VertexNormal3Dtable pairs(4, &positions, &normals);
    ColorPolygons3D plain(1, 4, &positions, &normals, &pairs, &scene.lights, nullptr);
    EXPECT_EQ(scene.patches.setPolygonObject(&plain, {2, 2, 0}), scene.polygons);
    // The call returns the current object whether it accepts or refuses, so the split settings
    // tell the two apart: a refusal leaves u at 0, the accepted object below brings it to 2.
    EXPECT_EQ(scene.patches.splitSettings().u, 0);
    EXPECT_EQ(scene.patches.setPolygonObject(nullptr, {2, 2, 0}), scene.polygons);

    auto* textured = new TexturePolygons3D(1, 4, &positions, &normals, &pairs, &scene.lights, nullptr, 1, nullptr);
    EXPECT_EQ(scene.patches.setPolygonObject(textured, {2, 2, 0}), scene.polygons);
    EXPECT_EQ(scene.patches.splitSettings().u, 2);
    // The scene's own polygons go back in before the delete, so the patches no longer refer to the
    // object being freed.
    EXPECT_EQ(scene.patches.setPolygonObject(scene.polygons, {0, 0, 0}), textured);
    delete textured;
}

TEST(TexturePatches3D, TypeTestAndPatchesNotInUse) {
    TexturedScene scene = makeScene({2, 1, 4});
    EXPECT_EQ(scene.patches.isValid(), 1);
    EXPECT_STREQ(scene.patches.className(), "TexturePatches3D");
    for (const char* name : {"TexturePatches3D", "ColorPatches3D", "Object3D"})
        EXPECT_EQ(scene.patches.isA(name), 1) << name;
    EXPECT_EQ(scene.patches.isA("TexturePolygons3D"), 0);

    // Nothing has been added, so no patch is in use: 0 is below the first number, 1 is within the
    // capacity of 2 but empty, and 3 is beyond it.
    for (uint32_t index : {0u, 1u, 3u}) {
        EXPECT_EQ(scene.patches.setPatchTexture(index, 1, 1, Square63.uv, Square63.uv, 0, 0), 0) << index;
        int32_t images[2], corners[2][4][2];
        int flags[2];
        EXPECT_EQ(scene.patches.getPatchTexture(index, images[0], images[1], corners[0], corners[1], flags[0], flags[1]),
                  0);
    }
}

}  // namespace
