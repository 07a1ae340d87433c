// The pixmap table: entries, sharing by name, loans of rows, eviction and swap files.
#include "pixmap/PixmapTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "memory/MemoryManager.h"
#include "pixmap/PixmapMessages.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace {

// Widths and heights of the xPC layout are signed 16-bit values.
constexpr int LargestXpcSide = 32767;

// Lowest byte first, as store16 does: 0x112233 in three bytes becomes 33 22 11, so a value written
// as red, green, blue lands in the blue, green, red order of the pixmap.
void putPixel(uint8_t* pixel, uint32_t value, int bytesPerPixel) {
    for (int i = 0; i < bytesPerPixel; ++i) pixel[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A file opened to write in binary; an exclusive one must not exist yet. The Windows C
// library ignores fopen's "x" (and would truncate another table's swap file), so there
// the file is created by _open with _O_EXCL.
std::FILE* openToWrite(const char* fileName, bool exclusive) {
#ifdef _WIN32
    if (exclusive) {
        const int descriptor = _open(fileName, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (descriptor < 0) return nullptr;
        std::FILE* file = _fdopen(descriptor, "wb");
        // The descriptor belongs to the stream only once _fdopen succeeds; until then it has to be
        // closed by hand.
        if (!file) _close(descriptor);
        return file;
    }
#endif
    // The "x" makes fopen fail when the file already exists.
    return std::fopen(fileName, exclusive ? "wbx" : "wb");
}

}  // namespace

// Ids run from 1 to capacity and slot 0 stays unused, because 0 means failure. The limit keeps ids
// within int. The entries start zeroed, which is what marks a slot as free.
PixmapTable::PixmapTable(uint32_t capacity, MemoryManager* memoryManager)
    : m_capacity(capacity),
      m_entries(capacity <= INT32_MAX - 1 ? new (std::nothrow) PixmapEntry[static_cast<size_t>(capacity) + 1]()
                                          : nullptr),
      m_memory(memoryManager) {
    for (int i = 0; i < PaletteSize; ++i) m_remapTable[i] = static_cast<uint8_t>(i);
    std::memset(m_imagePalette, 0, sizeof m_imagePalette);
    m_constructed = m_entries && m_memory && handle() != 0;
}

PixmapTable::~PixmapTable() {
    if (!m_entries) return;
    // The loan goes back while its block still exists.
    unlock();
    for (uint32_t id = 1; id <= m_capacity; ++id) {
        PixmapEntry& e = m_entries[id];
        freePixels(e);
        // A swap file left behind would make the exclusive create fail for a later pixmap with the
        // same id.
        if (e.flags & PixmapHasSwapFile) deleteSwapFile(static_cast<int>(id));
        clearEntry(e);
    }
    delete[] m_entries;
}

// Returns the id, or 0 with a message. A public pixmap of the same name is handed out again
// instead of being loaded twice.
int PixmapTable::addFile(const char* fileName, const char* linkText, const Vector3D* corners, PixmapKind kind,
                         bool isPrivate, bool swappable) {
    if (!fileName) return fail(PixmapMessage::CannotOpen);
    // A caller who wants a fixed pixmap is not given a swappable one. No count of users is kept,
    // so remove on a shared id takes the pixmap from all its holders.
    if (!isPrivate)
        if (const int shared = sharedId(fileName, swappable)) return shared;
    const int index = firstFreeIndex();
    if (index < 0) return fail(PixmapMessage::TableFull);
    PixmapEntry& e = entryAt(index);
    e = PixmapEntry{};
    // A public, fixed pixmap has no flag at all; once loaded, its handle alone marks the slot as
    // used.
    e.flags = (isPrivate ? PixmapPrivate : 0) | (swappable ? PixmapSwappable : 0);
    e.name = copyText(fileName);
    if (!e.name) {
        e.flags = 0;
        return fail(PixmapMessage::CannotRecordName);
    }
    if (linkText) attachLink(e, linkText, corners);
    e.kind = kind != PixmapKind::None ? kind : kindFromName(fileName);
    // A failed load leaves no pixel block in a new entry, so clearing the entry is enough.
    if (!load(index, true)) {
        clearEntry(e);
        return 0;
    }
    return index + 1;
}

// Makes a pixmap with no image file behind it. It is private, so sharedId passes it over, and not
// swappable unless unfix is called. Its pixels are not written here.
int PixmapTable::addBlank(int width, int height, int bytesPerPixel, const char* name) {
    const int index = firstFreeIndex();
    if (index < 0) return fail(PixmapMessage::TableFull);
    uint32_t total = 0;
    if (bytesPerPixel < 1 || bytesPerPixel > 3 || !pixelBytes(width, height, bytesPerPixel, total))
        return fail(PixmapMessage::NoManagerMemory);
    // The block comes first and the slot is filled afterwards, so a failure leaves the slot free.
    const uint32_t pixels = allocatePixels(total, static_cast<uint32_t>(width * bytesPerPixel));
    if (!pixels) return fail(PixmapMessage::NoManagerMemory);
    PixmapEntry& e = entryAt(index);
    e = PixmapEntry{};
    e.width = width;
    e.height = height;
    e.bytesPerPixel = bytesPerPixel;
    e.pitch = width * bytesPerPixel;
    e.kind = PixmapKind::None;
    e.flags = PixmapPrivate;
    e.handle = pixels;
    e.name = name ? copyText(name) : nullptr;
    return index + 1;
}

int PixmapTable::remove(int id) {
    if (!isValid(id)) return 0;
    PixmapEntry& e = m_entries[id];
    // The flags are read and the block freed before clearEntry, which wipes both the flags and the
    // handle.
    if (e.flags & PixmapHasSwapFile) deleteSwapFile(id);
    freePixels(e);
    clearEntry(e);
    return 1;
}

int PixmapTable::getWidth(int id) { return isValid(id) ? m_entries[id].width : 0; }

int PixmapTable::getHeight(int id) { return isValid(id) ? m_entries[id].height : 0; }

const char* PixmapTable::getName(int id) { return isValid(id) ? m_entries[id].name : nullptr; }

// Lends the pixels from (x, y) onward. On entry rows is the number wanted; on return it is the
// number of whole rows lent, which can be 0 with a non-null pointer, so callers test both. The
// pointer holds until the next loan or unlock.
uint8_t* PixmapTable::lockRows(int id, int& rows, int x, int y, int* rowsBefore) {
    if (!isValid(id)) return nullptr;
    PixmapEntry& e = m_entries[id];
    // In this mode a swapped-out pixmap is refused instead of read back, and an earlier loan stays
    // in force.
    if (m_refuseSwappedAccess && (e.flags & PixmapNotResident)) return nullptr;
    // There is one loan per table; ending it before the swap-in lets eviction take the
    // pixmap that was lent last.
    unlock();
    if (!swapIn(id)) return nullptr;
    // The position is checked after the swap-in because an image file read again may have another
    // size.
    if (x < 0 || y < 0 || x >= e.width || y >= e.height || rows <= 0) return nullptr;
    const uint32_t pitch = static_cast<uint32_t>(e.pitch);
    const uint32_t xBytes = static_cast<uint32_t>(x * e.bytesPerPixel);
    const uint32_t offset = static_cast<uint32_t>(y) * pitch + xBytes;
    // From x in the first row to the end of the last row wanted. With a pitch of 300, 2 rows and
    // xBytes 30 that is 570 bytes.
    uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{pitch} * rows - xBytes, UINT32_MAX));
    uint32_t before = static_cast<uint32_t>(y) * pitch;
    uint8_t* pixel = m_memory->lock(e.handle, offset, length, &before);
    if (!pixel) return nullptr;
    m_loanHandle = e.handle;
    m_loanOffset = offset;
    // Adding xBytes back counts the first row as whole: 570 lent gives 600 / 300 = 2 rows, 400
    // lent gives 430 / 300 = 1.
    rows = static_cast<int>((uint64_t{length} + xBytes) / pitch);
    if (rowsBefore) *rowsBefore = static_cast<int>(before / pitch);
    return pixel;
}

