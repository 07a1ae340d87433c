// The image file readers of the pixmap table: PCX (8-bit and 24-bit) and the raw xPC
// family (BPC, HPC, TPC), which is also the layout of swap files. Every file is hostile:
// each size is checked before anything is allocated, and every byte read is counted.
#include <cctype>
#include <cstring>

#include "memory/MemoryManager.h"
#include "pixmap/PixelForms.h"
#include "pixmap/PixmapMessages.h"
#include "pixmap/PixmapTable.h"

namespace {

constexpr long PcxHeaderBytes = 128;
constexpr long XpcHeaderBytes = 4;
constexpr size_t PaletteBytes = 768;
// An 8-bit PCX palette is the byte 12 followed by 768 bytes at the very end of the file.
constexpr int PcxPaletteMarker = 12;
constexpr long PcxPaletteFromEnd = static_cast<long>(PaletteBytes) + 1;
// A PCX byte of 192 or more starts a run: its low six bits count the copies of the next byte.
constexpr int PcxRunFlag = 192;
constexpr int PcxLongestRun = 63;

// The file's length; false when it cannot be found. Sizes are compared in 64-bit
// unsigned arithmetic: a pixel total near 4 GB wraps a 32-bit long (as on Windows).
bool fileLength(std::FILE* file, uint64_t& length) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    if (end < 0) return false;
    length = static_cast<uint64_t>(end);
    return true;
}

// Buffered bytes of an open file, for the PCX decoder's byte-at-a-time reading.
class ByteReader {
public:
    explicit ByteReader(std::FILE* file) : m_file(file) {}
    bool next(uint8_t& byte) {
        if (m_position == m_count) {
            m_count = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
            m_position = 0;
            if (m_count == 0) return false;
        }
        byte = m_buffer[m_position++];
        return true;
    }

private:
    std::FILE* m_file;
    uint8_t m_buffer[4096];
    size_t m_position = 0;
    size_t m_count = 0;
};

// A run of the PCX encoding; what is left of it carries over into the next plane or row.
struct PcxRun {
    int count = 0;
    uint8_t value = 0;
};

// Reads the next run, its value passed through remap.
bool readRun(ByteReader& reader, PcxRun& run, const uint8_t* remap) {
    uint8_t c = 0;
    if (!reader.next(c)) return false;
    if (c >= PcxRunFlag) {
        run.count = c - PcxRunFlag;
        if (!reader.next(c)) return false;
    } else {
        run.count = 1;
    }
    run.value = remap[c];
    return true;
}

// Writes n values from the runs to pixel, pixel + step, ...; false when the file ends first.
bool decodePlane(ByteReader& reader, PcxRun& run, const uint8_t* remap, uint8_t* pixel, int n, int step) {
    while (n > 0) {
        if (run.count == 0) {
            if (!readRun(reader, run, remap)) return false;
            continue;
        }
        const int copies = run.count < n ? run.count : n;
        for (int i = 0; i < copies; ++i, pixel += step) *pixel = run.value;
        run.count -= copies;
        n -= copies;
    }
    return true;
}

// Consumes n padding values the same way; the end of the file only ends the padding.
void skipPadding(ByteReader& reader, PcxRun& run, const uint8_t* remap, int n) {
    while (n > 0) {
        if (run.count == 0 && !readRun(reader, run, remap)) return;
        const int copies = run.count < n ? run.count : n;
        run.count -= copies;
        n -= copies;
    }
}

}  // namespace

PixmapKind PixmapTable::kindFromName(const char* fileName) {
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (!dot) return PixmapKind::None;
    const char* extension = dot + 1;
    struct Named { const char* extension; PixmapKind kind; };
    static const Named kinds[] = {{"PCX", PixmapKind::Pcx}, {"BPC", PixmapKind::Bpc}, {"HPC", PixmapKind::Hpc},
                                  {"TPC", PixmapKind::Tpc}, {"JPG", PixmapKind::Jpg}, {"JPEG", PixmapKind::Jpg}};
    for (const Named& named : kinds) {
        int i = 0;
        while (named.extension[i] && std::toupper(static_cast<unsigned char>(extension[i])) == named.extension[i]) ++i;
        if (!named.extension[i] && !extension[i]) return named.kind;
    }
    return PixmapKind::None;
}

