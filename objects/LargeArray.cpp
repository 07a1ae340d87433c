// Large table arrays: huge pages where the platform has them, plain malloc elsewhere.
#include "objects/LargeArray.h"

#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* allocateLarge(uint64_t count, size_t itemBytes) {
    if (itemBytes != 0 && count > std::numeric_limits<size_t>::max() / itemBytes) return nullptr;
    const size_t bytes = static_cast<size_t>(count) * itemBytes;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t HugePageBytes = size_t{2} << 20;
    if (bytes >= HugePageBytes && bytes <= std::numeric_limits<size_t>::max() - HugePageBytes) {
        // aligned_alloc takes whole multiples of the alignment.
        const size_t rounded = (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
        void* memory = std::aligned_alloc(HugePageBytes, rounded);
        // Advice only: where it is refused the array works on small pages.
        if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
        return memory;
    }
#endif
    return std::malloc(bytes > 0 ? bytes : 1);
}
