// Shared by the image store's tests: a scratch directory per test, image files built byte
// by byte, memory managers with a byte budget or small pieces, and whole-pixmap reads.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "memory/MemoryManager.h"
#include "pixmap/Pixmap.h"
#include "tests/TemporaryPath.h"

using Bytes = std::vector<uint8_t>;

// Each test runs in a directory of its own: swap files land in the current directory, and
// the tests run side by side.
class ScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        m_directory = newTemporaryFolder("kelmira_pixmap_");
        std::filesystem::current_path(m_directory);
    }
    void TearDown() override {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_directory);
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_directory;
};

inline void writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& name) { return std::filesystem::exists(name); }

inline void append16(Bytes& bytes, int value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// An xPC file (BPC, HPC, TPC): width, height, then the pixels, then an optional trailer.
inline Bytes xpcFile(int width, int height, const Bytes& pixels, const Bytes& trailer = {}) {
    Bytes file;
    append16(file, width);
    append16(file, height);
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.insert(file.end(), trailer.begin(), trailer.end());
    return file;
}

// A 768-byte palette where entry i is (r(i), g(i), b(i)).
template <typename Colour>
Bytes paletteBytes(Colour colour) {
    Bytes palette;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry c = colour(i);
        palette.insert(palette.end(), {c.red, c.green, c.blue});
    }
    return palette;
}

// The fields of a PCX header the reader looks at.
struct PcxHeader {
    int width = 1, height = 1;
    int planes = 1;
    int bytesPerLine = 0;  // 0: the width
    int manufacturer = 10, version = 5, encoding = 1, bitsPerPlane = 8;
    int xmin = 0, ymin = 0;
};

inline Bytes pcxHeader(const PcxHeader& h) {
    Bytes header(128, 0);
    header[0] = static_cast<uint8_t>(h.manufacturer);
    header[1] = static_cast<uint8_t>(h.version);
    header[2] = static_cast<uint8_t>(h.encoding);
    header[3] = static_cast<uint8_t>(h.bitsPerPlane);
    auto put16 = [&](int offset, int value) {
        header[offset] = static_cast<uint8_t>(value);
        header[offset + 1] = static_cast<uint8_t>(value >> 8);
    };
    put16(4, h.xmin);                  // xmin
    put16(6, h.ymin);                  // ymin
    put16(8, h.xmin + h.width - 1);    // xmax
    put16(10, h.ymin + h.height - 1);  // ymax
    header[65] = static_cast<uint8_t>(h.planes);
    put16(66, h.bytesPerLine ? h.bytesPerLine : h.width);
    return header;
}

// Run-length encodes the decoded bytes the way the format does: runs of up to 63, and a
// byte of 192 or more always as a run.
inline Bytes pcxEncode(const Bytes& decoded) {
    Bytes encoded;
    for (size_t i = 0; i < decoded.size();) {
        size_t n = 1;
        while (i + n < decoded.size() && decoded[i + n] == decoded[i] && n < 63) ++n;
        if (n > 1 || decoded[i] >= 192) encoded.push_back(static_cast<uint8_t>(192 + n));
        encoded.push_back(decoded[i]);
        i += n;
    }
    return encoded;
}

// A whole PCX file: header, encoded stream, and for 8-bit files an optional palette
// after its marker byte.
inline Bytes pcxFile(const PcxHeader& h, const Bytes& encoded, const Bytes& palette = {}, int marker = 12) {
    Bytes file = pcxHeader(h);
    for (uint8_t byte : encoded) file.push_back(byte);
    if (!palette.empty()) {
        file.push_back(static_cast<uint8_t>(marker));
        for (uint8_t byte : palette) file.push_back(byte);
    }
    return file;
}

// A single-block manager that refuses to hold more than budget bytes at once.
class BudgetMemoryManager : public SingleBlockMemoryManager {
public:
    BudgetMemoryManager(uint32_t capacity, uint64_t budget) : SingleBlockMemoryManager(capacity), m_budget(budget) {}
    uint32_t allocate(uint32_t size, uint32_t granule) override {
        if (bytesInUse() + size > m_budget) return 0;
        return SingleBlockMemoryManager::allocate(size, granule);
    }
    uint64_t bytesAvailable() const override { return m_budget > bytesInUse() ? m_budget - bytesInUse() : 0; }

private:
    uint64_t m_budget;
};

// A conventional manager whose heap blocks hold at most three granules (three rows of a
// pixmap), so that pixmaps come out in several pieces.
class ThreeRowPieceManager : public MemoryManager {
public:
    explicit ThreeRowPieceManager(uint32_t capacity) : MemoryManager(capacity) {}

protected:
    uint8_t* allocateBlock(uint32_t& remaining, uint32_t granule) override {
        uint32_t part = std::min(remaining, 3 * granule);
        const uint32_t rest = remaining - part;
        uint8_t* block = MemoryManager::allocateBlock(part, granule);
        if (block) remaining = rest;
        return block;
    }
};

// All pixel bytes of a pixmap, top row first, read through loans of rows.
inline Bytes readPixels(PixmapTable& table, int id) {
    Bytes pixels;
    const int height = table.getHeight(id);
    for (int y = 0; y < height;) {
        int rows = height - y;
        const uint8_t* row = table.lockRows(id, rows, 0, y, nullptr);
        if (!row || rows < 1) {
            table.unlock();
            ADD_FAILURE() << "row " << y << " of pixmap " << id << " cannot be lent";
            return pixels;
        }
        const PixmapEntry* e = table.entry(id);
        pixels.insert(pixels.end(), row, row + static_cast<size_t>(rows) * e->pitch);
        table.unlock();
        y += rows;
    }
    return pixels;
}
