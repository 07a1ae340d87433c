// Colour work of the pixmap table: image palettes onto the table palette, freshly read
// pixmaps into the table's pixel form, and the pixel codecs of each form.
#include <algorithm>
#include <cstdlib>

#include "display/Numeric.h"
#include "memory/MemoryManager.h"
#include "pixmap/PixelForms.h"
#include "pixmap/PixmapMessages.h"
#include "pixmap/PixmapTable.h"

namespace {

// The bytes per pixel an image of this kind is read with; 0 for kinds with no reader form.
int sourceBytesPerPixel(PixmapKind kind) {
    // An answer of 0 makes convertToMode report success and leave the pixels as they were read.
    switch (kind) {
    case PixmapKind::Pcx:
    case PixmapKind::Bpc: return 1;
    case PixmapKind::Hpc: return 2;
    case PixmapKind::Tpc:
    case PixmapKind::Pcx24: return 3;
    default: return 0;
    }
}

// The entries of the table palette that greys map onto: count of them, starting at index base.
struct GreyRamp {
    int base;
    int count;
};

// One converter per (source, target) pair; n pixels from `from` to `to`.
void convert1to2(const uint8_t* from, uint8_t* to, size_t n, const PaletteEntry* palette) {
    // Any byte value can occur in the source, so the palette must reach index 255.
    for (size_t i = 0; i < n; ++i, to += 2) {
        const PaletteEntry& p = palette[from[i]];
        store16(to, pack565(p.red, p.green, p.blue));
    }
}

// Three-byte pixels lie blue, green, red in memory, the order that the PCX reader and the pixel
// codecs also use.
void convert1to3(const uint8_t* from, uint8_t* to, size_t n, const PaletteEntry* palette) {
    for (size_t i = 0; i < n; ++i, to += 3) {
        const PaletteEntry& p = palette[from[i]];
        to[0] = p.blue, to[1] = p.green, to[2] = p.red;
    }
}

void convert2to3(const uint8_t* from, uint8_t* to, size_t n) {
    for (size_t i = 0; i < n; ++i, from += 2, to += 3) {
        const uint32_t v = load16(from);
        to[0] = static_cast<uint8_t>(blue565(v));
        to[1] = static_cast<uint8_t>(green565(v));
        to[2] = static_cast<uint8_t>(red565(v));
    }
}

// The source bytes are blue first, so red is from[2].
void convert3to2(const uint8_t* from, uint8_t* to, size_t n) {
    for (size_t i = 0; i < n; ++i, from += 3, to += 2) store16(to, pack565(from[2], from[1], from[0]));
}

// The channels without the ones that red565 and its kin fill in: the grey of a 16-bit
// pixel is taken from its stored bits only.
void convert2to1(const uint8_t* from, uint8_t* to, size_t n, GreyRamp ramp) {
    for (size_t i = 0; i < n; ++i, from += 2) {
        const uint32_t v = load16(from);
        to[i] = greyRampIndex(ramp.base, ramp.count, (redBits565(v) + greenBits565(v) + blueBits565(v)) / 3);
    }
}

// The three channels weigh the same, so their order does not matter here. Bytes 10, 20 and 31 give
// 61 / 3 = 20; on a ramp of 64 entries from base 16 that is 16 + 20 x 63 / 255 = 20.
void convert3to1(const uint8_t* from, uint8_t* to, size_t n, GreyRamp ramp) {
    for (size_t i = 0; i < n; ++i, from += 3)
        to[i] = greyRampIndex(ramp.base, ramp.count, (from[0] + from[1] + from[2]) / 3);
}

void convertPixels(int source, int target, const uint8_t* from, uint8_t* to, size_t n, const PaletteEntry* palette,
                   GreyRamp ramp) {
    // The two sizes form a two-digit key: 2 bytes to 3 bytes is 23. Equal sizes have no case
    // because convertToMode returns before it gets here.
    switch (source * 10 + target) {
    case 12: convert1to2(from, to, n, palette); break;
    case 13: convert1to3(from, to, n, palette); break;
    case 23: convert2to3(from, to, n); break;
    case 32: convert3to2(from, to, n); break;
    case 21: convert2to1(from, to, n, ramp); break;
    case 31: convert3to1(from, to, n, ramp); break;
    }
}

}  // namespace

