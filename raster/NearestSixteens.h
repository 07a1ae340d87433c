// Nearest-texel spans sixteen pixels at a time with AVX2, lit or not, for spans whose
// coordinates the caller keeps inside the pixmap. Private to raster/.
#pragma once

#include "raster/Avx2.h"
#include "raster/EdgeStepper.h"
#include "raster/Lighting.h"
#include "raster/Raster.h"
#include "raster/SpanLanes.h"
#include "raster/SpanRows.h"

#include <cstdint>
#include <cstdlib>

#if defined(KELMIRA_AVX2)

namespace nearestsixteens {

// The texel index v * width + u of sixteen pixels in the 32-bit lanes of two registers, u
// and v each carried by its error exactly as an EdgeStepper over the span carries it.
// Register h holds pixels 4h .. 4h + 3 and 8 + 4h .. 8 + 4h + 3: packing the two into
// 16-bit lanes, which keeps to each 128-bit half, then puts the sixteen in pixel order.
//
// After m groups lane j of the next stands at pixel 16 m + j:
//     index == (lv + sv floor(k |rv - lv| / n)) width + lu + su floor(k |ru - lu| / n), k = 16 m + j.
class SixteenNearestTexels {
public:
    // Pixmaps of two texels or more with indices inside 31 bits; sides up to 2^16 keep the
    // lanes' values, sixteen steps past any span, inside 32 bits.
    static bool fit(const TexelMap& map) {
        constexpr int MaxSide = 1 << 16;
        const int64_t texels = int64_t{map.width} * map.height;
        return map.width <= MaxSide && map.height <= MaxSide && texels >= 2 && texels <= INT32_MAX;
    }

    // The span from (lu, lv) at xl to (ru, rv) at xr in max(xr - xl, 1) steps, fit(map).
    KELMIRA_AVX2 SixteenNearestTexels(const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv)
        : m_texels(map.texels) {
        const int steps = xr > xl ? xr - xl : 1;
        EdgeStepper u, v;
        u.setUp(lu, ru - lu, steps);
        v.setUp(lv, rv - lv, steps);
        const uint32_t width = static_cast<uint32_t>(map.width);
        m_u = carries(u, 1);
        m_v = carries(v, width);
        // Lane j takes j steps, b = 1, 2, 4, 8 at a time as j's binary digits say: register 1
        // is register 0 four steps on. Lanes past the span may stand outside the pixmap:
        // their indices wrap as the lanes do.
        m_index[0] = _mm256_set1_epi32(indexStep({lu, 0}, {lv, 0}, width));
        m_uError[0] = m_vError[0] = _mm256_setzero_si256();
        const __m256i pixelOfLane = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);  // in register 0
        auto uSteps = spanlanes::MultiStep::one(u), vSteps = spanlanes::MultiStep::one(v);
        for (int b = 1; b < 16; b *= 2, uSteps = uSteps.doubled(u), vSteps = vSteps.doubled(v)) {
            __m256i whole = _mm256_set1_epi32(indexStep(uSteps, vSteps, width));
            __m256i uRemainder = _mm256_set1_epi32(uSteps.remainder), vRemainder = _mm256_set1_epi32(vSteps.remainder);
            if (b == 4) {
                m_index[1] = m_index[0];
                m_uError[1] = m_uError[0];
                m_vError[1] = m_vError[0];
                advance(1, whole, uRemainder, vRemainder);
                continue;
            }
            const __m256i digit = _mm256_set1_epi32(b);
            const __m256i takes = _mm256_cmpeq_epi32(_mm256_and_si256(pixelOfLane, digit), digit);
            whole = _mm256_and_si256(takes, whole);
            uRemainder = _mm256_and_si256(takes, uRemainder);
            vRemainder = _mm256_and_si256(takes, vRemainder);
            for (int h = 0; h < (b < 4 ? 1 : 2); ++h) advance(h, whole, uRemainder, vRemainder);
        }
        m_whole = _mm256_set1_epi32(indexStep(uSteps, vSteps, width));
        const int32_t last = static_cast<int32_t>(int64_t{map.width} * map.height - 1);
        m_lastIndex = _mm256_set1_epi32(last);
        m_lastTexel = _mm256_set1_epi32(map.texels[last]);
        m_u.remainder = _mm256_set1_epi32(uSteps.remainder);
        m_v.remainder = _mm256_set1_epi32(vSteps.remainder);
    }

