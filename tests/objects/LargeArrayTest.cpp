// Large arrays kept once freed: the next array of about their size takes one, small ones
// are never kept, and what the kept ones span stays within its bound.
#include "objects/LargeArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr size_t MB = size_t{1} << 20;
constexpr size_t KeptLimit = 64 * MB;  // what the header promises

TEST(LargeArray, FreedArraysGoToTheNextOfAboutTheirSizeWithinABound) {
#if !defined(__linux__)
    GTEST_SKIP() << "only Linux builds keep arrays";
#endif
    // 13.5 MB takes seven huge pages: a size no other test keeps.
    void* array = allocateLarge(27 * MB / 2, 1);
    ASSERT_NE(array, nullptr);
    const size_t before = keptLargeBytes();
    releaseLarge(array, 27 * MB / 2);
    EXPECT_EQ(keptLargeBytes(), before + 14 * MB);
    // Less than half its size: a new array, and the kept one stays.
    void* small = allocateLarge(6 * MB, 1);
    EXPECT_NE(small, array);
    EXPECT_EQ(keptLargeBytes(), before + 14 * MB);
    void* again = allocateLarge(8 * MB, 1);
    EXPECT_EQ(again, array);
    EXPECT_EQ(keptLargeBytes(), before);
    releaseLarge(small, 6 * MB);
    releaseLarge(again, 8 * MB);

    const size_t withThose = keptLargeBytes();
    releaseLarge(allocateLarge(100 * 1024, 1), 100 * 1024);
    EXPECT_EQ(keptLargeBytes(), withThose) << "arrays below 256 KB are left to the allocator";

    std::vector<void*> arrays;
    for (int k = 0; k < 6; ++k) arrays.push_back(allocateLarge(16 * MB, 1));
    for (void* big : arrays) {
        ASSERT_NE(big, nullptr);
        releaseLarge(big, 16 * MB);
        EXPECT_LE(keptLargeBytes(), KeptLimit);
    }
}

}  // namespace
