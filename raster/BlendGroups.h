// The filtered spans' wide forms: bilinear texels eight at a time with SSE2 (in the web
// build, the wasm SIMD that stands in for it) and sixteen at a time with AVX2 where the
// processor has it, for spans that stay inside their pixmap. Private to raster/.
//
// Both give what blendAt gives pixel by pixel. Each pixel's two texel pairs, (A, B)-(C, B)
// and (A, D)-(C, D), lie next to each other in memory and come in as one 32-bit load each,
// at the indices A + width B and A + width D, which madd forms from (A, B) and (A, D) held
// as the 16-bit halves of a lane. In the last column the pair is taken one texel to the
// left with fu = 256, which weighs the left texel by 0 and gives the clamped blend
// exactly; on the last row both pairs are the row's own. Where the texture is magnified the
// AVX2 form picks the same texels out of a few texel rows with byte shuffles instead.
//
// The blends are blendChannel's, c0 + ((c1 - c0) f >> 8), on the channels without the
// extractors' low ones: a constant k under all four texels comes out of both blends as k
// exactly, so it is added once at the end. In 16-bit lanes (c1 - c0) 128 and 2 f fit, and
// the high half of their product is floor((c1 - c0) f / 256), which is what the shift gives.
#pragma once

#include "display/Target.h"
#include "raster/Raster.h"
#include "raster/TexelSources.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "raster/Avx2.h"

namespace blendgroups {

#if defined(__SSE2__)

// What both forms share: the pixmaps they take (2 to MaxLaneTexels - 1 columns, fewer
// than MaxLaneTexels rows, so that columns and rows fit 16-bit lanes). Lanes past the
// span's end may stand outside the pixmap: their columns and rows are held inside it, so
// that nothing outside is read, and their texels are never shown.
class InsideBlends {
public:
    static constexpr int MaxLaneTexels = 1 << 15;
    static bool fit(const TexelMap& map) {
        return map.width >= 2 && map.width < MaxLaneTexels && map.height < MaxLaneTexels;
    }

    // From (U, V), 8.8 and inside the pixmap, by (du, dv) per pixel.
    InsideBlends(const TexelMap& map, int du, int dv) : m_map(map), m_du(du), m_dv(dv) {}

protected:
    // (1, width) as the 16-bit halves of a lane: madd of (A, B) with it is A + width B.
    int indexWeights() const { return 1 | m_map.width << 16; }
    TexelMap m_map;
    int m_du, m_dv;  // 8.8: per pixel
};

// Eight at a time.
class BlendedEights : public InsideBlends {
public:
    BlendedEights(const TexelMap& map, int U, int V, int du, int dv)
        : InsideBlends(map, du, dv),
          m_u88{_mm_add_epi32(_mm_set1_epi32(U), _mm_setr_epi32(0, du, 2 * du, 3 * du)),
                _mm_add_epi32(_mm_set1_epi32(U), _mm_setr_epi32(4 * du, 5 * du, 6 * du, 7 * du))},
          m_v88{_mm_add_epi32(_mm_set1_epi32(V), _mm_setr_epi32(0, dv, 2 * dv, 3 * dv)),
                _mm_add_epi32(_mm_set1_epi32(V), _mm_setr_epi32(4 * dv, 5 * dv, 6 * dv, 7 * dv))} {}

