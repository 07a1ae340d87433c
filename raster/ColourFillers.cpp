// Polygons without texture: one colour, or a colour per corner carried across exactly
// (Gouraud shading), on 16-bit targets and, as palette indices, on 8-bit ones.
#include "display/Target.h"
#include "raster/Avx2.h"
#include "raster/PolygonWalk.h"
#include "raster/Raster.h"
#include "raster/SpanLanes.h"
#include "raster/SpanRows.h"
#include "raster/SpanSteppers.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using polygonwalk::Band;
using spanrows::forEachRow;
using spanrows::rowStepBytes;
using spansteppers::SpanQuantity;

// A span of one pixel takes the left values.
int spanSteps(int xl, int xr) { return xr > xl ? xr - xl : 1; }

// The bytes of n 16-bit pixels from p: blocks of sizeof(Block) copies of the pixel as far
// as they go, then pixel by pixel.
template <typename Block>
void fillPixels(uint8_t* p, size_t bytes, uint16_t pixel, const Block& block) {
    for (; bytes >= sizeof block; bytes -= sizeof block, p += sizeof block) std::memcpy(p, &block, sizeof block);
    for (; bytes > 0; bytes -= sizeof pixel, p += sizeof pixel) std::memcpy(p, &pixel, sizeof pixel);
}

#if defined(KELMIRA_AVX2)
KELMIRA_AVX2 void fillWithAvx2(uint8_t* p, size_t bytes, uint16_t pixel) {
    fillPixels(p, bytes, pixel, _mm256_set1_epi16(static_cast<int16_t>(pixel)));
}
#endif

// One 16-bit value into the columns xl..xr, 32 bytes at a time with AVX2, else 16.
void fillSpan16(uint8_t* row, int xl, int xr, uint16_t pixel) {
    uint8_t* p = row + 2 * static_cast<ptrdiff_t>(xl);
    const size_t bytes = 2 * static_cast<size_t>(xr - xl + 1);
#if defined(KELMIRA_AVX2)
    if (avx2Available()) {
        fillWithAvx2(p, bytes, pixel);
        return;
    }
#endif
    const uint64_t four = pixel * uint64_t{0x0001000100010001};
    fillPixels(p, bytes, pixel, std::array<uint64_t, 2>{four, four});
}

#if defined(KELMIRA_AVX2)
// cornerColourSpan sixteen pixels at a time: after m groups the lanes stand at pixels
// xl + 16 m ... xl + 16 m + 15.
template <typename Output>
KELMIRA_AVX2 void cornerColourSixteens(uint8_t* row, const SpanEdge<3>& l, const SpanEdge<3>& r, int steps) {
    const int xl = l.x.value, xr = r.x.value;
    spanlanes::SixteenQuantityLanes red(l.q[0].value, r.q[0].value - l.q[0].value, steps);
    spanlanes::SixteenQuantityLanes green(l.q[1].value, r.q[1].value - l.q[1].value, steps);
    spanlanes::SixteenQuantityLanes blue(l.q[2].value, r.q[2].value - l.q[2].value, steps);
    const __m256i opaque = _mm256_set1_epi16(1);  // no texels: every pixel is written
    for (int x = xl; x <= xr; x += 16) {
        // pack565 on 16-bit lanes.
        const __m256i packed = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(red.value(), _mm256_set1_epi16(ChannelBits5)), 8),
                            _mm256_slli_epi16(_mm256_and_si256(green.value(), _mm256_set1_epi16(ChannelBits6)), 3)),
            _mm256_srli_epi16(blue.value(), 3));
        Output::writeUpToSixteen(row, x, xr - x + 1, opaque, packed);
        red.step();
        green.step();
        blue.step();
    }
}
#endif

// The colours of one span from the left corner colours to the right ones, each channel
// stepped exactly over max(xr - xl, 1) pixels and packed per pixel: sixteen or eight
// pixels at a time where the lanes can carry them, else one at a time. All give the same
// pixels.
template <typename Output>
void cornerColourSpan(uint8_t* row, const SpanEdge<3>& l, const SpanEdge<3>& r) {
    const int xl = l.x.value, xr = r.x.value, steps = spanSteps(xl, xr);
#if defined(KELMIRA_AVX2)
    if (steps < spanlanes::MaxLaneSteps && avx2Available()) {
        cornerColourSixteens<Output>(row, l, r, steps);
        return;
    }
#endif
#if defined(__SSE2__)
    if (steps < spanlanes::MaxLaneSteps) {
        spanlanes::QuantityLanes red(l.q[0].value, r.q[0].value - l.q[0].value, steps);
        spanlanes::QuantityLanes green(l.q[1].value, r.q[1].value - l.q[1].value, steps);
        spanlanes::QuantityLanes blue(l.q[2].value, r.q[2].value - l.q[2].value, steps);
        // pack565 on 16-bit lanes.
        const auto packed = [&] {
            return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(red.value(), _mm_set1_epi16(ChannelBits5)), 8),
                                             _mm_slli_epi16(_mm_and_si128(green.value(), _mm_set1_epi16(ChannelBits6)), 3)),
                                _mm_srli_epi16(blue.value(), 3));
        };
        const __m128i opaque = _mm_set1_epi16(1);  // no texels: every pixel is written
        // After m groups the lanes stand at pixels xl + 8 m ... xl + 8 m + 7.
        int x = xl;
        for (; xr - x >= 7; x += 8) {
            Output::writeEight(row, x, opaque, packed());
            red.step();
            green.step();
            blue.step();
        }
        if (x <= xr) Output::writeFirst(row, x, xr - x + 1, opaque, packed());
        return;
    }
