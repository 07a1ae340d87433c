// What the span fillers share: the polygon side they step, the row loop and the way a
// pixel reaches the target. Private to raster/.
#pragma once

#include "display/Target.h"
#include "raster/Avx2.h"
#include "raster/Raster.h"

#include <array>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One side of the polygon: its x and K further quantities (texture coordinates,
// lighting, colours), each carried down the side's current edge by its own stepper.
template <int K>
struct SpanEdge {
    EdgeStepper x;
    std::array<EdgeStepper, K> q;

    void step() {
        x.step();
        for (EdgeStepper& s : q) s.step();
    }
    void skip(int rows) {
        x.skip(rows);
        for (EdgeStepper& s : q) s.skip(rows);
    }
};

namespace spanrows {

#if defined(__SSE2__)
// to555 of eight 5-6-5 values.
inline __m128i to555Lanes(__m128i values) {
    return _mm_or_si128(_mm_and_si128(values, _mm_set1_epi16(BlueMask555)),
                        _mm_and_si128(_mm_srli_epi16(values, 1), _mm_set1_epi16(RedMask555 | GreenMask555)));
}
#endif
#if defined(KELMIRA_AVX2)
// to555 of sixteen.
KELMIRA_AVX2 inline __m256i to555Lanes(__m256i values) {
    return _mm256_or_si256(_mm256_and_si256(values, _mm256_set1_epi16(BlueMask555)),
                           _mm256_and_si256(_mm256_srli_epi16(values, 1), _mm256_set1_epi16(RedMask555 | GreenMask555)));
}
#endif

// One pixel write. Both choices are fixed for a whole call, so the per-pixel loops
// carry no test of them beyond the transparent-zero check itself.
template <bool SkipZero, bool To555>
struct PixelOutput {
    static constexpr bool Plain = !SkipZero && !To555;  // every value written as it is
    static void put(uint8_t* row, int x, uint32_t value) {
        const uint16_t pixel = To555 ? to555(value) : static_cast<uint16_t>(value);
        std::memcpy(row + 2 * static_cast<ptrdiff_t>(x), &pixel, sizeof pixel);  // rows need not be aligned
    }
    static void write(uint8_t* row, int x, uint32_t value) {
        if (SkipZero && value == 0) return;
        put(row, x, value);
    }
    // A lit texel: transparency is the texel's, whatever the light makes of it.
    template <typename Light>
    static void writeLit(uint8_t* row, int x, uint32_t texel, const Light& light) {
        if (SkipZero && texel == 0) return;
        put(row, x, light.apply(texel));
    }
#if defined(__SSE2__)
    // Eight pixels from column x; zero texels (which decide transparency) keep the
    // target's pixels.
    static void writeEight(uint8_t* row, int x, __m128i texels, __m128i values) {
        uint8_t* at = row + 2 * static_cast<ptrdiff_t>(x);
        if (To555) values = to555Lanes(values);
        if (SkipZero) {
            const __m128i keep = _mm_cmpeq_epi16(texels, _mm_setzero_si128());
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            values = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, values));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), values);
    }
    // The first count (< 8) of eight pixels from column x, the same way.
    static void writeFirst(uint8_t* row, int x, int count, __m128i texels, __m128i values) {
        alignas(16) uint16_t pixels[8], sources[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), values);
        _mm_store_si128(reinterpret_cast<__m128i*>(sources), texels);
        for (int j = 0; j < count; ++j)
            if (!SkipZero || sources[j] != 0) put(row, x + j, pixels[j]);
    }
#endif
#if defined(KELMIRA_AVX2)
    // Sixteen pixels from column x, as writeEight writes eight.
    KELMIRA_AVX2 static void writeSixteen(uint8_t* row, int x, __m256i texels, __m256i values) {
        uint8_t* at = row + 2 * static_cast<ptrdiff_t>(x);
        if (To555) values = to555Lanes(values);
        if (SkipZero) {
            const __m256i keep = _mm256_cmpeq_epi16(texels, _mm256_setzero_si256());
            values = _mm256_blendv_epi8(values, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), keep);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), values);
    }
    // The first count (1 or more, all when 16 or more) of sixteen pixels from column x.
    KELMIRA_AVX2 static void writeUpToSixteen(uint8_t* row, int x, int count, __m256i texels, __m256i values) {
        if (count >= 16) {
            writeSixteen(row, x, texels, values);
            return;
        }
        const __m128i firstTexels = _mm256_castsi256_si128(texels), secondTexels = _mm256_extracti128_si256(texels, 1);
        const __m128i first = _mm256_castsi256_si128(values), second = _mm256_extracti128_si256(values, 1);
        if (count < 8) {
            writeFirst(row, x, count, firstTexels, first);
            return;
        }
        writeEight(row, x, firstTexels, first);
        if (count > 8) writeFirst(row, x + 8, count - 8, secondTexels, second);
    }
#endif
};

// Calls body(PixelOutput<...>{}) with the output for the transparency flag and the
// target's current 16-bit layout (anything but 5-5-5 is written as 5-6-5).
template <typename Body>
void withPixelOutput(Transparency transparency, Body body) {
    const bool to555 = sixteenBitLayout() == SixteenBitLayout::Rgb555;
    if (transparency == Transparency::ZeroIsTransparent) {
        if (to555) body(PixelOutput<true, true>{});
        else body(PixelOutput<true, false>{});
    } else {
        if (to555) body(PixelOutput<false, true>{});
        else body(PixelOutput<false, false>{});
    }
}

// 16-bit rows start on even offsets from the first; 8-bit rows follow at the pitch itself.
inline ptrdiff_t rowStepBytes(int pitchBytes, int pixelBytes) { return pixelBytes == 2 ? pitchBytes & ~1 : pitchBytes; }

// The common row loop: span(rowPointer, left, right) for every row whose right edge is
// not left of its left edge, then one step of both sides.
template <int K, typename Span>
void forEachRow(uint8_t* first, ptrdiff_t rowStep, int rows, SpanEdge<K>& left, SpanEdge<K>& right, Span span) {
    for (int i = 0; i < rows; ++i) {
        if (right.x.value >= left.x.value) span(first + i * rowStep, left, right);
        left.step();
        right.step();
    }
}

}  // namespace spanrows