    // The next sixteen texels, all inside the span, stepping past them: register 0's gathered,
    // register 1's read one by one, so that the gather's loads and the reads' moves between
    // registers overlap. A gather reads 32 bits at a texel, its right neighbour as well: the
    // last texel, which has none in the pixmap, comes from m_lastTexel instead.
    KELMIRA_AVX2 __m256i nextSixteen() {
        const __m256i read = _mm256_cmpgt_epi32(m_lastIndex, m_index[0]);
        const __m256i gathered =
            _mm256_mask_i32gather_epi32(m_lastTexel, reinterpret_cast<const int*>(m_texels), m_index[0], read, 2);
        alignas(32) int32_t index[8], texels[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), m_index[1]);
        for (int j = 0; j < 8; ++j) texels[j] = m_texels[index[j]];
        step();
        return _mm256_packus_epi32(_mm256_and_si256(gathered, _mm256_set1_epi32(0xFFFF)),
                                   _mm256_load_si256(reinterpret_cast<const __m256i*>(texels)));
    }

    // The span's last count (1 to 16) texels; lanes past them read nothing.
    KELMIRA_AVX2 __m256i lastSixteen(int count) {
        alignas(32) int32_t index[16];
        storeIndices(index);
        alignas(32) uint16_t texels[16] = {};
        for (int j = 0; j < count; ++j) texels[j] = m_texels[index[LaneOfPixel[j]]];
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(texels));
    }

private:
    // What one coordinate's carry takes from the error and adds to the index; remainder:
    // what the error gains over sixteen pixels.
    struct Carries {
        __m256i remainder, lastError, n, unit;
    };
    static KELMIRA_AVX2 Carries carries(const EdgeStepper& s, uint32_t unit) {
        return {_mm256_setzero_si256(), _mm256_set1_epi32(s.n - 1), _mm256_set1_epi32(s.n),
                _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(s.sign) * unit))};
    }
    // The whole steps of u and v as one step of the index, wrapping as the lanes do.
    static int32_t indexStep(spanlanes::MultiStep u, spanlanes::MultiStep v, uint32_t width) {
        return static_cast<int32_t>(static_cast<uint32_t>(u.whole) + static_cast<uint32_t>(v.whole) * width);
    }
    // The error grown by remainder; the lanes whose error reached n, all ones.
    static KELMIRA_AVX2 __m256i carry(__m256i& error, __m256i remainder, const Carries& c) {
        error = _mm256_add_epi32(error, remainder);
        const __m256i carried = _mm256_cmpgt_epi32(error, c.lastError);  // error >= n
        error = _mm256_sub_epi32(error, _mm256_and_si256(carried, c.n));
        return carried;
    }
    // Register h's lanes moved on by whole, and by the carries of their errors.
    KELMIRA_AVX2 void advance(int h, __m256i whole, __m256i uRemainder, __m256i vRemainder) {
        const __m256i uCarry = _mm256_and_si256(carry(m_uError[h], uRemainder, m_u), m_u.unit);
        const __m256i vCarry = _mm256_and_si256(carry(m_vError[h], vRemainder, m_v), m_v.unit);
        m_index[h] = _mm256_add_epi32(_mm256_add_epi32(m_index[h], whole), _mm256_add_epi32(uCarry, vCarry));
    }
    KELMIRA_AVX2 void step() {
        for (int h = 0; h < 2; ++h) advance(h, m_whole, m_u.remainder, m_v.remainder);
    }
    KELMIRA_AVX2 void storeIndices(int32_t (&index)[16]) const {
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), m_index[0]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), m_index[1]);
    }

    // Where pixel j of a group stands: register j / 4 % 2, and lane j / 8 * 4 + j % 4 in it.
    static constexpr int LaneOfPixel[16] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15};

    const uint16_t* m_texels;
    __m256i m_index[2], m_uError[2], m_vError[2];
    Carries m_u, m_v;
    __m256i m_whole;  // the index's whole step over sixteen pixels
    __m256i m_lastIndex, m_lastTexel;
};

