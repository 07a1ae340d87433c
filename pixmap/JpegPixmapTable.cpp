// JPEG pixmaps: compressed data kept in memory-manager blocks, decoded on demand by
// libjpeg through a data source, an error exit and a message output of our own.
#include "pixmap/JpegPixmapTable.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memory/MemoryManager.h"
#include "pixmap/PixelForms.h"
#include "pixmap/PixmapMessages.h"

namespace {

// The compressed file is read into memory in pieces of at most this many bytes.
constexpr uint32_t FileReadPiece = 32760;
// The decoder is fed in pieces of at most this many bytes. libjpeg-turbo's fast Huffman
// decoder runs only while its buffer holds a few kilobytes more than one MCU's worth
// (3 KiB for 4:2:0 colour); with 4 KiB pieces it would fall back to the slow one for most
// of every piece.
constexpr uint32_t SourcePiece = 64 * 1024;
// The most rows handed to the decoder per call.
constexpr int BatchRows = 16;

// Our messages beyond the library's own: a warning when the data runs out, and the two
// refusals of a file whose declared size cannot be right or is too large.
constexpr int PrematureEofCode = 1000;
constexpr int TooLargeCode = 1001;
constexpr int TooShortCode = 1002;
const char* const AddonMessages[] = {"Premature EOF in JPEG file",
                                     "JPEG image of %d x %d texels is larger than a texture may be",
                                     "JPEG file of %d bytes is too short for %d x %d texels", nullptr};

}  // namespace

// Everything one decode works with; the library's callbacks reach it through client_data.
// Trivially destructible, because the error exit jumps over the frames that hold it.
struct JpegPixmapTable::DecodeState {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    std::jmp_buf jump;
    MemoryManager* memory;
    uint32_t data;      // the compressed block
    uint32_t size;
    uint32_t position;  // next compressed byte to hand over
    JOCTET buffer[SourcePiece];
    int bytesPerPixel;
    uint8_t greyIndex[256];  // the grey ramp index of each intensity, for one-byte pixels
    bool sizeRecorded;  // width and height below are known before the decode
    int width;
    int height;
    uint32_t output;  // the pixel block, 0 while there is none
    uint32_t lentOffset;
    bool lent;  // the output block is locked at lentOffset
    bool decoderError;  // the decode ended through the error exit: the file is at fault
};

namespace {

using DecodeState = JpegPixmapTable::DecodeState;

DecodeState* stateOf(j_common_ptr info) { return static_cast<DecodeState*>(info->client_data); }

// Warnings and traces: the formatted text and a newline on standard error. The library's
// own emit_message decides which are shown: the first warning, and traces up to the
// trace level (0).
void outputMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    std::fprintf(stderr, "%s\n", text);
}

// Never returns to the library: back to runDecoder, which releases the decoder.
[[noreturn]] void errorExit(j_common_ptr info) {
    (*info->err->output_message)(info);
    stateOf(info)->decoderError = true;
    std::longjmp(stateOf(info)->jump, 1);
}

void initSource(j_decompress_ptr) {}

void termSource(j_decompress_ptr) {}

// Hands over the next piece of the compressed block. When it is used up, warns and hands
// over an end-of-image marker, so that a truncated file still ends as an image.
boolean fillInputBuffer(j_decompress_ptr info) {
    DecodeState* s = stateOf(reinterpret_cast<j_common_ptr>(info));
    uint32_t length = std::min(SourcePiece, s->size - s->position);
    const uint8_t* bytes = length ? s->memory->lock(s->data, s->position, length, nullptr) : nullptr;
    if (bytes && length) {
        std::memcpy(s->buffer, bytes, length);
        s->memory->unlock(s->data, s->position);
        s->position += length;
    } else {
        s->errors.msg_code = PrematureEofCode;
        (*s->errors.emit_message)(reinterpret_cast<j_common_ptr>(info), -1);
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        length = 2;
    }
    s->source.next_input_byte = s->buffer;
    s->source.bytes_in_buffer = length;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    DecodeState* s = stateOf(reinterpret_cast<j_common_ptr>(info));
    if (count <= 0) return;
    if (static_cast<unsigned long>(count) <= s->source.bytes_in_buffer) {
        s->source.next_input_byte += count;
        s->source.bytes_in_buffer -= static_cast<size_t>(count);
        return;
    }
    // Skip the rest of the buffer and then straight over the compressed block.
    const uint64_t beyond = static_cast<uint64_t>(count) - s->source.bytes_in_buffer;
    s->source.bytes_in_buffer = 0;
    s->position = static_cast<uint32_t>(std::min<uint64_t>(s->size, s->position + beyond));
}

