#include "memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A conventional manager whose heap blocks hold at most three granules, so that small
// allocations come out in several pieces. It can refuse the n-th block and counts the
// blocks it hands out and takes back.
class SmallPieceManager : public MemoryManager {
public:
    explicit SmallPieceManager(uint32_t capacity) : MemoryManager(capacity) {}
    int refuseBlock = -1;  // 0-based number of the block to refuse; -1 never
    int blocksAllocated = 0;
    int blocksFreed = 0;

protected:
    uint8_t* allocateBlock(uint32_t& remaining, uint32_t granule) override {
        if (blocksAllocated == refuseBlock) return nullptr;
        uint32_t part = std::min(remaining, 3 * granule);
        const uint32_t rest = remaining - part;
        uint8_t* block = MemoryManager::allocateBlock(part, granule);
        if (!block) return nullptr;
        remaining = rest;
        ++blocksAllocated;
        return block;
    }
    void freeBlock(uint8_t* block, uint32_t size) override {
        ++blocksFreed;
        MemoryManager::freeBlock(block, size);
    }
};

std::unique_ptr<MemoryManager> makeManager(bool singleBlock, uint32_t capacity) {
    if (singleBlock) return std::make_unique<SingleBlockMemoryManager>(capacity);
    return std::make_unique<MemoryManager>(capacity);
}

}  // namespace

TEST(MemoryManager, HandlesRunFromOneToCapacityAndTheLowestFreeIsReused) {
    for (bool singleBlock : {false, true}) {
        SCOPED_TRACE(singleBlock);
        auto manager = makeManager(singleBlock, 900);
        ASSERT_EQ(manager->isUsable(), 1);
        EXPECT_EQ(manager->allocate(0, 1), 0u);
        for (uint32_t expected = 1; expected <= 900; ++expected) ASSERT_EQ(manager->allocate(16, 4), expected);
        EXPECT_EQ(manager->allocate(16, 4), 0u);
        manager->free(17);
        EXPECT_EQ(manager->size(17), 0u);
        EXPECT_EQ(manager->allocate(32, 4), 17u);
        EXPECT_EQ(manager->size(17), 32u);
        EXPECT_EQ(manager->bytesInUse(), 899u * 16 + 32);
    }
}

TEST(MemoryManager, HandlesOutsideTheTableDoNothing) {
    for (bool singleBlock : {false, true}) {
        SCOPED_TRACE(singleBlock);
        auto manager = makeManager(singleBlock, 4);
        ASSERT_EQ(manager->allocate(10, 1), 1u);
        for (uint32_t handle : {0u, 5u, 2u}) {
            SCOPED_TRACE(handle);
            uint32_t length = 10;
            EXPECT_EQ(manager->lock(handle, 0, length, nullptr), nullptr);
            EXPECT_EQ(manager->size(handle), 0u);
            manager->unlock(handle, 0);
            manager->free(handle);
        }
        EXPECT_EQ(manager->size(1), 10u);
    }
}

TEST(SingleBlockMemoryManager, LockLendsTheRestOfTheBlock) {
    SingleBlockMemoryManager manager(4);
    const uint32_t handle = manager.allocate(1000, 10);
    ASSERT_NE(handle, 0u);
    uint32_t length = 0xFFFFFFFF, before = 0;
    uint8_t* block = manager.lock(handle, 0, length, &before);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(before, 0u);

    length = 2000, before = 500;
    EXPECT_EQ(manager.lock(handle, 100, length, &before), block + 100);
    EXPECT_EQ(length, 900u);
    EXPECT_EQ(before, 100u);

    // A caller asking for less keeps its shorter length.
    length = 50, before = 20;
    EXPECT_EQ(manager.lock(handle, 100, length, &before), block + 100);
    EXPECT_EQ(length, 50u);
    EXPECT_EQ(before, 20u);

    length = 10;
    EXPECT_EQ(manager.lock(handle, 1000, length, nullptr), nullptr);
}

TEST(MemoryManager, PieceSizeKeepsWholeGranulesWithin31Bits) {
    struct Case { uint32_t remaining, granule, expected; };
    const Case cases[] = {
        {100, 7, 100},                       // fits: all of it, whatever the granule
        {0x7FFFFFFF, 1000, 0x7FFFFFFF},      // exactly 31 bits still fits
        {0x80000000, 1000, 2147483000},      // 0x7FFFFFFF - 0x7FFFFFFF % 1000
        {0xFFFFFFFF, 3, 0x7FFFFFFE},         // 0x7FFFFFFF % 3 == 1
        {0xFFFFFFFF, 0, 0x7FFFFFFF},         // no granule: bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        EXPECT_EQ(MemoryManager::pieceSize(c.remaining, c.granule), c.expected);
    }
}

