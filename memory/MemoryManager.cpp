// The conventional (piecewise) memory manager and the single-block manager.
#include "memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The largest piece one heap block is asked for: 31 bits.
constexpr uint32_t LargestPiece = 0x7FFFFFFF;

}  // namespace

// The extra entry is added in size_t, so with 64-bit sizes the largest capacity does not wrap to
// 0. The trailing parentheses zero the table, which makes every handle start free.
MemoryManager::MemoryManager(uint32_t capacity)
    : m_capacity(capacity),
      m_entries(new (std::nothrow) HandleEntry[static_cast<size_t>(capacity) + 1]()),
      m_usable(m_entries != nullptr) {}

MemoryManager::~MemoryManager() {
    if (m_entries) {
        // By now a derived destructor has run. SingleBlockMemoryManager frees its handles there
        // and leaves their sizes 0, so this loop does not mistake its plain blocks for piece
        // records.
        for (uint32_t handle = 1; handle <= m_capacity; ++handle)
            if (m_entries[handle].size) MemoryManager::free(handle);
        delete[] m_entries;
    }
    // Must come after the handles are freed, because freeing them can add new spares.
    releaseSpares();
}

int MemoryManager::isUsable() const { return m_usable; }

uint32_t MemoryManager::allocate(uint32_t size, uint32_t granule) {
    if (size == 0) return 0;
    const uint32_t handle = findFreeHandle();
    if (!handle) return 0;
    if (!allocatePieces(handle, size, granule)) {
        clearEntry(handle);
        return 0;
    }
    // A nonzero size is what marks the handle as taken, so it is written once all pieces exist.
    m_entries[handle].size = size;
    return handle;
}

void MemoryManager::free(uint32_t handle) {
    if (!isHandle(handle)) return;
    freePieces(handle);
    clearEntry(handle);
}

uint8_t* MemoryManager::lock(uint32_t handle, uint32_t offset, uint32_t& length, uint32_t* before) {
    uint32_t bytesToEnd = 0, offsetInPiece = 0;
    Piece* piece = findPiece(handle, offset, bytesToEnd, offsetInPiece);
    if (!piece) return nullptr;
    uint8_t* address = lockBlock(piece->block);
    if (!address) return nullptr;
    // length and before are limits on entry as well as results, so the caller must set them first:
    // asking for 100 bytes where 800 remain leaves 100.
    length = std::min(length, bytesToEnd);
    if (before) *before = std::min(*before, offsetInPiece);
    return address + offsetInPiece;
}

void MemoryManager::unlock(uint32_t handle, uint32_t offset) {
    uint32_t bytesToEnd = 0, offsetInPiece = 0;
    // The piece is looked up again from the offset, so unlock needs an offset within the piece
    // that was locked.
    if (Piece* piece = findPiece(handle, offset, bytesToEnd, offsetInPiece)) unlockBlock(piece->block);
}

uint32_t MemoryManager::size(uint32_t handle) const { return isHandle(handle) ? m_entries[handle].size : 0; }

uint64_t MemoryManager::bytesAvailable() const { return 0; }

uint64_t MemoryManager::bytesInUse() const {
    uint64_t total = 0;
    for (uint32_t handle = 1; m_entries && handle <= m_capacity; ++handle) total += m_entries[handle].size;
    return total;
}

int MemoryManager::allocatePieces(uint32_t handle, uint32_t size, uint32_t granule) {
    if (size == 0) {
        std::fputs("[ERROR: Trying to Allocate Memory Of Size 0]\r\n", stdout);
        return 0;
    }
    Piece* last = nullptr;
    uint32_t remaining = size;
    while (remaining > 0) {
        // allocateBlock lowers remaining, and the difference is the piece's size. For 3000000000
        // bytes with granule 4096 the first piece takes 2147479552 and the second the other
        // 852520448.
        const uint32_t wanted = remaining;
        uint8_t* block = allocateBlock(remaining, granule);
        if (!block) break;
        const uint32_t taken = wanted - remaining;
        Piece* piece = new (std::nothrow) Piece{block, taken, nullptr};
        if (!piece) {
            // This block is not in the chain yet, so freePieces would miss it. Restoring remaining
            // makes the test after the loop see the failure even if this was the last piece.
            freeBlock(block, taken);
            remaining = wanted;
            break;
        }
        if (last) last->next = piece;
        else m_entries[handle].first = piece;
        last = piece;
    }
    if (remaining > 0) {
        freePieces(handle);
        return 0;
    }
    return 1;
}

void MemoryManager::freePieces(uint32_t handle) {
    Piece* piece = static_cast<Piece*>(m_entries[handle].first);
    while (piece) {
        Piece* next = piece->next;
        freeBlock(piece->block, piece->size);
        delete piece;
        piece = next;
    }
    m_entries[handle].first = nullptr;
}

uint32_t MemoryManager::findFreeHandle() {
    for (uint32_t handle = 1; m_entries && handle <= m_capacity; ++handle)
        if (m_entries[handle].size == 0) return handle;
    return 0;
}

void MemoryManager::clearEntry(uint32_t handle) { m_entries[handle] = HandleEntry{nullptr, 0}; }

