// Hashed groups of equal elements, kept in index order, for a table's sharing find.
#include "objects/ElementIndex.h"

#include <cstring>
#include <new>

namespace {

uint32_t rotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Spreads the bits of a word so that nearby values land in distant buckets.
uint32_t mixWord(uint32_t word) {
    word *= 0xcc9e2d51u;
    word = rotateLeft(word, 15);
    return word * 0x1b873593u;
}

}  // namespace

bool ElementIndex::attach(const uint8_t* elements, uint32_t elementSize, uint32_t capacity) {
    m_elements = elements;
    m_elementSize = elementSize;
    // A power of two at least the capacity: at most one group per bucket on average.
    uint64_t buckets = 1;
    while (buckets < capacity) buckets *= 2;
    m_bucketMask = static_cast<uint32_t>(buckets - 1);
    m_nodes.reset(new (std::nothrow) Node[static_cast<uint64_t>(capacity) + 1]);
    m_buckets.reset(new (std::nothrow) uint32_t[buckets]);
    if (!m_nodes || !m_buckets) return false;
    clear();
    return true;
}

void ElementIndex::clear() { std::memset(m_buckets.get(), 0, (static_cast<size_t>(m_bucketMask) + 1) * sizeof(uint32_t)); }

uint32_t ElementIndex::hashOf(const void* element) const {
    const uint8_t* bytes = static_cast<const uint8_t*>(element);
    uint32_t hash = m_elementSize;
    uint32_t offset = 0;
    for (; offset + 4 <= m_elementSize; offset += 4) {
        uint32_t word;
        std::memcpy(&word, bytes + offset, 4);
        hash = rotateLeft(hash ^ mixWord(word), 13) * 5 + 0xe6546b64u;
    }
    uint32_t tail = 0;
    for (uint32_t k = 0; offset + k < m_elementSize; ++k) tail |= static_cast<uint32_t>(bytes[offset + k]) << (8 * k);
    hash ^= mixWord(tail);
    // Final avalanche, so that the low bits used for the bucket depend on every byte.
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    return hash ^ (hash >> 16);
}

bool ElementIndex::sameBytes(uint32_t index, uint32_t hash, const void* element) const {
    return m_nodes[index].hash == hash &&
           std::memcmp(m_elements + static_cast<size_t>(index - 1) * m_elementSize, element, m_elementSize) == 0;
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
}

void ElementIndex::insert(uint32_t index) {
    const uint8_t* element = m_elements + static_cast<size_t>(index - 1) * m_elementSize;
    uint32_t hash = hashOf(element);
    m_nodes[index].hash = hash;
    uint32_t* link = &m_buckets[hash & m_bucketMask];
    for (uint32_t leader = *link; leader != 0; link = &m_nodes[leader].nextLeader, leader = *link) {
        if (!sameBytes(leader, hash, element)) continue;
        uint32_t tail = m_nodes[leader].prev;
        if (index > tail || index < leader) {
            // Between the tail and the leader of the circle: a new tail or a new leader.
            linkBefore(index, leader);
            if (index < leader) {
                m_nodes[index].nextLeader = m_nodes[leader].nextLeader;
                *link = index;
            }
        } else {
            // Tables are mostly filled in increasing index order, so this walk is rare.
            uint32_t member = m_nodes[leader].next;
            while (member < index) member = m_nodes[member].next;
            linkBefore(index, member);
        }
        return;
    }
    m_nodes[index].next = index;
    m_nodes[index].prev = index;
    m_nodes[index].nextLeader = m_buckets[hash & m_bucketMask];
    m_buckets[hash & m_bucketMask] = index;
}

void ElementIndex::remove(uint32_t index) {
    Node& node = m_nodes[index];
    if (node.prev < index) {
        unlink(index);
        return;
    }
    uint32_t* link = &m_buckets[node.hash & m_bucketMask];
    while (*link != index) link = &m_nodes[*link].nextLeader;
    if (node.next == index) {
        *link = node.nextLeader;
        return;
    }
    uint32_t successor = node.next;
    unlink(index);
    m_nodes[successor].nextLeader = node.nextLeader;
    *link = successor;
}

uint32_t ElementIndex::find(const void* element) const {
    uint32_t hash = hashOf(element);
    for (uint32_t leader = m_buckets[hash & m_bucketMask]; leader != 0; leader = m_nodes[leader].nextLeader)
        if (sameBytes(leader, hash, element)) return leader;
    return 0;
}
