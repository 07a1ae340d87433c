#include "camera/Projector3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float Distance = 10.0f;

// A projector with a simple screen (100 pixels per unit of x / z, y down) that records
// what render hands to drawPolygon.
class RecordingProjector : public Projector3D {
public:
    struct Drawn {
        std::vector<int> vertices;
        int type;
        int fullyInside;
        Filter filter;
        Picture picture;
    };

    RecordingProjector()
        : Projector3D({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, Distance, Distance, Distance, nullptr) {}

    void perspective(Vector3D& p) override { p = {100.0f * p.x / p.z, -100.0f * p.y / p.z, p.z}; }
    void inversePerspective(Vector3D& p) override { p = {p.x * p.z / 100.0f, -p.y * p.z / 100.0f, p.z}; }
    void drawPolygon(const int* numbers, const uint8_t* record, int fullyInside, Filter filter,
                     Picture picture) override {
        Drawn d{{}, record[0], fullyInside, filter, picture};
        for (int i = 0; i < slotsPerPolygon() && numbers[i] != 0; ++i) d.vertices.push_back(numbers[i]);
        drawn.push_back(d);
    }

    // Buffers the world points as vertices 1..n and projects them.
    void addVertices(const std::vector<Vector3D>& points) {
        int first = -1;
        Vector3D* v = allocateVertices(static_cast<int>(points.size()), first);
        ASSERT_NE(v, nullptr);
        for (size_t i = 0; i < points.size(); ++i) v[i] = points[i];
        const std::vector<uint8_t> mask(points.size(), 1);
        projectBufferedVertices(first, mask.data(), nullptr);
    }
    int* addPolygonOf(std::vector<int> numbers, uint8_t type = 1) {
        const uint8_t colour[3] = {1, 2, 3};
        int* slots = addPolygon(colour, type, 3);
        if (slots) std::copy(numbers.begin(), numbers.end(), slots);
        return slots;
    }
    Vector3D vertex(int number) { return bufferedVertex(number); }

    std::vector<Drawn> drawn;
};

// A wall square at world y = depth (camera z = depth + 10), spanning x and z in [-s, s].
std::vector<Vector3D> square(float depth, float s, float shiftX = 0) {
    return {{shiftX - s, depth, -s}, {shiftX + s, depth, -s}, {shiftX + s, depth, s}, {shiftX - s, depth, s}};
}

}  // namespace

TEST(Projector3D, CameraTransformIsBuiltInOrder) {
    // Unit axes, an offset origin and unequal half sizes: x and y scale by d/sx and d/sy.
    Projector3D projector({0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {5, 0, 0}, 10, 5, 20, nullptr);
    Vector3D p{2, 1, 2};
    projector.projectVertices(&p, 1, nullptr, nullptr);
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);   // (10/5) * right.(p - origin) = 2 * 1
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);   // (10/20) * 2
    EXPECT_NEAR(p.z, 13.0f, 1e-5f);  // forward.(p - origin) + d = 3 + 10
    Vector3D direct{2, 1, 2};
    projector.projectPoint(direct, nullptr);
    EXPECT_NEAR(direct.x, p.x, 1e-5f);
    EXPECT_NEAR(direct.y, p.y, 1e-5f);
    EXPECT_NEAR(direct.z, p.z, 1e-5f);
}