    // The next eight texels, stepping past each. After m groups lane j of the next stands
    // at pixel 8 m + j: (U + (8 m + j) du, V + (8 m + j) dv).
    __m128i nextEight() {
        // A, B and D of each pixel, held inside the pixmap, and the texel indices of its
        // pairs on rows B and D.
        const __m128i column = _mm_packs_epi32(_mm_srai_epi32(m_u88[0], 8), _mm_srai_epi32(m_u88[1], 8));
        const __m128i row = _mm_packs_epi32(_mm_srai_epi32(m_v88[0], 8), _mm_srai_epi32(m_v88[1], 8));
        const __m128i lastPair = _mm_set1_epi16(static_cast<int16_t>(m_map.width - 2));
        const __m128i lastRow = _mm_set1_epi16(static_cast<int16_t>(m_map.height - 1));
        const __m128i a = _mm_min_epi16(_mm_max_epi16(column, _mm_setzero_si128()), lastPair);
        const __m128i b = _mm_min_epi16(_mm_max_epi16(row, _mm_setzero_si128()), lastRow);
        const __m128i d = _mm_min_epi16(_mm_add_epi16(b, _mm_set1_epi16(1)), lastRow);
        const __m128i weights = _mm_set1_epi32(indexWeights());
        alignas(16) uint32_t top[8], bottom[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(top), _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
        _mm_store_si128(reinterpret_cast<__m128i*>(top + 4), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
        _mm_store_si128(reinterpret_cast<__m128i*>(bottom), _mm_madd_epi16(_mm_unpacklo_epi16(a, d), weights));
        _mm_store_si128(reinterpret_cast<__m128i*>(bottom + 4), _mm_madd_epi16(_mm_unpackhi_epi16(a, d), weights));
        const __m128i topPairs[2] = {pairsAt(top), pairsAt(top + 4)};
        const __m128i bottomPairs[2] = {pairsAt(bottom), pairsAt(bottom + 4)};

        // fu (256 in the last column) and fv of each pixel, doubled for lerp.
        const __m128i low8 = _mm_set1_epi32(0xFF);
        const __m128i inLastColumn = _mm_cmpgt_epi16(column, lastPair);
        const __m128i fu = _mm_packs_epi32(_mm_and_si128(m_u88[0], low8), _mm_and_si128(m_u88[1], low8));
        const __m128i fu2 = _mm_slli_epi16(
            _mm_or_si128(_mm_andnot_si128(inLastColumn, fu), _mm_and_si128(inLastColumn, _mm_set1_epi16(256))), 1);
        const __m128i fv2 = _mm_slli_epi16(_mm_packs_epi32(_mm_and_si128(m_v88[0], low8), _mm_and_si128(m_v88[1], low8)), 1);
        for (int h = 0; h < 2; ++h) {
            m_u88[h] = _mm_add_epi32(m_u88[h], _mm_set1_epi32(8 * m_du));
            m_v88[h] = _mm_add_epi32(m_v88[h], _mm_set1_epi32(8 * m_dv));
        }
        return blend(lefts(topPairs), rights(topPairs), lefts(bottomPairs), rights(bottomPairs), fu2, fv2);
    }

private:
    // The texel pairs at four indices, one 32-bit lane each.
    __m128i pairsAt(const uint32_t* indices) const {
        int32_t pairs[4];
        for (int j = 0; j < 4; ++j) std::memcpy(&pairs[j], m_map.texels + indices[j], 4);
        return _mm_setr_epi32(pairs[0], pairs[1], pairs[2], pairs[3]);
    }
    // The left (low) and right (high) texels of eight pairs, sign-extended so that packs
    // keeps their 16 bits.
    static __m128i lefts(const __m128i (&pairs)[2]) {
        return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(pairs[0], 16), 16),
                               _mm_srai_epi32(_mm_slli_epi32(pairs[1], 16), 16));
    }
    static __m128i rights(const __m128i (&pairs)[2]) {
        return _mm_packs_epi32(_mm_srai_epi32(pairs[0], 16), _mm_srai_epi32(pairs[1], 16));
    }
    static __m128i lerp(__m128i c0, __m128i c1, __m128i twiceF) {
        return _mm_add_epi16(c0, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(c1, c0), 7), twiceF));
    }
    static __m128i redBits(__m128i t) { return _mm_and_si128(_mm_srli_epi16(t, 8), _mm_set1_epi16(ChannelBits5)); }
    static __m128i greenBits(__m128i t) { return _mm_and_si128(_mm_srli_epi16(t, 3), _mm_set1_epi16(ChannelBits6)); }
    static __m128i blueBits(__m128i t) { return _mm_and_si128(_mm_slli_epi16(t, 3), _mm_set1_epi16(ChannelBits5)); }
    // The four texels t00, t01 (its row), t10, t11 (the row below) blended channel by
    // channel: redBits565 and its kin, along u on both rows, then along v, packed with the
    // extractors' low ones added.
    static __m128i blend(__m128i t00, __m128i t01, __m128i t10, __m128i t11, __m128i fu2, __m128i fv2) {
        const __m128i red = lerp(lerp(redBits(t00), redBits(t01), fu2), lerp(redBits(t10), redBits(t11), fu2), fv2);
        const __m128i green =
            lerp(lerp(greenBits(t00), greenBits(t01), fu2), lerp(greenBits(t10), greenBits(t11), fu2), fv2);
        const __m128i blue = lerp(lerp(blueBits(t00), blueBits(t01), fu2), lerp(blueBits(t10), blueBits(t11), fu2), fv2);
        const __m128i r =
            _mm_slli_epi16(_mm_and_si128(_mm_add_epi16(red, _mm_set1_epi16(LowOnes5)), _mm_set1_epi16(ChannelBits5)), 8);
        const __m128i g =
            _mm_slli_epi16(_mm_and_si128(_mm_add_epi16(green, _mm_set1_epi16(LowOnes6)), _mm_set1_epi16(ChannelBits6)), 3);
        const __m128i b = _mm_srli_epi16(_mm_add_epi16(blue, _mm_set1_epi16(LowOnes5)), 3);
        return _mm_or_si128(_mm_or_si128(r, g), b);
    }

    __m128i m_u88[2], m_v88[2];  // 8.8: the next eight pixels' coordinates
};

