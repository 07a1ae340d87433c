#include "objects/ColorPatches3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/objects/ColorPatches3DFixtures.h"

namespace {

TEST(ColorPatches3D, SplitCubicHalvesAtOneHalfAndCanTakeItsMidpoint) {
    PatchScene scene({1, 1, 4});
    Vector3D p[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, r[4];
    scene.patches.splitCubic(p[0], p[1], p[2], p[3], r[0], r[1], r[2], r[3], nullptr);
    const float left[4] = {0.0f, 0.5f, 1.0f, 1.5f}, right[4] = {1.5f, 2.0f, 2.5f, 3.0f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p[k], (Vector3D{left[k], 0, 0})) << k;
        EXPECT_EQ(r[k], (Vector3D{right[k], 0, 0})) << k;
    }

    // A given midpoint ends the left half and starts the right; the rest is computed.
    Vector3D q[4] = {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}}, s[4];
    const Vector3D stored{1.5f, 2.25f, 7.0f};
    scene.patches.splitCubic(q[0], q[1], q[2], q[3], s[0], s[1], s[2], s[3], &stored);
    EXPECT_EQ(q[3], stored);
    EXPECT_EQ(s[0], stored);
    EXPECT_EQ(q[1], (Vector3D{0, 1.5f, 0}));
    EXPECT_EQ(q[2], (Vector3D{0.75f, 2.25f, 0}));
    EXPECT_EQ(s[1], (Vector3D{2.25f, 2.25f, 0}));
    EXPECT_EQ(s[2], (Vector3D{3, 1.5f, 0}));
}

TEST(ColorPatches3D, CornerNormalsCrossTheBorderTangentsWithOneSign) {
    ControlNet firstColumnPinched = planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    for (int r = 0; r < 4; ++r) firstColumnPinched.point[r][0] = {0, 0, 0};
    ControlNet reversedRows = planeNet({3, 0, 0}, {-1, 0, 0}, {0, 1, 0});
    const float h = 0.70710678f;
    struct Case {
        const char* name;
        ControlNet net;
        Vector3D normal;
    };
    const Case cases[] = {
        {"flat, rows along +x, columns along +y", planeNet({5, 5, 0}, {1, 0, 0}, {0, 1, 0}), {0, 0, 1}},
        {"rows along -x turn the normal over", reversedRows, {0, 0, -1}},
        {"tilted plane z = x", planeNet({0, 0, 0}, {1, 0, 1}, {0, 1, 0}), {-h, 0, h}},
        {"all points coincide", planeNet({2, 3, 4}, {0, 0, 0}, {0, 0, 0}), {0, 0, 1}},
        // At (0, 0) the walk down the pinched column finds nothing and turns along the last row.
        {"first column pinched to one point", firstColumnPinched, {0, 0, 1}},
    };
    PatchScene scene({1, 1, 4});
    for (const Case& c : cases) {
        for (int corner = 0; corner < 4; ++corner) {
            SCOPED_TRACE(testing::Message() << c.name << ", corner " << corner);
            Vector3D normal;
            scene.patches.cornerNormal(c.net, corner / 2 * 3, corner % 2 * 3, normal);
            EXPECT_VECTOR_NEAR(normal, c.normal, 1e-6);
        }
    }
    // An index that is no corner stands for the far one, and reads nothing outside the net.
    Vector3D normal, farCorner;
    scene.patches.cornerNormal(cases[2].net, 7, -1, normal);
    scene.patches.cornerNormal(cases[2].net, 3, 3, farCorner);
    EXPECT_EQ(normal, farCorner);
}

