// The unlit nearest-texel segments of the enhanced textured spans sixteen pixels at a time
// with AVX2, for segments whose texels lie inside the pixmap. Private to raster/.
#pragma once

#include "display/Target.h"
#include "raster/Avx2.h"
#include "raster/EnhancedRaster.h"
#include "raster/SpanRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(KELMIRA_AVX2)

namespace perspectivesixteens {

// What the groups of one span share: the pixmap, its transparency, the target's layout and
// the depth's step from pixel to pixel. Pixel j of a group is lane j % 8 of register j / 8.
class SixteenPixels {
public:
    static_assert(PerspectiveSpanPixels == 16, "a whole segment is one group");

    // Pixmaps whose sides are below 2^15: the whole parts of u and v, and the width, fit
    // the signed 16-bit lanes of one multiply-add.
    static bool fit(int64_t width, int64_t height) { return width < (1 << 15) && height < (1 << 15); }

    // fresh: the depths are not drawn into yet, read as 0.
    KELMIRA_AVX2 SixteenPixels(const uint16_t* texels, int64_t width, bool zeroIsTransparent,
                               int32_t zStep, bool fresh, bool to555Layout)
        : m_texels(texels), m_zeroIsTransparent(zeroIsTransparent), m_fresh(fresh), m_to555Layout(to555Layout) {
        m_lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        m_zLanes[0] = multiples(zStep);
        m_zLanes[1] = _mm256_add_epi32(m_zLanes[0], _mm256_set1_epi32(times(8, zStep)));
        m_zGroupStep = _mm256_set1_epi32(times(16, zStep));
        m_indexOfWholes = _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(width) << 16) | 1));
        m_width = static_cast<uint32_t>(width);
    }

    // Groups of sixteen pixels from column x, as one pixel after another draws them: on
    // pixel j the texel at (u16 + j du16, v16 + j dv16), 16.16 inside the pixmap, stepped in
    // 32 bits (all in [0, 2^31)), and the inverse depth z + j zStep; the texels read one
    // by one.
    KELMIRA_AVX2 void draw(uint8_t* row, uint32_t* depth, int x, int groups, uint32_t u16, uint32_t v16,
                           uint32_t du16, uint32_t dv16, int32_t z) const {
        __m256i u[2], v[2], zLanes[2];
        const __m256i du = lanes(u16, du16, u), dv = lanes(v16, dv16, v);
        for (int h = 0; h < 2; ++h) zLanes[h] = _mm256_add_epi32(_mm256_set1_epi32(z), m_zLanes[h]);
        for (int g = 0; g < groups; ++g, x += 16) {
            drawGroup(row, depth, x, u, v, zLanes, nullptr);
            for (int h = 0; h < 2; ++h) {
                u[h] = _mm256_add_epi32(u[h], du);
                v[h] = _mm256_add_epi32(v[h], dv);
                zLanes[h] = _mm256_add_epi32(zLanes[h], m_zGroupStep);
            }
        }
    }

    // Eight segments of sixteen pixels from a place whose 16.16 coordinate is first to the
    // coordinates of their far ends, in the 64-bit lanes of ends (inside the pixmap, so in
    // [0, 2^31)): each one's first coordinate and its step, (end - first) / 16 truncated.
    static KELMIRA_AVX2 void segmentsBetween(int64_t first, const __m256i (&ends)[2], uint32_t (&firsts)[8],
                                             uint32_t (&steps)[8]) {
        const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        const __m256i to = _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(ends[0], lowHalves),
                                                     _mm256_permutevar8x32_epi32(ends[1], lowHalves), 0x20);
        const __m256i from = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(to, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)),
                                                _mm256_set1_epi32(static_cast<int32_t>(first)), 0x01);
        const __m256i difference = _mm256_sub_epi32(to, from);
        // Toward zero: 15 added to what is negative before the arithmetic shift.
        const __m256i step = _mm256_srai_epi32(
            _mm256_add_epi32(difference, _mm256_srli_epi32(_mm256_srai_epi32(difference, 31), 28)), 4);
        _mm256_store_si256(reinterpret_cast<__m256i*>(firsts), from);
        _mm256_store_si256(reinterpret_cast<__m256i*>(steps), step);
    }

    // Segments of sixteen pixels one after another from column x, as draw draws each:
    // segment i from (u16[i], v16[i]) by (du16[i], dv16[i]), the depth going on across them.
    KELMIRA_AVX2 void drawSegments(uint8_t* row, uint32_t* depth, int x, int segments, const uint32_t* u16,
                                   const uint32_t* v16, const uint32_t* du16, const uint32_t* dv16, int32_t z) const {
        __m256i u[2], v[2], zLanes[2];
        for (int h = 0; h < 2; ++h) zLanes[h] = _mm256_add_epi32(_mm256_set1_epi32(z), m_zLanes[h]);
        for (int i = 0; i < segments; ++i, x += 16) {
            lanes(u16[i], du16[i], u);
            lanes(v16[i], dv16[i], v);
            // Where the sixteen texels lie in one row or two, within sixteen texels that end
            // inside the row (u and v are monotonic: their ends say so), they come out of
            // those sixteen of each row.
            const uint32_t firstColumn = u16[i] >> 16, lastColumn = (u16[i] + 15 * du16[i]) >> 16;
            const uint32_t firstRow = v16[i] >> 16, lastRow = (v16[i] + 15 * dv16[i]) >> 16;
            const Window window{std::min(firstColumn, lastColumn), std::min(firstRow, lastRow),
                                firstRow != lastRow};
            if (std::max(firstRow, lastRow) - window.row < 2 && std::max(firstColumn, lastColumn) - window.column < 16 &&
                window.column + 16 <= m_width)
                drawGroup(row, depth, x, u, v, zLanes, &window);
            else
                drawGroup(row, depth, x, u, v, zLanes, nullptr);
            for (__m256i& lane : zLanes) lane = _mm256_add_epi32(lane, m_zGroupStep);
        }
    }

