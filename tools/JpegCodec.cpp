// libjpeg in both directions, with an error exit that jumps back instead of exiting.
#include "tools/JpegCodec.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// The error manager must come first: libjpeg hands the callbacks a pointer to it.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool warned;
    char message[JMSG_LENGTH_MAX];
};

void exitWithMessage(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning; the others are traces. Nothing is printed: a warning only makes
// the caller re-encode the picture instead of keeping the damaged file.
void noteMessage(j_common_ptr info, int level) {
    if (level < 0) reinterpret_cast<JpegErrors*>(info->err)->warned = true;
}

void installErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = exitWithMessage;
    errors.manager.emit_message = noteMessage;
    errors.warned = false;
    errors.message[0] = '\0';
}

// No local in this frame may have a destructor: error exits longjmp back here.
int decodeInFrame(jpeg_decompress_struct* info, JpegErrors* errors, const unsigned char* data,
                  std::size_t size, RowSink* sink, JpegFacts* facts) {
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(info);
        return 0;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    facts->width = static_cast<int>(info->image_width);
    facts->height = static_cast<int>(info->image_height);
    facts->baseline = !info->progressive_mode && !info->arith_code && info->data_precision == 8;
    facts->plainColours = info->jpeg_color_space == JCS_YCbCr || info->jpeg_color_space == JCS_GRAYSCALE ||
                          info->jpeg_color_space == JCS_RGB;
    if (static_cast<long long>(info->image_width) * info->image_height > MaxSourcePixels) {
        std::snprintf(errors->message, sizeof errors->message, "picture too large: %u x %u",
                      info->image_width, info->image_height);
        jpeg_destroy_decompress(info);
        return 0;
    }
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (!sink->begin(static_cast<int>(info->output_width), static_cast<int>(info->output_height))) {
        std::snprintf(errors->message, sizeof errors->message, "out of memory");
        jpeg_destroy_decompress(info);
        return 0;
    }
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                info->output_width * 3, 1);
    while (info->output_scanline < info->output_height) {
        jpeg_read_scanlines(info, row, 1);
        sink->addRow(row[0]);
    }
    jpeg_finish_decompress(info);
    facts->warned = errors->warned;
    jpeg_destroy_decompress(info);
    return 1;
}

// The output buffer is libjpeg's (malloc'd by jpeg_mem_dest); the caller frees it, also
// after an error.
struct EncodedBytes {
    unsigned char* data;
    unsigned long size;
};

// No local in this frame may have a destructor: error exits longjmp back here.
int encodeInFrame(jpeg_compress_struct* info, JpegErrors* errors, const RgbImage* image, int quality,
                  EncodedBytes* out) {
    if (setjmp(errors->jump)) {
        jpeg_destroy_compress(info);
        return 0;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &out->data, &out->size);
    info->image_width = static_cast<JDIMENSION>(image->width);
    info->image_height = static_cast<JDIMENSION>(image->height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    const std::size_t pitch = static_cast<std::size_t>(image->width) * 3;
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = image->pixels.data.get() + info->next_scanline * pitch;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return 1;
}

}  // namespace

int decodeJpeg(const unsigned char* data, std::size_t size, RowSink& sink, JpegFacts& facts,
               std::string& message) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    installErrors(errors);
    info.err = &errors.manager;
    if (decodeInFrame(&info, &errors, data, size, &sink, &facts)) return 1;
    message = errors.message;
    return 0;
}

int encodeJpeg(const RgbImage& image, int quality, ByteBlock& out, std::string& message) {
    jpeg_compress_struct info;
    JpegErrors errors;
    installErrors(errors);
    info.err = &errors.manager;
    EncodedBytes encoded{nullptr, 0};
    const int result = encodeInFrame(&info, &errors, &image, quality, &encoded);
    out.data.reset(result ? encoded.data : nullptr);
    out.size = result ? encoded.size : 0;
    if (!result) {
        std::free(encoded.data);
        message = errors.message;
    }
    return result;
}
