// Allocation failures in the web build: the places that catch std::bad_alloc must catch
// it under wasm too (the module is built with wasm exceptions), not abort the page.
#include "camera/HandleRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Takes memory until the module can get no more (the test's ceiling is 256 MB), and
// gives it back when it goes.
class MemoryExhausted {
public:
    MemoryExhausted() {
        m_blocks.reserve(4096);  // the list itself must not need memory once it is gone
        for (size_t size = 64 << 20; size >= 16; size /= 2)
            while (void* block = std::malloc(size)) m_blocks.push_back(block);
    }
    ~MemoryExhausted() {
        for (void* block : m_blocks) std::free(block);
    }
    bool anyTaken() const { return !m_blocks.empty(); }

private:
    std::vector<void*> m_blocks;
};

TEST(AllocationFailure, NewThrowsBadAllocThatIsCaught) {
    bool caught = false;
    try {
        // Called as a function, not through a new-expression the compiler may leave out.
        void* huge = ::operator new(size_t(1) << 30);  // four times the ceiling
        ::operator delete(huge);
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
}

TEST(AllocationFailure, HandleRegistryFailsCleanlyWhenMemoryIsGone) {
    int object = 0;
    uint32_t handle = 0;
    {
        MemoryExhausted exhausted;
        ASSERT_TRUE(exhausted.anyTaken());
        handle = registerHandle(HandleKind::PixmapTable, &object);
    }
    EXPECT_EQ(handle, 0u);
    // Once memory is back, registering works again.
    handle = registerHandle(HandleKind::PixmapTable, &object);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(resolveHandle(handle, HandleKind::PixmapTable), &object);
    withdrawHandle(handle);
}

}  // namespace