// The colour space the decoder delivers in: blue, green, red straight into the lent rows
// for three bytes per pixel; otherwise red, green, blue, pad samples (a grey file gives
// its grey in all three) that writeSamples turns into the pixmap's form. Four bytes per
// sample let the packing loop run in vector registers, which makes the library's RGB
// output and this packing cheaper together than the library's own 5-6-5 output.
J_COLOR_SPACE outputSpace(const DecodeState* s) { return s->bytesPerPixel == 3 ? JCS_EXT_BGR : JCS_EXT_RGBX; }

constexpr int SampleBytes = 4;

// Red, green, blue, pad samples into 5-6-5 pixels: pack565 of each, eight at a time where
// SSE2 is there (the pixels' bytes come out low byte first, as store16 writes them).
void packSamples565(const JSAMPLE* sample, int width, uint8_t* pixel) {
    int x = 0;
#if defined(__SSE2__)
    // Each 32-bit lane holds r | g << 8 | b << 16 | pad << 24, and becomes
    // ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3), sign-extended so that packs keeps it.
    const auto packLanes = [](const JSAMPLE* four) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four));
        const __m128i r = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(ChannelBits5)), 8);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(v, 5), _mm_set1_epi32(GreenMask565));
        const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 19), _mm_set1_epi32(BlueMask565));
        return _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(_mm_or_si128(r, g), b), 16), 16);
    };
    for (; width - x >= 8; x += 8, sample += 8 * SampleBytes)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel + 2 * x),
                         _mm_packs_epi32(packLanes(sample), packLanes(sample + 4 * SampleBytes)));
#endif
    for (; x < width; ++x, sample += SampleBytes) store16(pixel + 2 * x, pack565(sample[0], sample[1], sample[2]));
}

// BatchRows rows of width samples from the library's memory, for writeSamples to read
// right after the decoder wrote them. libjpeg-turbo's vector colour converters write rows
// that start on a vector boundary with non-temporal stores, past the caches, so every row
// starts SampleBytes past a cache line instead: the samples are then still in the cache
// when they are packed.
JSAMPARRAY sampleRows(DecodeState* s, int width) {
    constexpr uintptr_t Line = 64;
    JSAMPARRAY rows = (*s->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s->info), JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(width * SampleBytes + Line), BatchRows);
    for (int r = 0; r < BatchRows; ++r)
        rows[r] += (SampleBytes - reinterpret_cast<uintptr_t>(rows[r]) % Line + Line) % Line;
    return rows;
}

// One row of red, green, blue, pad samples into two-byte or one-byte pixels.
void writeSamples(const DecodeState* s, const JSAMPLE* sample, int width, uint8_t* pixel) {
    if (s->bytesPerPixel == 2) {
        packSamples565(sample, width, pixel);
    } else {
        for (int x = 0; x < width; ++x, sample += SampleBytes)
            pixel[x] = s->greyIndex[(sample[0] + sample[1] + sample[2]) / 3];
    }
}

// Leaves the decode through the error exit with one of our messages.
[[noreturn]] void refuse(DecodeState* s, int code, int first, int second, int third = 0) {
    s->errors.msg_code = code;
    s->errors.msg_parm.i[0] = first;
    s->errors.msg_parm.i[1] = second;
    s->errors.msg_parm.i[2] = third;
    (*s->errors.error_exit)(reinterpret_cast<j_common_ptr>(&s->info));
    std::abort();  // error_exit never returns
}

