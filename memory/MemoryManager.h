// Handle-based memory managers: blocks of bytes named by small integers, reached only
// through short loans (lock, then unlock).
//
//   handle table (capacity + 1 entries; entry 0 is never used)
//   +---+---------------------+---------------------+-----+
//   | 0 | 1: first, size 2500 | 2: first, size 0    | ... |   size 0 = free handle
//   +---+----|----------------+---------------------+-----+
//            |
//            v  MemoryManager: pieces in offset order
//        [block 0..999] -> [block 1000..1999] -> [block 2000..2499] -> none
//            SingleBlockMemoryManager: "first" is the one block of all 2500 bytes
//
//   lock(1, 1200, length, before) lends the piece holding offset 1200:
//        [block 1000..1999]
//         ^before=200^ ^----length=800----^    the returned pointer is byte 1200
//
// Handles are 1-based: 1..capacity name blocks, 0 means none and is the failure result
// of allocate. The caller that allocated a handle frees it; whatever is still allocated
// when the manager is destroyed is freed by the manager. The manager owns every block
// and piece record; a locked pointer stays valid until the matching unlock and must not
// be kept beyond it.
//
// Every piece but the last is a whole number of granules, so a caller that passes its
// row length as the granule never finds a row split across two pieces.
//
// Heap blocks of SpareBlockBytes or more are not given back to the heap when freed: a few
// are kept as spares for the next block of the same size, so that an image decoded again
// after a swap-out lands in pages already mapped instead of fresh ones the system must
// fault in and clear. A heap that refuses a block gets the spares back first; the manager
// frees the rest when it is destroyed.
#pragma once

#include <cstdint>

class MemoryManager {
public:
    static constexpr uint32_t SpareBlockBytes = 64 * 1024;  // smaller blocks the heap recycles itself
    static constexpr int SpareBlocks = 4;
    static constexpr uint64_t SpareBytes = 32ull * 1024 * 1024;  // kept in all, at most

    explicit MemoryManager(uint32_t capacity);
    // Frees every block still allocated, then the handle table and the spares.
    virtual ~MemoryManager();
    // 1 when the handle table could be allocated.
    virtual int isUsable() const;
    // A handle for size bytes, or 0 (size 0, no free handle, no memory). A failed
    // allocation leaves nothing behind.
    virtual uint32_t allocate(uint32_t size, uint32_t granule);
    // Handles outside 1..capacity, or already free, are ignored.
    virtual void free(uint32_t handle);
    // Pointer to the byte at offset, or null. length is cut to the bytes reachable from
    // there in the same piece; before, when given, to the bytes of that piece before it.
    virtual uint8_t* lock(uint32_t handle, uint32_t offset, uint32_t& length, uint32_t* before);
    virtual void unlock(uint32_t handle, uint32_t offset);
    // The block's size in bytes; 0 for a free handle or one outside 1..capacity.
    virtual uint32_t size(uint32_t handle) const;
    // Bytes that allocate can still give before anything is freed, for a manager that
    // keeps to a budget; 0 when it cannot tell (a heap gives what the system has).
    virtual uint64_t bytesAvailable() const;

    uint32_t capacity() const { return m_capacity; }
    // Sum of the sizes of all allocated blocks.
    uint64_t bytesInUse() const;
    // How many of remaining bytes one heap block is asked for: all of them up to 31 bits,
    // beyond that the largest whole number of granules that fits in 31 bits.
    static uint32_t pieceSize(uint32_t remaining, uint32_t granule);

protected:
    struct Piece {
        uint8_t* block;
        uint32_t size;
        Piece* next;
    };
    struct HandleEntry {
        void* first;  // MemoryManager: the first Piece; SingleBlockMemoryManager: the block
        uint32_t size;
    };

    virtual int allocatePieces(uint32_t handle, uint32_t size, uint32_t granule);
    virtual void freePieces(uint32_t handle);
    // The lowest free handle, 0 when all are in use.
    virtual uint32_t findFreeHandle();
    virtual void clearEntry(uint32_t handle);
    // The piece holding offset, with the bytes from offset to the piece's end and
    // offset's place inside the piece; null past the last piece or for a bad handle.
    virtual Piece* findPiece(uint32_t handle, uint32_t offset, uint32_t& bytesToEnd, uint32_t& offsetInPiece);
    // Takes as much of remaining as one heap block may hold and subtracts what it took.
    virtual uint8_t* allocateBlock(uint32_t& remaining, uint32_t granule);
    virtual void freeBlock(uint8_t* block, uint32_t size);
    virtual uint8_t* lockBlock(uint8_t* block);
    virtual void unlockBlock(uint8_t* block);

    bool isHandle(uint32_t handle) const { return handle >= 1 && handle <= m_capacity && m_entries; }

    // size bytes from the heap, or a spare of exactly that size; null when even the heap
    // without any spare has none.
    void* heapBlock(uint32_t size);
    // A block of size bytes from heapBlock, kept as a spare or given back to the heap.
    void releaseBlock(void* block, uint32_t size);

    uint32_t m_capacity;
    HandleEntry* m_entries;
    int m_usable;

private:
    struct Spare {
        void* block;
        uint32_t size;
    };
    void releaseSpares();
    Spare m_spares[SpareBlocks] = {};  // oldest first; a null block ends the list
};

// Keeps each handle's bytes in one block allocated at once, so a lock always lends
// everything from the offset to the end of the block.
class SingleBlockMemoryManager : public MemoryManager {
public:
    explicit SingleBlockMemoryManager(uint32_t capacity) : MemoryManager(capacity) {}
    ~SingleBlockMemoryManager() override;
    uint32_t allocate(uint32_t size, uint32_t granule) override;
    void free(uint32_t handle) override;
    uint8_t* lock(uint32_t handle, uint32_t offset, uint32_t& length, uint32_t* before) override;
    void unlock(uint32_t handle, uint32_t offset) override;
};