TEST(ColorPatches3D, ZeroExponentsGiveOneQuadrilateralFromTheCornerPoints) {
    PatchScene scene({1, 4, 16});
    std::mt19937 random(7);
    const ControlNet net = randomNet(random);
    ASSERT_EQ(scene.add(net), 1u);
    ASSERT_EQ(scene.patches.split(0, 0, 0, nullptr), 1);

    ASSERT_EQ(scene.polygons->count(), 1u);
    const std::vector<int32_t> quad = scene.corners(1);
    const int netRows[4] = {0, 3, 3, 0}, netColumns[4] = {0, 0, 3, 3};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(scene.position(quad[k]), net.point[netRows[k]][netColumns[k]]);
        Vector3D normal;
        scene.patches.cornerNormal(net, netRows[k], netColumns[k], normal);
        EXPECT_EQ(scene.normal(quad[k]), normal);
    }
    uint8_t front[3], back[3];
    ASSERT_EQ(scene.polygons->getColours(1, front, back), 1);
    EXPECT_EQ(std::memcmp(front, Front, 3), 0);
    EXPECT_EQ(std::memcmp(back, Back, 3), 0);
}

// Grid vertex (i, j) is the surface at (i / 2^u, j / 2^v); each is made once (locked pairs
// are never shared by the table, so the pair count counts the grid vertices made) and
// every cell around it names that one pair.
TEST(ColorPatches3D, GridVerticesLieOnTheBezierSurfaceAndAreMadeOnce) {
    struct Exponents {
        int u, v;
    };
    std::mt19937 random(2024);
    for (const Exponents& e : {Exponents{0, 0}, Exponents{1, 2}, Exponents{2, 1}, Exponents{3, 2}, Exponents{4, 4}}) {
        const int rows = 1 << e.u, columns = 1 << e.v;
        for (int trial = 0; trial < 3; ++trial) {
            SCOPED_TRACE(testing::Message() << "u " << e.u << ", v " << e.v << ", net " << trial);
            PatchScene scene({1, rows * columns, (rows + 1) * (columns + 1)});
            const ControlNet net = randomNet(random);
            ASSERT_EQ(scene.add(net), 1u);
            ASSERT_EQ(scene.patches.split(e.u, e.v, 1, nullptr), 1);

            EXPECT_EQ(scene.polygons->count(), static_cast<uint32_t>(rows * columns));
            EXPECT_EQ(scene.pairs.count(), static_cast<uint32_t>((rows + 1) * (columns + 1)));
            const std::vector<int32_t> grid = scene.gridPairs(1, rows, columns);
            for (int i = 0; i <= rows; ++i) {
                for (int j = 0; j <= columns; ++j) {
                    const int32_t pair = grid[static_cast<size_t>(i) * (columns + 1) + j];
                    EXPECT_VECTOR_NEAR(scene.position(pair), bezierPoint(net, double(i) / rows, double(j) / columns),
                                       2e-5);
                    EXPECT_NEAR(vectorLength(scene.normal(pair)), 1.0f, 1e-6);
                }
            }
        }
    }
}

