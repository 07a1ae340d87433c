// Owned arrays that come back empty instead of throwing when memory runs out or a size is
// out of range, and arrays whose storage is kept for reuse.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// count elements, value-initialised; null for a negative or unrepresentable count.
template <class T>
std::unique_ptr<T[]> allocateArray(int64_t count) {
    if (count < 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / sizeof(T)) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(count)]());
}

// An owned array whose storage outlives its use: dropped, it keeps its elements for the
// next hold, so that a frame needing no more than an earlier one allocates nothing (and
// touches no fresh pages). While dropped it reads as null, like a freed array.
template <class T>
class ReusedArray {
public:
    // count elements, value-initialised as new ones would be, in the kept storage when it
    // is large enough; false for a count that cannot be had, which releases the storage.
    bool hold(int64_t count) {
        if (m_storage && count >= 0 && count <= m_kept) {
            std::fill_n(m_storage.get(), static_cast<size_t>(count), T());
        } else {
            m_storage = allocateArray<T>(count);
            m_kept = m_storage ? count : 0;
        }
        m_held = m_storage != nullptr;
        return m_held;
    }
    // Nothing held any more; the storage stays.
    void drop() { m_held = false; }
    void release() {
        m_storage.reset();
        m_kept = 0;
        m_held = false;
    }

    T* get() const { return m_held ? m_storage.get() : nullptr; }
    explicit operator bool() const { return m_held; }
    T& operator[](size_t i) const { return m_storage[i]; }

private:
    std::unique_ptr<T[]> m_storage;
    int64_t m_kept = 0;
    bool m_held = false;
};