// The same texels picked out of windows of texture rows where a span moves at most one
// column a pixel and Rows - 1 rows every seven pixels: then each eight pixels of a group
// take at most eight columns, from their least column A0 on, and Rows rows, from their
// least row B0 on. Each half of a group loads the windows of 8 texels at (A0, B0) and on
// the rows below into its own 128-bit half, and picks each pixel's texel out of the row
// it lies on. A window that would leave its row starts at the row's last 8 texels, and one
// below the last row is the pixmap's last window (whose texels no pixel takes).
template <int Rows>
class WindowedNearestTexels {
public:
    // Whether the span from (lu, lv) at xl to (ru, rv) at xr in max(xr - xl, 1) steps
    // fits the windows; its coordinates must lie inside the pixmap.
    static bool fit(const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv) {
        const int steps = xr > xl ? xr - xl : 1;
        return map.width >= WindowTexels && map.width <= spanlanes::MaxLaneValue &&
               map.height <= spanlanes::MaxLaneValue && steps < spanlanes::MaxLaneSteps &&
               std::abs(ru - lu) <= steps && (WindowTexels - 1) * std::abs(rv - lv) <= (Rows - 1) * steps;
    }

    KELMIRA_AVX2 WindowedNearestTexels(const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv)
        : m_texels(map.texels),
          m_u(lu, ru - lu, xr > xl ? xr - xl : 1),
          m_v(lv, rv - lv, xr > xl ? xr - xl : 1),
          m_leastColumn(leastOfEachHalf(ru < lu)),
          m_leastRow(leastOfEachHalf(rv < lv)),
          m_lastStart(_mm256_set1_epi16(static_cast<int16_t>(map.width - WindowTexels))),
          m_rowWeights(_mm256_set1_epi32(1 | map.width << 16)),
          m_rowOffsets(_mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3), _mm256_set1_epi32(map.width))),
          m_lastWindow(_mm256_set1_epi32(map.width * map.height - WindowTexels)) {}

    KELMIRA_AVX2 __m256i nextSixteen() {
        const __m256i texels = picked<false>();
        m_u.step();
        m_v.step();
        return texels;
    }

    // The span's last count (1 to 16) texels; lanes past them hold any texel.
    KELMIRA_AVX2 __m256i lastSixteen(int) const { return picked<true>(); }