// Patches that share a row of control points along an edge compute that edge's grid
// vertices bit for bit alike, so their quadrilaterals meet at shared positions.
TEST(ColorPatches3D, NeighbouringPatchesShareTheirEdgeVertices) {
    const int rows = 4, columns = 2;
    PatchScene scene({3, 3 * rows * columns, 3 * (rows + 1) * (columns + 1)});
    std::mt19937 random(99);
    const ControlNet a = randomNet(random);
    ControlNet right = randomNet(random), below = randomNet(random);
    for (int k = 0; k < 4; ++k) {
        right.point[k][0] = a.point[k][3];
        below.point[0][k] = a.point[3][k];
    }
    for (const ControlNet* net : {&a, static_cast<const ControlNet*>(&right), static_cast<const ControlNet*>(&below)})
        ASSERT_NE(scene.add(*net), 0u);
    ASSERT_EQ(scene.patches.split(2, 1, 0, nullptr), 1);

    const uint32_t cells = rows * columns;
    const std::vector<int32_t> gridA = scene.gridPairs(1, rows, columns);
    const std::vector<int32_t> gridRight = scene.gridPairs(1 + cells, rows, columns);
    const std::vector<int32_t> gridBelow = scene.gridPairs(1 + 2 * cells, rows, columns);
    auto at = [&](const std::vector<int32_t>& grid, int r, int c) { return grid[r * (columns + 1) + c]; };
    for (int r = 0; r <= rows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(scene.positionIndex(at(gridA, r, columns)), scene.positionIndex(at(gridRight, r, 0)));
    }
    for (int c = 0; c <= columns; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(scene.positionIndex(at(gridA, rows, c)), scene.positionIndex(at(gridBelow, 0, c)));
    }

    // In a plane the normals agree as well, and the edge's pairs themselves are shared.
    PatchScene flat({2, 2 * rows * columns, 2 * (rows + 1) * (columns + 1)});
    ASSERT_NE(flat.add(planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 0u);
    ASSERT_NE(flat.add(planeNet({0, 3, 0}, {1, 0, 0}, {0, 1, 0})), 0u);
    ASSERT_EQ(flat.patches.split(2, 1, 0, nullptr), 1);
    const std::vector<int32_t> left = flat.gridPairs(1, rows, columns), next = flat.gridPairs(1 + cells, rows, columns);
    for (int r = 0; r <= rows; ++r) EXPECT_EQ(at(left, r, columns), at(next, r, 0)) << r;
}

TEST(ColorPatches3D, ChangesMakeTheNextUseSplitAgain) {
    PatchScene scene({2, 8, 32});
    const ControlNet net = planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ASSERT_EQ(scene.add(net), 1u);
    int polygons = 0, vertices = 0, slots = 0, attributes = 0;
    scene.patches.reportSizes(polygons, vertices, slots, attributes);
    EXPECT_EQ(polygons, 1);
    EXPECT_EQ(slots, 4);

    ASSERT_EQ(scene.add(planeNet({0, 3, 0}, {1, 0, 0}, {0, 1, 0})), 2u);
    EXPECT_EQ(scene.polygons->count(), 1u);
    scene.patches.reportSizes(polygons, vertices, slots, attributes);
    EXPECT_EQ(polygons, 2);

    // A moved corner shows once the polygon object is asked for again, which rebuilds it
    // from scratch rather than adding to what was there.
    ASSERT_EQ(scene.patches.setPatchPoint(1, 0, 0, {-1, -1, 5}), 1);
    EXPECT_EQ(scene.patches.polygonObject(), scene.polygons);
    EXPECT_EQ(scene.polygons->count(), 2u);
    EXPECT_EQ(scene.position(scene.corners(1)[0]), (Vector3D{-1, -1, 5}));

    EXPECT_EQ(scene.patches.setPatchPoint(1, 4, 0, {0, 0, 0}), 0);
    EXPECT_EQ(scene.patches.setPatchPoint(1, 0, -1, {0, 0, 0}), 0);
    EXPECT_EQ(scene.patches.setPatchPoint(3, 0, 0, {0, 0, 0}), 0);
}

TEST(ColorPatches3D, SplitSettingsAreKeptForTheOwnPolygonObject) {
    PatchScene scene({1, 8, 32});
    ASSERT_EQ(scene.add(planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 1u);
    ASSERT_EQ(scene.patches.split(1, 2, 1, nullptr), 1);
    EXPECT_EQ(scene.patches.splitSettings().u, 1);
    EXPECT_EQ(scene.patches.splitSettings().v, 2);
    EXPECT_EQ(scene.patches.splitSettings().flags, SplitLockedPairs);

    // Another target gets its quadrilaterals and the settings stay those of the own object.
    vertex3Dtable positions(16), normals(16);
    VertexNormal3Dtable pairs(16, &positions, &normals);
    ColorPolygons3D other(4, 4, &positions, &normals, &pairs, &scene.lights, nullptr);
    ASSERT_EQ(scene.patches.split(1, 1, 0, &other), 1);
    EXPECT_EQ(other.count(), 4u);
    EXPECT_EQ(pairs.count(), 9u);
    EXPECT_EQ(scene.patches.splitSettings().u, 1);
    EXPECT_EQ(scene.patches.splitSettings().v, 2);

    // A later split with the stored settings (-1) makes 2 x 4 again.
    scene.patches.markChanged();
    scene.patches.polygonObject();
    EXPECT_EQ(scene.polygons->count(), 8u);
    EXPECT_EQ(scene.pairs.count(), 15u);
}

TEST(ColorPatches3D, ExponentsTooLargeForTheGridAreRefusedAndTheTargetKept) {
    PatchScene scene({1, 4, 16});
    ASSERT_EQ(scene.add(planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 1u);
    ASSERT_EQ(scene.patches.split(1, 1, 0, nullptr), 1);
    struct Exponents {
        int u, v;
    };
    // (2^16 + 1) x (2^15 + 1) grid vertices are just more than an int counts.
    for (const Exponents& e : {Exponents{-2, 0}, Exponents{0, -3}, Exponents{31, 0}, Exponents{0, 40},
                               Exponents{16, 15}, Exponents{30, 30}}) {
        SCOPED_TRACE(testing::Message() << e.u << ", " << e.v);
        EXPECT_EQ(scene.patches.prepareSplit({e.u, e.v, 0}), 0);
        EXPECT_EQ(scene.patches.split(e.u, e.v, 0, nullptr), 0);
        EXPECT_EQ(scene.polygons->count(), 4u);
        EXPECT_EQ(scene.patches.splitSettings().u, 1);
    }
}

TEST(ColorPatches3D, AFullTargetKeepsWhatWasMadeBeforeIt) {
    struct Case {
        const char* name;
        int polygonCapacity, pairCapacity;
        uint32_t polygonsLeft;
    };
    const Case cases[] = {{"three polygons", 3, 16, 3}, {"eight pairs", 16, 8, 2}, {"three pairs", 16, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchScene scene({1, c.polygonCapacity, c.pairCapacity});
        ASSERT_EQ(scene.add(planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 1u);
        EXPECT_EQ(scene.patches.split(1, 1, 1, nullptr), 0);
        EXPECT_EQ(scene.polygons->count(), c.polygonsLeft);
        // The failed split still counts as the split of this change: it is not retried.
        EXPECT_EQ(scene.patches.polygonObject(), scene.polygons);
        EXPECT_EQ(scene.polygons->count(), c.polygonsLeft);
    }
}

TEST(ColorPatches3D, RefusedPatchesLeaveBothTablesAsTheyWere) {
    const ControlNet first = planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const ControlNet second = planeNet({0, 3, 0}, {1, 0, 0}, {0, 1, 0});  // shares a column with the first

    PatchScene fullPatches({1, 2, 8, 32});
    ASSERT_EQ(fullPatches.add(first), 1u);
    const uint32_t pointsBefore = fullPatches.controlPoints.count();
    EXPECT_EQ(fullPatches.add(second), 0u);
    EXPECT_EQ(fullPatches.controlPoints.count(), pointsBefore);
    // The shared column is held by the first patch alone again.
    const uint8_t* flags = fullPatches.controlPoints.flags();
    for (uint32_t k = 0; k < fullPatches.controlPoints.capacity(); ++k) EXPECT_LE(flags[k], 1) << k;

    // Room for a second patch, but not for its 12 new points.
    PatchScene fullPoints({2, 2, 8, 20});
    ASSERT_EQ(fullPoints.add(first), 1u);
    EXPECT_EQ(fullPoints.add(second), 0u);
    EXPECT_EQ(fullPoints.controlPoints.count(), 16u);
    EXPECT_EQ(fullPoints.patches.count(), 1u);
    // Locked points are never shared: a third patch like the first takes 16 more.
    EXPECT_EQ(fullPoints.add(first, 1), 0u);
    EXPECT_EQ(fullPoints.controlPoints.count(), 16u);
}

TEST(ColorPatches3D, RemovingAPatchReleasesItsPoints) {
    PatchScene scene({2, 2, 16});
    ASSERT_EQ(scene.add(planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 1u);
    ASSERT_EQ(scene.add(planeNet({0, 3, 0}, {1, 0, 0}, {0, 1, 0})), 2u);
    EXPECT_EQ(scene.controlPoints.count(), 28u);
    scene.patches.polygonObject();

    EXPECT_EQ(scene.patches.removePatch(1), 2);
    EXPECT_EQ(scene.controlPoints.count(), 16u);  // the shared column stays with patch 2
    EXPECT_EQ(scene.patches.count(), 1u);
    EXPECT_EQ(scene.patches.removePatch(1), 0);
    EXPECT_EQ(scene.patches.removePatch(0), 0);
    // Removal leaves the split as it was until something marks it changed.
    EXPECT_EQ(scene.patches.polygonObject()->count(), 2u);
    scene.patches.markChanged();
    EXPECT_EQ(scene.patches.polygonObject()->count(), 1u);
}

TEST(ColorPatches3D, SetPolygonObjectHandsBackThePreviousOne) {
    PatchScene scene({1, 4, 16});
    ASSERT_EQ(scene.add(planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 1u);
    vertex3Dtable positions(16), normals(16);
    VertexNormal3Dtable pairs(16, &positions, &normals);
    auto* replacement = new ColorPolygons3D(4, 4, &positions, &normals, &pairs, &scene.lights, nullptr);

    ColorPolygons3D* previous = scene.patches.setPolygonObject(replacement, {1, 1, 0});
    EXPECT_EQ(previous, scene.polygons);
    EXPECT_EQ(scene.patches.splitSettings().u, 1);
    // Taken as already split: the next use does not fill it.
    EXPECT_EQ(scene.patches.polygonObject(), replacement);
    EXPECT_EQ(replacement->count(), 0u);
    scene.patches.markChanged();
    EXPECT_EQ(scene.patches.polygonObject()->count(), 4u);
    EXPECT_EQ(scene.patches.setPolygonObject(previous, {0, 0, 0}), replacement);
    delete replacement;
}

TEST(ColorPatches3D, TransformFrameMovesControlPointsAndQuadrilaterals) {
    PatchScene scene({1, 1, 4});
    ASSERT_EQ(scene.add(planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 1u);
    scene.patches.polygonObject();
    Transform3D move;
    move.translate({1, 2, 3});
    scene.patches.transformFrame(move);

    EXPECT_EQ(scene.patches.origin(), (Vector3D{1, 2, 3}));
    PatchElement patch;
    ASSERT_EQ(scene.patches.get(1, &patch), 1);
    Vector3D point;
    ASSERT_EQ(scene.controlPoints.getVertex(patch.points[15], point), 1);
    EXPECT_EQ(point, (Vector3D{4, 5, 3}));
    EXPECT_EQ(scene.position(scene.corners(1)[2]), (Vector3D{4, 5, 3}));
}

TEST(ColorPatches3D, TypeTestAndValidity) {
    PatchScene scene({1, 1, 4});
    EXPECT_EQ(scene.patches.isValid(), 1);
    EXPECT_STREQ(scene.patches.className(), "ColorPatches3D");
    EXPECT_EQ(scene.patches.isA("ColorPatches3D"), 1);
    EXPECT_EQ(scene.patches.isA("Object3D"), 1);
    EXPECT_EQ(scene.patches.isA("ColorPolygons3D"), 0);
    EXPECT_EQ(scene.patches.isA("TexturePatches3D"), 0);

    ColorPatches3D orphan(1, &scene.controlPoints, &scene.lights, nullptr, nullptr);
    EXPECT_EQ(orphan.isValid(), 0);
    const ControlNet net = planeNet({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(orphan.addPatch(&net.point[0][0], Front, Back, 0, 1), 0u);
    EXPECT_EQ(orphan.split(0, 0, 0, nullptr), 0);
    int polygons = -1, vertices = -1, slots = -1, attributes = -1;
    orphan.reportSizes(polygons, vertices, slots, attributes);
    EXPECT_EQ(polygons, 0);
    EXPECT_EQ(scene.controlPoints.count(), 0u);

    // Without a patch vertex table the object is not made, yet it owns what it was given
    // (the leak check of the sanitizer build sees both go).
    ColorPatches3D noTable(1, nullptr, &scene.lights,
                           new ColorPolygons3D(1, 4, &scene.positions, &scene.normals, &scene.pairs, &scene.lights,
                                               nullptr),
                           new Transform3D);
    EXPECT_EQ(noTable.isValid(), 0);
    EXPECT_EQ(noTable.setPatchPoint(1, 0, 0, {}), 0);
}

}  // namespace