private:
    // Sixteen texels from a column of a row, and of the row after it where twoRows.
    struct Window {
        uint32_t column, row;
        bool twoRows;
    };

    // The sixteen pixels from column x whose texels' 16.16 places stand in u and v, their
    // inverse depths in z: those that pass the depth test and are not transparent written
    // under masks, or whole where all are. The texels come out of the window where there
    // is one.
    KELMIRA_AVX2 void drawGroup(uint8_t* row, uint32_t* depth, int x, const __m256i (&u)[2], const __m256i (&v)[2],
                                const __m256i (&zLanes)[2], const Window* window) const {
        __m256i stored[2], skip[2];
        auto* depths = reinterpret_cast<__m256i*>(depth + x);
        for (int h = 0; h < 2; ++h) {
            stored[h] = m_fresh ? _mm256_setzero_si256() : _mm256_loadu_si256(depths + h);
            // depthPasses in lanes: skipped where stored > z + z / 2^shift, all below 2^31.
            skip[h] = _mm256_cmpgt_epi32(
                stored[h], _mm256_add_epi32(zLanes[h], _mm256_srli_epi32(zLanes[h], DepthToleranceShift)));
        }
        __m256i pixels = window ? windowTexels(*window, u, v) : texelsAt(u, v);
        __m256i skipPixels = inPixelOrder(skip[0], skip[1]);
        if (m_zeroIsTransparent) skipPixels = _mm256_or_si256(skipPixels, _mm256_cmpeq_epi16(pixels, _mm256_setzero_si256()));
        if (m_to555Layout) pixels = spanrows::to555Lanes(pixels);
        auto* out = reinterpret_cast<__m256i*>(row + 2 * static_cast<ptrdiff_t>(x));
        if (_mm256_testz_si256(skipPixels, skipPixels)) {  // every pixel drawn, as in most groups
            _mm256_storeu_si256(depths, zLanes[0]);
            _mm256_storeu_si256(depths + 1, zLanes[1]);
            _mm256_storeu_si256(out, pixels);
        } else {
            const __m256i skipLow = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(skipPixels));
            const __m256i skipHigh = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(skipPixels, 1));
            _mm256_storeu_si256(depths, _mm256_blendv_epi8(zLanes[0], stored[0], skipLow));
            _mm256_storeu_si256(depths + 1, _mm256_blendv_epi8(zLanes[1], stored[1], skipHigh));
            _mm256_storeu_si256(out, _mm256_blendv_epi8(pixels, _mm256_loadu_si256(out), skipPixels));
        }
    }
    // k step in 32 bits, wrapping as the lanes do.
    static int32_t times(uint32_t k, int32_t step) { return static_cast<int32_t>(k * static_cast<uint32_t>(step)); }
    KELMIRA_AVX2 __m256i multiples(int32_t step) const { return _mm256_mullo_epi32(m_lane, _mm256_set1_epi32(step)); }
    // first + (j + 8 h) step in lane j of register h; returns the step over a group.
    KELMIRA_AVX2 __m256i lanes(uint32_t first, uint32_t step, __m256i (&values)[2]) const {
        const __m256i s = _mm256_set1_epi32(static_cast<int32_t>(step));
        values[0] = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first)), _mm256_mullo_epi32(m_lane, s));
        values[1] = _mm256_add_epi32(values[0], _mm256_slli_epi32(s, 3));
        return _mm256_slli_epi32(s, 4);
    }
    // The 32-bit lanes of pixels 0 .. 7 and 8 .. 15 as 16-bit ones in pixel order: packing
    // keeps to each 128-bit half, the quarters then go back in order.
    static KELMIRA_AVX2 __m256i inPixelOrder(__m256i low, __m256i high) {
        return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
    }
    // The sixteen texels at (u >> 16, v >> 16) out of the window's sixteen of each row: each
    // picked by its offset in the window from a copy of the half of the row it lies in, by
    // bytes, and from the second row where its own is that one.
    KELMIRA_AVX2 __m256i windowTexels(const Window& window, const __m256i (&u)[2], const __m256i (&v)[2]) const {
        const __m256i column = _mm256_set1_epi32(static_cast<int32_t>(window.column));
        const __m256i offsets = inPixelOrder(_mm256_sub_epi32(_mm256_srli_epi32(u[0], 16), column),
                                             _mm256_sub_epi32(_mm256_srli_epi32(u[1], 16), column));
        // Bytes 2 offset and 2 offset + 1, of the four bits a byte shuffle reads.
        const __m256i bytes = _mm256_add_epi16(_mm256_mullo_epi16(offsets, _mm256_set1_epi16(0x0202)), _mm256_set1_epi16(0x0100));
        const __m256i secondHalf = _mm256_cmpgt_epi16(offsets, _mm256_set1_epi16(7));
        const uint16_t* first = m_texels + window.row * m_width + window.column;
        const auto pick = [&](const uint16_t* sixteen) KELMIRA_AVX2 {
            const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sixteen));
            return _mm256_blendv_epi8(_mm256_shuffle_epi8(_mm256_permute4x64_epi64(texels, 0x44), bytes),
                                      _mm256_shuffle_epi8(_mm256_permute4x64_epi64(texels, 0xEE), bytes), secondHalf);
        };
        if (!window.twoRows) return pick(first);
        const __m256i row = _mm256_set1_epi32(static_cast<int32_t>(window.row));
        const __m256i secondRow = inPixelOrder(_mm256_cmpgt_epi32(_mm256_srli_epi32(v[0], 16), row),
                                               _mm256_cmpgt_epi32(_mm256_srli_epi32(v[1], 16), row));
        return _mm256_blendv_epi8(pick(first), pick(first + m_width), secondRow);
    }

    // The sixteen texels at (u >> 16, v >> 16), in pixel order, read one by one.
    KELMIRA_AVX2 __m256i texelsAt(const __m256i (&u)[2], const __m256i (&v)[2]) const {
        alignas(32) int32_t at[16];
        for (int h = 0; h < 2; ++h) {
            // v's whole part in the high 16 bits, u's in the low: times (width, 1), summed.
            const __m256i wholes = _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi32(0xFFFF), v[h]),
                                                   _mm256_srli_epi32(u[h], 16));
            _mm256_store_si256(reinterpret_cast<__m256i*>(at + 8 * h), _mm256_madd_epi16(wholes, m_indexOfWholes));
        }
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            const int32_t* i = at + 8 * h;
            half[h] = _mm_cvtsi32_si128(m_texels[i[0]]);
            half[h] = _mm_insert_epi16(half[h], m_texels[i[1]], 1);
            half[h] = _mm_insert_epi16(half[h], m_texels[i[2]], 2);
            half[h] = _mm_insert_epi16(half[h], m_texels[i[3]], 3);
            half[h] = _mm_insert_epi16(half[h], m_texels[i[4]], 4);
            half[h] = _mm_insert_epi16(half[h], m_texels[i[5]], 5);
            half[h] = _mm_insert_epi16(half[h], m_texels[i[6]], 6);
            half[h] = _mm_insert_epi16(half[h], m_texels[i[7]], 7);
        }
        return _mm256_inserti128_si256(_mm256_castsi128_si256(half[0]), half[1], 1);
    }

    const uint16_t* m_texels;
    bool m_zeroIsTransparent, m_fresh, m_to555Layout;
    uint32_t m_width;
    __m256i m_lane, m_zLanes[2], m_zGroupStep, m_indexOfWholes;
};

}  // namespace perspectivesixteens

#endif