void PixmapTable::unlock() {
    // With no loan this does nothing, so callers may unlock freely on their error paths.
    if (!m_loanHandle) return;
    m_memory->unlock(m_loanHandle, m_loanOffset);
    // The handle must be cleared: isEvictionCandidate and freePixels compare against it to
    // recognise a block on loan.
    m_loanHandle = 0;
    m_loanOffset = 0;
}

// The base table only ends its loan; a derived table can also give up memory here.
void PixmapTable::release() { unlock(); }

int PixmapTable::setPixel(int id, int x, int y, uint32_t value) {
    int rows = 1;
    uint8_t* pixel = lockRows(id, rows, x, y, nullptr);
    if (!pixel) return 0;
    // With rows at 0 the loan stops short of the row's end, and nothing is written.
    if (rows >= 1) putPixel(pixel, value, m_entries[id].bytesPerPixel);
    unlock();
    if (rows >= 1) pixelsChanged(id);
    return rows >= 1;
}

int PixmapTable::fillRect(int id, uint32_t value, int x, int y, int w, int h) {
    if (!isValid(id)) return 0;
    const int width = getWidth(id), height = getHeight(id);
    // A negative corner moves to the edge without shortening the rectangle.
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Clips to the right and bottom edges: at width 100, x = 90 and w = 20 leave w = 10. The
    // 64-bit sum keeps a huge w from overflowing.
    if (int64_t{x} + w > width) w = width - x;
    if (int64_t{y} + h > height) h = height - y;
    if (w <= 0 || h <= 0) return 0;
    // Each row gets its own loan, since a single loan need not reach over the whole rectangle.
    // Rows filled before a failure stay filled.
    for (int r = 0; r < h; ++r) {
        int rows = 1;
        uint8_t* pixel = lockRows(id, rows, x, y + r, nullptr);
        if (!pixel || rows < 1) {
            unlock();
            return 0;
        }
        const int bytesPerPixel = m_entries[id].bytesPerPixel;
        for (int i = 0; i < w; ++i, pixel += bytesPerPixel) putPixel(pixel, value, bytesPerPixel);
        unlock();
        pixelsChanged(id);
    }
    return 1;
}

