// Hashed groups of equal elements, kept in index order, for a table's sharing find.
#include "objects/ElementIndex.h"

#include <cassert>
#include <cstring>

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

// At most five eighths of the slots hold a group, so that probe runs stay short: a
// lookup that finds nothing reads on to the end of its run.
bool fitsSlots(uint64_t groups, uint64_t slots) { return groups * 8 <= slots * 5; }

}  // namespace

bool ElementIndex::attach(const uint8_t* elements, uint32_t elementSize, uint32_t capacity) {
    m_elements = elements;
    m_elementSize = elementSize;
    // Room for every index in a group of its own.
    uint64_t slots = SmallestSlotCount;
    while (!fitsSlots(capacity, slots)) slots *= 2;
    if (slots > LargestSlotCount) return false;
    m_largestSlotMask = static_cast<uint32_t>(slots - 1);
    m_nodes = makeLargeArray<Node>(static_cast<uint64_t>(capacity) + 1);
    m_slots = makeLargeArray<Slot>(slots);
    if (!m_nodes || !m_slots) return false;
    m_highest = 0;
    clear();
    return true;
}

void ElementIndex::clear() {
    std::memset(m_nodes.get() + 1, 0, static_cast<size_t>(m_highest) * sizeof(Node));
    m_highest = 0;
    m_groups = 0;
    m_slotMask = static_cast<uint32_t>(SmallestSlotCount - 1);
    std::memset(m_slots.get(), 0, SmallestSlotCount * sizeof(Slot));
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

uint32_t ElementIndex::slotFor(uint32_t hash, const void* element) const {
    uint32_t s = hash & m_slotMask;
    // Ends: at most five eighths of the slots are taken.
    while (m_slots[s].leader != 0 &&
           (m_slots[s].hash != hash || !holds(m_slots[s].leader, element)))
        s = (s + 1) & m_slotMask;
    return s;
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

void ElementIndex::join(uint32_t index, Slot& slot) {
    uint32_t leader = slot.leader;
    uint32_t tail = m_nodes[leader].prev;
    if (index > tail || index < leader) {
        // Between the tail and the leader of the circle: a new tail or a new leader.
        linkBefore(index, leader);
        if (index < leader) slot.leader = index;
        return;
    }
    // Tables are mostly filled in increasing index order, so this walk is rare.
    uint32_t member = m_nodes[leader].next;
    while (member < index) member = m_nodes[member].next;
    linkBefore(index, member);
}

void ElementIndex::insert(uint32_t index) {
    Probe probe;
    find(elementAt(index), probe);
    insert(index, probe);
}

void ElementIndex::insert(uint32_t index, const Probe& probe) {
    if (index > m_highest) {
        // Nodes between are in no group until they are inserted themselves.
        std::memset(m_nodes.get() + m_highest + 1, 0, static_cast<size_t>(index - m_highest) * sizeof(Node));
        m_highest = index;
    }
    uint32_t s = probe.slot;
    if (m_slots[s].leader != 0) {
        join(index, m_slots[s]);
        return;
    }
    if (!fitsSlots(static_cast<uint64_t>(m_groups) + 1, slotCount())) {
        grow();
        s = slotFor(probe.hash, elementAt(index));
    }
    m_nodes[index].next = index;
    m_nodes[index].prev = index;
    m_slots[s] = Slot{probe.hash, index};
    ++m_groups;
}

void ElementIndex::grow() {
    // Never past the largest table: that one fits a group for every index.
    assert(m_slotMask < m_largestSlotMask);
    m_slotMask = m_slotMask * 2 + 1;
    std::memset(m_slots.get(), 0, static_cast<size_t>(slotCount()) * sizeof(Slot));
    for (uint32_t k = 1; k <= m_highest; ++k) {
        if (!isLeader(k)) continue;
        const uint32_t hash = hashOf(elementAt(k));
        uint32_t s = hash & m_slotMask;
        while (m_slots[s].leader != 0) s = (s + 1) & m_slotMask;
        m_slots[s] = Slot{hash, k};
    }
}

void ElementIndex::erase(uint32_t hole) {
    for (uint32_t s = (hole + 1) & m_slotMask; m_slots[s].leader != 0; s = (s + 1) & m_slotMask) {
        // The slot may move back into the hole unless its home lies after the hole:
        // then the hole is not on its probe run.
        const uint32_t fromHome = (s - m_slots[s].hash) & m_slotMask;
        const uint32_t fromHole = (s - hole) & m_slotMask;
        if (fromHome < fromHole) continue;
        m_slots[hole] = m_slots[s];
        hole = s;
    }
    m_slots[hole] = Slot{0, 0};
}

void ElementIndex::remove(uint32_t index) {
    if (!isLeader(index)) {
        unlink(index);
        return;
    }
    uint32_t s = hashOf(elementAt(index)) & m_slotMask;
    while (m_slots[s].leader != index) s = (s + 1) & m_slotMask;
    const uint32_t successor = m_nodes[index].next;
    if (successor == index) {
        m_nodes[index].next = 0;
        erase(s);
        --m_groups;
        return;
    }
    unlink(index);
    m_slots[s].leader = successor;
}

uint32_t ElementIndex::find(const void* element, Probe& probe) const {
    probe.hash = hashOf(element);
    probe.slot = slotFor(probe.hash, element);
    return m_slots[probe.slot].leader;
}

uint32_t ElementIndex::find(const void* element) const {
    Probe probe;
    return find(element, probe);
}
