/*
 * Checks how a table of fixed capacity hands out 1-based indices for small elements: an unlocked
 * add can join an equal element already in use, while a locked add takes an index of its own. The
 * tests add and release, then read the flag byte, which holds FreeFlag, LockedFlag or the number
 * of holders. Released indices are reused last in, first out, and an index of 0 reports a full
 * table. The last test runs long random mixes of operations and compares find with a plain scan
 * after each step.
 */
#include "objects/Item3Dtable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Elements are one 32-bit word, the smallest size a table takes.
uint32_t addWord(Item3Dtable& table, uint32_t word, int locked) { return table.add(&word, locked); }

// Indices start at 1 and the flag array at 0, so index must be at least 1 here.
uint8_t flagOf(const Item3Dtable& table, uint32_t index) { return table.flags()[index - 1]; }

std::vector<uint32_t> iterated(Item3Dtable& table) {
    std::vector<uint32_t> indices;
    uint32_t index = 0;
    // first sets index and next advances it; a null element, not an index value, ends the walk.
    for (const uint8_t* element = table.first(index); element; element = table.next(index)) indices.push_back(index);
    return indices;
}

TEST(Item3Dtable, SharedAddsCountHoldersAndTheLastReleaseFrees) {
    Item3Dtable table(4, 4);
    ASSERT_EQ(table.isValid(), 1);
    EXPECT_EQ(addWord(table, 7, 0), 1u);
    EXPECT_EQ(addWord(table, 7, 0), 1u);
    EXPECT_EQ(flagOf(table, 1), 2);
    EXPECT_EQ(table.count(), 1u);
    // release answers 1 while holders remain, 2 when the element becomes free, and 0 when it was
    // not in use.
    EXPECT_EQ(table.release(1), 1);
    EXPECT_EQ(table.release(1), 2);
    EXPECT_EQ(flagOf(table, 1), FreeFlag);
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.release(1), 0);
    uint32_t word;
    EXPECT_EQ(table.get(1, &word), 0);
}

TEST(Item3Dtable, LockedElementsAreNeverSharedAndFreeOnOneRelease) {
    Item3Dtable table(4, 4);
    EXPECT_EQ(addWord(table, 7, 1), 1u);
    EXPECT_EQ(addWord(table, 7, 1), 2u);
    EXPECT_EQ(flagOf(table, 1), LockedFlag);
    // The lowest equal element is locked, and the search looks no further.
    EXPECT_EQ(addWord(table, 7, 0), 3u);
    // Index 3 could take another holder, but the locked 7 at index 1 ends the search, so this add
    // takes a new index.
    EXPECT_EQ(addWord(table, 7, 0), 4u);
    EXPECT_EQ(flagOf(table, 3), 1);
    EXPECT_EQ(table.release(2), 2);
    EXPECT_EQ(table.count(), 3u);
}

TEST(Item3Dtable, OnlyTheFirstEqualElementIsSharedUpTo254Holders) {
    Item3Dtable table(4, 4);
    // The first add stores the element with one holder and the other 253 join it, which makes 254.
    for (int k = 0; k < 254; ++k) ASSERT_EQ(addWord(table, 9, 0), 1u);
    EXPECT_EQ(flagOf(table, 1), MostShared);
    EXPECT_EQ(addWord(table, 9, 0), 2u);
    // Index 2 has only one holder, yet it is passed over: the search stops at the full index 1.
    EXPECT_EQ(addWord(table, 9, 0), 3u);
    EXPECT_EQ(flagOf(table, 2), 1);
    // One holder less on the first lets it share again.
    EXPECT_EQ(table.release(1), 1);
    EXPECT_EQ(addWord(table, 9, 0), 1u);
}

