// PNG output through libpng.
#include "host/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// No local in this frame may have a destructor: libpng's errors longjmp back here.
bool writeRows(std::FILE* file, int width, int height, const unsigned char* rgb) {
    // With no handlers given, libpng's own error handler prints its message and jumps to the
    // setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns 0 when called directly and goes on; an error in a later libpng call returns
    // here a second time with a nonzero value, and both structures are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding, so at width 640 row 2 starts at byte 3840. The cast makes
    // the product a size_t before it can overflow an int.
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const char* path, int width, int height, const unsigned char* rgb) {
    if (!path || !rgb || width <= 0 || height <= 0) return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = writeRows(file, width, height, rgb);
    // fclose writes out what is still buffered, so a full disk may show only here. The file is
    // closed whether or not the rows were written.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    std::remove(path);
    return false;
}