uint8_t PixmapTable::greyIndex(int intensity) const { return greyRampIndex(m_greyBase, m_greyCount, intensity); }

// Fills m_remapTable, through which the readers pass the bytes of 8-bit images.
void PixmapTable::buildRemap(const PaletteEntry* palette) {
    // Indices stay as they are when there is nothing to match, and also when the pixels will be
    // widened: convertToMode then looks them up in the image's own palette, so they must still be
    // that palette's indices.
    if (!palette || !m_palette || m_mode == PixelMode::TwoBytes || m_mode == PixelMode::ThreeBytes) {
        for (int i = 0; i < PaletteSize; ++i) m_remapTable[i] = static_cast<uint8_t>(i);
        return;
    }
    // Nearest table colour by the sum of channel distances; the lowest index wins ties.
    for (int i = 0; i < PaletteSize; ++i) {
        const PaletteEntry& wanted = palette[i];
        // The largest possible distance is 3 x 255 = 765, so 768 lets the first entry be taken. A
        // distance of 0 ends the search early.
        int best = 768, bestIndex = 0;
        for (int j = 0; j < PaletteSize && best > 0; ++j) {
            const PaletteEntry& have = m_palette[j];
            const int distance = std::abs(wanted.red - have.red) + std::abs(wanted.green - have.green) +
                                 std::abs(wanted.blue - have.blue);
            if (distance < best) best = distance, bestIndex = j;
        }
        m_remapTable[i] = static_cast<uint8_t>(bestIndex);
    }
}

// Brings the pixels just read into the form set by setMode. Success includes having nothing to do.
// The caller, load, computes the pitch afterwards from the bytesPerPixel left here.
int PixmapTable::convertToMode(int index, PixmapKind kind) {
    if (m_mode == PixelMode::Keep || kind == PixmapKind::Jpg) return 1;
    const int source = sourceBytesPerPixel(kind), target = static_cast<int>(m_mode);
    if (source == 0 || source == target) return 1;
    PixmapEntry& e = entryAt(index);
    // Every failure leaves the entry without pixels.
    auto failConversion = [&](const char* message) {
        freePixels(e);
        return fail(message);
    };
    // The image's own palette goes first; the table palette stands in for an 8-bit image that
    // brought none.
    const PaletteEntry* palette = m_imageHadPalette ? m_imagePalette : m_palette;
    if (source == 1 && !palette) return failConversion(PixmapMessage::NoPaletteToExtend);
    if (target == 1 && !m_palette) return failConversion(PixmapMessage::NoPaletteToGenerate);

    uint32_t total = 0;
    // The reader checked the size in the source form; the target form can be up to three times
    // larger, so it is checked again.
    if (!pixelBytes(e.width, e.height, target, total)) return failConversion(PixmapMessage::NoConversionMemory);
    const uint32_t sourceRow = static_cast<uint32_t>(e.width * source);
    const uint32_t targetRow = static_cast<uint32_t>(e.width * target);
    // Both blocks exist side by side until the copy is complete, so the conversion needs room for
    // the two forms at once.
    const uint32_t converted = allocatePixels(total, targetRow);
    if (!converted) return failConversion(PixmapMessage::NoConversionMemory);
    const GreyRamp ramp{m_greyBase, m_greyCount};
    // Whole rows at a time, as many as both blocks lend at once.
    for (int row = 0; row < e.height;) {
        const uint32_t rowsLeft = static_cast<uint32_t>(e.height - row);
        uint32_t fromBytes = rowsLeft * sourceRow, toBytes = rowsLeft * targetRow;
        const uint32_t fromOffset = static_cast<uint32_t>(row) * sourceRow;
        const uint32_t toOffset = static_cast<uint32_t>(row) * targetRow;
        const uint8_t* from = m_memory->lock(e.handle, fromOffset, fromBytes, nullptr);
        uint8_t* to = from ? m_memory->lock(converted, toOffset, toBytes, nullptr) : nullptr;
        // The locks cut fromBytes and toBytes down to what they lent. With 100 pixels a row from 1
        // to 3 bytes, loans of 1000 and 1500 bytes hold 10 and 5 rows, so 5 are converted in this
        // turn.
        const uint32_t rows = to ? std::min(fromBytes / sourceRow, toBytes / targetRow) : 0;
        if (rows > 0) convertPixels(source, target, from, to, size_t{rows} * e.width, palette, ramp);
        if (to) m_memory->unlock(converted, toOffset);
        if (from) m_memory->unlock(e.handle, fromOffset);
        // A refused lock or a loan shorter than one row makes no progress, and the loop would not
        // end. The new block is freed here, the old one by failConversion.
        if (rows == 0) {
            m_memory->free(converted);
            return failConversion(PixmapMessage::CannotAccessForConversion);
        }
        row += static_cast<int>(rows);
    }
    // The old block must go before the handle is replaced, since freePixels works on e.handle and
    // sets it to 0.
    freePixels(e);
    e.handle = converted;
    e.bytesPerPixel = target;
    return 1;
}

