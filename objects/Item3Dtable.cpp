// The geometry table base: storage, flags, free list, sharing and iteration.
#include "objects/Item3Dtable.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr uint32_t FreeLinkBytes = 4;

// (capacity + 1) * elementSize bytes, or 0 when that does not fit in a size_t.
size_t bufferBytes(uint32_t capacity, uint32_t elementSize) {
    // Where size_t has 32 bits, adding one to the largest capacity would wrap to 0, and the check
    // after it would divide by zero.
    if (capacity == std::numeric_limits<uint32_t>::max()) return 0;
    size_t slots = static_cast<size_t>(capacity) + 1;
    if (elementSize > std::numeric_limits<size_t>::max() / slots) return 0;
    return slots * elementSize;
}

}  // namespace

Item3Dtable::Item3Dtable(uint32_t capacity, uint32_t elementSize) : m_elementSize(elementSize), m_capacity(capacity) {
    size_t elementBytes = bufferBytes(capacity, elementSize);
    if (elementSize < FreeLinkBytes || elementBytes == 0) return;
    m_elementBuffer = makeLargeArray<uint8_t>(elementBytes);
    if (m_elementBuffer) m_flagBuffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(capacity) + 1]);
    if (!m_flagBuffer || !m_index.attach(m_elementBuffer.get() + elementSize, elementSize, capacity)) {
        // What was allocated goes at once; the table stays invalid.
        m_elementBuffer.reset();
        m_flagBuffer.reset();
        return;
    }
    m_first = m_elementBuffer.get() + elementSize;
    m_flags = m_flagBuffer.get();
    m_flags[0] = FreeFlag;
    // Must come before clear, which returns at once on an invalid table.
    m_valid = 1;
    clear();
}

Item3Dtable::~Item3Dtable() = default;

int Item3Dtable::isValid() const { return m_valid; }

uint32_t Item3Dtable::add(const void* element, int locked) {
    if (!m_valid) return 0;
    // A locked element is never shared: nothing to look up.
    if (locked) return addNew(element, locked);
    ElementIndex::Probe probe;
    const uint32_t shared = m_index.find(element, probe);
    // The limit also rules out locked elements, whose flag is 255. find keeps answering with the
    // lowest equal index, so while element 3 stands at 254, each further add of the same bytes
    // stores a new copy if there is room.
    if (shared != 0 && m_flags[shared] < MostShared) {
        ++m_flags[shared];
        return shared;
    }
    const uint32_t index = store(element, 1);
    if (index != 0) m_index.insert(index, probe);
    return index;
}

uint32_t Item3Dtable::addNew(const void* element, int locked) {
    if (!m_valid) return 0;
    const uint32_t index = store(element, locked ? LockedFlag : 1);
    if (index != 0) m_index.insertLater(index);
    return index;
}

inline uint32_t Item3Dtable::store(const void* element, uint8_t flag) {
    const uint32_t index = allocate();
    if (index == 0) return 0;
    m_flags[index] = flag;
    std::memcpy(elementAt(index), element, m_elementSize);
    elementsChanged();
    return index;
}

int Item3Dtable::release(uint32_t index) {
    if (!inUse(index)) return 0;
    // Locked is tested first because 255 is also above 1: it would otherwise be counted down to
    // 254 and turn into a shared element.
    if (m_flags[index] != LockedFlag && m_flags[index] > 1) {
        --m_flags[index];
        return 1;
    }
    free(index);
    return 2;
}

int Item3Dtable::get(uint32_t index, void* out) const {
    if (!inUse(index)) return 0;
    std::memcpy(out, elementAt(index), m_elementSize);
    return 1;
}

int Item3Dtable::set(uint32_t index, const void* element) {
    if (!inUse(index)) return 0;
    // The index must drop the element while its old bytes are still there. The memmove then allows
    // element to point into the table itself.
    m_index.remove(index);
    std::memmove(elementAt(index), element, m_elementSize);
    m_index.insert(index);
    elementsChanged();
    return 1;
}

