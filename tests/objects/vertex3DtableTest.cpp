/*
 * Checks a vertex table through three behaviours that depend on each other: the cached mean, the
 * optional transformed copy, and the sharing of equal vertices by reference count. Each test
 * changes the table step by step and reads it back after each change, so the order of the calls
 * matters.
 */
#include "objects/vertex3Dtable.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "camera/Transform3D.h"

namespace {

TEST(vertex3Dtable, CentroidIsCachedUntilAVertexComesGoesOrChanges) {
    vertex3Dtable table(4);
    // Starts away from zero, so the next check proves that an empty table writes the zero vector
    // as well as returning 0.
    Vector3D centre{9, 9, 9};
    EXPECT_EQ(table.centroid(centre), 0u);
    EXPECT_EQ(centre, (Vector3D{0, 0, 0}));

    uint32_t a = table.addVertex({1, 2, 3}, 0);
    uint32_t b = table.addVertex({3, 4, 5}, 0);
    EXPECT_EQ(table.centroid(centre), 2u);
    EXPECT_EQ(centre, (Vector3D{2, 3, 4}));
    // A shared add leaves the mean as it is.
    EXPECT_EQ(table.addVertex({3, 4, 5}, 0), b);
    EXPECT_EQ(table.centroid(centre), 2u);
    EXPECT_EQ(centre, (Vector3D{2, 3, 4}));

    ASSERT_EQ(table.setVertex(a, {5, 6, 7}), 1);
    table.centroid(centre);
    EXPECT_EQ(centre, (Vector3D{4, 5, 6}));
    // Two adds hold b, so the first release returns 1 and leaves the mean alone; the second
    // returns 2 and leaves only a.
    EXPECT_EQ(table.releaseVertex(b), 1);
    table.centroid(centre);
    EXPECT_EQ(centre, (Vector3D{4, 5, 6}));
    EXPECT_EQ(table.releaseVertex(b), 2);
    EXPECT_EQ(table.centroid(centre), 1u);
    EXPECT_EQ(centre, (Vector3D{5, 6, 7}));
    // Emptying the whole table also counts as a change.
    table.clear();
    EXPECT_EQ(table.centroid(centre), 0u);
    EXPECT_EQ(centre, (Vector3D{0, 0, 0}));
}

TEST(vertex3Dtable, TransformedCopyIsWhatIsCopiedOutButNotWhatIsAveraged) {
    vertex3Dtable table(3);
    table.addVertex({1, 0, 0}, 1);
    table.addVertex({3, 0, 0}, 1);
    Transform3D move;
    move.translate({0, 10, 0});
    ASSERT_EQ(table.makeTransformedCopy(&move), 1);

    uint32_t count = 0;
    const uint8_t* mask = nullptr;
    Vector3D* copy = table.copyVertices(count, mask, nullptr);
    ASSERT_NE(copy, nullptr);
    // The count is the capacity, not the two vertices in use; the mask tells which elements are
    // used.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(mask, table.flags());
    EXPECT_EQ(copy[0], (Vector3D{1, 10, 0}));
    EXPECT_EQ(copy[1], (Vector3D{3, 10, 0}));
    // Given no destination, copyVertices allocates the array and the caller must free it.
    std::free(copy);
    EXPECT_EQ(table.currentVertices()[1], (Vector3D{3, 10, 0}));
    Vector3D centre;
    table.centroid(centre);
    EXPECT_EQ(centre, (Vector3D{2, 0, 0}));

    // A null transform drops the copy, so the stored values are copied out again.
    EXPECT_EQ(table.makeTransformedCopy(nullptr), 0);
    Vector3D plain[3];
    table.copyVertices(count, mask, plain);
    EXPECT_EQ(plain[1], (Vector3D{3, 0, 0}));
}

TEST(vertex3Dtable, TransformingInPlaceMovesTheVerticesInUseAndTheirSharing) {
    vertex3Dtable table(3);
    uint32_t a = table.addVertex({1, 2, 3}, 0);
    uint32_t freed = table.addVertex({7, 7, 7}, 0);
    table.releaseVertex(freed);
    Transform3D move;
    move.translate({1, 1, 1});
    table.transformVertices(move);

    Vector3D moved;
    ASSERT_EQ(table.getVertex(a, moved), 1);
    EXPECT_EQ(moved, (Vector3D{2, 3, 4}));
    // The free element keeps its free-list link bytes untouched.
    EXPECT_EQ(table.addVertex({0, 0, 0}, 1), freed);
    // Sharing finds the vertex under its new value only.
    EXPECT_EQ(table.addVertex({2, 3, 4}, 0), a);
    EXPECT_NE(table.addVertex({1, 2, 3}, 0), a);
    Vector3D centre;
    table.centroid(centre);
    // The three vertices in use have x of 2, 0 and 1, giving a mean of 1.
    EXPECT_NEAR(centre.x, (2.0f + 0.0f + 1.0f) / 3.0f, 1e-6f);
}

}  // namespace
