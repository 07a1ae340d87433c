/*
 * Checks how the vertex, normal and pair tables of a model are created together and released.
 * Creation runs in that order and reports through its return value, the global loadError and a
 * message on standard output, so each check clears loadError and captures the output first. The
 * object field stays null here, as creating the tables does not fill it.
 */
#include "models/ModelTables.h"

#include <gtest/gtest.h>

#include <string>

#include "models/ModelLoading.h"
#include "objects/Geometry.h"

TEST(ModelTables, CapacitiesOfOneGiveValidNearlyEmptyTables) {
    ModelTables tables;
    loadError = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(createModelTables(1, 1, 1, tables, "tiny.txt"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(loadError, 0);
    ASSERT_NE(tables.pairs, nullptr);
    EXPECT_EQ(tables.vertices->capacity(), 1u);
    EXPECT_EQ(tables.normals->capacity(), 1u);
    EXPECT_EQ(tables.pairs->capacity(), 1u);
    EXPECT_EQ(tables.object, nullptr);
    // The pair table works over the other two.
    EXPECT_EQ(tables.pairs->addPair({1, 2, 3}, {0, 0, 1}, 0), 1u);
    EXPECT_EQ(tables.vertices->count(), 1u);
    releaseModelTables(tables);
    EXPECT_EQ(tables.vertices, nullptr);
}

// The first table that cannot be made stops the creation with its own message; the tables
// made so far stay in the record, the later fields are left as they were.
TEST(ModelTables, TheFirstTableThatFailsStopsWithItsMessage) {
    struct Case {
        int vertices, normals, pairs;
        std::string message;
        bool hasVertices, hasNormals;
    };
    const Case cases[] = {
        {-1, 1, 1, "Cannot create vertex3Dtable for m.txt. (memory?)\n\r", false, false},
        {1, -1, 1, "Cannot create vertex3Dtable for Normals (memory?) [m.txt]\n\r", true, false},
        {1, 1, -1, "Cannot create VertexNormal3Dtable (memory?) [m.txt]\n\r", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ModelTables tables;
        // A non-null address that is never followed: it only marks the field, so that "left alone"
        // can be told from "set to null".
        auto* untouched = reinterpret_cast<VertexNormal3Dtable*>(&tables);
        tables.pairs = untouched;
        loadError = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(createModelTables(c.vertices, c.normals, c.pairs, tables, "m.txt"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(loadError, 1);
        EXPECT_EQ(tables.vertices != nullptr, c.hasVertices);
        EXPECT_EQ(tables.normals != nullptr, c.hasNormals);
        // Rows one and two stop before the pair table and keep the mark; in row three its creation
        // is tried and fails, which overwrites it.
        EXPECT_EQ(tables.pairs == untouched, c.pairs >= 0);
        // The mark points to no table, so it must be gone before the release.
        if (tables.pairs == untouched) tables.pairs = nullptr;
        releaseModelTables(tables);
    }
}