int PixmapTable::load(int index, bool isNew) {
    m_imageHadPalette = false;
    PixmapEntry& e = entryAt(index);
    int result = 0;
    std::FILE* file = e.name ? std::fopen(e.name, "rb") : nullptr;
    if (!file) {
        fail(PixmapMessage::CannotOpen);
    } else {
        switch (e.kind) {
        case PixmapKind::Pcx:
        case PixmapKind::Pcx24:
            // The file decides the form, also when it is read again.
            result = readPcx(file, index);
            if (result) {
                e.bytesPerPixel = result == 2 ? 3 : 1;
                e.kind = result == 2 ? PixmapKind::Pcx24 : PixmapKind::Pcx;
            }
            break;
        case PixmapKind::Bpc:
        case PixmapKind::Hpc:
        case PixmapKind::Tpc:
            e.bytesPerPixel = static_cast<int>(e.kind) - static_cast<int>(PixmapKind::Bpc) + 1;
            result = readXpc(file, index, e.bytesPerPixel);
            break;
        case PixmapKind::Jpg:
            result = readJpeg(file, index);
            break;
        default:
            fail(PixmapMessage::NoSuchKind);
        }
        std::fclose(file);
    }
    if (result) {
        // Not swappable while converting, so that the conversion's own allocation cannot
        // evict this pixmap.
        const uint32_t swappable = e.flags & PixmapSwappable;
        e.flags &= ~PixmapSwappable;
        result = convertToMode(index, e.kind);
        e.flags |= swappable;
    }
    if (!result) {
        if (!isNew) e.flags |= PixmapNotResident;
        return 0;
    }
    if (!isNew) e.flags &= ~PixmapNotResident;
    e.pitch = e.bytesPerPixel * e.width;
    return 1;
}

int PixmapTable::readPcx(std::FILE* file, int index) {
    uint8_t header[PcxHeaderBytes];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return fail(PixmapMessage::PcxHeader);
    const int manufacturer = header[0], version = header[1], encoding = header[2], bitsPerPlane = header[3];
    if (manufacturer != 10 || version < 5 || encoding != 1 || bitsPerPlane != 8)
        return fail(PixmapMessage::Not256Colour);
    const int planes = header[65] == 3 ? 3 : 1;  // also the bytes per pixel
    const int width = readInt16(header + 8) - readInt16(header + 4) + 1;
    const int height = readInt16(header + 10) - readInt16(header + 6) + 1;
    // Fewer bytes per line than pixels: each plane's row is read to its width all the
    // same, with no padding after it.
    const int bytesPerLine = readInt16(header + 66);
    if (width <= 0 || height <= 0) return fail(PixmapMessage::PcxHeader);

    uint64_t length = 0;
    if (!fileLength(file, length)) return fail(PixmapMessage::ErrorLoading);
    bool hadPalette = false;
    if (planes == 1 && length >= PcxPaletteFromEnd &&
        std::fseek(file, static_cast<long>(length) - PcxPaletteFromEnd, SEEK_SET) == 0)
        hadPalette = std::fgetc(file) == PcxPaletteMarker &&
                     std::fread(m_imagePalette, 1, PaletteBytes, file) == PaletteBytes;
    buildRemap(hadPalette ? m_imagePalette : nullptr);
    m_imageHadPalette = hadPalette;

    uint32_t total = 0;
    if (!pixelBytes(width, height, planes, total)) return fail(PixmapMessage::NoManagerMemory);
    // Each encoded byte gives at most 63 pixel bytes: a shorter file is truncated.
    if (length < PcxHeaderBytes || total / PcxLongestRun > length - PcxHeaderBytes)
        return fail(PixmapMessage::ErrorLoading);
    const uint32_t rowBytes = static_cast<uint32_t>(width * planes);
    const uint32_t pixels = allocatePixels(total, rowBytes);
    if (!pixels) return fail(PixmapMessage::NoManagerMemory);

    std::fseek(file, PcxHeaderBytes, SEEK_SET);
    ByteReader reader(file);
    PcxRun run;
    for (int row = 0; row < height; ++row) {
        const uint32_t offset = static_cast<uint32_t>(row) * rowBytes;
        uint32_t lent = rowBytes;
        uint8_t* bytes = m_memory->lock(pixels, offset, lent, nullptr);
        if (!bytes || lent < rowBytes) {
            if (bytes) m_memory->unlock(pixels, offset);
            m_memory->free(pixels);
            return fail(PixmapMessage::CannotAccessMemory);
        }
        // Plane k fills byte planes - 1 - k of each pixel: red, green, blue planes land as
        // the blue, green, red byte order of the pixmap.
        for (int k = 0; k < planes; ++k) {
            if (!decodePlane(reader, run, m_remapTable, bytes + (planes - 1 - k), width, planes)) {
                m_memory->unlock(pixels, offset);
                m_memory->free(pixels);
                return fail(PixmapMessage::ErrorLoading);
            }
            skipPadding(reader, run, m_remapTable, bytesPerLine - width);
        }
        m_memory->unlock(pixels, offset);
    }
    PixmapEntry& e = entryAt(index);
    e.handle = pixels;
    e.width = width;
    e.height = height;
    return planes == 3 ? 2 : 1;
}

