/*
 * Checks that a pixmap table which keeps a direction for each pixmap evicts and reloads by how
 * well that direction agrees with the view vector. The fixture writes three small files; the tests
 * add them by name and get the ids 1, 2, 3 in that order. One test covers how directions are
 * stored and combined, the other uses a byte budget too small for three pixmaps, so that the table
 * has to choose.
 */
#include "PixmapTestSupport.h"

#include <cmath>

namespace {

class OrientedPixmapTableTest : public ScratchDirectory {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        // The pixels are the file name's first letter, so a later read shows which file they came
        // from.
        for (const char* name : {"a.bpc", "b.bpc", "c.bpc"}) writeFile(name, xpcFile(4, 4, Bytes(16, name[0])));
    }
    static int add(PixmapTable& table, const char* name) {
        return table.addFile(name, nullptr, nullptr, PixmapKind::None, false, false);
    }
};

void expectNear(const Vector3D& v, const Vector3D& expected) {
    EXPECT_NEAR(v.x, expected.x, 1e-6f);
    EXPECT_NEAR(v.y, expected.y, 1e-6f);
    EXPECT_NEAR(v.z, expected.z, 1e-6f);
}

}  // namespace

TEST_F(OrientedPixmapTableTest, OrientationsAverageIntoUnitVectors) {
    SingleBlockMemoryManager memory(8);
    OrientedPixmapTable table(4, &memory);
    const int id = add(table, "a.bpc");
    ASSERT_EQ(id, 1);
    const Vector3D up{0, 0, 2}, east{1, 0, 0};
    EXPECT_EQ(table.setOrientation(id, up, false), 1);
    expectNear(table.orientation(id), {0, 0, 1});
    EXPECT_EQ(table.setOrientation(id, east, false), 1);
    // The stored (0, 0, 1) plus (1, 0, 0) is (1, 0, 1), of length sqrt(2), hence sqrt(0.5). Had
    // the raw length 2 been kept, the result would be about (0.45, 0, 0.89).
    const float half = std::sqrt(0.5f);
    expectNear(table.orientation(id), {half, 0, half});
    EXPECT_EQ(up, (Vector3D{0, 0, 2}));  // the caller's vector is left alone
    EXPECT_EQ(table.setOrientation(id, {0, -3, 0}, true), 1);
    expectNear(table.orientation(id), {0, -1, 0});
    EXPECT_EQ(table.setOrientation(2, east, true), 0);
    EXPECT_EQ(table.setViewVector({0, 0, -5}), 1);
    expectNear(table.viewVector(), {0, 0, -1});
}

TEST_F(OrientedPixmapTableTest, PixmapsFacingAwayAreEvictedFirstAndBroughtBackLast) {
    BudgetMemoryManager memory(8, 40);  // room for two 16-byte pixmaps
    OrientedPixmapTable table(4, &memory);
    ASSERT_EQ(add(table, "a.bpc"), 1);  // always swappable in this table
    ASSERT_EQ(add(table, "b.bpc"), 2);
    table.setOrientation(1, {0, 1, 0}, true);  // faces along the view vector (0, 1, 0)
    table.setOrientation(2, {0, -1, 0}, true);
    EXPECT_EQ(table.compare(1, 2), 1);
    EXPECT_EQ(table.compare(2, 1), -1);
    EXPECT_EQ(table.compare(1, 3), 0);

    // A third 16 bytes would make 48, above the budget of 40, so one pixmap has to leave.
    ASSERT_EQ(add(table, "c.bpc"), 3);
    EXPECT_TRUE(table.entry(2)->flags & PixmapNotResident);
    EXPECT_FALSE(table.entry(1)->flags & PixmapNotResident);

    table.release();  // everything out
    EXPECT_EQ(memory.bytesInUse(), 0u);
    // At right angles to the view vector, pixmap 3 now ranks between 1 and 2.
    table.setOrientation(3, {0, 0, 1}, true);
    // Back in the order 1, 3, 2; bringing 2 back would need to evict 1 or 3, which face
    // the viewer more than 2 does.
    EXPECT_EQ(table.swapInBest(), 1);
    EXPECT_EQ(table.swapInBest(), 3);
    EXPECT_EQ(table.swapInBest(), 0);
    EXPECT_STREQ(table.lastMessage(), "Memory Not Enough.");
    EXPECT_EQ(readPixels(table, 1), Bytes(16, 'a'));
}