// Applies to later loads; pixmaps already in the table are not converted. Keep leaves the codec
// form at the last definite one.
void PixmapTable::setMode(PixelMode mode) {
    m_mode = mode;
    if (mode == PixelMode::OneByte || mode == PixelMode::TwoBytes || mode == PixelMode::ThreeBytes)
        m_codecMode = mode;
}

void PixmapTable::setPalette(const PaletteEntry* palette, int greyBase, int greyCount) {
    // The pointer is kept, not the colours, and the table does not free it: the palette must
    // outlive its use here.
    m_palette = palette;
    m_greyBase = greyBase;
    m_greyCount = greyCount;
}

// Brings back the swapped-out pixmap that compare ranks highest, the lowest id among equals.
// Returns its id, or 0 when none qualifies or the swap-in fails.
int PixmapTable::swapInBest() {
    beforeEviction();
    int best = 0;
    for (int id = 1; id <= static_cast<int>(m_capacity); ++id) {
        const PixmapEntry& e = m_entries[id];
        if ((e.flags & PixmapNotResident) && !e.handle && canSwapIn(id) && (!best || compare(best, id) < 0))
            best = id;
    }
    if (!best) return 0;
    // While this is set, eviction takes only pixmaps ranked below the one coming in, so a better
    // one is not pushed out for it. Under the base compare all rank equal, so nothing is evicted.
    m_protectedId = best;
    const int ok = swapIn(best);
    m_protectedId = 0;
    return ok ? best : 0;
}

void PixmapTable::swapOutAll() {
    for (int id = 1; id <= static_cast<int>(m_capacity); ++id) {
        const PixmapEntry& e = m_entries[id];
        // The test passes over fixed and absent pixmaps, so swapOut is not called just to refuse
        // them.
        if ((e.flags & PixmapSwappable) && !(e.flags & PixmapNotResident) && e.handle) swapOut(id);
    }
}

