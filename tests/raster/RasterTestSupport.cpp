/*
 * Finds which target pixels a fill changed, and backs texel room with memory ending at an
 * inaccessible page on Linux, or with a plain vector elsewhere or when that setup fails.
 */
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

std::pair<int, int> TestTarget::run(int y) const {
    int first = -1, last = -1;
    for (int x = 0; x < m_width; ++x) {
        if (!touched(x, y)) continue;
        // A gap does not stop the scan: touched columns 2, 3 and 6 fail once and still return {2,
        // 6}.
        if (first < 0) first = x;
        else EXPECT_EQ(last, x - 1) << "gap in row " << y;
        last = x;
    }
    return {first, last};
}

std::set<std::pair<int, int>> TestTarget::touchedPixels() const {
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (touched(x, y)) pixels.insert({x, y});
    return pixels;
}

GuardedTexels::GuardedTexels(size_t texels) {
#if defined(__linux__)
    const size_t bytes = texels * sizeof(uint16_t);
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages, plus one for the guard: with 4096-byte pages, 10 bytes map 8192.
    m_bytes = ((bytes + page - 1) / page + 1) * page;
    m_pages = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_pages != MAP_FAILED) {
        uint8_t* guard = static_cast<uint8_t*>(m_pages) + m_bytes - page;
        if (mprotect(guard, page, PROT_NONE) == 0) {
            m_end = reinterpret_cast<uint16_t*>(guard);
            return;
        }
        munmap(m_pages, m_bytes);
    }
    // MAP_FAILED is not null, so without this the destructor would unmap a mapping that is not
    // there.
    m_pages = nullptr;
    ADD_FAILURE() << "no guard page";
#endif
    m_storage.resize(texels);
    m_end = m_storage.data() + texels;
}

GuardedTexels::~GuardedTexels() {
#if defined(__linux__)
    if (m_pages) munmap(m_pages, m_bytes);
#endif
}
