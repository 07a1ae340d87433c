// The lookup behind a geometry table's sharing: which in-use element, lowest index
// first, holds the same bytes as a given element.
//
// Elements with equal bytes form a group; each group is a circular doubly linked list
// of its indices in increasing order, so its first member (the leader) is the answer
// of find. Leaders hang in hash buckets. The leader's prev link is the group's tail,
// which is how a leader is told from the other members (their prev is smaller than
// themselves). Every node is allocated up front, one per table index, so keeping the
// index up to date never allocates.
#pragma once

#include <cstdint>
#include <memory>

class ElementIndex {
public:
    // Element k (1-based) lies at elements + (k - 1) * elementSize. Returns false when
    // the nodes or buckets cannot be allocated.
    bool attach(const uint8_t* elements, uint32_t elementSize, uint32_t capacity);

    // No element in use.
    void clear();
    // Element index has just come into use, or its bytes have just been written.
    void insert(uint32_t index);
    // Element index is about to stop being in use or to have its bytes overwritten.
    void remove(uint32_t index);
    // The lowest in-use index whose bytes equal element's, or 0.
    uint32_t find(const void* element) const;

private:
    struct Node {
        uint32_t hash;
        uint32_t next;        // next member of the group, circular
        uint32_t prev;        // previous member; for the leader, the tail
        uint32_t nextLeader;  // leaders only: next group in the bucket
    };

    uint32_t hashOf(const void* element) const;
    bool sameBytes(uint32_t index, uint32_t hash, const void* element) const;
    // Puts index into the circular list just before member.
    void linkBefore(uint32_t index, uint32_t member);
    void unlink(uint32_t index);

    const uint8_t* m_elements = nullptr;
    uint32_t m_elementSize = 0;
    uint32_t m_bucketMask = 0;
    std::unique_ptr<Node[]> m_nodes;
    std::unique_ptr<uint32_t[]> m_buckets;  // first leader of each bucket, 0 for none
};