TEST(Item3Dtable, ReleasedElementsAreReusedLastFirst) {
    Item3Dtable table(5, 4);
    for (uint32_t k = 1; k <= 5; ++k) ASSERT_EQ(addWord(table, 100 + k, 1), k);
    EXPECT_EQ(addWord(table, 1, 1), 0u);
    EXPECT_EQ(table.release(3), 2);
    EXPECT_EQ(addWord(table, 1, 1), 3u);
    // 2 is freed before 4, so 4 heads the free list and comes back first.
    table.release(2);
    table.release(4);
    EXPECT_EQ(addWord(table, 2, 1), 4u);
    EXPECT_EQ(addWord(table, 3, 1), 2u);
    // clear restores the increasing order.
    table.clear();
    EXPECT_EQ(table.count(), 0u);
    for (uint32_t k = 1; k <= 5; ++k) EXPECT_EQ(addWord(table, 7, 1), k);
}

TEST(Item3Dtable, IterationSkipsFreeElements) {
    Item3Dtable table(6, 4);
    for (uint32_t k = 1; k <= 4; ++k) addWord(table, k, 1);
    table.release(2);
    EXPECT_EQ(iterated(table), (std::vector<uint32_t>{1, 3, 4}));
    uint32_t index = 0;
    // An index of 0 does not begin a walk; only first does.
    EXPECT_EQ(table.next(index), nullptr);
    // first starts over.
    EXPECT_EQ(iterated(table), (std::vector<uint32_t>{1, 3, 4}));
}