// After the header, before the decoder allocates anything for the image: the declared
// size must be one a texture may have and one the file's bytes can hold.
void checkDeclaredSize(DecodeState* s) {
    const jpeg_decompress_struct& info = s->info;
    const int width = static_cast<int>(std::min<JDIMENSION>(info.image_width, INT32_MAX));
    const int height = static_cast<int>(std::min<JDIMENSION>(info.image_height, INT32_MAX));
    if (width > MaxJpegTextureSide || height > MaxJpegTextureSide) refuse(s, TooLargeCode, width, height);
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
    if (blocks > uint64_t{s->size} * MaxJpegBlocksPerByte)
        refuse(s, TooShortCode, static_cast<int>(s->size), width, height);
}

}  // namespace

JpegPixmapTable::JpegPixmapTable(uint32_t capacity, MemoryManager* memoryManager, JpegNotify notifier)
    : OrientedPixmapTable(capacity, memoryManager),
      m_jpeg(m_entries ? new (std::nothrow) JpegRecord[static_cast<size_t>(capacity) + 1]() : nullptr),
      m_notify(notifier) {
    m_constructed = m_constructed && m_jpeg;
}

JpegPixmapTable::~JpegPixmapTable() {
    for (uint32_t id = 1; m_jpeg && id <= m_capacity; ++id) m_memory->free(m_jpeg[id].data);
    delete[] m_jpeg;
}

int JpegPixmapTable::addFile(const char* fileName, const char* linkText, const Vector3D* corners, PixmapKind kind,
                             bool isPrivate, bool swappable) {
    if (!fileName) return fail(PixmapMessage::CannotOpenJpeg);
    // Shared whether swappable or not: every pixmap of this table is.
    if (!isPrivate)
        if (const int shared = sharedId(fileName, true)) return shared;
    if (kind == PixmapKind::None) kind = kindFromName(fileName);
    if (kind != PixmapKind::Jpg)
        return OrientedPixmapTable::addFile(fileName, linkText, corners, kind, true, swappable);
    return addJpeg(fileName, linkText, corners, isPrivate);
}

int JpegPixmapTable::addJpeg(const char* fileName, const char* linkText, const Vector3D* corners, bool isPrivate) {
    const int index = firstFreeIndex();
    if (index < 0) return fail(PixmapMessage::TableFull);
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) return fail(PixmapMessage::CannotOpenJpeg);
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (length <= 0) {
        std::fclose(file);
        return fail(PixmapMessage::JpegReadError);
    }
    const uint32_t data =
        static_cast<uint64_t>(length) <= UINT32_MAX ? m_memory->allocate(static_cast<uint32_t>(length), 1) : 0;
    if (!data) {
        std::fclose(file);
        return fail(PixmapMessage::NoJpegMemory);
    }
    uint32_t stored = 0;
    while (stored < static_cast<uint32_t>(length)) {
        uint32_t lent = std::min(static_cast<uint32_t>(length) - stored, FileReadPiece);
        uint8_t* bytes = m_memory->lock(data, stored, lent, nullptr);
        if (!bytes) {
            fail(PixmapMessage::CannotAccessMemory);
            break;
        }
        const size_t read = std::fread(bytes, 1, lent, file);
        m_memory->unlock(data, stored);
        if (read == 0) {
            fail(PixmapMessage::JpegReadError);
            break;
        }
        stored += static_cast<uint32_t>(read);
    }
    std::fclose(file);
    PixmapEntry& e = entryAt(index);
    char* name = stored == static_cast<uint32_t>(length) ? copyText(fileName) : nullptr;
    if (!name) {
        if (stored == static_cast<uint32_t>(length)) fail(PixmapMessage::CannotRecordName);
        m_memory->free(data);
        return 0;
    }
    e = PixmapEntry{};
    e.flags = (isPrivate ? PixmapPrivate : 0) | PixmapSwappable | PixmapNotResident;
    e.kind = PixmapKind::Jpg;
    e.name = name;
    if (linkText) attachLink(e, linkText, corners);
    m_jpeg[index + 1] = JpegRecord{data, stored, 0};
    return index + 1;
}

