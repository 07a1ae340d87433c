// JPEG files made by libjpeg's own compressor, and libjpeg's own decode of them: the
// references the image store's tests and benchmarks compare with.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct JpegOptions {
    int components = 3;   // 3 (RGB) or 1 (grey)
    int quality = 0;      // 0 keeps the library's default
    bool progressive = false;
};

// sample(x, y, channel) gives each sample, called row by row, left to right.
template <typename Sample>
Bytes compressJpeg(int width, int height, const JpegOptions& options, Sample&& sample) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = options.components;
    info.in_color_space = options.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    if (options.quality > 0) jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(static_cast<size_t>(width) * static_cast<size_t>(options.components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < options.components; ++c)
                row[static_cast<size_t>(x * options.components + c)] = static_cast<uint8_t>(sample(x, y, c));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

// libjpeg's own decode into rgb (width x height x 3 bytes, as the file says), a few rows
// per call: red, green, blue per pixel (grey repeated).
inline void decodeRgbInto(const Bytes& file, uint8_t* rgb) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = info.output_height - first < 16 ? info.output_height - first : 16;
        for (JDIMENSION r = 0; r < count; ++r) rows[r] = rgb + (first + r) * rowBytes;
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// The same into a buffer of its own.
inline Bytes referenceRgb(const Bytes& file) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    Bytes rgb(static_cast<size_t>(info.image_width) * info.image_height * 3);
    jpeg_destroy_decompress(&info);
    decodeRgbInto(file, rgb.data());
    return rgb;
}