// A hook for derived tables to hold pixmaps back from swapInBest.
bool PixmapTable::canSwapIn(int) { return true; }

bool PixmapTable::isEvictionCandidate(int id) {
    const PixmapEntry& e = m_entries[id];
    if (!(e.flags & PixmapSwappable) || (e.flags & PixmapNotResident) || !e.handle) return false;
    // The pixels on loan are in a caller's hands.
    if (e.handle == m_loanHandle) return false;
    return !m_protectedId || compare(id, m_protectedId) < 0;
}

// Returns a new block, evicting pixmaps if it must, or 0. Evicting may write a swap file through
// lockRows, which ends the table's current loan.
uint32_t PixmapTable::allocatePixels(uint32_t totalBytes, uint32_t rowBytes) {
    uint32_t pixels = m_memory->allocate(totalBytes, rowBytes);
    if (pixels) return pixels;
    beforeEviction();
    // Evict nothing when even all candidates together, with what the manager still has
    // free, would not make room.
    uint64_t evictable = m_memory->bytesAvailable();
    for (int id = 1; id <= static_cast<int>(m_capacity); ++id)
        if (isEvictionCandidate(id)) evictable += m_memory->size(m_entries[id].handle);
    if (evictable < totalBytes) return 0;
    for (;;) {
        int victim = 0;
        for (int id = 1; id <= static_cast<int>(m_capacity); ++id)
            if (isEvictionCandidate(id) && (!victim || compare(victim, id) > 0)) victim = id;
        // Each round takes the lowest-ranked candidate, the lowest id among equals. swapOut frees
        // its block and marks it absent, so the candidates run out and the loop ends.
        if (!victim || !swapOut(victim)) return 0;
        pixels = m_memory->allocate(totalBytes, rowBytes);
        if (pixels) return pixels;
    }
}

void PixmapTable::setSwapPolicy(SwapPolicy policy) { m_swapPolicy = policy; }

void PixmapTable::setRefuseSwappedAccess(bool refuse) { m_refuseSwappedAccess = refuse; }

// Swaps the pixmap in first, so that a fixed one is resident. Fixing is a flag, not a count: one
// unfix undoes any number of fixes.
int PixmapTable::fix(int id) {
    if (!isValid(id) || !swapIn(id)) return 0;
    m_entries[id].flags &= ~PixmapSwappable;
    return 1;
}

int PixmapTable::unfix(int id) {
    if (!isValid(id)) return 0;
    m_entries[id].flags |= PixmapSwappable;
    return 1;
}

// An invalid id also gives 0, the same answer as a swappable pixmap.
int PixmapTable::isFixed(int id) { return isValid(id) && !(m_entries[id].flags & PixmapSwappable); }

int PixmapTable::dropSwapFile(int id) {
    if (!isValid(id)) return 0;
    PixmapEntry& e = m_entries[id];
    // Under the other policies swapIn removes the file itself once it has been read back.
    if (m_swapPolicy == SwapPolicy::KeepSwapFile && (e.flags & PixmapHasSwapFile)) {
        e.flags &= ~PixmapHasSwapFile;
        deleteSwapFile(id);
    }
    return 1;
}

// Goes back to the image file, so changes made to the pixels in memory are lost.
int PixmapTable::reload(int id) {
    if (!isValid(id)) return 0;
    PixmapEntry& e = m_entries[id];
    // The swap file must go as well, or a later swap-in could bring back the old pixels.
    if (e.flags & PixmapHasSwapFile) {
        deleteSwapFile(id);
        e.flags &= ~PixmapHasSwapFile;
    }
    // load puts a new handle in the entry, so the old block is freed first.
    if (e.handle) {
        freePixels(e);
        e.flags |= PixmapNotResident;
    }
    return load(id - 1, false);
}

// To be called after writing to a pixmap. swapOut trusts an existing swap file and does not write
// it again, so a stale one would lose the change. The id must be valid.
void PixmapTable::pixelsChanged(int id) {
    PixmapEntry& e = m_entries[id];
    if (!(e.flags & PixmapHasSwapFile)) return;
    e.flags &= ~PixmapHasSwapFile;
    deleteSwapFile(id);
}