private:
    static constexpr int WindowTexels = 8;
    static_assert(Rows >= 2 && Rows <= 4, "a window's offset per row in each half's four lanes");

    // Byte picks that spread each half's first 16-bit lane over it, or its last where the
    // coordinate falls along the span.
    static KELMIRA_AVX2 __m256i leastOfEachHalf(bool falling) {
        return _mm256_set1_epi16(static_cast<int16_t>(falling ? 0x0F0E : 0x0100));
    }
    // The sixteen texels the lanes stand on. In the last group the least lane of a half may
    // lie past the span's end and its coordinates outside the pixmap: (A0, B0) are held
    // inside, and the span's lanes still take at most eight columns and Rows rows from
    // there, since the lanes past its end go on as the span's lanes go.
    template <bool Last>
    KELMIRA_AVX2 __m256i picked() const {
        const __m256i u = m_u.value(), v = m_v.value();
        __m256i start = _mm256_min_epi16(_mm256_shuffle_epi8(u, m_leastColumn), m_lastStart);
        __m256i top = _mm256_shuffle_epi8(v, m_leastRow);
        if (Last) {
            start = _mm256_max_epi16(start, _mm256_setzero_si256());
            top = _mm256_max_epi16(top, _mm256_setzero_si256());
        }
        // Lane r of each half: the offset of its window on row B0 + r, B0 width + A0 + r width.
        const __m256i first = _mm256_madd_epi16(_mm256_unpacklo_epi16(start, top), m_rowWeights);
        alignas(32) uint32_t windows[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(windows),
                           _mm256_min_epi32(_mm256_add_epi32(first, m_rowOffsets), m_lastWindow));
        // Byte indices into its window of each pixel's texel, 2 k and 2 k + 1 for k = A - A0.
        const __m256i picks = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(u, start), _mm256_set1_epi16(0x0202)),
                                               _mm256_set1_epi16(0x0100));
        __m256i texels = _mm256_shuffle_epi8(windowPair(windows[0], windows[4]), picks);
        for (int r = 1; r < Rows; ++r) {
            const __m256i below = _mm256_cmpgt_epi16(v, _mm256_add_epi16(top, _mm256_set1_epi16(static_cast<int16_t>(r - 1))));
            texels = _mm256_blendv_epi8(texels, _mm256_shuffle_epi8(windowPair(windows[r], windows[4 + r]), picks), below);
        }
        return texels;
    }
    // The windows of 8 texels at the two halves' offsets, in those halves.
    KELMIRA_AVX2 __m256i windowPair(uint32_t first, uint32_t second) const {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m_texels + first))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_texels + second)), 1);
    }

    const uint16_t* m_texels;
    spanlanes::SixteenQuantityLanes m_u, m_v;
    __m256i m_leastColumn, m_leastRow;  // byte picks of each half's least A and B
    __m256i m_lastStart;                // the last column a window may start on
    __m256i m_rowWeights;               // (1, width) in 16-bit pairs
    __m256i m_rowOffsets;               // r width in lane r of each half
    __m256i m_lastWindow;               // the offset of the pixmap's last window
};

// A span's pixels from l to r, lit by Light, sixteen at a time from texels: after m
// groups the texels and the light stand at pixel xl + 16 m.
template <typename Output, typename Light, typename Texels, int K>
KELMIRA_AVX2 void sixteensSpan(uint8_t* row, Texels texels, const SpanEdge<K>& l, const SpanEdge<K>& r) {
    const int xl = l.x.value, xr = r.x.value;
    typename Light::Sixteens light(l, r, xr > xl ? xr - xl : 1);
    int x = xl;
    for (; xr - x >= 16; x += 16) {
        const __m256i group = texels.nextSixteen();
        Output::writeSixteen(row, x, group, light.apply(group));
        light.step();
    }
    const int count = xr - x + 1;
    const __m256i group = texels.lastSixteen(count);
    Output::writeUpToSixteen(row, x, count, group, light.apply(group));
}

// A nearest-texel span from l to r, lit by Light, its texels picked out of windows where
// they fit and gathered elsewhere. Lit spans must have fewer than spanlanes::MaxLaneSteps
// steps.
template <typename Output, typename Light, int K>
KELMIRA_AVX2 void nearestSpan(uint8_t* row, const TexelMap& map, const SpanEdge<K>& l, const SpanEdge<K>& r) {
    const int xl = l.x.value, xr = r.x.value;
    const int lu = l.q[0].value, ru = r.q[0].value, lv = l.q[1].value, rv = r.q[1].value;
    if (WindowedNearestTexels<2>::fit(map, xl, xr, lu, ru, lv, rv))
        sixteensSpan<Output, Light>(row, WindowedNearestTexels<2>(map, xl, xr, lu, ru, lv, rv), l, r);
    else if (WindowedNearestTexels<3>::fit(map, xl, xr, lu, ru, lv, rv))
        sixteensSpan<Output, Light>(row, WindowedNearestTexels<3>(map, xl, xr, lu, ru, lv, rv), l, r);
    else
        sixteensSpan<Output, Light>(row, SixteenNearestTexels(map, xl, xr, lu, ru, lv, rv), l, r);
}

}  // namespace nearestsixteens

#endif
