// Arrays of plain geometry-table data that may be large: elements, index nodes and slots.
// Lookups jump about in them at random, so on Linux arrays of a huge page or more ask for
// transparent huge pages, sparing most lookups a page walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

// Uninitialized bytes for count items of size itemBytes, or null when the product
// overflows or memory runs out. Free with std::free.
void* allocateLarge(uint64_t count, size_t itemBytes);

struct FreeLarge {
    void operator()(void* memory) const { std::free(memory); }
};

template <class Item>
using LargeArray = std::unique_ptr<Item[], FreeLarge>;

// Items are left uninitialized: only types that any bytes make valid.
template <class Item>
LargeArray<Item> makeLargeArray(uint64_t count) {
    static_assert(std::is_trivially_default_constructible_v<Item> && std::is_trivially_destructible_v<Item>);
    return LargeArray<Item>(static_cast<Item*>(allocateLarge(count, sizeof(Item))));
}