// The capacity, not the number in use: callers that walk the ids test each with isValid.
int PixmapTable::getCount() { return static_cast<int>(m_capacity); }

int PixmapTable::isValid(int id) {
    if (id < 1 || id > static_cast<int>(m_capacity) || !m_entries) return 0;
    const PixmapEntry& e = m_entries[id];
    // Either part alone is enough: a swapped-out pixmap has flags but no handle, a fixed public
    // one a handle but no flags.
    return e.flags != 0 || e.handle != 0;
}

int PixmapTable::write(int id, const char* fileName, int x, int y, int w, int h) {
    return writeRectangle(id, fileName, x, y, w, h, false);
}

int PixmapTable::writeRectangle(int id, const char* fileName, int x, int y, int w, int h, bool exclusive) {
    if (!isValid(id)) return fail(PixmapMessage::IllegalId);
    // Brings the pixmap in first, so that the width and height below are those of the pixels in
    // memory.
    if (!lendFirstRow(id)) return fail(PixmapMessage::ErrorAccessing);
    const int width = getWidth(id), height = getHeight(id);
    // A size of 0 or less means up to the edge: at width 100, x = 30 and w = -1 give w = 70.
    if (w <= 0) w = width - x;
    if (h <= 0) h = height - y;
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || int64_t{x} + w > width || int64_t{y} + h > height ||
        w > LargestXpcSide || h > LargestXpcSide)
        return fail(PixmapMessage::ErrorAccessing);
    std::FILE* file = openToWrite(fileName, exclusive);
    if (!file) return fail(PixmapMessage::CannotOpenToWrite);
    // Width and height, low byte first, as readXpc expects: 640 is stored as 128, 2. No palette
    // follows the pixels, so one-byte indices come back unchanged.
    const uint8_t header[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h),
                               static_cast<uint8_t>(h >> 8)};
    int ok = std::fwrite(header, 1, sizeof header, file) == sizeof header ? 1 : fail(PixmapMessage::ErrorWriting);
    for (int r = 0; ok && r < h; ++r) {
        int rows = 1;
        const uint8_t* pixels = lockRows(id, rows, x, y + r, nullptr);
        if (!pixels || rows < 1) {
            ok = fail(PixmapMessage::ErrorAccessing);
        } else {
            const size_t bytes = static_cast<size_t>(w) * m_entries[id].bytesPerPixel;
            if (std::fwrite(pixels, 1, bytes, file) != bytes) ok = fail(PixmapMessage::ErrorWriting);
        }
        unlock();
    }
    // fclose writes out what is still buffered, so a full disk may show up only here. An earlier
    // error keeps its own message.
    if (std::fclose(file) != 0 && ok) ok = fail(PixmapMessage::CannotClose);
    // A half-written swap file must not stay behind. It is this call's own, since the exclusive
    // open succeeded.
    if (!ok && exclusive) std::remove(fileName);
    return ok;
}

int PixmapTable::duplicate(int id, const char* name) {
    if (!isValid(id)) return fail(PixmapMessage::IllegalId);
    if (!lendFirstRow(id)) return fail(PixmapMessage::ErrorAccessing);
    const PixmapEntry& source = m_entries[id];
    const int copy = addBlank(source.width, source.height, source.bytesPerPixel, name);
    if (!copy) return 0;
    // Kept as a value, because source is a reference whose pitch can change if the image is read
    // again.
    const uint32_t pitch = static_cast<uint32_t>(source.pitch);
    for (int r = 0; r < source.height; ++r) {
        int rows = 1;
        const uint8_t* from = lockRows(id, rows, 0, r, nullptr);
        // The copy's block may have evicted the source, and its file, read again, may
        // have rows of another length now.
        if (!from || rows < 1 || source.pitch != static_cast<int>(pitch) || !swapIn(copy)) {
            unlock();
            break;
        }
        // The copy is locked directly at the memory manager, as the table's single loan is holding
        // the source row.
        const uint32_t copyHandle = m_entries[copy].handle;
        const uint32_t offset = static_cast<uint32_t>(r) * pitch;
        uint32_t length = pitch;
        uint8_t* to = m_memory->lock(copyHandle, offset, length, nullptr);
        if (to && length >= pitch) std::memcpy(to, from, pitch);
        if (to) m_memory->unlock(copyHandle, offset);
        unlock();
        if (!to || length < pitch) break;
    }
    return copy;
}