#endif
    SpanQuantity red(l.q[0].value, r.q[0].value - l.q[0].value, steps);
    SpanQuantity green(l.q[1].value, r.q[1].value - l.q[1].value, steps);
    SpanQuantity blue(l.q[2].value, r.q[2].value - l.q[2].value, steps);
    // After k pixels each channel is the left one plus sign floor(k |right - left| / steps).
    for (int x = xl; x <= xr; ++x) {
        Output::put(row, x, pack565(red.value(), green.value(), blue.value()));
        red.step();
        green.step();
        blue.step();
    }
}

// One colour: every band the same, whichever way its sides stand.
class FlatPolygon {
public:
    static constexpr int Quantities = 0;
    explicit FlatPolygon(RgbColour colour)
        : m_pixel(packPixel(colour.red, colour.green, colour.blue)), m_bytes(bytesPerPixel()),
          m_rowStep(rowStepBytes(targetPitchBytes(), m_bytes)) {
        if (m_bytes == 2 && sixteenBitLayout() == SixteenBitLayout::Rgb555) m_pixel = to555(m_pixel);
    }
    int quantity(int, int) const { return 0; }
    void fill(uint8_t* row, int rows, SpanEdge<0>& left, SpanEdge<0>& right, Band) {
        forEachRow(row, m_rowStep, rows, left, right, [&](uint8_t* span, const SpanEdge<0>& l, const SpanEdge<0>& r) {
            if (m_bytes == 2)
                fillSpan16(span, l.x.value, r.x.value, static_cast<uint16_t>(m_pixel));
            else
                std::memset(span + l.x.value, static_cast<int>(m_pixel & 0xFF), static_cast<size_t>(r.x.value - l.x.value + 1));
        });
    }

private:
    uint32_t m_pixel;
    int m_bytes;
    ptrdiff_t m_rowStep;
};

// A colour per corner on a 16-bit target: red, green and blue carried down the edges and
// across each span exactly, packed per pixel.
template <bool To555>
class CornerColourPolygon {
public:
    static constexpr int Quantities = 3;
    explicit CornerColourPolygon(const RgbColour* colours)
        : m_colours(colours), m_rowStep(rowStepBytes(targetPitchBytes(), 2)) {}
    int quantity(int vertex, int k) const {
        const RgbColour& c = m_colours[vertex];
        return k == 0 ? c.red : k == 1 ? c.green : c.blue;
    }
    void fill(uint8_t* row, int rows, SpanEdge<3>& left, SpanEdge<3>& right, Band) {
        forEachRow(row, m_rowStep, rows, left, right, cornerColourSpan<spanrows::PixelOutput<false, To555>>);
    }

private:
    const RgbColour* m_colours;
    ptrdiff_t m_rowStep;
};

// A palette value per corner on an 8-bit target, carried across like a colour channel.
class PaletteValuePolygon {
public:
    static constexpr int Quantities = 1;
    explicit PaletteValuePolygon(const int* values) : m_values(values), m_rowStep(rowStepBytes(targetPitchBytes(), 1)) {}
    int quantity(int vertex, int) const { return m_values[vertex]; }
    void fill(uint8_t* row, int rows, SpanEdge<1>& left, SpanEdge<1>& right, Band) {
        forEachRow(row, m_rowStep, rows, left, right, [](uint8_t* span, const SpanEdge<1>& l, const SpanEdge<1>& r) {
            const int xl = l.x.value, xr = r.x.value;
            SpanQuantity value(l.q[0].value, r.q[0].value - l.q[0].value, spanSteps(xl, xr));
            // After k pixels: the left value plus sign floor(k |right - left| / steps).
            for (int x = xl; x <= xr; ++x, value.step()) span[x] = static_cast<uint8_t>(value.value());
        });
    }

private:
    const int* m_values;
    ptrdiff_t m_rowStep;
};

template <typename Polygon>
void walk(const ScreenPoint* outline, int count, Polygon polygon) {
    polygonwalk::PolygonWalk<Polygon>(outline, count, polygon).run();
}

}  // namespace

void fillFlatPolygon(ScreenPoint* outline, int count, RgbColour colour) {
    count = polygonwalk::prepareOutline<RgbColour>(outline, nullptr, count);
    if (count < 1 || (bytesPerPixel() != 1 && bytesPerPixel() != 2)) return;
    walk(outline, count, FlatPolygon(colour));
}

void fillCornerColourPolygon(ScreenPoint* outline, int count, RgbColour* colours) {
    if (!colours) return;
    count = polygonwalk::prepareOutline(outline, colours, count);
    if (count < 1 || bytesPerPixel() != 2) return;
    if (sixteenBitLayout() == SixteenBitLayout::Rgb555)
        walk(outline, count, CornerColourPolygon<true>(colours));
    else
        walk(outline, count, CornerColourPolygon<false>(colours));
}

void fillPaletteValuePolygon(ScreenPoint* outline, int count, int* paletteValues) {
    if (!paletteValues) return;
    count = polygonwalk::prepareOutline(outline, paletteValues, count);
    for (int i = 0; i < count; ++i) paletteValues[i] = std::clamp(paletteValues[i], 0, 255);
    if (count < 1 || bytesPerPixel() != 1) return;
    walk(outline, count, PaletteValuePolygon(paletteValues));
}