int JpegPixmapTable::remove(int id) {
    if (isValid(id) && m_jpeg[id].data) {
        m_memory->free(m_jpeg[id].data);
        m_jpeg[id] = JpegRecord{};
    }
    return OrientedPixmapTable::remove(id);
}

int JpegPixmapTable::getWidth(int id) { return reportedSide(id, &PixmapEntry::width, m_fixedWidth); }

int JpegPixmapTable::getHeight(int id) { return reportedSide(id, &PixmapEntry::height, m_fixedHeight); }

int JpegPixmapTable::reportedSide(int id, int32_t PixmapEntry::*side, int fixedSide) {
    if (!isValid(id)) return 0;
    if (m_jpeg[id].data && !(m_jpeg[id].flags & SizeRecorded)) {
        if (m_hasFixedSize) return fixedSide;
        m_protectedId = id;
        const int ok = swapIn(id);
        m_protectedId = 0;
        if (!ok) return 0;
    }
    return m_entries[id].*side;
}

int JpegPixmapTable::swapIn(int id) {
    if (isValid(id) && m_jpeg[id].data) return decodeJpeg(id);
    return OrientedPixmapTable::swapIn(id);
}

int JpegPixmapTable::swapOut(int id) {
    if (isValid(id) && m_jpeg[id].data) notify(JpegSwappedOut, id);
    return OrientedPixmapTable::swapOut(id);
}

void JpegPixmapTable::setJpegSize(int width, int height) {
    m_hasFixedSize = width >= 0 && height >= 0;
    m_fixedWidth = m_hasFixedSize ? width : 0;
    m_fixedHeight = m_hasFixedSize ? height : 0;
}

int JpegPixmapTable::getJpegSize(int& width, int& height) {
    if (!m_hasFixedSize) return 0;
    width = m_fixedWidth;
    height = m_fixedHeight;
    return 1;
}

bool JpegPixmapTable::canSwapIn(int id) { return !(m_jpeg[id].flags & DecodeRefused); }

int JpegPixmapTable::hasJpegData(int id) { return isValid(id) && m_jpeg[id].data != 0; }

int JpegPixmapTable::getBytesPerPixel(int id) {
    if (isValid(id) && m_jpeg[id].data && !m_entries[id].handle) return decodedBytesPerPixel();
    return OrientedPixmapTable::getBytesPerPixel(id);
}

int JpegPixmapTable::decodedBytesPerPixel() const {
    return m_mode == PixelMode::OneByte ? 1 : m_mode == PixelMode::TwoBytes ? 2 : 3;
}

void JpegPixmapTable::notify(int code, int id) {
    if (m_notify) m_notify(code, m_entries[id].name);
}

int JpegPixmapTable::decodeJpeg(int id) {
    if (!isValid(id)) return 0;
    PixmapEntry& e = m_entries[id];
    JpegRecord& record = m_jpeg[id];
    if (!record.data || e.handle) return 1;
    // Decoding the same bytes again would fail the same way, at every access.
    if (record.flags & DecodeRefused) return fail(PixmapMessage::JpegDecodeError);
    notify(JpegDecodeStarts, id);
    e.bytesPerPixel = decodedBytesPerPixel();

    DecodeState* state = new (std::nothrow) DecodeState{};
    if (!state) {
        notify(JpegDecodeFailed, id);
        return fail(PixmapMessage::NoManagerMemory);
    }
    state->memory = m_memory;
    state->data = record.data;
    state->size = record.size;
    state->bytesPerPixel = e.bytesPerPixel;
    for (int intensity = 0; intensity < 256; ++intensity) state->greyIndex[intensity] = greyIndex(intensity);
    state->sizeRecorded = record.flags & SizeRecorded;
    state->width = e.width;
    state->height = e.height;
    const int result = runDecoder(state);
    const bool decoderError = state->decoderError;
    const uint32_t output = state->output;
    const int width = state->width, height = state->height;
    delete state;

    if (result == 0) {
        if (output) m_memory->free(output);
        if (decoderError) record.flags |= DecodeRefused;
        notify(JpegDecodeFailed, id);
        return fail(PixmapMessage::JpegDecodeError);
    }
    if (!(record.flags & SizeRecorded) && width > 0 && height > 0) {
        e.width = width;
        e.height = height;
        record.flags |= SizeRecorded;
    }
    // The form may have changed since the last decode, so the pitch is set every time.
    e.pitch = e.bytesPerPixel * e.width;
    if (!output) {
        notify(JpegDecodeFailed, id);
        return fail(PixmapMessage::NoManagerMemory);
    }
    e.handle = output;
    e.flags &= ~PixmapNotResident;
    notify(JpegDecoded, id);
    return 1;
}