TEST(MemoryManager, SeveralPiecesInOffsetOrder) {
    SmallPieceManager manager(4);
    // Ten rows of 8 bytes: pieces of 24, 24, 24 and 8 bytes.
    const uint32_t handle = manager.allocate(80, 8);
    ASSERT_EQ(handle, 1u);
    EXPECT_EQ(manager.blocksAllocated, 4);
    EXPECT_EQ(manager.size(handle), 80u);

    // Write each byte's own offset through loans, piece by piece.
    for (uint32_t offset = 0; offset < 80;) {
        uint32_t length = 80 - offset;
        uint8_t* bytes = manager.lock(handle, offset, length, nullptr);
        ASSERT_NE(bytes, nullptr);
        for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(offset + i);
        manager.unlock(handle, offset);
        offset += length;
    }

    struct Case { uint32_t offset, length, before; };
    const Case cases[] = {{0, 24, 0}, {30, 18, 6}, {47, 1, 23}, {48, 24, 0}, {79, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        uint32_t length = 1000, before = 1000;
        uint8_t* bytes = manager.lock(handle, c.offset, length, &before);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(bytes[0], c.offset);
        EXPECT_EQ(bytes[-static_cast<int>(before)], c.offset - c.before);
        manager.unlock(handle, c.offset);
    }
    uint32_t length = 1;
    EXPECT_EQ(manager.lock(handle, 80, length, nullptr), nullptr);

    manager.free(handle);
    EXPECT_EQ(manager.blocksFreed, 4);
    EXPECT_EQ(manager.size(handle), 0u);
}

TEST(MemoryManager, AFailedPieceUndoesTheWholeAllocation) {
    SmallPieceManager manager(4);
    manager.refuseBlock = 2;  // the third of four pieces
    EXPECT_EQ(manager.allocate(80, 8), 0u);
    EXPECT_EQ(manager.blocksAllocated, 2);
    EXPECT_EQ(manager.blocksFreed, 2);
    EXPECT_EQ(manager.bytesInUse(), 0u);
    // The handle it tried is free again.
    manager.refuseBlock = -1;
    EXPECT_EQ(manager.allocate(8, 8), 1u);
}

// A freed block of SpareBlockBytes or more comes back, as it was left, to the next block of
// its size; one of another size does not take it, and of more spares than are kept the
// oldest goes back to the heap.
TEST(MemoryManager, FreedLargeBlocksAreReusedForTheirSize) {
    constexpr uint32_t Large = MemoryManager::SpareBlockBytes;
    const auto blockOf = [](MemoryManager& manager, uint32_t handle) {
        uint32_t length = manager.size(handle);
        return manager.lock(handle, 0, length, nullptr);
    };
    for (bool singleBlock : {false, true}) {
        SCOPED_TRACE(singleBlock);
        auto manager = makeManager(singleBlock, 16);
        uint32_t handle = manager->allocate(Large, 64);
        uint8_t* first = blockOf(*manager, handle);
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xA5, Large);
        manager->free(handle);

        handle = manager->allocate(Large + 64, 64);  // another size: the spare stays a spare
        EXPECT_NE(blockOf(*manager, handle), first);
        const uint32_t again = manager->allocate(Large, 64);
        ASSERT_EQ(blockOf(*manager, again), first);
        EXPECT_TRUE(std::all_of(first, first + Large, [](uint8_t b) { return b == 0xA5; }));  // not a fresh block
        manager->free(again);
        manager->free(handle);

        // Five freed blocks of five sizes: the four newest are kept.
        uint32_t handles[5];
        uint8_t* blocks[5];
        for (int k = 0; k < 5; ++k) {
            handles[k] = manager->allocate(Large + 64 * (k + 2), 64);
            blocks[k] = blockOf(*manager, handles[k]);
            ASSERT_NE(blocks[k], nullptr);
        }
        for (uint32_t h : handles) manager->free(h);
        for (int k = 4; k >= 1; --k) EXPECT_EQ(blockOf(*manager, manager->allocate(Large + 64 * (k + 2), 64)), blocks[k]);
        EXPECT_EQ(manager->bytesInUse(), 4u * Large + 64 * (6 + 5 + 4 + 3));
    }
}
