// Owned arrays that come back empty instead of throwing when memory runs out or a size is
// out of range.
#pragma once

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
