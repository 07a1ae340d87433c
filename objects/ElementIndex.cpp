// Hashed groups of equal elements, kept in index order, for a table's sharing find.
#include "objects/ElementIndex.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t rotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Spreads the bits of a word so that nearby values land in distant slots.
uint32_t mixWord(uint32_t word) {
    word *= 0xcc9e2d51u;
    word = rotateLeft(word, 15);
    return word * 0x1b873593u;
}

// A 32-bit hash of size bytes.
inline uint32_t hashBytes(const uint8_t* bytes, uint32_t size) {
    uint32_t hash = size;
    uint32_t offset = 0;
    for (; offset + 4 <= size; offset += 4) {
        uint32_t word;
        std::memcpy(&word, bytes + offset, 4);
        hash = rotateLeft(hash ^ mixWord(word), 13) * 5 + 0xe6546b64u;
    }
    uint32_t tail = 0;
    for (uint32_t k = 0; offset + k < size; ++k) tail |= static_cast<uint32_t>(bytes[offset + k]) << (8 * k);
    hash ^= mixWord(tail);
    // Final avalanche, so that the low bits used for the bucket depend on every byte.
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    return hash ^ (hash >> 16);
}

constexpr uint64_t SmallestSlotCount = 16;
// Keeps slot positions and counts in 32 bits; no table that large fits in memory anyway.
constexpr uint64_t LargestSlotCount = uint64_t{1} << 31;
constexpr size_t LineBytes = 64;

// At most five eighths of the slots hold a group, so that few buckets fill up and pass
// their lookups on.
bool fitsSlots(uint64_t groups, uint64_t slots) { return groups * 8 <= slots * 5; }

uint32_t lowestLane(uint32_t lanes) { return static_cast<uint32_t>(__builtin_ctz(lanes)); }

// Bit k set where words[k] equals value, for the eight words of a bucket's row.
uint32_t lanesEqual(const uint32_t* words, uint32_t value) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
    const __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), wanted);
    const __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4)), wanted);
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_movemask_epi8(bytes));
#else
    uint32_t lanes = 0;
    for (uint32_t k = 0; k < 8; ++k) lanes |= static_cast<uint32_t>(words[k] == value) << k;
    return lanes;
#endif
}

}  // namespace

bool ElementIndex::attach(const uint8_t* elements, uint32_t elementSize, uint32_t capacity) {
    m_elements = elements;
    m_elementSize = elementSize;
    // Room for every index in a group of its own.
    uint64_t slots = SmallestSlotCount;
    while (!fitsSlots(capacity, slots)) slots *= 2;
    if (slots > LargestSlotCount) return false;
    const uint64_t buckets = slots / SlotsPerBucket;
    m_largestBucketMask = static_cast<uint32_t>(buckets - 1);
    m_nodes = makeLargeArray<Node>(static_cast<uint64_t>(capacity) + 1);
    m_bucketStore = makeLargeArray<Bucket>(buckets + buckets / 2 + 1);
    if (!m_nodes || !m_bucketStore) return false;
    const uintptr_t store = reinterpret_cast<uintptr_t>(m_bucketStore.get());
    m_buckets = reinterpret_cast<Bucket*>((store + LineBytes - 1) / LineBytes * LineBytes);
    m_highest = 0;
    clear();
    return true;
}

void ElementIndex::clear() {
    m_pendingCount = 0;
    std::memset(m_nodes.get() + 1, 0, static_cast<size_t>(m_highest) * sizeof(Node));
    m_highest = 0;
    m_groups = 0;
    m_bucketMask = static_cast<uint32_t>(SmallestSlotCount / SlotsPerBucket - 1);
    std::memset(m_buckets, 0, (m_bucketMask + 1) * sizeof(Bucket));
}

uint32_t ElementIndex::hashOf(const void* element) const {
    const uint8_t* bytes = static_cast<const uint8_t*>(element);
    // The tables' usual sizes: with the size known the loops unroll.
    switch (m_elementSize) {
        case 8: return hashBytes(bytes, 8);
        case 12: return hashBytes(bytes, 12);
        default: return hashBytes(bytes, m_elementSize);
    }
}

bool ElementIndex::holds(uint32_t index, const void* element) const {
    switch (m_elementSize) {
        case 8: return std::memcmp(elementAt(index), element, 8) == 0;
        case 12: return std::memcmp(elementAt(index), element, 12) == 0;
        default: return std::memcmp(elementAt(index), element, m_elementSize) == 0;
    }
}