void Item3Dtable::lockAll() {
    if (!m_valid) return;
    std::memset(m_flags + 1, LockedFlag, m_capacity);
    m_freeHead = 0;
    m_count = m_capacity;
    // Elements that were free are in use now with whatever bytes they held, list links included,
    // so the index is rebuilt from the flags.
    reindex();
    elementsChanged();
}

void Item3Dtable::clear() {
    if (!m_valid) return;
    std::memset(m_flags + 1, FreeFlag, m_capacity);
    for (uint32_t k = 1; k <= m_capacity; ++k) {
        // Capacity 3 gives the links 2, 3, 0, so adds after a clear fill the table from index 1
        // upwards.
        uint32_t nextFree = k < m_capacity ? k + 1 : 0;
        std::memcpy(elementAt(k), &nextFree, FreeLinkBytes);
    }
    m_freeHead = m_capacity > 0 ? 1 : 0;
    m_count = 0;
    m_index.clear();
    elementsChanged();
}

const uint8_t* Item3Dtable::items() const { return m_first; }

const uint8_t* Item3Dtable::flags() const { return m_flags ? m_flags + 1 : nullptr; }

uint32_t Item3Dtable::capacity() const { return m_capacity; }

uint32_t Item3Dtable::count() const { return m_count; }

const uint8_t* Item3Dtable::first(uint32_t& index) {
    m_cursorIndex = 1;
    m_cursorReturned = 0;
    return next(index);
}

const uint8_t* Item3Dtable::next(uint32_t& index) {
    // Counting what was returned ends the walk without scanning the free elements behind the last
    // one in use: with two in use, the third call returns null at once.
    if (!m_valid || m_cursorReturned >= m_count) return nullptr;
    while (m_cursorIndex <= m_capacity && m_flags[m_cursorIndex] == FreeFlag) ++m_cursorIndex;
    if (m_cursorIndex > m_capacity) return nullptr;
    index = m_cursorIndex++;
    ++m_cursorReturned;
    return elementAt(index);
}

uint32_t Item3Dtable::find(const void* element) const { return m_valid ? m_index.find(element) : 0; }

uint32_t Item3Dtable::allocate() {
    if (m_freeHead == 0) return 0;
    uint32_t index = m_freeHead;
    // The link must be read before store copies the new element over it. If element 5 is the head
    // and holds 2, then 5 is returned and 2 becomes the head.
    std::memcpy(&m_freeHead, elementAt(index), FreeLinkBytes);
    ++m_count;
    return index;
}

void Item3Dtable::free(uint32_t index) {
    if (!inUse(index)) return;
    // The index needs the element's bytes before the link overwrites the first four. The list is
    // last in, first out, so the next add that stores an element takes this index.
    m_index.remove(index);
    m_flags[index] = FreeFlag;
    std::memcpy(elementAt(index), &m_freeHead, FreeLinkBytes);
    m_freeHead = index;
    --m_count;
    elementsChanged();
}

void Item3Dtable::reindex() {
    m_index.clear();
    for (uint32_t k = 1; k <= m_capacity; ++k)
        if (m_flags[k] != FreeFlag) m_index.insert(k);
}

void* Item3Dtable::copyOut(uint32_t& count, const uint8_t*& flags, void* destination) const {
    flags = this->flags();
    count = 0;
    if (!m_valid) return nullptr;
    size_t bytes = static_cast<size_t>(m_capacity) * m_elementSize;
    // At least one byte is requested, so that a table of capacity 0 still gets a non-null array
    // and null keeps meaning failure.
    if (!destination) destination = std::malloc(bytes > 0 ? bytes : 1);
    if (!destination) return nullptr;
    if (bytes > 0) std::memcpy(destination, m_first, bytes);
    count = m_capacity;
    return destination;
}