#if defined(KELMIRA_AVX2)

// Sixteen at a time, the texels picked out of windows of their rows where the texture is
// magnified and the pairs gathered elsewhere, handed out eight at a time.
//
// Each pixel's coordinates are kept in 16-bit lanes as a whole part and a doubled
// fraction, so that 8.8 U == 256 column + fraction2 / 2 (likewise V), stepped by the whole
// and fractional parts of 16 du with a carry. The whole parts are kept modulo 2^16: they
// come out exact in the span's own lanes, whose columns and rows fit 16 bits; lanes past
// its end are held inside the pixmap, whatever they hold.
class BlendedSixteens : public InsideBlends {
public:
    BlendedSixteens(const TexelMap& map, int U, int V, int du, int dv)
        : InsideBlends(map, du, dv),
          m_windowRows(windowRows(map, du, dv)),
          m_U(U + (du < 0 ? 15 * du : 0)),
          m_V(V + (dv < 0 ? 15 * dv : 0)) {
        for (int j = 0; j < 16; ++j) {
            split(U + j * du, m_columns[j], m_uFractions2[j]);
            split(V + j * dv, m_rows[j], m_vFractions2[j]);
        }
        split(16 * du, m_columnStep, m_uFractionStep2);
        split(16 * dv, m_rowStep, m_vFractionStep2);
    }

    // The next eight texels, stepping past each: the first half of a new sixteen, or the
    // second.
    KELMIRA_AVX2 __m128i nextEight() {
        if (m_secondHalfReady) {
            m_secondHalfReady = false;
            return _mm_load_si128(reinterpret_cast<const __m128i*>(m_secondHalf));
        }
        const __m256i sixteen = nextSixteen();
        _mm_store_si128(reinterpret_cast<__m128i*>(m_secondHalf), _mm256_extracti128_si256(sixteen, 1));
        m_secondHalfReady = true;
        return _mm256_castsi256_si128(sixteen);
    }

