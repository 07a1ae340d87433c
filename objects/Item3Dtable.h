// A fixed-capacity table of equal-size elements with 1-based indices, reference-counted
// sharing of equal elements, and a free list threaded through the free elements.
//
// Element k lies at items() + (k - 1) * elementSize, its flag byte at flags() + k - 1:
//   0         free; its first 4 bytes hold the index of the next free element (0 ends)
//   1 .. 254  in use, shared by that many holders
//   255       in use, locked: never shared, freed by a single release
// Indices stay valid for the table's whole life: releasing never moves an element.
// Elements are written only through add and set, so that the sharing index (equal
// bytes to the lowest in-use index) always matches the bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "objects/ElementIndex.h"
#include "objects/LargeArray.h"

constexpr uint8_t FreeFlag = 0;
constexpr uint8_t MostShared = 254;
constexpr uint8_t LockedFlag = 255;

class Item3Dtable {
public:
    // Refused (isValid 0) when the element size is below 4 bytes (a free element must
    // hold its free-list link), when capacity + 1 elements would not fit in memory
    // arithmetic, or when any buffer cannot be allocated. A valid table starts cleared.
    Item3Dtable(uint32_t capacity, uint32_t elementSize);
    virtual ~Item3Dtable();
    Item3Dtable(const Item3Dtable&) = delete;
    Item3Dtable& operator=(const Item3Dtable&) = delete;

    virtual int isValid() const;
    // locked 0: an equal element already in use is shared when its count is below 254
    // (only the lowest-indexed equal element is considered). Returns the index, or 0
    // when the table is full.
    virtual uint32_t add(const void* element, int locked);
    // As add, for an element the caller knows no element in use holds: it is stored
    // without a lookup, and its sharing index entry is written a few adds later.
    uint32_t addNew(const void* element, int locked);
    // Starts fetching what an add of element will read first (see ElementIndex::prefetch).
    void prefetch(const void* element) const {
        if (m_valid) m_index.prefetch(element);
    }
    // 0: index outside 1..capacity or free. 2: the element was freed (locked, or its
    // last holder). 1: one holder less, still in use.
    virtual int release(uint32_t index);
    virtual int get(uint32_t index, void* out) const;
    // Overwrites an element in use; flags and counts stay.
    virtual int set(uint32_t index, const void* element);
    // Every element in use and locked; nothing free.
    virtual void lockAll();
    // Every element free; the free list runs 1, 2, ..., capacity.
    virtual void clear();
    virtual const uint8_t* items() const;
    virtual const uint8_t* flags() const;
    virtual uint32_t capacity() const;
    virtual uint32_t count() const;
    // Iteration over the elements in use, in index order; one iteration at a time.
    // Each returns the element's address and stores its index, or returns null at the end.
    virtual const uint8_t* first(uint32_t& index);
    virtual const uint8_t* next(uint32_t& index);
    // The lowest index in use whose bytes equal element's, or 0.
    virtual uint32_t find(const void* element) const;
    // Frees an element in use whatever its count and pushes it on the free list;
    // anything else is ignored.
    virtual void free(uint32_t index);

    // Copies all capacity elements, free ones included, into destination, or into a new
    // std::malloc array the caller frees with std::free when destination is null.
    // count := capacity and flags := flags() (the mask of elements in use). Returns the
    // destination, or null (count 0) when the array cannot be allocated.
    void* copyOut(uint32_t& count, const uint8_t*& flags, void* destination) const;

    uint32_t elementSize() const { return m_elementSize; }

protected:
    // Takes the free head, or returns 0 when full. The caller must give it a flag.
    virtual uint32_t allocate();
    // Called after elements came into use, went out of use or changed bytes.
    virtual void elementsChanged() {}
    // For kinds that rewrite their elements in place (transforms); call reindex after.
    uint8_t* mutableItems() { return m_first; }
    void reindex();

private:
    // Takes a free element for element's bytes with the given flag, or returns 0 when
    // full; the sharing index is the caller's to update.
    uint32_t store(const void* element, uint8_t flag);
    uint8_t* elementAt(uint32_t index) const { return m_first + static_cast<size_t>(index - 1) * m_elementSize; }
    bool inUse(uint32_t index) const { return m_valid && index >= 1 && index <= m_capacity && m_flags[index] != FreeFlag; }

    int m_valid = 0;
    uint8_t* m_first = nullptr;  // element 1
    LargeArray<uint8_t> m_elementBuffer;
    uint32_t m_elementSize;
    uint32_t m_count = 0;
    uint32_t m_capacity;
    uint8_t* m_flags = nullptr;  // m_flags[k] is the flag of element k; [0] is unused
    std::unique_ptr<uint8_t[]> m_flagBuffer;
    uint32_t m_freeHead = 0;
    uint32_t m_cursorIndex = 1;
    uint32_t m_cursorReturned = 0;
    ElementIndex m_index;
};