int PixmapTable::readXpc(std::FILE* file, int index, int bytesPerPixel) {
    uint8_t header[XpcHeaderBytes];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return fail(PixmapMessage::XpcHeaderRead);
    const int width = readInt16(header), height = readInt16(header + 2);
    if (width <= 0 || height <= 0) return fail(PixmapMessage::XpcHeader);
    uint32_t total = 0;
    if (!pixelBytes(width, height, bytesPerPixel, total)) return fail(PixmapMessage::NoManagerMemory);
    uint64_t length = 0;
    const uint64_t pixelsEnd = XpcHeaderBytes + uint64_t{total};
    if (!fileLength(file, length) || length < pixelsEnd) return fail(PixmapMessage::ErrorLoading);

    m_imageHadPalette = false;
    if (bytesPerPixel == 1) {
        // Any bytes after the pixels are the palette; the colours of a palette cut short
        // are black from where it ends. pixelsEnd fits a long: it is within the file.
        if (length > pixelsEnd) {
            std::memset(m_imagePalette, 0, sizeof m_imagePalette);
            if (std::fseek(file, static_cast<long>(pixelsEnd), SEEK_SET) != 0) return fail(PixmapMessage::ErrorLoading);
            std::fread(m_imagePalette, 1, PaletteBytes, file);
            m_imageHadPalette = true;
        }
        buildRemap(m_imageHadPalette ? m_imagePalette : nullptr);
    }

    const uint32_t pixels = allocatePixels(total, static_cast<uint32_t>(width * bytesPerPixel));
    if (!pixels) return fail(PixmapMessage::NoManagerMemory);
    std::fseek(file, XpcHeaderBytes, SEEK_SET);
    // Straight into the lent pieces, one read per piece.
    for (uint32_t offset = 0; offset < total;) {
        uint32_t lent = total - offset;
        uint8_t* bytes = m_memory->lock(pixels, offset, lent, nullptr);
        if (!bytes || lent == 0) {
            m_memory->free(pixels);
            return fail(PixmapMessage::CannotAccessMemory);
        }
        const size_t read = std::fread(bytes, 1, lent, file);
        m_memory->unlock(pixels, offset);
        if (read != lent) {
            m_memory->free(pixels);
            return fail(PixmapMessage::ErrorLoading);
        }
        offset += lent;
    }
    if (m_imageHadPalette && m_mode != PixelMode::TwoBytes && m_mode != PixelMode::ThreeBytes) {
        for (uint32_t offset = 0; offset < total;) {
            uint32_t lent = total - offset;
            uint8_t* bytes = m_memory->lock(pixels, offset, lent, nullptr);
            if (!bytes || lent == 0) break;
            for (uint32_t i = 0; i < lent; ++i) bytes[i] = m_remapTable[bytes[i]];
            m_memory->unlock(pixels, offset);
            offset += lent;
        }
    }
    PixmapEntry& e = entryAt(index);
    e.handle = pixels;
    e.width = width;
    e.height = height;
    return 1;
}

int PixmapTable::readJpeg(std::FILE*, int) { return fail(PixmapMessage::JpegNotBuiltIn); }