MemoryManager::Piece* MemoryManager::findPiece(uint32_t handle, uint32_t offset, uint32_t& bytesToEnd,
                                               uint32_t& offsetInPiece) {
    if (!isHandle(handle)) return nullptr;
    // start is the offset of the piece's first byte; pieces follow each other without gaps.
    uint64_t start = 0;
    for (Piece* piece = static_cast<Piece*>(m_entries[handle].first); piece; piece = piece->next) {
        // The sum is 64 bits wide, so it cannot wrap near the 4 GB end. An offset equal to the
        // total size passes every piece and gives null.
        if (offset < start + piece->size) {
            offsetInPiece = static_cast<uint32_t>(offset - start);
            bytesToEnd = piece->size - offsetInPiece;
            return piece;
        }
        start += piece->size;
    }
    return nullptr;
}

uint32_t MemoryManager::pieceSize(uint32_t remaining, uint32_t granule) {
    if (granule == 0) granule = 1;
    return remaining > LargestPiece ? LargestPiece - LargestPiece % granule : remaining;
}

uint8_t* MemoryManager::allocateBlock(uint32_t& remaining, uint32_t granule) {
    const uint32_t n = pieceSize(remaining, granule);
    // A granule above 31 bits makes pieceSize return 0 when the remainder is also above that
    // limit, and the allocation fails rather than split a row.
    if (n == 0) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(heapBlock(n));
    if (!block) return nullptr;
    remaining -= n;
    return block;
}

void MemoryManager::freeBlock(uint8_t* block, uint32_t size) { releaseBlock(block, size); }

void* MemoryManager::heapBlock(uint32_t size) {
    for (int k = 0; k < SpareBlocks && m_spares[k].block; ++k) {
        // Spares match by exact size and come back with their old contents, so a new block is not
        // zeroed. The later ones then move down, keeping the list oldest first and without gaps.
        if (m_spares[k].size != size) continue;
        void* block = m_spares[k].block;
        std::copy(m_spares + k + 1, m_spares + SpareBlocks, m_spares + k);
        m_spares[SpareBlocks - 1] = Spare{};
        return block;
    }
    if (void* block = std::malloc(size)) return block;
    // The spares may be what the heap lacks, so they are given up before the second and last
    // attempt.
    releaseSpares();
    return std::malloc(size);
}

void MemoryManager::releaseBlock(void* block, uint32_t size) {
    if (!block) return;
    if (size < SpareBlockBytes || size > SpareBytes) {
        std::free(block);
        return;
    }
    int count = 0;
    uint64_t kept = size;
    for (; count < SpareBlocks && m_spares[count].block; ++count) kept += m_spares[count].size;
    // The oldest spares make room: the newest is the likeliest to be asked for again.
    int dropped = 0;
    // The new block already counts in kept. Spares of 10, 8, 8 and 4 MB plus a new 5 MB fill every
    // slot and make 35 MB, so the oldest goes and 25 MB stay.
    while (count - dropped == SpareBlocks || kept > SpareBytes) {
        kept -= m_spares[dropped].size;
        std::free(m_spares[dropped].block);
        ++dropped;
    }
    // Skipped when nothing was dropped, since std::copy does not allow its destination to start
    // inside the source range.
    if (dropped > 0) std::copy(m_spares + dropped, m_spares + count, m_spares);
    count -= dropped;
    // Clears the stale duplicates left by the move; otherwise a block could be listed twice and
    // freed twice.
    std::fill(m_spares + count, m_spares + SpareBlocks, Spare{});
    m_spares[count] = Spare{block, size};
}

void MemoryManager::releaseSpares() {
    for (Spare& spare : m_spares) {
        std::free(spare.block);
        spare = Spare{};
    }
}

uint8_t* MemoryManager::lockBlock(uint8_t* block) { return block; }

void MemoryManager::unlockBlock(uint8_t*) {}

SingleBlockMemoryManager::~SingleBlockMemoryManager() {
    // Has to happen here: the base destructor would follow first as a chain of pieces, while this
    // class keeps the bytes themselves there.
    for (uint32_t handle = 1; m_entries && handle <= m_capacity; ++handle)
        if (m_entries[handle].size) SingleBlockMemoryManager::free(handle);
}

uint32_t SingleBlockMemoryManager::allocate(uint32_t size, uint32_t) {
    if (size == 0) return 0;
    const uint32_t handle = findFreeHandle();
    if (!handle) return 0;
    void* block = heapBlock(size);
    if (!block) {
        clearEntry(handle);
        return 0;
    }
    m_entries[handle] = HandleEntry{block, size};
    return handle;
}

void SingleBlockMemoryManager::free(uint32_t handle) {
    if (!isHandle(handle)) return;
    releaseBlock(m_entries[handle].first, m_entries[handle].size);
    clearEntry(handle);
}

uint8_t* SingleBlockMemoryManager::lock(uint32_t handle, uint32_t offset, uint32_t& length, uint32_t* before) {
    // A bad or free handle has size 0, so the offset test below rejects it for any offset and the
    // table is not touched.
    const uint32_t blockSize = size(handle);
    if (offset >= blockSize) return nullptr;
    if (before) *before = std::min(*before, offset);
    length = std::min(length, blockSize - offset);
    return static_cast<uint8_t*>(m_entries[handle].first) + offset;
}

void SingleBlockMemoryManager::unlock(uint32_t, uint32_t) {}
