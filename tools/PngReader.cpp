// Decoding PNG files held in memory.
#include "tools/PngReader.h"

#include <cstdio>

#include <png.h>

int readPng(const unsigned char* data, std::size_t size, RowSink& sink, std::string& message) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        message = image.message;
        return 0;
    }
    // The simplified reader needs the whole picture in memory, so the size is bounded
    // before anything is allocated.
    if (static_cast<long long>(image.width) * image.height > MaxSourcePixels) {
        char text[64];
        std::snprintf(text, sizeof text, "picture too large: %u x %u", image.width, image.height);
        message = text;
        png_image_free(&image);
        return 0;
    }
    image.format = PNG_FORMAT_RGB;
    ByteBlock pixels = allocateBytes(PNG_IMAGE_SIZE(image));
    if (!pixels.data) {
        message = "out of memory";
        png_image_free(&image);
        return 0;
    }
    const png_color black = {0, 0, 0};
    if (!png_image_finish_read(&image, &black, pixels.data.get(), 0, nullptr)) {
        message = image.message;
        return 0;
    }
    if (!sink.begin(static_cast<int>(image.width), static_cast<int>(image.height))) {
        message = "out of memory";
        return 0;
    }
    const std::size_t pitch = PNG_IMAGE_ROW_STRIDE(image);  // in components, one byte each here
    for (png_uint_32 y = 0; y < image.height; ++y) sink.addRow(pixels.data.get() + y * pitch);
    return 1;
}
