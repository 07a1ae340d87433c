// The sharing index on its own: groups of equal words, the slot table's growth with the
// groups, removals that must leave every other group findable, also where buckets
// filled up and passed their groups on to the next, and inserts put off until later.
#include "objects/ElementIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t Capacity = 1000;

const uint8_t* bytesOf(const std::vector<uint32_t>& words) { return reinterpret_cast<const uint8_t*>(words.data()); }

TEST(ElementIndex, EqualElementsShareOneSlotAndTheNextMemberLeads) {
    std::vector<uint32_t> words(Capacity, 7);
    ElementIndex index;
    ASSERT_TRUE(index.attach(bytesOf(words), sizeof(uint32_t), Capacity));
    for (uint32_t k = Capacity; k >= 1; --k) index.insert(k);
    EXPECT_EQ(index.slotCount(), 16u);
    const uint32_t seven = 7;
    for (uint32_t k = 1; k < Capacity; ++k) {
        ASSERT_EQ(index.find(&seven), k);
        index.remove(k);
    }
    index.remove(Capacity);
    EXPECT_EQ(index.find(&seven), 0u);
}

TEST(ElementIndex, SlotsGrowWithTheGroupsAndRemovalsKeepTheRestFindable) {
    std::vector<uint32_t> words(Capacity);
    for (uint32_t k = 1; k <= Capacity; ++k) words[k - 1] = k * 2654435761u;
    ElementIndex index;
    ASSERT_TRUE(index.attach(bytesOf(words), sizeof(uint32_t), Capacity));
    for (uint32_t k = 1; k <= Capacity; ++k) {
        index.insert(k);
        // At most five eighths full, and past the smallest size more than five
        // sixteenths: the table doubles only when it must.
        ASSERT_LE(k * 8, index.slotCount() * 5) << k;
        if (index.slotCount() > 16) {
            ASSERT_GT(k * 16, index.slotCount() * 5) << k;
        }
    }
    for (uint32_t k = 1; k <= Capacity; ++k) ASSERT_EQ(index.find(&words[k - 1]), k);
    // Every third group goes: slots after each hole move back or stay where their probe
    // run still reaches them.
    for (uint32_t k = 1; k <= Capacity; k += 3) index.remove(k);
    for (uint32_t k = 1; k <= Capacity; ++k) ASSERT_EQ(index.find(&words[k - 1]), (k - 1) % 3 == 0 ? 0u : k) << k;
    index.clear();
    EXPECT_EQ(index.slotCount(), 16u);
    EXPECT_EQ(index.find(&words[1]), 0u);
    // Out of order after a clear: nodes never written since are in no group.
    index.insert(900);
    index.insert(3);
    EXPECT_EQ(index.find(&words[899]), 900u);
    EXPECT_EQ(index.find(&words[2]), 3u);
    EXPECT_EQ(index.find(&words[4]), 0u);
}

TEST(ElementIndex, RemovalsInAnyOrderKeepEveryOtherGroupFindable) {
    // Near five eighths full, dozens of buckets overflow into the next; removing in a
    // scattered order moves slots back across those buckets, the last one included.
    constexpr uint32_t Groups = 620;
    std::vector<uint32_t> words(Groups);
    for (uint32_t k = 1; k <= Groups; ++k) words[k - 1] = k * 0x9e3779b9u;
    ElementIndex index;
    ASSERT_TRUE(index.attach(bytesOf(words), sizeof(uint32_t), Groups));
    for (uint32_t k = 1; k <= Groups; ++k) index.insert(k);
    ASSERT_EQ(index.slotCount(), 1024u);
    std::vector<bool> removed(Groups + 1, false);
    for (uint32_t step = 0; step < Groups; ++step) {
        const uint32_t k = step * 263 % Groups + 1;  // 263 is prime to 620: every index once
        index.remove(k);
        removed[k] = true;
        for (uint32_t other = 1; other <= Groups; ++other)
            ASSERT_EQ(index.find(&words[other - 1]), removed[other] ? 0u : other) << "after removing " << k;
    }
}

TEST(ElementIndex, LaterInsertsAreFoundAtOnceAndPlacedBeforeAnyOtherChange) {
    // Words 1..100 distinct, and 101..104 equal to word 1.
    std::vector<uint32_t> words(104);
    for (uint32_t k = 1; k <= 100; ++k) words[k - 1] = k * 2654435761u;
    for (uint32_t k = 101; k <= 104; ++k) words[k - 1] = words[0];
    ElementIndex index;
    ASSERT_TRUE(index.attach(bytesOf(words), sizeof(uint32_t), 104));
    // A probe taken before later inserts grew the table must not be used as it is.
    ElementIndex::Probe probe;
    ASSERT_EQ(index.find(&words[99], probe), 0u);
    index.insert(102);
    // More than wait at a time, so that the oldest are placed (and the table grows)
    // while the newest wait; out of order, so that a waiting index leads its group.
    for (uint32_t k = 99; k >= 1; --k) index.insertLater(k);
    index.insertLater(101);
    index.insert(100, probe);
    for (uint32_t k = 1; k <= 100; ++k) ASSERT_EQ(index.find(&words[k - 1]), k);
    EXPECT_EQ(index.slotCount(), 256u);
    // Removing the leader leaves the waiting 101 to lead, the placed 102 after it.
    index.insertLater(103);
    index.remove(1);
    EXPECT_EQ(index.find(&words[0]), 101u);
    index.remove(101);
    EXPECT_EQ(index.find(&words[0]), 102u);
    // A clear drops what waits.
    index.insertLater(104);
    index.clear();
    EXPECT_EQ(index.find(&words[0]), 0u);
    index.insert(5);
    EXPECT_EQ(index.find(&words[4]), 5u);
    EXPECT_EQ(index.find(&words[103]), 0u);
}

}  // namespace