// 0 when the decoder stopped with an error; 1 when it ran (state->output is then the
// decoded block, or 0 when no block could be had for the image).
// No local in this frame may have a destructor: the error exit longjmps back here.
int JpegPixmapTable::runDecoder(DecodeState* s) {
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = errorExit;
    s->errors.output_message = outputMessage;
    s->errors.addon_message_table = AddonMessages;
    s->errors.first_addon_message = PrematureEofCode;
    s->errors.last_addon_message = TooShortCode;
    s->info.client_data = s;
    if (setjmp(s->jump)) {
        if (s->lent) s->memory->unlock(s->output, s->lentOffset);
        jpeg_destroy_decompress(&s->info);
        return 0;
    }
    jpeg_create_decompress(&s->info);
    s->info.mem->max_memory_to_use = MaxJpegWorkingBytes;
    s->source.init_source = initSource;
    s->source.fill_input_buffer = fillInputBuffer;
    s->source.skip_input_data = skipInputData;
    s->source.resync_to_restart = jpeg_resync_to_restart;
    s->source.term_source = termSource;
    s->info.src = &s->source;
    jpeg_read_header(&s->info, TRUE);
    checkDeclaredSize(s);
    s->info.out_color_space = outputSpace(s);
    jpeg_start_decompress(&s->info);

    const int width = static_cast<int>(s->info.output_width), height = static_cast<int>(s->info.output_height);
    uint32_t total = 0;
    const bool fits = pixelBytes(width, height, s->bytesPerPixel, total);
    if (s->sizeRecorded && (width != s->width || height != s->height)) std::longjmp(s->jump, 1);
    s->width = width;
    s->height = height;
    const uint32_t rowBytes = static_cast<uint32_t>(width * s->bytesPerPixel);
    if (fits) s->output = allocatePixels(total, rowBytes);
    if (!s->output) {
        // Nowhere to put the rows: decoding them would only throw them away.
        jpeg_destroy_decompress(&s->info);
        return 1;
    }

    // The forms made here go through rows of samples the library allocates (and frees).
    JSAMPARRAY samples = s->bytesPerPixel != 3 ? sampleRows(s, width) : nullptr;
    JSAMPROW rows[BatchRows];
    while (s->info.output_scanline < s->info.output_height) {
        const uint32_t done = s->info.output_scanline;
        const uint32_t wanted = std::min<uint32_t>(BatchRows, s->info.output_height - done);
        uint32_t lent = wanted * rowBytes;
        s->lentOffset = done * rowBytes;
        uint8_t* pixels = s->memory->lock(s->output, s->lentOffset, lent, nullptr);
        const uint32_t lentRows = pixels ? lent / rowBytes : 0;
        if (lentRows == 0) std::longjmp(s->jump, 1);
        s->lent = true;
        if (samples) {
            const JDIMENSION read = jpeg_read_scanlines(&s->info, samples, lentRows);
            for (JDIMENSION r = 0; r < read; ++r) writeSamples(s, samples[r], width, pixels + r * rowBytes);
        } else {
            for (uint32_t r = 0; r < lentRows; ++r) rows[r] = pixels + r * rowBytes;
            jpeg_read_scanlines(&s->info, rows, lentRows);
        }
        s->memory->unlock(s->output, s->lentOffset);
        s->lent = false;
    }
    jpeg_finish_decompress(&s->info);
    jpeg_destroy_decompress(&s->info);
    return 1;
}
