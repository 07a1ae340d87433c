// A patch object on its own tables and polygon object, and ways to read back what a split
// made: the quadrilaterals' corner pairs, rebuilt into the grid of surface points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "camera/Transform3D.h"
#include "lighting/Lights3D.h"
#include "objects/ColorPatches3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"

inline const uint8_t Front[3] = {10, 20, 30};
inline const uint8_t Back[3] = {40, 50, 60};

// net[r][c] = origin + r * rowStep + c * columnStep.
inline ControlNet planeNet(Vector3D origin, Vector3D rowStep, Vector3D columnStep) {
    ControlNet net;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            net.point[r][c] = {origin.x + r * rowStep.x + c * columnStep.x, origin.y + r * rowStep.y + c * columnStep.y,
                               origin.z + r * rowStep.z + c * columnStep.z};
    return net;
}

inline ControlNet randomNet(std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    ControlNet net;
    for (auto& row : net.point)
        for (Vector3D& point : row) point = {coordinate(random), coordinate(random), coordinate(random)};
    return net;
}

// The Bernstein form of the bicubic surface at row parameter a and column parameter b.
inline Vector3D bezierPoint(const ControlNet& net, double a, double b) {
    const double ba[4] = {(1 - a) * (1 - a) * (1 - a), 3 * a * (1 - a) * (1 - a), 3 * a * a * (1 - a), a * a * a};
    const double bb[4] = {(1 - b) * (1 - b) * (1 - b), 3 * b * (1 - b) * (1 - b), 3 * b * b * (1 - b), b * b * b};
    double x = 0, y = 0, z = 0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double w = ba[r] * bb[c];
            x += w * net.point[r][c].x;
            y += w * net.point[r][c].y;
            z += w * net.point[r][c].z;
        }
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

#define EXPECT_VECTOR_NEAR(actual, expected, tolerance) \
    do {                                                \
        const Vector3D a_ = (actual), e_ = (expected);  \
        EXPECT_NEAR(a_.x, e_.x, tolerance);             \
        EXPECT_NEAR(a_.y, e_.y, tolerance);             \
        EXPECT_NEAR(a_.z, e_.z, tolerance);             \
    } while (0)

// Table sizes of a scene; 0 control points means 16 per patch.
struct Capacities {
    int patches = 1;
    int polygons = 1;
    int pairs = 4;
    int controlPoints = 0;
};

// Patches over tables of their own; the polygon object belongs to the patch object.
template <class Patches, class Polygons, class... PolygonExtras>
struct BasicPatchScene {
    Lights3D lights{1};
    vertex3Dtable positions;
    vertex3Dtable normals;
    VertexNormal3Dtable pairs;
    vertex3Dtable controlPoints;
    Polygons* polygons;
    Patches patches;

    explicit BasicPatchScene(Capacities sizes, PolygonExtras... extras)
        : positions(sizes.pairs),
          normals(sizes.pairs),
          pairs(sizes.pairs, &positions, &normals),
          controlPoints(sizes.controlPoints != 0 ? sizes.controlPoints : 16 * sizes.patches),
          polygons(new Polygons(sizes.polygons, 4, &positions, &normals, &pairs, &lights, extras..., nullptr)),
          patches(sizes.patches, &controlPoints, &lights, polygons, nullptr) {}

    uint32_t add(const ControlNet& net, int vertexLocked = 0) {
        return patches.addPatch(&net.point[0][0], Front, Back, vertexLocked, 1);
    }

    // The corner pairs of a quadrilateral, in its order.
    std::vector<int32_t> corners(uint32_t polygon) {
        std::vector<int32_t> pairIndices(polygons->slotsPerPolygon());
        EXPECT_EQ(polygons->get(polygon, pairIndices.data()), 1) << "polygon " << polygon;
        return pairIndices;
    }
    Vector3D position(int32_t pair) {
        Vector3D position, normal;
        EXPECT_EQ(pairs.getPair(pair, position, normal), 1);
        return position;
    }
    Vector3D normal(int32_t pair) {
        Vector3D position, normal;
        EXPECT_EQ(pairs.getPair(pair, position, normal), 1);
        return normal;
    }
    int32_t positionIndex(int32_t pair) { return pairs.pairAt(pair)->position; }

    // The pairs of a patch's grid of rows x columns cells, read from its quadrilaterals
    // (cell (r, c) is polygon first + r x columns + c). Every cell must name the same pair
    // for a grid vertex it shares with its neighbours.
    std::vector<int32_t> gridPairs(uint32_t first, int rows, int columns) {
        std::vector<int32_t> grid(static_cast<size_t>(rows + 1) * (columns + 1), 0);
        auto at = [&](int r, int c) -> int32_t& { return grid[static_cast<size_t>(r) * (columns + 1) + c]; };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const std::vector<int32_t> quad = corners(first + r * columns + c);
                const int cornerRows[4] = {r, r + 1, r + 1, r};
                const int cornerColumns[4] = {c, c, c + 1, c + 1};
                for (int k = 0; k < 4; ++k) {
                    int32_t& slot = at(cornerRows[k], cornerColumns[k]);
                    EXPECT_NE(quad[k], 0);
                    if (slot != 0) {
                        EXPECT_EQ(quad[k], slot) << "grid vertex " << cornerRows[k] << ", " << cornerColumns[k];
                    }
                    slot = quad[k];
                }
            }
        }
        return grid;
    }
};

using PatchScene = BasicPatchScene<ColorPatches3D, ColorPolygons3D>;