// Inlined into its callers: it is the whole of an add that shares.
__attribute__((always_inline)) inline uint32_t ElementIndex::findPlaced(const void* element, uint32_t hash, Probe& probe) const {
    probe.hash = hash;
    // Ends: at most five eighths of the slots are taken, so some bucket has an empty one.
    for (uint32_t b = homeOf(hash);; b = (b + 1) & m_bucketMask) {
        const Bucket& bucket = m_buckets[b];
        for (uint32_t lanes = lanesEqual(bucket.hash, hash); lanes != 0; lanes &= lanes - 1) {
            const uint32_t lane = lowestLane(lanes);
            const uint32_t leader = bucket.leader[lane];
            if (leader != 0 && holds(leader, element)) {
                probe.slot = b * SlotsPerBucket + lane;
                return leader;
            }
        }
        const uint32_t empty = lanesEqual(bucket.leader, 0);
        if (empty != 0) {
            probe.slot = b * SlotsPerBucket + lowestLane(empty);
            return 0;
        }
    }
}

void ElementIndex::linkBefore(uint32_t index, uint32_t member) {
    uint32_t previous = m_nodes[member].prev;
    m_nodes[index].prev = previous;
    m_nodes[index].next = member;
    m_nodes[previous].next = index;
    m_nodes[member].prev = index;
}

void ElementIndex::unlink(uint32_t index) {
    Node& node = m_nodes[index];
    m_nodes[node.prev].next = node.next;
    m_nodes[node.next].prev = node.prev;
    node.next = 0;
}

void ElementIndex::join(uint32_t index, uint32_t slot) {
    uint32_t& leaderSlot = bucketAt(slot).leader[slot % SlotsPerBucket];
    const uint32_t leader = leaderSlot;
    const uint32_t tail = m_nodes[leader].prev;
    if (index > tail || index < leader) {
        // Between the tail and the leader of the circle: a new tail or a new leader.
        linkBefore(index, leader);
        if (index < leader) leaderSlot = index;
        return;
    }
    // Tables are mostly filled in increasing index order, so this walk is rare.
    uint32_t member = m_nodes[leader].next;
    while (member < index) member = m_nodes[member].next;
    linkBefore(index, member);
}

void ElementIndex::insert(uint32_t index) {
    placePending();
    Probe probe;
    const uint8_t* element = elementAt(index);
    findPlaced(element, hashOf(element), probe);
    place(index, probe);
}

void ElementIndex::insert(uint32_t index, const Probe& probe) {
    // What was placed since the probe may have moved slots or grown the table.
    if (m_pendingCount != 0) {
        insert(index);
        return;
    }
    place(index, probe);
}

void ElementIndex::insertLater(uint32_t index) {
    const uint32_t hash = hashOf(elementAt(index));
    __builtin_prefetch(&m_buckets[homeOf(hash)], 1);
    if (m_pendingCount == PendingCapacity) placeOldestPending();
    const uint32_t k = (m_pendingFirst + m_pendingCount) % PendingCapacity;
    m_pendingIndex[k] = index;
    m_pendingHash[k] = hash;
    ++m_pendingCount;
}

void ElementIndex::placeOldestPending() {
    const uint32_t index = m_pendingIndex[m_pendingFirst];
    const uint32_t hash = m_pendingHash[m_pendingFirst];
    m_pendingFirst = (m_pendingFirst + 1) % PendingCapacity;
    --m_pendingCount;
    // Looked up all the same: an equal index placed meanwhile makes it join that group.
    Probe probe;
    findPlaced(elementAt(index), hash, probe);
    place(index, probe);
}

void ElementIndex::place(uint32_t index, const Probe& probe) {
    if (index > m_highest) {
        // Nodes between are in no group until they are inserted themselves.
        std::memset(m_nodes.get() + m_highest + 1, 0, static_cast<size_t>(index - m_highest) * sizeof(Node));
        m_highest = index;
    }
    Bucket& bucket = bucketAt(probe.slot);
    const uint32_t lane = probe.slot % SlotsPerBucket;
    if (bucket.leader[lane] != 0) {
        join(index, probe.slot);
        return;
    }
    m_nodes[index].next = index;
    m_nodes[index].prev = index;
    ++m_groups;
    if (fitsSlots(m_groups, slotCount())) {
        bucket.hash[lane] = probe.hash;
        bucket.leader[lane] = index;
        return;
    }
    grow();
    placeLeader(probe.hash, index);
}