TEST(Projector3D, OutcodePlanesAreStrict) {
    Projector3D projector({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, Distance, 1, 1, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Vector3D p; uint8_t code; };
    const Case cases[] = {
        {{20, 0, 20}, 0},          {{-20, 20, 20}, 0},      {{0, -20, 20}, 0},  // on the side planes: inside
        {{0, 0, 10}, 0},           {{0, 0, 9.99f}, ClipNear},                    // on the near plane: inside
        {{20.01f, 0, 20}, ClipRight}, {{-21, 0, 20}, ClipLeft},
        {{0, 21, 20}, ClipAbove},  {{0, -21, 20}, ClipBelow},
        {{-30, -30, 5}, ClipLeft | ClipBelow | ClipNear},
        {{nan, 0, 20}, ClipAll},   {{0, 0, nan}, ClipAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        uint8_t code = 0xEE;
        EXPECT_EQ(projector.outcode(c.p, code), c.code);
        EXPECT_EQ(code, c.code);
    }
}

TEST(Projector3D, VertexNumbersAndBufferLimits) {
    RecordingProjector projector;
    ASSERT_EQ(projector.allocateBuffers(2, 5, 4, 3), 1);
    int first = -1;
    Vector3D* a = projector.allocateVertices(3, first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first, 0);
    a[2] = {7, 8, 9};
    EXPECT_EQ(projector.vertex(3), (Vector3D{7, 8, 9}));  // k-th new vertex is number first + k + 1
    Vector3D* b = projector.allocateVertices(2, first);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(projector.allocateVertices(1, first), nullptr);
    EXPECT_EQ(projector.allocateVertices(-1, first), nullptr);

    const uint8_t attributes[8] = {};
    EXPECT_EQ(projector.addPolygon(attributes, 1, 4), nullptr);  // longer than the 3 bytes asked for
    EXPECT_NE(projector.addPolygon(attributes, 1, 3), nullptr);
    EXPECT_NE(projector.addPolygon(attributes, 1, 0), nullptr);
    EXPECT_EQ(projector.addPolygon(attributes, 1, 0), nullptr);  // full

    // A later, smaller frame keeps the larger buffers and hands out cleared slots.
    ASSERT_EQ(projector.allocateBuffers(1, 1, 2, 0), 1);
    EXPECT_EQ(projector.slotsPerPolygon(), 4);
    int* slots = projector.addPolygon(attributes, 1, 3);
    ASSERT_NE(slots, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slots[i], 0);
    EXPECT_NE(projector.addPolygon(attributes, 1, 3), nullptr);  // the capacity stayed at 2
    EXPECT_EQ(projector.allocateBuffers(INT_MAX, 0, INT_MAX, 0), 0);
    EXPECT_EQ(projector.addPolygon(attributes, 1, 0), nullptr);  // the failed buffer is empty
}

// freeBuffers ends the frame: nothing can be added until the next allocateBuffers, whose
// buffers hold nothing of the frame before (vertices and codes read as new, slots clear),
// whether they fit the storage kept from it or need more.
TEST(Projector3D, EachFrameAfterFreeBuffersStartsEmpty) {
    RecordingProjector projector;
    ASSERT_EQ(projector.allocateBuffers(3, 8, 4, 3), 1);
    projector.addVertices(square(20, 1));
    projector.addVertices(square(20, 1, 100));  // right of the view: codes not 0
    ASSERT_NE(projector.addPolygonOf({1, 2, 3, 4}), nullptr);
    ASSERT_NE(projector.addPolygonOf({5, 6, 7, 8}), nullptr);
    projector.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    ASSERT_EQ(projector.drawn.size(), 1u);
    projector.freeBuffers();

    int first = -1;
    EXPECT_EQ(projector.allocateVertices(1, first), nullptr);
    EXPECT_EQ(projector.addPolygonOf({1, 2, 3}), nullptr);
    EXPECT_EQ(projector.codeAddress(0), nullptr);
    EXPECT_EQ(projector.slotsPerPolygon(), 0);

    struct Frame { int polygons, vertices, slots, attributeSize; };
    for (const Frame f : {Frame{2, 6, 3, 3}, Frame{10, 40, 6, 10}}) {  // within the kept storage, then beyond it
        SCOPED_TRACE(f.vertices);
        projector.drawn.clear();
        ASSERT_EQ(projector.allocateBuffers(f.polygons, f.vertices, f.slots, f.attributeSize), 1);
        EXPECT_EQ(projector.slotsPerPolygon(), f.slots);  // this frame's own, not the larger one before
        Vector3D* v = projector.allocateVertices(f.vertices, first);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v[4], (Vector3D{0, 0, 0}));
        EXPECT_EQ(*projector.codeAddress(4), 0);
        projector.clearVertices();
        projector.addVertices(square(5, 1));
        int* slots = projector.addPolygonOf({1, 2, 3});
        ASSERT_NE(slots, nullptr);
        for (int i = 3; i < f.slots; ++i) EXPECT_EQ(slots[i], 0);
        projector.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
        ASSERT_EQ(projector.drawn.size(), 1u);
        EXPECT_EQ(projector.drawn[0].vertices, (std::vector<int>{1, 2, 3}));
        projector.freeBuffers();
    }
}

TEST(Projector3D, ClassifyPolygon) {
    RecordingProjector projector;
    projector.allocateBuffers(1, 8, 4, 3);
    projector.addVertices({{0, 10, 0}, {1, 10, 0}, {0, 10, 1},      // inside
                           {50, 10, 0}, {60, 10, 0},                 // right of the view
                           {0, -20, 0}});                            // behind the eye
    struct Case { std::vector<int> numbers; int result; };
    const Case cases[] = {
        {{1, 2, 3, 0}, 1},
        {{4, 5, 0, 0}, 0},
        {{1, 2, 4, 0}, -1},
        {{1, 2, 3, 4}, -1},
        {{1, 2, 6, 0}, -1},
        {{1, 0, 4, 5}, 1},    // the list ends at the first 0
        {{1, 2, 9, 0}, 0},    // names a vertex beyond the buffer
        {{1, -2, 3, 0}, 0},
        {{0, 1, 2, 3}, 0},    // empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numbers[0] << c.numbers[1] << c.numbers[2] << c.numbers[3]);
        EXPECT_EQ(projector.classifyPolygon(c.numbers.data(), 4), c.result);
    }
}

TEST(Projector3D, RenderDropsOutsideSortsAndPassesTheFilterAndPictureOn) {
    RecordingProjector projector;
    projector.allocateBuffers(4, 16, 4, 3);
    projector.addVertices(square(20, 1));      // 1-4: far, inside
    projector.addVertices(square(5, 1));       // 5-8: near, inside
    projector.addVertices(square(20, 1, 100)); // 9-12: right of the view
    projector.addVertices(square(0, 20));      // 13-16: crosses every side plane
    projector.addPolygonOf({5, 6, 7, 8});
    projector.addPolygonOf({9, 10, 11, 12});
    projector.addPolygonOf({1, 2, 3, 0}, 2);   // a triangle in a four-slot record
    projector.addPolygonOf({13, 14, 15, 16});
    projector.render(FarthestByCutMeanZ, Filter::Moving, Picture::Faithful);
    ASSERT_EQ(projector.drawn.size(), 3u);
    for (const auto& d : projector.drawn) EXPECT_EQ(d.filter, Filter::Moving);
    for (const auto& d : projector.drawn) EXPECT_EQ(d.picture, Picture::Faithful);
    EXPECT_EQ(projector.drawn[0].vertices, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(projector.drawn[0].type, 2);
    EXPECT_EQ(projector.drawn[0].fullyInside, 1);
    EXPECT_EQ(projector.drawn[1].vertices, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(projector.drawn[1].fullyInside, 1);
    EXPECT_EQ(projector.drawn[2].vertices, (std::vector<int>{13, 14, 15, 16}));
    EXPECT_EQ(projector.drawn[2].fullyInside, 0);

    projector.drawn.clear();
    projector.render(NearestByLeastZ, Filter::AtRest, Picture::Enhanced);
    ASSERT_EQ(projector.drawn.size(), 3u);
    EXPECT_EQ(projector.drawn[2].vertices, (std::vector<int>{1, 2, 3}));
    for (const auto& d : projector.drawn) {  // the frame's filter and picture, for every polygon
        EXPECT_EQ(d.filter, Filter::AtRest);
        EXPECT_EQ(d.picture, Picture::Enhanced);
    }
}

TEST(Projector3D, SortDepthByMode) {
    RecordingProjector projector;
    projector.allocateBuffers(1, 8, 4, 0);
    // Camera z = world y + 10.
    projector.addVertices({{0, 0, 0}, {0, 10, 0}, {0, 20, 0},    // z 10, 20, 30
                           {0, -5, 0}, {0, 10, 0},               // z 5, 20
                           {0, -8, 0}, {0, -6, 0}});             // z 2, 4: wholly in front
    const int triangle[4] = {1, 2, 3, 0};
    const int crossing[4] = {4, 5, 0, 0};
    const int inFront[4] = {6, 7, 0, 0};
    struct Case { SortMode mode; const int* numbers; float depth; };
    const Case cases[] = {
        {FarthestByGreatestZ, triangle, 30}, {NearestByLeastZ, triangle, 10},
        {FarthestByMeanZ, triangle, 20},  // a mean over the 3 corners
        {FarthestByCutMeanZ, triangle, 20},
        // The edge 5 -> 4 leaves past the near plane (a sample at d = 10), 4 is in front,
        // 4 -> 5 comes back (d again) and 5 counts: (10 + 10 + 20) / 3.
        {FarthestByCutMeanZ, crossing, 40.0f / 3},
        {FarthestByCutMeanZ, inFront, 0},
        {static_cast<SortMode>(7), triangle, 0},  // no such mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(projector.beginSort(4, c.mode, 0), 1);
        ASSERT_EQ(projector.addToSort(0, c.numbers, 4), 1);
        int count = 0;
        const SortEntry* entries = projector.sortPolygons(count);
        ASSERT_EQ(count, 1);
        EXPECT_NEAR(entries[0].depth, c.depth, 1e-4f);
        EXPECT_EQ(entries[0].fullyInside, 0);  // not classified
    }
    ASSERT_EQ(projector.beginSort(4, FarthestByCutMeanZ, 1), 1);
    EXPECT_EQ(projector.addToSort(0, inFront, 4), 1);  // dropped: wholly in front
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(projector.addToSort(i, triangle, 4), 1);
    EXPECT_EQ(projector.addToSort(5, triangle, 4), 0);  // the list is full
    int count = 0;
    const SortEntry* entries = projector.sortPolygons(count);
    ASSERT_EQ(count, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(entries[k].polygon, 0);
        EXPECT_EQ(entries[k].fullyInside, 1);
    }
}

TEST(Projector3D, PolygonsOfEqualDepthKeepTheirOrder) {
    RecordingProjector projector;
    projector.allocateBuffers(1, 8, 4, 0);
    projector.addVertices({{0, 0, 0}, {0, 10, 0}, {0, 20, 0}, {0, 30, 0}});  // z 10, 20, 30, 40
    const int near[4] = {1, 0, 0, 0}, far[4] = {4, 0, 0, 0}, middle[4] = {2, 3, 0, 0};
    // Enough equal entries that an introsort would reorder them if ties were left open.
    for (SortMode mode : {FarthestByGreatestZ, NearestByLeastZ}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(projector.beginSort(64, mode, 0), 1);
        for (int i = 0; i < 60; ++i) {
            const int* numbers = i % 7 == 0 ? near : i % 11 == 0 ? far : middle;
            ASSERT_EQ(projector.addToSort(i, numbers, 4), 1);
        }
        int count = 0;
        const SortEntry* entries = projector.sortPolygons(count);
        ASSERT_EQ(count, 60);
        for (int k = 1; k < count; ++k) {
            const bool ordered = mode == FarthestByGreatestZ ? entries[k - 1].depth >= entries[k].depth
                                           : entries[k - 1].depth <= entries[k].depth;
            EXPECT_TRUE(ordered);
            if (entries[k - 1].depth == entries[k].depth) {
                EXPECT_LT(entries[k - 1].polygon, entries[k].polygon);
            }
        }
    }
}

TEST(Projector3D, IntersectEdgeLandsOnEachPlane) {
    RecordingProjector projector;
    struct Case { int plane; Vector3D outside, inside; };
    const Case cases[] = {
        {ClipLeft, {-40, 3, 20}, {0, -1, 30}},
        {ClipRight, {40, 3, 20}, {1, 5, 22}},
        {ClipAbove, {2, 50, 20}, {1, 0, 60}},
        {ClipBelow, {2, -50, 30}, {-3, 0, 31}},
        {ClipNear, {4, 2, 5}, {0, -2, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        Vector3D e;
        float w1, w2;
        projector.intersectEdge(c.outside, c.inside, c.plane, e, w1, w2);
        switch (c.plane) {
        case ClipLeft: EXPECT_NEAR(e.x, -e.z, 1e-4f); break;
        case ClipRight: EXPECT_NEAR(e.x, e.z, 1e-4f); break;
        case ClipAbove: EXPECT_NEAR(e.y, e.z, 1e-4f); break;
        case ClipBelow: EXPECT_NEAR(e.y, -e.z, 1e-4f); break;
        case ClipNear: EXPECT_EQ(e.z, Distance); break;
        }
        // On the segment, at the fraction w1 / (w1 + w2) from the outside end.
        const float s = w1 / (w1 + w2);
        EXPECT_GE(s, 0.0f);
        EXPECT_LE(s, 1.0f);
        EXPECT_NEAR(e.x, c.outside.x + s * (c.inside.x - c.outside.x), 1e-3f);
        EXPECT_NEAR(e.y, c.outside.y + s * (c.inside.y - c.outside.y), 1e-3f);
        EXPECT_NEAR(e.z, c.outside.z + s * (c.inside.z - c.outside.z), 1e-3f);
    }
}

TEST(Projector3D, InterpolateAttributesByMode) {
    RecordingProjector projector;
    // w1 = 1, w2 = 3: the crossing is a quarter of the way from outside, whose weight is 3/4.
    struct Case { InterpolationMode mode; std::vector<int> outside, inside, expected; std::vector<uint8_t> outBytes, inBytes, bytes; };
    const Case cases[] = {
        {InterpolateLitTexture16, {100, -100, 7, 0}, {0, 0, 11, 40}, {75, -75, 8, 10}, {}, {}, {}},   // -75 exact, 8.0
        {InterpolateTexture16, {-3, 3}, {0, 0}, {-2, 2}, {}, {}, {}},                             // -2.25 -> -2, 2.25 -> 2
        {InterpolateTexture24, {10, 1}, {2, 5}, {8, 2}, {}, {}, {}},
        {InterpolateLitTexture24, {4, 8, 12, 16, 20}, {0, 0, 0, 0, 0}, {3, 6, 9, 12, 15}, {200, 0, 9}, {0, 200, 1}, {150, 50, 7}},
        {InterpolateColour, {}, {}, {}, {255, 0, 10}, {0, 255, 20}, {191, 63, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        uint8_t outside[32] = {}, inside[32] = {}, out[32] = {};
        const size_t bytesAt = c.outside.size() * 4;
        for (size_t k = 0; k < c.outside.size(); ++k) {
            std::memcpy(outside + 4 * k, &c.outside[k], 4);
            std::memcpy(inside + 4 * k, &c.inside[k], 4);
        }
        std::copy(c.outBytes.begin(), c.outBytes.end(), outside + bytesAt);
        std::copy(c.inBytes.begin(), c.inBytes.end(), inside + bytesAt);
        projector.setInterpolationMode(c.mode);
        projector.interpolateAttributes(1, 3, outside, inside, out);
        std::vector<int> ints(c.expected.size());
        for (size_t k = 0; k < ints.size(); ++k) std::memcpy(&ints[k], out + 4 * k, 4);
        EXPECT_EQ(ints, c.expected);
        EXPECT_EQ(std::vector<uint8_t>(out + bytesAt, out + bytesAt + c.bytes.size()), c.bytes);
        EXPECT_EQ(static_cast<int>(bytesAt + c.bytes.size()), Projector3D::interpolatedBytes(c.mode));
    }
    float outsideFloats[6] = {1, 2, 3, 4, 5, -8}, insideFloats[6] = {5, 6, 7, 8, 9, 0}, outFloats[6];
    projector.setInterpolationMode(InterpolateFloats);
    projector.interpolateAttributes(1, 3, reinterpret_cast<uint8_t*>(outsideFloats),
                                    reinterpret_cast<uint8_t*>(insideFloats), reinterpret_cast<uint8_t*>(outFloats));
    EXPECT_FLOAT_EQ(outFloats[0], 2);
    EXPECT_FLOAT_EQ(outFloats[5], -6);
}

// A square reaching past the right side of the view comes back cut at x = z, its
// attributes interpolated, and projected like the vertices that needed no clipping.
TEST(Projector3D, ClipsAgainstASidePlaneWithAttributes) {
    RecordingProjector projector;
    projector.allocateBuffers(1, 4, 4, 0);
    // Camera z = 20; the right plane is x = 20. Corners at x = 10 and x = 30.
    projector.addVertices({{10, 10, -5}, {30, 10, -5}, {30, 10, 5}, {10, 10, 5}});
    const int numbers[4] = {1, 2, 3, 4};
    const int uv[4][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    projector.setInterpolationMode(InterpolateTexture24);
    Vector3D* out = nullptr;
    uint8_t* records = nullptr;
    int count = 0;
    ASSERT_EQ(projector.clipPolygon(numbers, 4, reinterpret_cast<const uint8_t*>(uv), 8, out, count, records, ClipAll), 1);
    ASSERT_EQ(count, 4);
    // The walk starts at the edge from the last vertex: 4 -> 1 emits 1, 1 -> 2 leaves (the
    // crossing, halfway in u), 2 -> 3 lies outside, 3 -> 4 enters (the crossing, then 4).
    const float screen[4][2] = {{50, 25}, {100, 25}, {100, -25}, {50, -25}};
    const int expectedUv[4][2] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(out[k].x, screen[k][0], 1e-3f);
        EXPECT_NEAR(out[k].y, screen[k][1], 1e-3f);
        int u, v;
        std::memcpy(&u, records + 8 * k, 4);
        std::memcpy(&v, records + 8 * k + 4, 4);
        EXPECT_EQ(u, expectedUv[k][0]);
        EXPECT_EQ(v, expectedUv[k][1]);
    }
    // The unclipped corner 1 projects as the buffered, already projected vertex does.
    EXPECT_NEAR(out[0].x, projector.vertex(1).x, 1e-3f);
    EXPECT_NEAR(out[0].y, projector.vertex(1).y, 1e-3f);
}

TEST(Projector3D, ClipsAtTheNearPlaneWithoutDuplicates) {
    RecordingProjector projector;
    projector.allocateBuffers(1, 4, 4, 0);
    // A floor triangle from behind the eye to far ahead; corner 2 lies exactly on z = d.
    projector.addVertices({{0, -20, -5}, {5, 0, -5}, {0, 30, -5}});
    const int numbers[3] = {1, 2, 3};
    Vector3D* out = nullptr;
    uint8_t* records = nullptr;
    int count = 0;
    ASSERT_EQ(projector.clipPolygon(numbers, 3, nullptr, 0, out, count, records, ClipAll), 1);
    EXPECT_EQ(records, nullptr);
    ASSERT_EQ(count, 3);  // the crossing at corner 2 is corner 2 itself
    for (int k = 0; k < count; ++k) EXPECT_GE(out[k].z, Distance);
}

TEST(Projector3D, ClipBuffersHoldWildNonConvexOutlines) {
    // A zigzag crossing the view many times: every pass may add vertices, never past the
    // buffers (run under the sanitizers).
    RecordingProjector projector;
    constexpr int n = 24;
    projector.allocateBuffers(1, n, n, 0);
    std::vector<Vector3D> points;
    for (int i = 0; i < n; ++i) {
        const float r = (i % 2) ? 60.0f : 5.0f;
        const float a = 6.2831853f * i / n;
        points.push_back({r * std::cos(a), 10.0f + 25.0f * std::sin(3.0f * a), r * std::sin(a)});
    }
    projector.addVertices(points);
    std::vector<int> numbers(n);
    for (int i = 0; i < n; ++i) numbers[i] = i + 1;
    Vector3D* out = nullptr;
    uint8_t* records = nullptr;
    int count = 0;
    ASSERT_EQ(projector.clipPolygon(numbers.data(), n, nullptr, 0, out, count, records, ClipAll), 1);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 10 * n);
    for (int k = 0; k < count; ++k) {
        EXPECT_GE(out[k].z, Distance - 1e-3f);
        EXPECT_LE(std::fabs(out[k].x), 100.0f + 1e-2f);  // |x / z| <= 1 at 100 pixels per unit
        EXPECT_LE(std::fabs(out[k].y), 100.0f + 1e-2f);
    }
}

TEST(Projector3D, MovementsAndEyePosition) {
    Projector3D projector({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10, 4, 3, nullptr);
    projector.rotateAboutUp(90);  // turning about z (up) by +90 swings forward from +y to -x
    Vector3D right, up, forward;
    projector.getAxes(right, up, forward);
    EXPECT_NEAR(forward.x, -1, 1e-6f);
    EXPECT_NEAR(forward.y, 0, 1e-6f);
    EXPECT_NEAR(right.y, 1, 1e-6f);
    EXPECT_EQ(up, (Vector3D{0, 0, 1}));

    projector.moveAlongAxes({0, 0, 5});  // five units forward
    Vector3D origin;
    projector.getOrigin(origin);
    EXPECT_NEAR(origin.x, -5, 1e-5f);
    EXPECT_NEAR(origin.y, 0, 1e-5f);

    Vector3D eye;
    projector.eyePosition(eye);  // d behind the origin along the forward axis
    EXPECT_NEAR(eye.x, -5 + 10, 1e-4f);
    EXPECT_NEAR(eye.y, 0, 1e-4f);
    EXPECT_NEAR(eye.z, 0, 1e-4f);

    projector.rotateAboutRight(90);  // tilting up: forward turns towards up
    projector.getAxes(right, up, forward);
    EXPECT_NEAR(forward.z, 1, 1e-5f);
    projector.rotateAboutForward(90);  // rolling: right turns towards up
    projector.getAxes(right, up, forward);
    EXPECT_NEAR(right.x, -1, 1e-5f);
    EXPECT_NEAR(up.y, 1, 1e-5f);

    for (int i = 0; i < 1000; ++i) projector.rotateAboutUp(7);
    projector.getAxes(right, up, forward);
    EXPECT_NEAR(vectorLength(right), 1, 1e-3f);  // kept only to rounding: no renormalising
    projector.setAxes({2, 0, 0}, {0, 0, 3}, {0, 4, 0});
    projector.getAxes(right, up, forward);
    EXPECT_EQ(forward, (Vector3D{0, 1, 0}));
}

TEST(Projector3D, ScreenLengthAndSphereExtent) {
    RecordingProjector projector;  // d = sx = sy = 10, 100 pixels per unit of x / z
    // A length of 2 across at 30 ahead of the origin: camera z = 40, 100 * 2 / 40 pixels.
    EXPECT_NEAR(projector.screenLength(30, 2), 5.0f, 1e-4f);

    struct Case { Vector3D centre; float radius, box; float extent; };
    const Case cases[] = {
        {{0, 30, 0}, 2, 0, 5.0f},       // z = 40, radius 2: 100 * 2 / 40
        {{0, 30, 0}, 2, 20, -2.0f},     // beyond the box in y
        {{0, -15, 0}, 2, 0, 0.0f},      // behind the near plane even with its radius
        {{0, -1, 0}, 2, 0, 100.0f * 2 / 11},  // z = 9 reaches past the plane: measured at z + r
        {{100, 30, 0}, 2, 0, -1.0f},    // right of the view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << "," << c.centre.y);
        EXPECT_NEAR(projector.sphereExtent(c.centre, c.radius, c.box, c.box, c.box), c.extent, 1e-3f);
    }
}

TEST(Projector3D, DepthBuffer) {
    Projector3D projector({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1, 1, nullptr);
    EXPECT_EQ(projector.depthRow(0, 0, 0), nullptr);
    projector.setDepthBufferSize(8, 4);
    ASSERT_EQ(projector.allocateDepthBuffer(), 1);
    uint32_t* row = projector.depthRow(2, 7, 3);
    ASSERT_NE(row, nullptr);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(row[x], 0u);  // nothing drawn
    EXPECT_EQ(projector.depthRow(2, 8, 3), nullptr);
    EXPECT_EQ(projector.depthRow(-1, 2, 0), nullptr);
    EXPECT_EQ(projector.depthRow(0, 0, 4), nullptr);

    // The next frame of the same size starts with nothing drawn where this one drew; one of
    // another size gets a buffer of its own.
    for (int x = 0; x < 6; ++x) row[x] = 7;
    projector.depthRow(0, 0, 1)[0] = 9;
    ASSERT_EQ(projector.prepareDepthBuffer(8, 4), 1);
    EXPECT_EQ(projector.depthRow(2, 7, 3), row);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(row[x], 0u);
    EXPECT_EQ(projector.depthRow(0, 0, 1)[0], 0u);
    ASSERT_EQ(projector.prepareDepthBuffer(16, 8), 1);
    EXPECT_NE(projector.depthRow(15, 15, 7), nullptr);
    EXPECT_EQ(projector.depthRow(15, 15, 7)[0], 0u);

    projector.freeDepthBuffer();
    EXPECT_EQ(projector.depthRow(0, 0, 0), nullptr);
}

// A span that writes every depth value it asks for gets them uncleared where nothing has
// been drawn in this frame, and is told so; wherever it or anyone asks later, what this
// frame drew stays and the rest reads 0.
TEST(Projector3D, DepthRowsToWriteAreFreshWhereNothingIsDrawnYet) {
    Projector3D projector({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1, 1, nullptr);
    ASSERT_EQ(projector.prepareDepthBuffer(16, 2), 1);
    bool fresh = true;
    uint32_t* row = projector.depthRowToWrite(0, 15, 0, fresh);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(fresh);  // a new buffer is cleared already
    for (int x = 0; x < 16; ++x) row[x] = 7;  // the last frame's drawing
    EXPECT_EQ(projector.depthRowToWrite(0, 16, 0, fresh), nullptr);
    ASSERT_EQ(projector.prepareDepthBuffer(16, 2), 1);

    // Requests on row 0 of the next frame, in order: columns, whether they are fresh, and
    // the whole row after the caller has written 1, 2, ... over what it asked for.
    struct Request {
        int x0, x1;
        bool toWrite, fresh;
        std::vector<uint32_t> after;
    };
    const Request requests[] = {
        {6, 8, true, true, {7, 7, 7, 7, 7, 7, 1, 1, 1, 7, 7, 7, 7, 7, 7, 7}},
        {9, 10, true, true, {7, 7, 7, 7, 7, 7, 1, 1, 1, 2, 2, 7, 7, 7, 7, 7}},      // next to it
        {2, 3, true, true, {7, 7, 3, 3, 0, 0, 1, 1, 1, 2, 2, 7, 7, 7, 7, 7}},        // the gap cleared
        {1, 2, true, false, {7, 4, 4, 3, 0, 0, 1, 1, 1, 2, 2, 7, 7, 7, 7, 7}},       // partly drawn
        {10, 12, false, false, {7, 4, 4, 3, 0, 0, 1, 1, 1, 2, 5, 5, 5, 7, 7, 7}},   // cleared first: 2 0 0
        {14, 15, true, true, {7, 4, 4, 3, 0, 0, 1, 1, 1, 2, 5, 5, 5, 0, 6, 6}},
    };
    uint32_t value = 1;
    for (const Request& r : requests) {
        SCOPED_TRACE(testing::Message() << r.x0 << ".." << r.x1);
        fresh = !r.fresh;
        uint32_t* values = r.toWrite ? projector.depthRowToWrite(r.x0, r.x1, 0, fresh) : projector.depthRow(r.x0, r.x1, 0);
        ASSERT_EQ(values, row + r.x0);
        if (r.toWrite) {
            EXPECT_EQ(fresh, r.fresh);
        } else {
            EXPECT_EQ(std::vector<uint32_t>(values, values + 3), (std::vector<uint32_t>{2, 0, 0}));
        }
        for (int x = r.x0; x <= r.x1; ++x) row[x] = value;
        ++value;
        EXPECT_EQ(std::vector<uint32_t>(row, row + 16), r.after);
    }
    // Row 1 was not drawn into: read, it is all 0.
    const uint32_t* other = projector.depthRow(0, 15, 1);
    EXPECT_EQ(std::vector<uint32_t>(other, other + 16), std::vector<uint32_t>(16, 0));
}

TEST(Projector3D, OwnsOnlyItsOwnTransform) {
    Transform3D* given = new Transform3D;
    {
        Projector3D projector({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 1, 1, 1, given);
        Vector3D p{0, 0, 0};
        projector.worldToCamera(&p, 1, nullptr);
    }
    given->translate({1, 0, 0});  // still alive: the projector left it to its creator
    EXPECT_EQ(given->isTransformed(), 1);
    delete given;
}
