#include "objects/VertexNormal3Dtable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "camera/Transform3D.h"
#include "objects/vertex3Dtable.h"

namespace {

uint8_t flagOf(const Item3Dtable& table, uint32_t index) { return table.flags()[index - 1]; }

struct Model {
    vertex3Dtable positions;
    vertex3Dtable normals;
    VertexNormal3Dtable pairs;
    Model(uint32_t positionCapacity, uint32_t normalCapacity, uint32_t pairCapacity)
        : positions(positionCapacity), normals(normalCapacity), pairs(pairCapacity, &positions, &normals) {}
};

TEST(VertexNormal3Dtable, EqualCornersAreStoredOnceAndReleasedTogether) {
    Model model(4, 4, 4);
    uint32_t first = model.pairs.addPair({1, 0, 0}, {0, 0, 1}, 0);
    EXPECT_EQ(model.pairs.addPair({1, 0, 0}, {0, 0, 1}, 0), first);
    // Same position, other normal: a new pair sharing the position.
    uint32_t other = model.pairs.addPair({1, 0, 0}, {0, 1, 0}, 0);
    EXPECT_NE(other, first);
    EXPECT_EQ(model.positions.count(), 1u);
    EXPECT_EQ(flagOf(model.positions, 1), 3);
    EXPECT_EQ(model.normals.count(), 2u);

    Vector3D position, normal;
    ASSERT_EQ(model.pairs.getPair(other, position, normal), 1);
    EXPECT_EQ(position, (Vector3D{1, 0, 0}));
    EXPECT_EQ(normal, (Vector3D{0, 1, 0}));

    EXPECT_EQ(model.pairs.releasePair(first), 1);
    EXPECT_EQ(model.pairs.releasePair(first), 2);
    EXPECT_EQ(model.pairs.releasePair(other), 2);
    EXPECT_EQ(model.pairs.releasePair(other), 0);
    EXPECT_EQ(model.positions.count(), 0u);
    EXPECT_EQ(model.normals.count(), 0u);
    EXPECT_EQ(model.pairs.getPair(other, position, normal), 0);
}

TEST(VertexNormal3Dtable, AFullTableGivesBackWhatTheAddTook) {
    struct FullCase { const char* full; uint32_t positions, normals, pairs; };
    const FullCase cases[] = {{"positions", 1, 2, 2}, {"normals", 2, 1, 2}, {"pairs", 2, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        Model model(c.positions, c.normals, c.pairs);
        ASSERT_NE(model.pairs.addPair({1, 1, 1}, {0, 0, 1}, 0), 0u);
        EXPECT_EQ(model.pairs.addPair({2, 2, 2}, {0, 1, 0}, 0), 0u);
        EXPECT_EQ(model.positions.count(), 1u);
        EXPECT_EQ(model.normals.count(), 1u);
        EXPECT_EQ(flagOf(model.positions, 1), 1);
        EXPECT_EQ(flagOf(model.normals, 1), 1);
        EXPECT_EQ(model.pairs.count(), 1u);
    }
}

// Every table's flags and elements: the bytes of those in use, the free-list link of the
// others (the rest of a free element is never written).
std::vector<uint8_t> stateOf(const Model& model) {
    std::vector<uint8_t> state;
    for (const Item3Dtable* table : {static_cast<const Item3Dtable*>(&model.positions),
                                     static_cast<const Item3Dtable*>(&model.normals),
                                     static_cast<const Item3Dtable*>(&model.pairs)}) {
        for (uint32_t k = 0; k < table->capacity(); ++k) {
            const uint8_t* element = table->items() + static_cast<size_t>(k) * table->elementSize();
            state.push_back(table->flags()[k]);
            state.insert(state.end(), element, element + (table->flags()[k] == FreeFlag ? 4 : table->elementSize()));
        }
    }
    return state;
}

TEST(VertexNormal3Dtable, AddPairsIsAddPairOneCornerAfterAnother) {
    // Eleven corners, past one run of eight: the first run shares positions and normals,
    // the second brings new positions (which a refused corner must give back in order).
    std::vector<Vector3D> positions, normals;
    for (int k = 0; k < 11; ++k) {
        positions.push_back({static_cast<float>(k < 8 ? k % 4 : k), 0, 0});
        normals.push_back({0, 0, static_cast<float>(k % 3)});
    }
    struct Case {
        const char* what;
        uint32_t positionCapacity, normalCapacity, pairCapacity;
        uint32_t added;
    };
    const Case cases[] = {
        // Besides the locked corner: 7 positions, 3 normals, 11 pairs.
        {"room for all", 8, 4, 12, 11},
        {"positions full at corner 3", 4, 4, 12, 3},
        {"normals full at corner 2", 8, 3, 12, 2},
        {"pairs full at corner 8, the second run's first", 8, 4, 9, 8},
        {"pairs full at once", 8, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model batch(c.positionCapacity, c.normalCapacity, c.pairCapacity);
        Model single(c.positionCapacity, c.normalCapacity, c.pairCapacity);
        // A locked corner first, so that the tables do not start empty.
        ASSERT_NE(batch.pairs.addPair({9, 9, 9}, {0, 1, 0}, 1), 0u);
        ASSERT_NE(single.pairs.addPair({9, 9, 9}, {0, 1, 0}, 1), 0u);
        std::vector<int32_t> pairs(11, -1);
        EXPECT_EQ(batch.pairs.addPairs(positions.data(), normals.data(), 11, 0, pairs.data()), c.added);
        for (uint32_t k = 0; k < c.added; ++k)
            EXPECT_EQ(static_cast<uint32_t>(pairs[k]), single.pairs.addPair(positions[k], normals[k], 0)) << k;
        if (c.added < 11) {
            EXPECT_EQ(single.pairs.addPair(positions[c.added], normals[c.added], 0), 0u);
        }
        EXPECT_EQ(stateOf(batch), stateOf(single));
        // The free lists too: the next adds take the same elements.
        EXPECT_EQ(batch.pairs.addPair({5, 5, 5}, {1, 0, 0}, 0), single.pairs.addPair({5, 5, 5}, {1, 0, 0}, 0));
        EXPECT_EQ(stateOf(batch), stateOf(single));
    }
}

// A corner added the plain way: a lookup in each table, the pair's included.
uint32_t addLookingUp(Model& model, const Vector3D& position, const Vector3D& normal, int locked) {
    VertexNormalPair pair;
    pair.normal = static_cast<int32_t>(model.normals.addVertex(normal, locked));
    pair.position = static_cast<int32_t>(model.positions.addVertex(position, locked));
    return model.pairs.add(&pair, locked);
}

TEST(VertexNormal3Dtable, NewPairsSkipTheirLookupAndStillShareAndReuseAsLookedUpOnes) {
    // Few positions and normals, so that corners share, normals pass 254 holders and then
    // make a new element per corner, corners later in a run share pairs made earlier in
    // it (not yet in the index), and releases put pairs back on the free list.
    const Vector3D positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    const Vector3D normals[] = {{0, 0, 1}, {0, 1, 0}};
    Model batch(1000, 1000, 1000), plain(1000, 1000, 1000);
    std::mt19937 random(17);
    std::vector<uint32_t> held;
    for (int step = 0; step < 3000; ++step) {
        if (held.size() > 700 || (held.size() > 50 && random() % 3 == 0)) {
            const size_t k = random() % held.size();
            ASSERT_EQ(batch.pairs.releasePair(held[k]), plain.pairs.releasePair(held[k])) << step;
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        const uint32_t n = 1 + random() % 11;
        const int locked = random() % 16 == 0 ? 1 : 0;
        Vector3D p[11], q[11];
        for (uint32_t k = 0; k < n; ++k) {
            p[k] = positions[random() % 5];
            q[k] = normals[random() % 8 == 0 ? 1 : 0];
        }
        int32_t pairs[11];
        ASSERT_EQ(batch.pairs.addPairs(p, q, n, locked, pairs), n);
        for (uint32_t k = 0; k < n; ++k) {
            ASSERT_EQ(static_cast<uint32_t>(pairs[k]), addLookingUp(plain, p[k], q[k], locked)) << step << " " << k;
            held.push_back(static_cast<uint32_t>(pairs[k]));
        }
    }
    EXPECT_EQ(stateOf(batch), stateOf(plain));
    // Every pair in use is found where the plain table finds it.
    for (uint32_t index = 1; index <= 1000; ++index) {
        const VertexNormalPair* pair = plain.pairs.pairAt(index);
        if (pair) {
            ASSERT_EQ(batch.pairs.find(pair), plain.pairs.find(pair)) << index;
        }
    }
}

TEST(VertexNormal3Dtable, VertexIndicesConvertUpToTheFirstInvalidEntry) {
    Model model(10, 10, 8);
    // Positions 1 to 8 are distinct, normal 1 is shared by all; pair k uses position k.
    for (int k = 1; k <= 8; ++k) model.pairs.addPair({float(k), 0, 0}, {0, 0, 1}, 0);
    // Rewire pairs 5 and 2 to positions 8 and 1 (pair 8 and pair 1 keep theirs).
    VertexNormalPair five{8, 1}, two{1, 1};
    model.pairs.set(5, &five);
    model.pairs.set(2, &two);

    std::vector<int32_t> list{5, 2, 0, 7};
    EXPECT_EQ(model.pairs.vertexIndices(list.data(), 4, 10), 2);
    EXPECT_EQ(list, (std::vector<int32_t>{18, 11, 0, 7}));

    struct StopCase { std::vector<int32_t> list; int n; int converted; std::vector<int32_t> after; };
    model.pairs.releasePair(6);
    const StopCase cases[] = {
        {{3, 9, 4}, 3, 1, {3, 9, 4}},    // 9 is above the capacity
        {{3, -1, 4}, 3, 1, {3, -1, 4}},  // so is a negative index
        {{3, 6, 4}, 3, 1, {3, 6, 4}},    // pair 6 was released
        {{3, 4, 8}, 2, 2, {3, 4, 8}},    // n counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list[1]);
        std::vector<int32_t> normals = c.list;
        EXPECT_EQ(model.pairs.normalIndices(normals.data(), c.n), c.converted);
        EXPECT_EQ(normals[0], 1);
        std::vector<int32_t> positions = c.list;
        EXPECT_EQ(model.pairs.vertexIndices(positions.data(), c.n, 0), c.converted);
        EXPECT_EQ(std::vector<int32_t>(positions.begin() + c.converted, positions.end()),
                  std::vector<int32_t>(c.after.begin() + c.converted, c.after.end()));
    }
}

TEST(VertexNormal3Dtable, TransformPairsMovesPositionsTurnsNormalsAndKeepsTheSelection) {
    Model model(2, 2, 2);
    uint32_t pair = model.pairs.addPair({1, 0, 0}, {1, 0, 0}, 0);
    Transform3D transform;
    transform.scale(2, 2, 2, nullptr);
    transform.rotateDegrees({0, 0, 1}, 90, nullptr);
    transform.translate({0, 0, 5});
    transform.selectMatrix(VectorMatrix);
    model.pairs.transformPairs(transform);
    EXPECT_EQ(transform.selectedMatrix(), VectorMatrix);

    Vector3D position, normal;
    ASSERT_EQ(model.pairs.getPair(pair, position, normal), 1);
    EXPECT_NEAR(position.x, 0, 1e-5f);
    EXPECT_NEAR(position.y, 2, 1e-5f);
    EXPECT_NEAR(position.z, 5, 1e-5f);
    EXPECT_NEAR(normal.x, 0, 1e-5f);
    EXPECT_NEAR(normal.y, 1, 1e-5f);
    EXPECT_NEAR(normal.z, 0, 1e-5f);
}

TEST(VertexNormal3Dtable, WithoutItsVertexTablesItIsInvalid) {
    vertex3Dtable positions(2);
    VertexNormal3Dtable pairs(2, &positions, nullptr);
    EXPECT_EQ(pairs.isValid(), 0);
    EXPECT_EQ(pairs.addPair({1, 1, 1}, {0, 0, 1}, 0), 0u);
    EXPECT_EQ(positions.count(), 0u);
}

}  // namespace