MemoryManager* PixmapTable::memoryManager() { return m_memory; }

// Exact, case-sensitive match. Unlike sharedId it also finds private and swapped-out pixmaps.
int PixmapTable::find(const char* name) {
    if (!name) return 0;
    for (int id = 1; id <= static_cast<int>(m_capacity); ++id)
        if (isValid(id) && m_entries[id].name && std::strcmp(m_entries[id].name, name) == 0) return id;
    return 0;
}

int PixmapTable::swapIn(int id) {
    if (!isValid(id)) return fail(PixmapMessage::IllegalId);
    PixmapEntry& e = m_entries[id];
    if (!(e.flags & PixmapNotResident)) return 1;
    // Make room: the eviction is what is wanted; the reader allocates its own block.
    uint32_t total = 0;
    // Height times pitch is the size in the table's own form, as it was before the swap-out.
    if (pixelBytes(e.height, e.pitch, 1, total)) {
        const uint32_t room = allocatePixels(total, static_cast<uint32_t>(e.pitch));
        if (!room) return fail(PixmapMessage::MemoryNotEnough);
        // Freed at once so that the reader's own allocation finds this room.
        m_memory->free(room);
    }
    if (e.flags & PixmapHasSwapFile) {
        char name[20];
        swapFileName(id, name);
        if (std::FILE* file = std::fopen(name, "rb")) {
            const int width = e.width, height = e.height;
            // The swap file holds pixels already converted, so they are read with the entry's
            // bytesPerPixel and skip convertToMode.
            int ok = readXpc(file, id - 1, e.bytesPerPixel);
            std::fclose(file);
            // A swap file of another size is not this pixmap's: read the image instead.
            if (ok && (e.width != width || e.height != height)) {
                freePixels(e);
                e.width = width;
                e.height = height;
                ok = 0;
            }
            if (ok) {
                e.flags &= ~PixmapNotResident;
                // Without KeepSwapFile the file has served its purpose, and the next swap-out
                // writes a new one if the policy asks for it.
                if (m_swapPolicy != SwapPolicy::KeepSwapFile) {
                    e.flags &= ~PixmapHasSwapFile;
                    std::remove(name);
                }
                return 1;
            }
        }
    }
    // No usable swap file: load reads the image again and clears PixmapNotResident itself.
    return load(id - 1, false);
}

int PixmapTable::swapOut(int id) {
    if (!isValid(id)) return fail(PixmapMessage::IllegalId);
    PixmapEntry& e = m_entries[id];
    if (e.flags & PixmapNotResident) return 1;
    if (!(e.flags & PixmapSwappable)) return fail(PixmapMessage::CannotSwapOut);
    // A swap file that still exists matches the pixels, because pixelsChanged removes it after a
    // change; writing it again is not needed.
    if (m_swapPolicy != SwapPolicy::DropAndReread && !(e.flags & PixmapHasSwapFile)) {
        char name[20];
        swapFileName(id, name);
        // Exclusive: a file of that name that this table did not write (another table's
        // pixmap with the same id) is left alone, and this pixmap is read from its image.
        if (writeRectangle(id, name, 0, 0, -1, -1, true)) e.flags |= PixmapHasSwapFile;
    }
    // Set after the writing: lockRows would otherwise take the pixmap for absent and try to swap
    // it in.
    e.flags |= PixmapNotResident;
    freePixels(e);
    return 1;
}

// Runs before candidates are compared, so a derived table can bring its ranking up to date.
void PixmapTable::beforeEviction() {}

// A negative result means a is evicted before b and brought back after it. The base table ranks
// all equal, which leaves the choice to the lowest id.
int PixmapTable::compare(int, int) { return 0; }