TEST(Item3Dtable, LockAllTakesEveryElement) {
    Item3Dtable table(3, 4);
    addWord(table, 5, 0);
    table.lockAll();
    // The two free elements count as in use from here on, and the shared one becomes locked.
    EXPECT_EQ(table.count(), 3u);
    EXPECT_EQ(iterated(table), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(flagOf(table, 1), LockedFlag);
    // The equal 5 is locked and cannot be shared, and no index is free.
    EXPECT_EQ(addWord(table, 5, 0), 0u);
    EXPECT_EQ(table.release(2), 2);
    EXPECT_EQ(addWord(table, 6, 0), 2u);
}

TEST(Item3Dtable, CopyOutCopiesEveryElementWithTheFlagsAsMask) {
    Item3Dtable table(3, 4);
    addWord(table, 11, 1);
    addWord(table, 22, 1);
    addWord(table, 33, 1);
    table.release(2);
    uint32_t count = 0;
    const uint8_t* mask = nullptr;
    // With a null destination copyOut allocates the block, and the caller must release it with
    // std::free.
    uint32_t* copy = static_cast<uint32_t*>(table.copyOut(count, mask, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(count, 3u);
    // The mask is the table's own flag array, not a copy, so the caller must not free it.
    EXPECT_EQ(mask, table.flags());
    EXPECT_EQ(copy[0], 11u);
    EXPECT_EQ(copy[1], 0u);  // the free element's free-list link: the end of the list
    EXPECT_EQ(copy[2], 33u);
    std::free(copy);

    uint32_t destination[3] = {};
    EXPECT_EQ(table.copyOut(count, mask, destination), destination);
    EXPECT_EQ(destination[2], 33u);
}

TEST(Item3Dtable, SetAndGetOnlyReachElementsInUse) {
    Item3Dtable table(3, 4);
    uint32_t index = addWord(table, 5, 0);
    addWord(table, 5, 0);
    uint32_t word = 8;
    EXPECT_EQ(table.set(index, &word), 1);
    // set rewrites the element for both of its holders and leaves their count alone.
    EXPECT_EQ(flagOf(table, index), 2);
    EXPECT_EQ(addWord(table, 5, 0), 2u);  // 5 is gone from index 1
    EXPECT_EQ(addWord(table, 8, 0), 1u);
    // 0 is no index, 3 is within the capacity but still free, and the other two lie beyond it.
    for (uint32_t bad : {0u, 3u, 4u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(table.set(bad, &word), 0);
        EXPECT_EQ(table.get(bad, &word), 0);
        EXPECT_EQ(table.release(bad), 0);
        table.free(bad);
    }
    // Two elements still in use show that free ignored the bad indices as well.
    EXPECT_EQ(table.count(), 2u);
}

TEST(Item3Dtable, CapacityZeroIsValidAndAlwaysFull) {
    Item3Dtable table(0, 4);
    EXPECT_EQ(table.isValid(), 1);
    EXPECT_EQ(addWord(table, 1, 0), 0u);
    EXPECT_EQ(addWord(table, 1, 1), 0u);
    uint32_t index = 0;
    EXPECT_EQ(table.first(index), nullptr);
    table.lockAll();
    EXPECT_EQ(table.count(), 0u);
}

TEST(Item3Dtable, SizesThatCannotHoldAFreeListOrOverflowAreRefused) {
    struct SizeCase { uint32_t capacity, elementSize; };
    // A free element stores a 32-bit link, so 0 and 3 bytes are too small. The last case needs
    // 17,179,869,180 bytes, more than 32 bits can count.
    const SizeCase cases[] = {{4, 0}, {4, 3}, {0xFFFFFFFFu, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elementSize);
        Item3Dtable table(c.capacity, c.elementSize);
        EXPECT_EQ(table.isValid(), 0);
        // count starts at 9 so that the 0 expected below proves copyOut wrote it.
        uint32_t word = 1, count = 9;
        const uint8_t* mask;
        EXPECT_EQ(table.add(&word, 0), 0u);
        EXPECT_EQ(table.get(1, &word), 0);
        EXPECT_EQ(table.copyOut(count, mask, nullptr), nullptr);
        EXPECT_EQ(count, 0u);
        uint32_t index = 0;
        EXPECT_EQ(table.first(index), nullptr);
        table.clear();
        table.lockAll();
    }
}

// The sharing index must answer what a scan in index order over the elements in use
// would answer, whatever mix of adds, releases, rewrites and resets came before.
uint32_t scanFind(const Item3Dtable& table, const void* element) {
    // Locked elements take part too: find reports the lowest equal element in use, whether or not
    // it can be shared.
    for (uint32_t k = 1; k <= table.capacity(); ++k)
        if (table.flags()[k - 1] != FreeFlag &&
            std::memcmp(table.items() + (k - 1) * table.elementSize(), element, table.elementSize()) == 0)
            return k;
    return 0;
}

TEST(Item3Dtable, FindAgreesWithAScanOnRandomSequences) {
    struct Word2 { uint32_t a, b; };
    // The fixed seed repeats the same sequence on each run, so the capacity and step in a failure
    // message lead back to it.
    std::mt19937 random(1234);
    // Few distinct values, so that groups of equal elements form and break up; or many,
    // so that the slot table grows past its smallest size, fills to its limit and loses
    // leaders from the middle of probe runs.
    struct SequenceCase { uint32_t capacity, values; };
    const SequenceCase cases[] = {{1, 5}, {7, 5}, {64, 5}, {300, 400}, {1500, 1000}};
    for (const auto& [capacity, values] : cases) {
        Item3Dtable table(capacity, sizeof(Word2));
        // values is copied by an init capture because C++17 lambdas cannot capture a structured
        // binding directly.
        auto value = [&, values = values] {
            return Word2{static_cast<uint32_t>(random() % values), static_cast<uint32_t>(random() % 2)};
        };
        for (int step = 0; step < 20000; ++step) {
            Word2 element = value();
            // Runs from 0 to capacity + 1, so release and set also meet an index just outside
            // either end.
            uint32_t index = static_cast<uint32_t>(random() % (capacity + 2));
            switch (random() % 100) {
            case 0: table.clear(); break;
            case 1: table.lockAll(); break;
            default:
                switch (random() % 4) {
                case 0: table.add(&element, random() % 4 == 0); break;
                case 1: table.add(&element, 0); break;
                case 2: table.release(index); break;
                case 3: table.set(index, &element); break;
                }
            }
            Word2 probe = value();
            // The probe is drawn apart from the element just used, so values that are absent get
            // looked up too.
            ASSERT_EQ(table.find(&probe), scanFind(table, &probe)) << "capacity " << capacity << " step " << step;
        }
    }
}

}  // namespace
