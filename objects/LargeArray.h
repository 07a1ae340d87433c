// Arrays of plain geometry-table data that may be large: elements, index nodes and slots.
// Lookups jump about in them at random, so on Linux arrays of a huge page or more ask for
// transparent huge pages, sparing most lookups a page walk. Such arrays, once freed, are
// kept (up to a bound) for the next tables of their size: a model loaded after another
// was unloaded writes into pages already there instead of having each one faulted in and
// cleared by the system, which on large models took a fifth of the load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// Uninitialized bytes for count items of size itemBytes, or null when the product
// overflows or memory runs out. Give back with releaseLarge(memory, count * itemBytes).
void* allocateLarge(uint64_t count, size_t itemBytes);
void releaseLarge(void* memory, size_t bytes);
// What the freed arrays kept for reuse span now: never more than 64 MB.
size_t keptLargeBytes();

struct FreeLarge {
    size_t bytes = 0;
    void operator()(void* memory) const { releaseLarge(memory, bytes); }
};

template <class Item>
using LargeArray = std::unique_ptr<Item[], FreeLarge>;

// Items are left uninitialized: only types that any bytes make valid.
template <class Item>
LargeArray<Item> makeLargeArray(uint64_t count) {
    static_assert(std::is_trivially_default_constructible_v<Item> && std::is_trivially_destructible_v<Item>);
    // allocateLarge refuses counts whose bytes overflow, so the product below fits.
    return LargeArray<Item>(static_cast<Item*>(allocateLarge(count, sizeof(Item))),
                            FreeLarge{static_cast<size_t>(count * sizeof(Item))});
}