    // The next sixteen texels, stepping past each. After m sixteens lane j of the next
    // stands at pixel 16 m + j. Inlined into the span loops, which then keep its constants
    // and coordinates in registers.
    KELMIRA_AVX2 __attribute__((always_inline)) __m256i nextSixteen() {
        __m256i column, row, fu2, fv2;
        step(m_columns, m_uFractions2, m_columnStep, m_uFractionStep2, column, fu2);
        step(m_rows, m_vFractions2, m_rowStep, m_vFractionStep2, row, fv2);
        // A, B and D of each pixel, held inside the pixmap.
        const __m256i lastPair = _mm256_set1_epi16(static_cast<int16_t>(m_map.width - 2));
        const __m256i lastRow = _mm256_set1_epi16(static_cast<int16_t>(m_map.height - 1));
        const __m256i a = _mm256_min_epi16(_mm256_max_epi16(column, _mm256_setzero_si256()), lastPair);
        const __m256i b = _mm256_min_epi16(_mm256_max_epi16(row, _mm256_setzero_si256()), lastRow);
        const __m256i d = _mm256_min_epi16(_mm256_add_epi16(b, _mm256_set1_epi16(1)), lastRow);
        Quad t;
        if (m_windowRows == 3)
            windowTexels<3>(a, b, t);
        else if (m_windowRows == 4)
            windowTexels<4>(a, b, t);
        else if (m_windowRows == 5)
            windowTexels<5>(a, b, t);
        else
            gatheredTexels(a, b, d, t);
        m_U += 16 * m_du;
        m_V += 16 * m_dv;

        // fu is 256 in the last column.
        const __m256i inLastColumn = _mm256_cmpgt_epi16(column, lastPair);
        return blend(t.t00, t.t01, t.t10, t.t11, _mm256_blendv_epi8(fu2, _mm256_set1_epi16(512), inLastColumn), fv2);
    }

private:
    // An 8.8 value as its whole part (modulo 2^16) and its fraction, doubled.
    static void split(int value88, int16_t& whole, int16_t& fraction2) {
        whole = static_cast<int16_t>(value88 >> 8);
        fraction2 = static_cast<int16_t>(2 * (value88 & 0xFF));
    }
    // The sixteen wholes and doubled fractions, and one step of them: after it
    // fraction2 + whole * 512 has grown by fractionStep2 + wholeStep * 512.
    static KELMIRA_AVX2 void step(int16_t (&wholes)[16], int16_t (&fractions2)[16], int16_t wholeStep,
                                  int16_t fractionStep2, __m256i& whole, __m256i& fraction2) {
        whole = _mm256_load_si256(reinterpret_cast<const __m256i*>(wholes));
        fraction2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(fractions2));
        const __m256i sum = _mm256_add_epi16(fraction2, _mm256_set1_epi16(fractionStep2));  // below 1024
        const __m256i carry = _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(511));               // -1 where it is
        _mm256_store_si256(reinterpret_cast<__m256i*>(fractions2), _mm256_and_si256(sum, _mm256_set1_epi16(511)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(wholes),
                           _mm256_sub_epi16(_mm256_add_epi16(whole, _mm256_set1_epi16(wholeStep)), carry));
    }

    // The four texels of sixteen pixels, in the lanes of a, b and d: (A, B), (A + 1, B),
    // (A, D), (A + 1, D).
    struct Quad {
        __m256i t00, t01, t10, t11;
    };

    // The quads gathered, two texel pairs per pixel.
    KELMIRA_AVX2 void gatheredTexels(__m256i a, __m256i b, __m256i d, Quad& t) const {
        const __m256i weights = _mm256_set1_epi32(indexWeights());
        const __m256i topPairs[2] = {pairsAt(_mm256_unpacklo_epi16(a, b), weights),
                                     pairsAt(_mm256_unpackhi_epi16(a, b), weights)};
        const __m256i bottomPairs[2] = {pairsAt(_mm256_unpacklo_epi16(a, d), weights),
                                        pairsAt(_mm256_unpackhi_epi16(a, d), weights)};
        t = {lefts(topPairs), rights(topPairs), lefts(bottomPairs), rights(bottomPairs)};
    }

    // Where a span steps at most 7 / 15 of a column and (Rows - 2) / 15 of a row a pixel (a
    // magnified texture), the columns A of sixteen pixels lie within 7 of each other and
    // their rows B within Rows - 2: their quads are picked out of windows of 8 texels on
    // Rows rows, from the first column A0 = min A for the left texels, from A0 + 1 for the
    // right ones, on rows B0 = min B to B0 + Rows - 1, each held inside the pixmap as D is.
    // A pixel's top texels come from row B - B0, its bottom ones from the row after.
    // windowRows gives the fewest rows that a span's sixteens take, or 0 where they take
    // more than five, or the pixmap is too narrow for a window.
    static int windowRows(const TexelMap& map, int du, int dv) {
        if (map.width <= WindowTexels || 15 * std::abs(du) > (WindowTexels - 1) * 256) return 0;
        for (int rows = 3; rows <= 5; ++rows)
            if (15 * std::abs(dv) <= (rows - 2) * 256) return rows;
        return 0;
    }
    template <int Rows>
    KELMIRA_AVX2 void windowTexels(__m256i a, __m256i b, Quad& t) const {
        const int lastRow = m_map.height - 1;
        // Both windows stay in the row, and every A stays in the first.
        const int start = std::clamp(m_U >> 8, 0, m_map.width - 1 - WindowTexels);
        const int top = std::clamp(m_V >> 8, 0, lastRow);
        // Byte indices into a window of each pixel's texel, 2 k and 2 k + 1 for k = A - A0.
        const __m256i k = _mm256_sub_epi16(a, _mm256_set1_epi16(static_cast<int16_t>(start)));
        const __m256i picks = _mm256_add_epi16(_mm256_mullo_epi16(k, _mm256_set1_epi16(0x0202)), _mm256_set1_epi16(0x0100));
        const auto pick = [&](int row, int column) KELMIRA_AVX2 {
            const uint16_t* window = m_map.texels + static_cast<ptrdiff_t>(std::min(row, lastRow)) * m_map.width + column;
            return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window))), picks);
        };
        // below[s]: the lanes whose B - B0 exceeds s.
        __m256i below[Rows - 2];
        for (int s = 0; s < Rows - 2; ++s) below[s] = _mm256_cmpgt_epi16(b, _mm256_set1_epi16(static_cast<int16_t>(top + s)));
        // Of texels on rows B0 + first on, the one on row B - B0 + first.
        const auto select = [&](const __m256i (&texels)[Rows], int first) KELMIRA_AVX2 {
            __m256i chosen = texels[first];
            for (int s = 0; s < Rows - 2; ++s) chosen = _mm256_blendv_epi8(chosen, texels[first + s + 1], below[s]);
            return chosen;
        };
        __m256i left[Rows], right[Rows];
        for (int r = 0; r < Rows; ++r) {
            left[r] = pick(top + r, start);
            right[r] = pick(top + r, start + 1);
        }
        t = {select(left, 0), select(right, 0), select(left, 1), select(right, 1)};
    }

    static constexpr int WindowTexels = 8;

    // The texel pairs of eight (column, row) lanes.
    KELMIRA_AVX2 __m256i pairsAt(__m256i columnsAndRows, __m256i weights) const {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(m_map.texels), _mm256_madd_epi16(columnsAndRows, weights), 2);
    }
    static KELMIRA_AVX2 __m256i lefts(const __m256i (&pairs)[2]) {
        return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(pairs[0], 16), 16),
                                  _mm256_srai_epi32(_mm256_slli_epi32(pairs[1], 16), 16));
    }
    static KELMIRA_AVX2 __m256i rights(const __m256i (&pairs)[2]) {
        return _mm256_packs_epi32(_mm256_srai_epi32(pairs[0], 16), _mm256_srai_epi32(pairs[1], 16));
    }
    static KELMIRA_AVX2 __m256i lerp(__m256i c0, __m256i c1, __m256i twiceF) {
        return _mm256_add_epi16(c0, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(c1, c0), 7), twiceF));
    }
    static KELMIRA_AVX2 __m256i redBits(__m256i t) {
        return _mm256_and_si256(_mm256_srli_epi16(t, 8), _mm256_set1_epi16(ChannelBits5));
    }
    static KELMIRA_AVX2 __m256i greenBits(__m256i t) {
        return _mm256_and_si256(_mm256_srli_epi16(t, 3), _mm256_set1_epi16(ChannelBits6));
    }
    static KELMIRA_AVX2 __m256i blueBits(__m256i t) {
        return _mm256_and_si256(_mm256_slli_epi16(t, 3), _mm256_set1_epi16(ChannelBits5));
    }
    static KELMIRA_AVX2 __m256i blend(__m256i t00, __m256i t01, __m256i t10, __m256i t11, __m256i fu2, __m256i fv2) {
        const __m256i red = lerp(lerp(redBits(t00), redBits(t01), fu2), lerp(redBits(t10), redBits(t11), fu2), fv2);
        const __m256i green =
            lerp(lerp(greenBits(t00), greenBits(t01), fu2), lerp(greenBits(t10), greenBits(t11), fu2), fv2);
        const __m256i blue = lerp(lerp(blueBits(t00), blueBits(t01), fu2), lerp(blueBits(t10), blueBits(t11), fu2), fv2);
        const __m256i r = _mm256_slli_epi16(
            _mm256_and_si256(_mm256_add_epi16(red, _mm256_set1_epi16(LowOnes5)), _mm256_set1_epi16(ChannelBits5)), 8);
        const __m256i g = _mm256_slli_epi16(
            _mm256_and_si256(_mm256_add_epi16(green, _mm256_set1_epi16(LowOnes6)), _mm256_set1_epi16(ChannelBits6)), 3);
        const __m256i b = _mm256_srli_epi16(_mm256_add_epi16(blue, _mm256_set1_epi16(LowOnes5)), 3);
        return _mm256_or_si256(_mm256_or_si256(r, g), b);
    }

    // The next sixteen pixels' coordinates: column (modulo 2^16) and 2 fu, row and 2 fv.
    alignas(32) int16_t m_columns[16], m_uFractions2[16], m_rows[16], m_vFractions2[16];
    int16_t m_columnStep, m_uFractionStep2, m_rowStep, m_vFractionStep2;  // of 16 pixels
    int m_windowRows;  // the rows windowTexels takes, 0 where the pairs are gathered
    int m_U, m_V;  // 8.8: the least of the next sixteen pixels' coordinates
    alignas(16) uint16_t m_secondHalf[8];
    bool m_secondHalfReady = false;
};

// An unlit span from xl to xr, sixteen pixels at a time: after m groups the texels stand
// at pixel xl + 16 m. The last group may reach past xr; only the span's pixels are written.
template <typename Output>
KELMIRA_AVX2 void blendedSpan(uint8_t* row, int xl, int xr, BlendedSixteens texels) {
    for (int x = xl; x <= xr; x += 16) {
        const __m256i group = texels.nextSixteen();
        Output::writeUpToSixteen(row, x, xr - x + 1, group, group);
    }
}

#endif
#endif

}  // namespace blendgroups
