/*
 * Builds small models from quads, draws them into a camera that records what it is handed, and
 * compares the records with results worked out by hand. Polygons reach their corners through
 * shared tables of positions, normals and pairs, so several tests check the table counts to see
 * that adding, refusing and removing polygons leave nothing behind. The drawing tests set a
 * shading method first, which decides whether colours come as stored or from the light list, or
 * whether polygons go to the camera's direct entry instead. Where exact lit colours matter, a
 * scripted light list supplies them. Polygon and table indices count from 1; 0 marks a refusal or
 * an unused slot.
 */
#include "objects/ColorPolygons3D.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ColorPolygons3DFixtures.h"

namespace {

// A light list whose corner colours are given by the test, and which tells what it was
// asked for.
class ScriptedLights : public Lights3D {
public:
    ScriptedLights() : Lights3D(1) {}
    // Ignores the corner records and their count and writes the scripted colours, three bytes
    // each, returning how many it wrote. A test can therefore script fewer corners than the
    // polygon has and see which count the mesh follows. The buffer behind out must have room for
    // the whole script.
    int colourCorners(const int32_t*, int, const uint8_t front[3], const uint8_t back[3], uint8_t* out) override {
        fronts.push_back({{front[0], front[1], front[2]}});
        backs.push_back({{back[0], back[1], back[2]}});
        for (size_t i = 0; i < corners.size(); ++i) std::memcpy(out + 3 * i, corners[i].rgb, 3);
        return static_cast<int>(corners.size());
    }
    // Notes the cache the mesh offers for reuse, then lets the real preparation run, so that the
    // mesh gets a genuine result to keep or drop.
    DiffuseCache* prepareDiffuse(const VertexNormal3Dtable& mesh, float ka, float kd, float ks, float ia, float n,
                                 DiffuseCache* cache) override {
        reused.push_back(cache);
        return Lights3D::prepareDiffuse(mesh, ka, kd, ks, ia, n, cache);
    }
    std::vector<Colour> corners;
    // One entry per colourCorners call, holding the colours after the mesh has applied any key
    // replacement.
    std::vector<Colour> fronts, backs;
    std::vector<const DiffuseCache*> reused;  // the cache each preparation was handed back
};

// GoogleTest builds a new fixture for each test, so tables start empty. The mesh is given pointers
// to the model's members, so model must stay declared before it: it is then constructed earlier
// and destroyed later.
class ColorPolygons3DTest : public ::testing::Test {
protected:
    Model model;
    ColorPolygons3D mesh{32, 4, &model.positions, &model.normals, &model.pairs, &model.lights, nullptr};
    RecordingCamera camera;
    Transform3D identity;
};

TEST(ColorPolygons3DConstruction, RefusesSizesAndTablesItCannotUse) {
    Model model;
    vertex3Dtable other(8);
    // Shares the model's normals but refers to another position table, so only the position side
    // of the match can fail.
    VertexNormal3Dtable foreignPairs(8, &other, &model.normals);
    struct Case {
        const char* what;
        uint32_t capacity, slots;
        vertex3Dtable* positions;
        VertexNormal3Dtable* pairs;
        int valid;
    };
    // Each row after the first changes one argument of the usable one. 0x40000000 slots of 4 bytes
    // are 2^32 bytes, which is 0 in 32 bits, and UINT32_MAX + 1 is 0 as well, so a size computed
    // without checking would look small enough to allocate.
    const Case cases[] = {
        {"usable", 8, 4, &model.positions, &model.pairs, 1},
        {"no slots", 8, 0, &model.positions, &model.pairs, 0},
        {"slots beyond the limit", 8, ColorPolygons3D::MaxSlotsPerPolygon + 1, &model.positions, &model.pairs, 0},
        {"slot bytes wrap 32 bits", 8, 0x40000000, &model.positions, &model.pairs, 0},
        {"capacity + 1 wraps", UINT32_MAX, 4, &model.positions, &model.pairs, 0},
        {"no position table", 8, 4, nullptr, &model.pairs, 0},
        {"no pair table", 8, 4, &model.positions, nullptr, 0},
        {"pairs over other tables", 8, 4, &model.positions, &foreignPairs, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColorPolygons3D mesh(c.capacity, c.slots, c.positions, &model.normals, c.pairs, &model.lights,
                             new Transform3D);
        EXPECT_EQ(mesh.isValid(), c.valid);
    }
}

TEST(ColorPolygons3DConstruction, TypeTestNamesItselfAndItsBase) {
    Model model;
    ColorPolygons3D mesh(4, 3, &model.positions, &model.normals, &model.pairs, &model.lights, nullptr);
    EXPECT_STREQ(mesh.className(), "ColorPolygons3D");
    EXPECT_EQ(mesh.isA("ColorPolygons3D"), 1);
    EXPECT_EQ(mesh.isA("Object3D"), 1);
    EXPECT_EQ(mesh.isA("TexturePolygons3D"), 0);
    EXPECT_EQ(mesh.isA("colorpolygons3d"), 0);
}

TEST_F(ColorPolygons3DTest, ReportSizesFollowTheShadingMethod) {
    addQuad(mesh, quadAt(5), {{1, 2, 3}});
    addQuad(mesh, quadAt(6), {{1, 2, 3}});
    // Method 2 needs a colour for each corner, so 4 slots times 3 bytes gives 12. The others need
    // a single colour of 3 bytes, and so does 9, the largest number tried.
    const struct {
        int method, attributeBytes;
    } cases[] = {{0, 3}, {1, 3}, {2, 12}, {3, 3}, {4, 3}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        mesh.setShadingMethod(c.method);
        int polygons, vertices, slots, attributeBytes;
        mesh.reportSizes(polygons, vertices, slots, attributeBytes);
        EXPECT_EQ(polygons, 2);
        EXPECT_EQ(vertices, 64);  // the position table's capacity
        EXPECT_EQ(slots, 4);
        EXPECT_EQ(attributeBytes, c.attributeBytes);
    }
}

TEST_F(ColorPolygons3DTest, AddingByVerticesSharesCornersAndKeepsAtMostTheSlots) {
    Quad quad = quadAt(5);
    // Five corners are offered to a mesh with 4 slots. The fifth has a position and a normal found
    // nowhere else, so taking it would show in all the table counts below.
    const Vector3D positions[5] = {quad.positions[0], quad.positions[1], quad.positions[2], quad.positions[3],
                                   {7, 7, 7}};
    const Vector3D normals[5] = {quad.normals[0], quad.normals[0], quad.normals[0], quad.normals[0], {0, 0, 1}};
    const uint8_t front[3] = {10, 20, 30}, back[3] = {40, 50, 60};
    EXPECT_EQ(mesh.addPolygonByVertices(positions, normals, 5, front, back, 0, 1), 1u);
    EXPECT_EQ(model.positions.count(), 4u);  // the fifth corner was not taken
    EXPECT_EQ(model.normals.count(), 1u);    // one normal shared by all corners
    EXPECT_EQ(model.pairs.count(), 4u);

    uint8_t gotFront[3], gotBack[3];
    ASSERT_EQ(mesh.getColours(1, gotFront, gotBack), 1);
    EXPECT_EQ(std::vector<int>(gotFront, gotFront + 3), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(std::vector<int>(gotBack, gotBack + 3), (std::vector<int>{40, 50, 60}));
    Vector3D centre;
    // The corners' x values -0.5, 0.5, 0.5 and -0.5 average to 0, and y is 5 throughout. Including
    // the fifth corner would have moved the centre to x = 1.4 and y = 5.4.
    ASSERT_EQ(mesh.polygonCentroid(1, centre), 1);
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 5.0f);
    EXPECT_FLOAT_EQ(centre.z, 0.0f);

    // A polygon without corners is refused with index 0 and takes no entry, so index 2 still names
    // nothing.
    EXPECT_EQ(mesh.addPolygonByVertices(positions, normals, 0, front, back, 0, 1), 0u);
    EXPECT_EQ(mesh.getColours(2, gotFront, gotBack), 0);
    EXPECT_EQ(mesh.polygonCentroid(2, centre), 0);
}

TEST(ColorPolygons3DAdding, ARefusedPolygonLeavesEveryTableAsItWas) {
    // Room for five pairs: the second quad gets one pair and is refused at its second.
    Model pairsFull(32, 5);
    ColorPolygons3D mesh(8, 4, &pairsFull.positions, &pairsFull.normals, &pairsFull.pairs, &pairsFull.lights,
                         nullptr);
    ASSERT_NE(addQuad(mesh, quadAt(5), {{1, 1, 1}}), 0u);
    EXPECT_EQ(addQuad(mesh, quadAt(8), {{2, 2, 2}}), 0u);
    EXPECT_EQ(pairsFull.positions.count(), 4u);
    // Both quads have the same normal, so undoing the refused one must give up only its own use of
    // it; the first quad still needs the entry.
    EXPECT_EQ(pairsFull.normals.count(), 1u);
    EXPECT_EQ(pairsFull.pairs.count(), 4u);
    EXPECT_EQ(mesh.count(), 1u);

    // A full polygon table gives the corners' pairs back as well.
    Model model;
    ColorPolygons3D single(1, 4, &model.positions, &model.normals, &model.pairs, &model.lights, nullptr);
    ASSERT_NE(addQuad(single, quadAt(5), {{1, 1, 1}}), 0u);
    EXPECT_EQ(addQuad(single, quadAt(8), {{2, 2, 2}}), 0u);
    EXPECT_EQ(model.positions.count(), 4u);
    EXPECT_EQ(model.pairs.count(), 4u);
}

TEST_F(ColorPolygons3DTest, RemovingAPolygonReleasesItsPairs) {
    const uint32_t first = addQuad(mesh, quadAt(5), {{1, 1, 1}});
    const uint32_t second = addQuad(mesh, quadAt(8), {{2, 2, 2}});
    ASSERT_EQ(model.pairs.count(), 8u);
    EXPECT_EQ(mesh.removePolygon(first), 2);
    EXPECT_EQ(mesh.removePolygon(first), 0);
    // The second quad's four pairs remain. The released pairs also gave up their positions, which
    // no other pair used.
    EXPECT_EQ(model.pairs.count(), 4u);
    EXPECT_EQ(model.positions.count(), 4u);

    // By pairs: the polygon takes no reference, so it reuses the second quad's corners.
    const int32_t corners[3] = {5, 6, 7};
    const uint8_t colour[3] = {3, 3, 3};
    // Removal does not renumber: the second quad's pairs are still 5 to 8 although 1 to 4 are
    // gone, so these corner numbers remain usable.
    EXPECT_NE(mesh.addPolygonByPairs(corners, 3, colour, colour, 1), 0u);
    EXPECT_EQ(model.pairs.count(), 4u);

    // Clearing the mesh also empties the shared tables, including the pairs the polygon added by
    // pairs was borrowing. Indices handed out earlier name nothing afterwards.
    mesh.clearAll();
    EXPECT_EQ(mesh.count(), 0u);
    EXPECT_EQ(model.pairs.count(), 0u);
    EXPECT_EQ(model.positions.count(), 0u);
    EXPECT_EQ(model.normals.count(), 0u);
    EXPECT_EQ(mesh.removePolygon(second), 0);
}

TEST_F(ColorPolygons3DTest, PercentageIsClamped) {
    mesh.setPercentage(150);
    EXPECT_EQ(mesh.percentage(), 100);
    mesh.setPercentage(-5);
    EXPECT_EQ(mesh.percentage(), 0);
}

TEST_F(ColorPolygons3DTest, ThinningDrawsWhereTheRunningShareReaches100) {
    mesh.setShadingMethod(StoredColour);
    for (uint8_t i = 1; i <= 10; ++i) ASSERT_EQ(addQuad(mesh, quadAt(5 + i), {{i, 0, 0}}), i);
    // The share grows by the percentage at each polygon; on reaching 100 the polygon is drawn and
    // 100 is taken off, keeping the rest. At 30 it runs 30, 60, 90, 120: polygon 4 is drawn and 20
    // remains. Then 50, 80, 110 draws polygon 7, and 40, 70, 100 draws polygon 10. Resetting to 0
    // instead would draw 4 and 8.
    const struct {
        int percentage;
        std::vector<int> drawn;  // red of the front colour = polygon index
    } cases[] = {{30, {4, 7, 10}}, {50, {2, 4, 6, 8, 10}}, {0, {}}, {100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percentage);
        camera.allocateBuffers(64, 256, 4, 80);
        // Recorded polygons hold slot pointers obtained from the camera before its buffers were
        // set up again, so the old records go too.
        camera.polygons.clear();
        mesh.setPercentage(c.percentage);
        mesh.draw(camera, identity);
        EXPECT_EQ(camera.firstBytes(), c.drawn);
    }
}

TEST_F(ColorPolygons3DTest, StoredColourFollowsFacingAndBackFaces) {
    // Three of this quad's normals point away from the eye and one towards it. A single corner
    // facing the eye is enough for the polygon to count as front, so it keeps colour 3 and
    // survives with back faces off.
    Quad mixed = quadAt(7, false);
    mixed.normals[2] = {0, -1, 0};  // one corner turned towards the eye
    addQuad(mesh, quadAt(5, true), {{1, 0, 0}}, {{101, 0, 0}});
    addQuad(mesh, quadAt(6, false), {{2, 0, 0}}, {{102, 0, 0}});
    addQuad(mesh, mixed, {{3, 0, 0}}, {{103, 0, 0}});
    for (int method : {StoredColour, OutlineOnly}) {
        SCOPED_TRACE(method);
        mesh.setShadingMethod(method);
        for (int backFaces : {1, 0}) {
            camera.allocateBuffers(64, 256, 4, 80);
            camera.polygons.clear();
            mesh.setBackFaces(backFaces);
            mesh.draw(camera, identity);
            std::vector<int> types;
            for (const auto& polygon : camera.polygons) types.push_back(polygon.type);
            // Outlines carry the colour of their lines as the fills do.
            EXPECT_EQ(camera.firstBytes(), backFaces ? (std::vector<int>{1, 102, 3}) : (std::vector<int>{1, 3}));
            // Fills are added as type 1 and outlines as type 8. With back faces off, only the
            // second quad is missing, as all its normals point away.
            EXPECT_EQ(types, std::vector<int>(backFaces ? 3 : 2, method == StoredColour ? 1 : 8));
        }
    }
}

TEST_F(ColorPolygons3DTest, DrawingMovesTheModelWithTheGivenTransform) {
    mesh.setShadingMethod(StoredColour);
    addQuad(mesh, quadAt(5, true), {{1, 0, 0}}, {{101, 0, 0}});
    // Turned half round about z the quad stands behind the eye, showing its back.
    Transform3D halfTurn;
    // The turn takes the corners from y = 5 to y = -5 and the normals from (0, -1, 0) to (0, 1,
    // 0), away from the eye, which selects the back colour 101.
    halfTurn.rotateDegrees({0, 0, 1}, 180.0f, nullptr);
    mesh.draw(camera, halfTurn);
    EXPECT_EQ(camera.firstBytes(), (std::vector<int>{101}));
    // The copies lived for that draw only.
    EXPECT_EQ(model.positions.currentVertices(), reinterpret_cast<const Vector3D*>(model.positions.items()));
    // Addresses are compared, not values: the table must point at its own entries again, or later
    // readers would get the moved copies.
    EXPECT_EQ(model.normals.currentVertices(), reinterpret_cast<const Vector3D*>(model.normals.items()));

    // transformFrame moves the model for good.
    mesh.transformFrame(halfTurn);
    Vector3D position;
    ASSERT_EQ(model.positions.getVertex(1, position), 1);
    // The sine of a half turn is not exactly 0 in floating point, hence the tolerance.
    EXPECT_NEAR(position.y, -5.0f, 1e-5);
}

TEST_F(ColorPolygons3DTest, EveryPositionIsProjectedOnceAndPolygonsCarryVertexNumbers) {
    mesh.setShadingMethod(StoredColour);
    // Two quads sharing an edge: six positions, eight corners.
    Quad left = quadAt(5, true, -0.5f), right = quadAt(5, true, 0.5f);
    addQuad(mesh, left, {{1, 0, 0}});
    addQuad(mesh, right, {{2, 0, 0}});
    ASSERT_EQ(model.positions.count(), 6u);
    int before;
    ASSERT_NE(camera.allocateVertices(3, before), nullptr);  // another object drew first

    mesh.draw(camera, identity);
    // Space is taken for the table's capacity of 64, not for the 6 positions in use, so a
    // position's number can be turned into a camera vertex by adding a fixed offset.
    EXPECT_EQ(camera.vertexCount(), 3 + 64);  // the whole position table, once
    ASSERT_EQ(camera.polygons.size(), 2u);
    // Position p is camera vertex 3 + p; the right quad reuses positions 2 and 3.
    EXPECT_EQ(camera.slotsOf(0), (std::vector<int>{4, 5, 6, 7}));
    // The right quad's corners are positions 2, 5, 6 and 3, because its left edge was already
    // stored. Adding the offset of 3 gives 5, 8, 9 and 6.
    EXPECT_EQ(camera.slotsOf(1), (std::vector<int>{5, 8, 9, 6}));
}

TEST_F(ColorPolygons3DTest, ACornerThatNamesNoPairEndsThePolygonsVertexList) {
    mesh.setShadingMethod(StoredColour);
    addQuad(mesh, quadAt(5), {{1, 0, 0}});
    // Pair 999 does not exist, yet the polygon is accepted; the bad number only matters when
    // drawing. The list ends there, so the valid pair 3 after it is not moved up and the remaining
    // slots are 0.
    const int32_t corners[4] = {1, 2, 999, 3};
    const uint8_t colour[3] = {2, 0, 0};
    ASSERT_NE(mesh.addPolygonByPairs(corners, 4, colour, colour, 1), 0u);
    mesh.draw(camera, identity);
    ASSERT_EQ(camera.polygons.size(), 2u);
    EXPECT_EQ(camera.slotsOf(1), (std::vector<int>{1, 2, 0, 0}));
}

TEST_F(ColorPolygons3DTest, ACameraThatRefusesEndsOrThinsTheDraw) {
    mesh.setShadingMethod(StoredColour);
    for (uint8_t i = 1; i <= 3; ++i) addQuad(mesh, quadAt(5 + i), {{i, 0, 0}});
    struct Case {
        const char* what;
        int polygons, vertices, slots;
        std::vector<int> drawn;
    };
    // A full polygon buffer costs only the polygons that no longer fit. The other two cases draw
    // nothing: 63 vertices cannot hold the 64-entry position table, though just 12 positions are
    // used, and 3 slots cannot hold a 4-slot polygon.
    const Case cases[] = {
        {"polygon buffer holds two", 2, 256, 4, {1, 2}},
        {"too few vertices", 64, 63, 4, {}},
        {"records shorter than the polygons", 64, 256, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCamera small(c.polygons, c.vertices, c.slots, 80);
        mesh.draw(small, identity);
        EXPECT_EQ(small.firstBytes(), c.drawn);
        // The tables must return to their own entries even when the camera ends the draw early.
        EXPECT_EQ(model.positions.currentVertices(), reinterpret_cast<const Vector3D*>(model.positions.items()));
    }
}

TEST(ColorPolygons3DLit, FlatAndCornerColoursComeFromTheLightList) {
    Model model;
    ScriptedLights lights;
    ColorPolygons3D mesh(8, 4, &model.positions, &model.normals, &model.pairs, &lights, nullptr);
    addQuad(mesh, quadAt(5), {{1, 1, 1}});
    // Three colours are scripted for a quad of four corners. The blue values 30, 31 and 33 sum to
    // 94, so their mean of 31.33 shows that the fraction is cut off.
    lights.corners = {{{10, 20, 30}}, {{11, 21, 31}}, {{12, 22, 33}}};
    Transform3D identity;

    RecordingCamera flat;
    mesh.setShadingMethod(FlatLit);
    mesh.draw(flat, identity);
    ASSERT_EQ(flat.polygons.size(), 1u);
    EXPECT_EQ(flat.polygons[0].type, 1);
    EXPECT_EQ(flat.polygons[0].attributes, (std::vector<uint8_t>{11, 21, 31}));  // the truncated mean

    RecordingCamera corners;
    mesh.setShadingMethod(CornerLit);
    mesh.draw(corners, identity);
    ASSERT_EQ(corners.polygons.size(), 1u);
    EXPECT_EQ(corners.polygons[0].type, 2);
    // Nine bytes, not twelve: the attribute length follows the number of corners the light list
    // returned, not the mesh's slots.
    EXPECT_EQ(corners.polygons[0].attributes, (std::vector<uint8_t>{10, 20, 30, 11, 21, 31, 12, 22, 33}));
}

TEST(ColorPolygons3DLit, KeyColourIsReplacedOnlyBeforeLighting) {
    Model model;
    ScriptedLights lights;
    lights.corners = {{{50, 50, 50}}};
    ColorPolygons3D mesh(8, 4, &model.positions, &model.normals, &model.pairs, &lights, nullptr);
    // Front and back both equal the key, so the replacement has to happen on each side whichever
    // one the lighting uses.
    addQuad(mesh, quadAt(5), {{7, 7, 7}}, {{7, 7, 7}});
    const uint8_t key[3] = {7, 7, 7}, replacement[3] = {200, 100, 0};
    mesh.setColourKey(key, replacement);
    Transform3D identity;

    for (int method : {FlatLit, CornerLit}) {
        SCOPED_TRACE(method);
        RecordingCamera camera;
        lights.fronts.clear();
        lights.backs.clear();
        mesh.setShadingMethod(method);
        mesh.draw(camera, identity);
        ASSERT_EQ(lights.fronts.size(), 1u);
        EXPECT_EQ(std::vector<int>(lights.fronts[0].rgb, lights.fronts[0].rgb + 3), (std::vector<int>{200, 100, 0}));
        EXPECT_EQ(std::vector<int>(lights.backs[0].rgb, lights.backs[0].rgb + 3), (std::vector<int>{200, 100, 0}));
    }
    RecordingCamera stored;
    mesh.setShadingMethod(StoredColour);
    mesh.draw(stored, identity);
    ASSERT_EQ(stored.polygons.size(), 1u);
    EXPECT_EQ(stored.polygons[0].attributes, (std::vector<uint8_t>{7, 7, 7}));
}

TEST(ColorPolygons3DLit, BackFacesOffDropsPolygonsLitFromBehind) {
    Model model;
    ColorPolygons3D mesh(8, 4, &model.positions, &model.normals, &model.pairs, &model.lights, nullptr);
    addQuad(mesh, quadAt(5, true), {{100, 100, 100}});
    addQuad(mesh, quadAt(6, false), {{100, 100, 100}}, {{50, 50, 50}});
    mesh.setShadingMethod(CornerLit);
    Transform3D identity;
    RecordingCamera both, front;
    mesh.setBackFaces(1);
    mesh.draw(both, identity);
    ASSERT_EQ(both.polygons.size(), 2u);
    mesh.setBackFaces(0);
    mesh.draw(front, identity);
    ASSERT_EQ(front.polygons.size(), 1u);
    // Lit colours depend on the light, so the quad is recognised by its vertex numbers. They are
    // comparable because both cameras start empty and number the vertices alike.
    EXPECT_EQ(front.slotsOf(0), both.slotsOf(0));  // the quad lit from the front stays
}

TEST(ColorPolygons3DLit, LightingIsKeptBetweenDrawsOnlyWhenAsked) {
    Model model;
    ScriptedLights lights;
    lights.corners = {{{1, 1, 1}}};
    ColorPolygons3D mesh(8, 4, &model.positions, &model.normals, &model.pairs, &lights, nullptr);
    addQuad(mesh, quadAt(5), {{1, 1, 1}});
    mesh.setShadingMethod(FlatLit);
    Transform3D identity;
    RecordingCamera camera;
    const auto draw = [&] {
        // Each draw takes 64 camera vertices, so the five draws in this test would need 320 of the
        // 256 available; setting the buffers up again makes room.
        camera.allocateBuffers(64, 256, 4, 80);
        mesh.draw(camera, identity);
    };

    draw();
    draw();
    EXPECT_EQ(lights.reused, (std::vector<const DiffuseCache*>{nullptr, nullptr}));

    mesh.setKeepLighting(1);
    lights.reused.clear();
    draw();
    draw();
    ASSERT_EQ(lights.reused.size(), 2u);
    // The earlier draws kept nothing, so the first draw after switching keeping on still has no
    // cache to offer; only the second can hand one back.
    EXPECT_EQ(lights.reused[0], nullptr);
    EXPECT_NE(lights.reused[1], nullptr);

    // Releasing drops the kept cache but leaves keeping switched on, so the next draw starts from
    // a null cache again.
    mesh.releaseLighting();
    lights.reused.clear();
    draw();
    EXPECT_EQ(lights.reused, (std::vector<const DiffuseCache*>{nullptr}));
}

TEST(ColorPolygons3DSorted, HandsPolygonsNearestFirstToTheDirectEntryAndAddsNone) {
    Model model;
    ColorPolygons3D mesh(8, 4, &model.positions, &model.normals, &model.pairs, &model.lights, nullptr);
    // Added far to near on purpose, so that drawing in insertion order would fail. After the shift
    // by 1 the depths are 10, 4 and -19, the last lying behind the eye at y = -10.
    addQuad(mesh, quadAt(9), {{1, 0, 0}});
    addQuad(mesh, quadAt(3), {{2, 0, 0}});
    addQuad(mesh, quadAt(-20), {{3, 0, 0}});  // behind the eye: classified out
    mesh.setShadingMethod(SortedPath);
    RecordingCamera camera;
    int before;
    camera.allocateVertices(2, before);
    Transform3D shift;
    shift.translate({0, 1, 0});
    mesh.draw(camera, shift);

    EXPECT_TRUE(camera.polygons.empty());
    ASSERT_EQ(camera.direct.size(), 2u);
    EXPECT_EQ(camera.direct[0].front[0], 2);
    // The nearer quad was added second and owns positions 5 to 8; the two vertices allocated
    // beforehand move them up by 2.
    EXPECT_EQ(camera.direct[0].vertexNumbers, (std::vector<int>{2 + 5, 2 + 6, 2 + 7, 2 + 8}));
    EXPECT_EQ(camera.direct[0].fullyInside, 1);
    EXPECT_EQ(camera.direct[1].front[0], 1);
    // Corners as drawn: moved by the transform.
    ASSERT_EQ(camera.direct[1].corners.size(), 4u);
    EXPECT_FLOAT_EQ(camera.direct[1].corners[0].position.y, 10.0f);
    // A translation moves positions but must leave normals unchanged.
    EXPECT_FLOAT_EQ(camera.direct[1].corners[0].normal.y, -1.0f);
}

}  // namespace