// Decodes by m_codecMode, which setMode leaves alone when it gets Keep, so a definite form remains
// in force here.
void PixmapTable::pixelToRgb(const uint8_t* pixel, float& red, float& green, float& blue) {
    switch (m_codecMode) {
    case PixelMode::TwoBytes: {
        const uint32_t v = load16(pixel);
        red = static_cast<float>(red565(v));
        green = static_cast<float>(green565(v));
        blue = static_cast<float>(blue565(v));
        break;
    }
    case PixelMode::ThreeBytes:
        red = pixel[2], green = pixel[1], blue = pixel[0];
        break;
    default: {
        // Without a palette an index has no colour: black.
        const PaletteEntry colour = m_palette ? m_palette[*pixel] : PaletteEntry{0, 0, 0};
        red = colour.red, green = colour.green, blue = colour.blue;
    }
    }
}

// Stores the colour in the codec form and reports how far the stored colour is from the wanted
// one. Each error pointer may be null.
void PixmapTable::rgbToPixel(float red, float green, float blue, uint8_t* pixel, float* redError, float* greenError,
                             float* blueError) {
    float storedRed = 0, storedGreen = 0, storedBlue = 0;
    switch (m_codecMode) {
    case PixelMode::TwoBytes: {
        const int r = truncateToInt(red), g = truncateToInt(green), b = truncateToInt(blue);
        const uint16_t stored = pack565(r, g, b);
        store16(pixel, stored);
        // The stored value is unpacked again because 5-6-5 drops low bits; the errors must
        // describe what the pixel really holds.
        storedRed = static_cast<float>(red565(stored));
        storedGreen = static_cast<float>(green565(stored));
        storedBlue = static_cast<float>(blue565(stored));
        break;
    }
    case PixelMode::ThreeBytes:
        pixel[0] = static_cast<uint8_t>(truncateToInt(blue));
        pixel[1] = static_cast<uint8_t>(truncateToInt(green));
        pixel[2] = static_cast<uint8_t>(truncateToInt(red));
        storedBlue = pixel[0], storedGreen = pixel[1], storedRed = pixel[2];
        break;
    default: {
        // The plain average of the channels: 30, 60 and 90 give 60. The clamp keeps it in the
        // 0..255 range that greyRampIndex expects.
        const int intensity = std::clamp(truncateToInt((red + green + blue) * 0.33333334f), 0, 255);
        *pixel = greyIndex(intensity);
        // Reading the index back through the palette gives the colour it stands for, which may
        // differ from the grey asked for.
        pixelToRgb(pixel, storedRed, storedGreen, storedBlue);
    }
    }
    // Stored minus wanted: positive when the pixel came out brighter in that channel.
    if (redError) *redError = storedRed - red;
    if (greenError) *greenError = storedGreen - green;
    if (blueError) *blueError = storedBlue - blue;
}