int PixmapTable::getBytesPerPixel(int id) { return isValid(id) ? m_entries[id].bytesPerPixel : 0; }

void PixmapTable::markDrawn(int id) {
    if (PixmapEntry* e = entry(id)) e->drawn = 1;
}

// Unlike isValid, this also gives access to a free slot.
PixmapEntry* PixmapTable::entry(int id) {
    if (id < 1 || id > static_cast<int>(m_capacity) || !m_entries) return nullptr;
    return &m_entries[id];
}

// Used for its side effect: the pixmap is swapped in and shown to be accessible. The loan ends at
// once, so nothing keeps the block locked.
bool PixmapTable::lendFirstRow(int id) {
    int rows = 1;
    const bool lent = lockRows(id, rows, 0, 0, nullptr) != nullptr;
    unlock();
    return lent;
}

void PixmapTable::freePixels(PixmapEntry& e) {
    if (!e.handle) return;
    // A loan on this block is ended first, while the handle is still good.
    if (e.handle == m_loanHandle) unlock();
    m_memory->free(e.handle);
    e.handle = 0;
}

// Does not free pixels: the handle is simply overwritten, so freePixels has to come first if there
// is a block.
void PixmapTable::clearEntry(PixmapEntry& e) {
    delete[] e.name;
    if (e.link) {
        delete[] e.link->text;
        delete e.link;
    }
    e = PixmapEntry{};
}

int PixmapTable::sharedId(const char* fileName, bool swappableToo) const {
    for (uint32_t id = 1; id <= m_capacity; ++id) {
        const PixmapEntry& e = m_entries[id];
        // A swapped-out pixmap has no handle and is not shared; the name is then loaded into a
        // slot of its own.
        if (e.handle && !(e.flags & PixmapPrivate) && (swappableToo || !(e.flags & PixmapSwappable)) && e.name &&
            std::strcmp(e.name, fileName) == 0)
            return static_cast<int>(id);
    }
    return 0;
}

// Returns an index from 0, one less than the id, or -1 when the table is full.
int PixmapTable::firstFreeIndex() const {
    for (uint32_t id = 1; id <= m_capacity; ++id)
        if (m_entries[id].flags == 0 && m_entries[id].handle == 0) return static_cast<int>(id) - 1;
    return -1;
}

// When memory runs out the entry simply stays without a link, and addFile goes on. The record owns
// its text; clearEntry frees both.
void PixmapTable::attachLink(PixmapEntry& e, const char* linkText, const Vector3D* corners) {
    LinkRecord* link = new (std::nothrow) LinkRecord{};
    if (!link) return;
    link->text = copyText(linkText);
    if (!link->text) {
        delete link;
        return;
    }
    for (int i = 0; corners && i < 4; ++i) link->corners[i] = link->extent[i] = corners[i];
    e.link = link;
    e.hasLink = 1;
}

void PixmapTable::swapFileName(int id, char* buffer) {
    // Id 26 gives z_m_001a.i_g. Even eight hex digits need just 17 bytes with the ending zero. The
    // name depends on the id alone, so two tables in one directory can arrive at the same one.
    std::snprintf(buffer, 20, "z_m_%04x.i_g", static_cast<unsigned>(id));
}

void PixmapTable::deleteSwapFile(int id) {
    char name[20];
    swapFileName(id, name);
    std::remove(name);
}

bool PixmapTable::pixelBytes(int64_t width, int64_t height, int64_t bytesPerPixel, uint32_t& total) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return false;
    // Each factor is below 2^31, so the first product cannot overflow 64 bits. The row
    // length becomes the entry's signed 32-bit pitch.
    const int64_t rowBytes = width * bytesPerPixel;
    // Dividing avoids an overflowing product: 40000 x 40000 at 3 bytes has rows of 120000 bytes,
    // of which 35791 fit in 32 bits, so it is refused.
    if (rowBytes > INT32_MAX || height > UINT32_MAX / rowBytes) return false;
    total = static_cast<uint32_t>(rowBytes * height);
    return true;
}

// The text must not be null. The caller owns the copy and frees it with delete[]; null means no
// memory.
char* PixmapTable::copyText(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}
