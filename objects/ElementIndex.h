// The lookup behind a geometry table's sharing: which in-use element, lowest index
// first, holds the same bytes as a given element.
//
// Elements with equal bytes form a group; each group is a circular doubly linked list
// of its indices in increasing order, so its first member (the leader) is the answer
// of find. The leader's prev link is the group's tail, which is how a leader is told
// from the other members (their prev is smaller than themselves); next 0 marks an index
// that is in no group.
//
// Leaders sit in an open-addressed table of buckets, each one cache line of eight slots
// holding a leader and its hash. A lookup compares the eight hashes of its bucket at
// once and touches a node or an element only when a hash matches; a bucket with an empty
// slot ends the search, and a full one passes it on to the next bucket (linear probing
// by buckets), so that nearly every lookup reads one line whatever the load. The table
// is sized by the groups present, at most five eighths full, and doubled as groups come
// by putting the slots of a copy of it back at their homes in the larger table: the copy
// is read in order, the table written in two ascending streams, and no element is hashed
// again. Nodes, the largest table and room for the copy are allocated up front, so
// keeping the index up to date never allocates.
//
// An index whose element its table adds as a new one, without a lookup, can be
// inserted later: it waits in a short ring while its bucket is fetched, finds compare
// the ring's hashes too, and any other change places everything waiting first.
#pragma once

#include <cstdint>

#include "objects/LargeArray.h"

class ElementIndex {
public:
    // Element k (1-based) lies at elements + (k - 1) * elementSize. Returns false when
    // the nodes or slots cannot be allocated.
    bool attach(const uint8_t* elements, uint32_t elementSize, uint32_t capacity);

    // No element in use; the slot table shrinks back to its smallest size.
    void clear();
    // Element index has just come into use, or its bytes have just been written.
    void insert(uint32_t index);
    // Element index is about to stop being in use or to have its bytes overwritten.
    void remove(uint32_t index);
    // The lowest in-use index whose bytes equal element's, or 0.
    uint32_t find(const void* element) const;

    // Where a find ended: the element's hash, and the slot of its group or the empty
    // slot where its group would go (bucket * SlotsPerBucket + lane). Good until the
    // index next changes.
    struct Probe {
        uint32_t hash;
        uint32_t slot;
    };
    uint32_t find(const void* element, Probe& probe) const;
    // As insert, for an index whose bytes were just found with probe: a table that looks
    // an element up before adding it probes once.
    void insert(uint32_t index, const Probe& probe);
    // As insert, for an index that no find needed to look up first: its bucket is fetched
    // now and the index goes into the table some inserts later (or before the next other
    // change), so that the wait for memory overlaps the work between. Finds see it
    // meanwhile.
    void insertLater(uint32_t index);

    // Starts fetching the bucket a find of element reads first: finds of several elements
    // known together overlap their waits for memory when all are fetched first.
    void prefetch(const void* element) const { __builtin_prefetch(&m_buckets[homeOf(hashOf(element))]); }

    // How many slots the table uses now: grows with the groups, never with the lookups.
    uint32_t slotCount() const { return (m_bucketMask + 1) * SlotsPerBucket; }

private:
    static constexpr uint32_t SlotsPerBucket = 8;
    // How many inserts an insertLater's fetch has to arrive before its index is placed.
    static constexpr uint32_t PendingCapacity = 16;

    struct Node {
        uint32_t next;  // next member of the group, circular; 0: in no group
        uint32_t prev;  // previous member; for the leader, the tail
    };
    // One cache line where the line starts a bucket.
    struct Bucket {
        uint32_t hash[SlotsPerBucket];
        uint32_t leader[SlotsPerBucket];  // 0: empty
    };

    const uint8_t* elementAt(uint32_t index) const { return m_elements + static_cast<size_t>(index - 1) * m_elementSize; }
    bool isLeader(uint32_t index) const { return m_nodes[index].next != 0 && m_nodes[index].prev >= index; }
    uint32_t hashOf(const void* element) const;
    // Whether element index has element's bytes.
    bool holds(uint32_t index, const void* element) const;
    uint32_t homeOf(uint32_t hash) const { return hash & m_bucketMask; }
    // find in the table alone, for an element whose hash is known.
    uint32_t findPlaced(const void* element, uint32_t hash, Probe& probe) const;
    // The lowest of lowest (0: none) and the pending indices holding element's bytes.
    uint32_t lowestWaiting(const void* element, uint32_t hash, uint32_t lowest) const;
    // insert(index, probe) with nothing pending.
    void place(uint32_t index, const Probe& probe);
    // Places the oldest pending index.
    void placeOldestPending();
    void placePending() {
        while (m_pendingCount != 0) placeOldestPending();
    }
    Bucket& bucketAt(uint32_t slot) const { return m_buckets[slot / SlotsPerBucket]; }
    // Joins index to the group whose leader the slot holds, keeping index order.
    void join(uint32_t index, uint32_t slot);
    // Puts index into the circular list just before member.
    void linkBefore(uint32_t index, uint32_t member);
    void unlink(uint32_t index);
    // Puts a leader into the first free slot of its probe run; the group must be absent.
    void placeLeader(uint32_t hash, uint32_t leader);
    // Empties a slot, moving a slot of a later bucket back into it wherever the slot's
    // probe run passed the bucket while it was full, so that no probe run breaks.
    void erase(uint32_t slot);
    // Doubles the table and puts every slot back at its home in the larger one.
    void grow();

    const uint8_t* m_elements = nullptr;
    uint32_t m_elementSize = 0;
    uint32_t m_groups = 0;
    uint32_t m_highest = 0;  // nodes above it are unwritten since the last clear
    uint32_t m_bucketMask = 0;
    uint32_t m_largestBucketMask = 0;
    LargeArray<Node> m_nodes;
    // The largest table, room for a copy of half of it, and one bucket more for alignment.
    LargeArray<Bucket> m_bucketStore;
    Bucket* m_buckets = nullptr;  // the first whole cache line of the store
    // Indices from insertLater not yet in the table, a ring oldest first, and their hashes.
    uint32_t m_pendingIndex[PendingCapacity] = {};
    uint32_t m_pendingHash[PendingCapacity] = {};
    uint32_t m_pendingFirst = 0;
    uint32_t m_pendingCount = 0;
};