void ElementIndex::placeLeader(uint32_t hash, uint32_t leader) {
    uint32_t b = homeOf(hash);
    uint32_t empty;
    while ((empty = lanesEqual(m_buckets[b].leader, 0)) == 0) b = (b + 1) & m_bucketMask;
    const uint32_t lane = lowestLane(empty);
    m_buckets[b].hash[lane] = hash;
    m_buckets[b].leader[lane] = leader;
}

void ElementIndex::grow() {
    // Never past the largest table: that one fits a group for every index.
    assert(m_bucketMask < m_largestBucketMask);
    const uint32_t oldCount = m_bucketMask + 1;
    Bucket* copy = m_buckets + m_largestBucketMask + 1;
    std::memcpy(copy, m_buckets, static_cast<size_t>(oldCount) * sizeof(Bucket));
    m_bucketMask = m_bucketMask * 2 + 1;
    std::memset(m_buckets, 0, (static_cast<size_t>(m_bucketMask) + 1) * sizeof(Bucket));
    for (uint32_t b = 0; b < oldCount; ++b)
        for (uint32_t lanes = ~lanesEqual(copy[b].leader, 0) & 0xffu; lanes != 0; lanes &= lanes - 1) {
            const uint32_t lane = lowestLane(lanes);
            placeLeader(copy[b].hash[lane], copy[b].leader[lane]);
        }
}

void ElementIndex::erase(uint32_t slot) {
    uint32_t hole = slot / SlotsPerBucket;
    uint32_t holeLane = slot % SlotsPerBucket;
    // A bucket that had room before ended every probe run that reached it.
    if (lanesEqual(m_buckets[hole].leader, 0) != 0) {
        m_buckets[hole].leader[holeLane] = 0;
        return;
    }
    for (uint32_t b = (hole + 1) & m_bucketMask;; b = (b + 1) & m_bucketMask) {
        Bucket& bucket = m_buckets[b];
        const bool hadRoom = lanesEqual(bucket.leader, 0) != 0;
        for (uint32_t lanes = ~lanesEqual(bucket.leader, 0) & 0xffu; lanes != 0; lanes &= lanes - 1) {
            const uint32_t lane = lowestLane(lanes);
            // The slot's probe run went from its home through the hole's bucket.
            const uint32_t fromHome = (b - homeOf(bucket.hash[lane])) & m_bucketMask;
            const uint32_t fromHole = (b - hole) & m_bucketMask;
            if (fromHome < fromHole) continue;
            m_buckets[hole].hash[holeLane] = bucket.hash[lane];
            m_buckets[hole].leader[holeLane] = bucket.leader[lane];
            hole = b;
            holeLane = lane;
            break;
        }
        // Runs end at a bucket with room: none passes on beyond it.
        if (hadRoom) break;
    }
    m_buckets[hole].leader[holeLane] = 0;
}

void ElementIndex::remove(uint32_t index) {
    placePending();
    if (!isLeader(index)) {
        unlink(index);
        return;
    }
    const uint32_t hash = hashOf(elementAt(index));
    uint32_t b = homeOf(hash);
    uint32_t lanes;
    while ((lanes = lanesEqual(m_buckets[b].leader, index)) == 0) b = (b + 1) & m_bucketMask;
    const uint32_t slot = b * SlotsPerBucket + lowestLane(lanes);
    const uint32_t successor = m_nodes[index].next;
    if (successor == index) {
        m_nodes[index].next = 0;
        erase(slot);
        --m_groups;
        return;
    }
    unlink(index);
    bucketAt(slot).leader[slot % SlotsPerBucket] = successor;
}

uint32_t ElementIndex::lowestWaiting(const void* element, uint32_t hash, uint32_t lowest) const {
    for (uint32_t n = 0; n < m_pendingCount; ++n) {
        const uint32_t k = (m_pendingFirst + n) % PendingCapacity;
        const uint32_t index = m_pendingIndex[k];
        if (m_pendingHash[k] == hash && (lowest == 0 || index < lowest) && holds(index, element)) lowest = index;
    }
    return lowest;
}

uint32_t ElementIndex::find(const void* element, Probe& probe) const {
    const uint32_t hash = hashOf(element);
    const uint32_t placed = findPlaced(element, hash, probe);
    return m_pendingCount == 0 ? placed : lowestWaiting(element, hash, placed);
}

uint32_t ElementIndex::find(const void* element) const {
    Probe probe;
    return find(element, probe);
}
