// The in-memory forms a picture passes through on its way to a texture file.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

// Pictures with more pixels than this are refused before decoding (8192 x 4096).
constexpr long long MaxSourcePixels = 1LL << 25;

struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// A malloc'd byte block: file contents, encoded JPEG data or pixels.
struct ByteBlock {
    std::unique_ptr<unsigned char, FreeBytes> data;
    std::size_t size = 0;
};

// Returns an empty block (data null) when the allocation fails.
inline ByteBlock allocateBytes(std::size_t size) {
    ByteBlock block;
    block.data.reset(static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1)));
    if (block.data) block.size = size;
    return block;
}

struct TextureSize {
    int width;
    int height;
};

// Pixels as red, green, blue bytes, rows top first, width * 3 bytes per row.
struct RgbImage {
    int width = 0;
    int height = 0;
    ByteBlock pixels;
};

// Receives a decoded picture row by row, top row first.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Called once before the rows; false refuses the picture (out of memory).
    virtual bool begin(int width, int height) = 0;
    virtual void addRow(const unsigned char* rgb) = 0;
};
