// Large table arrays: huge pages where the platform has them, kept for reuse once freed;
// plain malloc elsewhere.
#include "objects/LargeArray.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)
#include <mutex>

namespace {

constexpr size_t HugePageBytes = size_t{2} << 20;
// Arrays from here up are kept: below it the allocator's own free lists reuse them well.
constexpr size_t KeptFromBytes = size_t{256} << 10;
// Smaller kept arrays are sized in steps of this, so that tables of about one size share them.
constexpr size_t KeptStepBytes = size_t{64} << 10;

// What an array of bytes takes when it may be kept: whole huge pages from a huge page up,
// whole steps below; 0 for arrays too small to keep.
size_t keptSize(size_t bytes) {
    if (bytes < KeptFromBytes || bytes > std::numeric_limits<size_t>::max() - HugePageBytes) return 0;
    const size_t step = bytes >= HugePageBytes ? HugePageBytes : KeptStepBytes;
    return (bytes + step - 1) / step * step;
}

// Freed arrays waiting for reuse. The bound is on what they span, so the pages kept
// resident never pass it.
class KeptArrays {
public:
    // A kept array of at least bytes and at most twice that, or null.
    void* take(size_t bytes) {
        std::lock_guard<std::mutex> lock(m_lock);
        size_t best = Slots;
        for (size_t k = 0; k < Slots; ++k)
            if (m_kept[k].memory && m_kept[k].bytes >= bytes && m_kept[k].bytes / 2 <= bytes &&
                (best == Slots || m_kept[k].bytes < m_kept[best].bytes))
                best = k;
        if (best == Slots) return nullptr;
        m_keptBytes -= m_kept[best].bytes;
        void* memory = m_kept[best].memory;
        m_kept[best] = Kept{};
        return memory;
    }
    size_t keptBytes() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_keptBytes;
    }
    // False when the array does not fit the bound: then the caller frees it.
    bool keep(void* memory, size_t bytes) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (bytes > KeptBytesLimit - m_keptBytes) return false;
        for (Kept& slot : m_kept) {
            if (slot.memory) continue;
            slot = Kept{memory, bytes};
            m_keptBytes += bytes;
            return true;
        }
        return false;
    }

private:
    // About the tables of a few large models.
    static constexpr size_t KeptBytesLimit = size_t{64} << 20;
    static constexpr size_t Slots = 32;
    struct Kept {
        void* memory = nullptr;
        size_t bytes = 0;  // as keptSize gave them
    };
    std::mutex m_lock;
    Kept m_kept[Slots];
    size_t m_keptBytes = 0;
};

// Never destroyed: tables freed during exit still find it.
KeptArrays& keptArrays() {
    static KeptArrays* arrays = new KeptArrays;
    return *arrays;
}

}  // namespace
#endif

void* allocateLarge(uint64_t count, size_t itemBytes) {
    if (itemBytes != 0 && count > std::numeric_limits<size_t>::max() / itemBytes) return nullptr;
    const size_t bytes = static_cast<size_t>(count) * itemBytes;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (const size_t rounded = keptSize(bytes)) {
        if (void* kept = keptArrays().take(rounded)) return kept;
        if (rounded < HugePageBytes) return std::malloc(rounded);
        // aligned_alloc takes whole multiples of the alignment.
        void* memory = std::aligned_alloc(HugePageBytes, rounded);
        // Advice only: where it is refused the array works on small pages.
        if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
        return memory;
    }
#endif
    return std::malloc(bytes > 0 ? bytes : 1);
}

// bytes only matters where arrays are kept.
void releaseLarge(void* memory, [[maybe_unused]] size_t bytes) {
    if (!memory) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (const size_t rounded = keptSize(bytes)) {
        if (keptArrays().keep(memory, rounded)) return;
    }
#endif
    std::free(memory);
}

size_t keptLargeBytes() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return keptArrays().keptBytes();
#else
    return 0;
#endif
}
