// The unlit nearest-texel segments of the enhanced textured spans sixteen pixels at a time
// with AVX2, for segments whose texels lie inside the pixmap. Private to raster/.
#pragma once

#include "display/Target.h"
#include "raster/Avx2.h"
#include "raster/EnhancedRaster.h"
#include "raster/SpanRows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(KELMIRA_AVX2)

namespace perspectivesixteens {

// What the groups of a polygon's spans share: the pixmap, its transparency and the target's
// layout, set up once, and the span's own depth step and freshness (forSpan). A group's
// depths go in memory order, pixel j in lane j % 8 of register j / 8; its texture
// coordinates go by even and odd pixels, pixel 2 i + o in lane i of register o, so that the
// whole parts of the two registers' lanes, interleaved as 16-bit halves, stand in pixel
// order.
class SixteenPixels {
public:
    static_assert(PerspectiveSpanPixels == 16, "a whole segment is one group");
    static constexpr int Batch = 8;  // segments drawn together

    // Pixmaps whose sides are below 2^15: the whole parts of u and v, and the width, fit
    // the signed 16-bit lanes of one multiply-add.
    static bool fit(int64_t width, int64_t height) { return width < (1 << 15) && height < (1 << 15); }

    KELMIRA_AVX2 SixteenPixels(const uint16_t* texels, int64_t width, int64_t height, bool zeroIsTransparent,
                               bool to555Layout)
        : m_texels(texels), m_zeroIsTransparent(zeroIsTransparent), m_to555Layout(to555Layout),
          m_windows(width >= WindowTexels), m_width(static_cast<int32_t>(width)) {
        m_lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        m_evenPixels = _mm256_slli_epi32(m_lane, 1);
        m_pickBytes = _mm256_set1_epi16(0x0202);
        m_indexOfWholes = _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(width) << 16) | 1));
        m_lastStart = _mm256_set1_epi32(static_cast<int32_t>(width - WindowTexels));
        m_lastWindow = _mm256_set1_epi32(static_cast<int32_t>(width * height - WindowTexels));
    }
    // The span drawn next: its depth's step from pixel to pixel, and whether its depths are
    // not drawn into yet (fresh, read as 0).
    KELMIRA_AVX2 void forSpan(int32_t zStep, bool fresh) {
        m_fresh = fresh;
        m_zStep = zStep;
        m_zLanes[0] = _mm256_mullo_epi32(m_lane, _mm256_set1_epi32(zStep));
        m_zLanes[1] = _mm256_add_epi32(m_zLanes[0], _mm256_set1_epi32(times(8, zStep)));
        m_zGroupStep = _mm256_set1_epi32(times(16, zStep));
    }

    // The segments of sixteen pixels of a batch that which names (bit i, segment i), as one
    // pixel after another draws them: segment i from column x + counts[0] + .. + counts[i - 1],
    // on its pixel j the texel at (u + j du, v + j dv) of lane i, 16.16 inside the pixmap,
    // stepped in 32 bits (all in [0, 2^31)), and the inverse depth z + (its column - x +
    // j) zStep. Inlined, with its plan, into each of the span's calls: left to the
    // compiler, the batch's set-up went out of line in one call or the other, which cost
    // about 4% of a frame.
    KELMIRA_AVX2 __attribute__((always_inline)) void drawSegments(uint8_t* row, uint32_t* depth, int x,
                                                                  const int (&counts)[Batch], unsigned which,
                                                                  const __m256i (&u)[2], const __m256i (&v)[2],
                                                                  int32_t z) const {
        const Plan plan(*this, u, v);
        const Groups groups{row, depth, x, z, which, m_windows ? which & plan.fitting : 0, counts};
        const bool threeRows = groups.windowed & plan.threeRows;
        inForms([&](auto zeroIsTransparent, auto to555Layout) KELMIRA_AVX2 {
            drawPlanned<decltype(zeroIsTransparent)::value, decltype(to555Layout)::value>(groups, plan, u, v, threeRows);
        });
    }

    // The first count (1 to 16) pixels of a group from column x as drawSegments draws a
    // segment's, from (u, v) by (du, dv) inside the pixmap, no other pixel, depth or texel
    // read or written. From eight on they go as a group whose second half is their last
    // eight pixels, which overlaps the first where count < 16 and then draws the pixels
    // both take alike: plain loads and stores, no masks.
    KELMIRA_AVX2 void drawFirst(uint8_t* row, uint32_t* depth, int x, int count, uint32_t u, uint32_t du, uint32_t v,
                                uint32_t dv, int32_t z) const {
        if (count < 8) {
            drawFew(row, depth, x, count, u, du, v, dv, z);
            return;
        }
        const int second = count - 8;
        const __m256i pixels = texelsAt(static_cast<int32_t>(u), _mm256_set1_epi32(static_cast<int32_t>(du)),
                                        static_cast<int32_t>(v), _mm256_set1_epi32(static_cast<int32_t>(dv)), second);
        const __m256i zLanes[2] = {_mm256_add_epi32(_mm256_set1_epi32(z), m_zLanes[0]),
                                   _mm256_add_epi32(_mm256_set1_epi32(z + times(static_cast<uint32_t>(second), m_zStep)), m_zLanes[0])};
        inForms([&](auto zeroIsTransparent, auto to555Layout) KELMIRA_AVX2 {
            drawGroup<decltype(zeroIsTransparent)::value, decltype(to555Layout)::value, true>(row, depth, x, pixels, zLanes,
                                                                                             m_fresh, second);
        });
    }

    // Eight segments of sixteen pixels from a place whose 16.16 coordinate is first to the
    // coordinates of their far ends, in the lanes of to (inside the pixmap, so in [0, 2^31)):
    // each one's first coordinate and its step, (end - first) / 16 truncated.
    static KELMIRA_AVX2 void segmentsTo(int64_t first, __m256i to, __m256i (&segments)[2]) {
        const __m256i from = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(to, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)),
                                                _mm256_set1_epi32(static_cast<int32_t>(first)), 0x01);
        const __m256i difference = _mm256_sub_epi32(to, from);
        // Toward zero: 15 added to what is negative before the arithmetic shift.
        segments[0] = from;
        segments[1] = _mm256_srai_epi32(
            _mm256_add_epi32(difference, _mm256_srli_epi32(_mm256_srai_epi32(difference, 31), 28)), 4);
    }

private:
    static constexpr int WindowTexels = 8;
    static constexpr int MostRows = 3;

    // f(zeroIsTransparent, to555Layout), both as std::bool_constant, for this pixmap's
    // transparency and the target's layout.
    template <typename F>
    KELMIRA_AVX2 __attribute__((always_inline)) void inForms(F&& f) const {
        if (m_zeroIsTransparent)
            m_to555Layout ? f(std::true_type{}, std::true_type{}) : f(std::true_type{}, std::false_type{});
        else
            m_to555Layout ? f(std::false_type{}, std::true_type{}) : f(std::false_type{}, std::false_type{});
    }

    // drawFirst's count (1 to 7) pixels under masks of lanes: the depths (fresh ones all
    // written, 0 where not drawn), the pixels of pairs of lanes and the odd one last.
    KELMIRA_AVX2 void drawFew(uint8_t* row, uint32_t* depth, int x, int count, uint32_t u, uint32_t du, uint32_t v,
                              uint32_t dv, int32_t z) const {
        __m256i pixels = texelsAt(static_cast<int32_t>(u), _mm256_set1_epi32(static_cast<int32_t>(du)),
                                  static_cast<int32_t>(v), _mm256_set1_epi32(static_cast<int32_t>(dv)), 8, count - 1);
        auto* depths = reinterpret_cast<int*>(depth + x);
        const __m256i within = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), m_lane), all = _mm256_set1_epi32(-1);
        const __m256i zLanes = _mm256_add_epi32(_mm256_set1_epi32(z), m_zLanes[0]);
        const __m256i stored = m_fresh ? _mm256_setzero_si256() : _mm256_maskload_epi32(depths, within);
        __m256i skip = _mm256_or_si256(notDrawn(stored, zLanes), _mm256_andnot_si256(within, all));
        __m256i skipPixels = inPixelOrder(skip, all);
        if (m_zeroIsTransparent) {
            __m256i skipHalves[2];
            skipPixels = withTransparent(skipPixels, pixels, skipHalves);
            skip = skipHalves[0];
        }
        // Every depth within: a fresh one skipped becomes 0, any other keeps what it held.
        _mm256_maskstore_epi32(depths, within, _mm256_blendv_epi8(zLanes, stored, skip));
        if (m_to555Layout) pixels = spanrows::to555Lanes(pixels);
        auto* pairs = reinterpret_cast<int*>(row + 2 * static_cast<ptrdiff_t>(x));
        const __m256i wholePairs = _mm256_cmpgt_epi32(_mm256_set1_epi32(count / 2), m_lane);
        _mm256_maskstore_epi32(pairs, wholePairs,
                               _mm256_blendv_epi8(pixels, _mm256_maskload_epi32(pairs, wholePairs), skipPixels));
        if (count % 2) {
            alignas(32) uint16_t drawn[16], skipped[16];
            _mm256_store_si256(reinterpret_cast<__m256i*>(drawn), pixels);
            _mm256_store_si256(reinterpret_cast<__m256i*>(skipped), skipPixels);
            if (!skipped[count - 1]) std::memcpy(row + 2 * static_cast<ptrdiff_t>(x + count - 1), &drawn[count - 1], 2);
        }
    }

    // Where the texels of a batch's segments lie, a lane each: the texels of each half of a
    // segment (pixels 0 .. 7 and 8 .. 15; monotonic, so their ends say where) fit when they
    // take at most eight columns, and the segment's halves at most MostRows rows from their
    // least ones. Each half then reads windows of eight texels from its least column
    // (held to the row's last eight) on its least row and the rows below, and picks its
    // texels out of those: per segment the windows' offsets (held to the pixmap's last
    // window, which no pixel below the last row takes), and u and v less the window's
    // corner in 16.16, for both halves side by side.
    struct Plan {
        KELMIRA_AVX2 __attribute__((always_inline)) Plan(const SixteenPixels& s, const __m256i (&u)[2], const __m256i (&v)[2]) {
            __m256i uLeast[2], vLeast[2], columns, rows;
            s.halves(u, uLeast, columns);
            s.halves(v, vLeast, rows);
            const __m256i rowsBeyond = _mm256_cmpgt_epi32(rows, _mm256_set1_epi32(1));
            fitting = lanesOf(_mm256_andnot_si256(
                _mm256_or_si256(_mm256_cmpgt_epi32(columns, _mm256_set1_epi32(WindowTexels - 1)),
                                _mm256_cmpgt_epi32(rows, _mm256_set1_epi32(MostRows - 1))),
                _mm256_set1_epi32(-1)));
            threeRows = lanesOf(rowsBeyond);
            __m256i uFrom[2], vFrom[2];
            for (int h = 0; h < 2; ++h) {
                const __m256i start = _mm256_min_epi32(uLeast[h], s.m_lastStart);
                __m256i window = _mm256_add_epi32(_mm256_mullo_epi32(vLeast[h], _mm256_set1_epi32(s.m_width)), start);
                for (int r = 0; r < MostRows; ++r, window = _mm256_add_epi32(window, _mm256_set1_epi32(s.m_width)))
                    _mm256_store_si256(reinterpret_cast<__m256i*>(windows[r][h]), _mm256_min_epi32(window, s.m_lastWindow));
                uFrom[h] = _mm256_sub_epi32(u[0], _mm256_slli_epi32(start, 16));
                vFrom[h] = _mm256_sub_epi32(v[0], _mm256_slli_epi32(vLeast[h], 16));
            }
            pairs(uFrom[0], uFrom[1], uFromWindow);
            pairs(vFrom[0], vFrom[1], vFromWindow);
        }
        // Pair i of lane i of first and of second.
        static KELMIRA_AVX2 void pairs(__m256i first, __m256i second, int32_t (&out)[Batch][2]) {
            const __m256i low = _mm256_unpacklo_epi32(first, second), high = _mm256_unpackhi_epi32(first, second);
            auto* to = reinterpret_cast<__m256i*>(out);
            _mm256_store_si256(to, _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_store_si256(to + 1, _mm256_permute2x128_si256(low, high, 0x31));
        }
        static KELMIRA_AVX2 unsigned lanesOf(__m256i mask) {
            return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
        }

        alignas(32) int32_t windows[MostRows][2][Batch];
        alignas(32) int32_t uFromWindow[Batch][2], vFromWindow[Batch][2];
        unsigned fitting, threeRows;  // segments, a bit each
    };

    // The whole parts of a coordinate from first by step (the lanes of coordinate) at the
    // ends of each half of a segment: the least of each half, and the most either half
    // takes past its least.
    KELMIRA_AVX2 void halves(const __m256i (&coordinate)[2], __m256i (&least)[2], __m256i& beyond) const {
        const __m256i first = coordinate[0], step = coordinate[1];
        const __m256i seventh = _mm256_sub_epi32(_mm256_slli_epi32(step, 3), step);
        const __m256i at[4] = {first, _mm256_add_epi32(first, seventh), _mm256_add_epi32(first, _mm256_slli_epi32(step, 3)),
                               _mm256_add_epi32(first, _mm256_sub_epi32(_mm256_slli_epi32(step, 4), step))};
        beyond = _mm256_setzero_si256();
        for (int h = 0; h < 2; ++h) {
            const __m256i a = _mm256_srli_epi32(at[2 * h], 16), b = _mm256_srli_epi32(at[2 * h + 1], 16);
            least[h] = _mm256_min_epi32(a, b);
            beyond = _mm256_max_epi32(beyond, _mm256_sub_epi32(_mm256_max_epi32(a, b), least[h]));
        }
    }

    // Where the segments of a batch go: from column x with the inverse depth z there, one
    // after another, segment i counts[i] pixels long; those which names drawn, those
    // windowed names out of windows.
    struct Groups {
        uint8_t* row;
        uint32_t* depth;
        int x;
        int32_t z;
        unsigned which, windowed;
        const int (&counts)[Batch];
    };

    // The batch out of windows of three rows where a segment drawn out of windows takes
    // three, else of two.
    template <bool ZeroIsTransparent, bool To555Layout>
    KELMIRA_AVX2 void drawPlanned(const Groups& groups, const Plan& plan, const __m256i (&u)[2], const __m256i (&v)[2],
                                  bool threeRows) const {
        if (threeRows)
            drawWindowed<3, ZeroIsTransparent, To555Layout>(groups, plan, u, v);
        else
            drawWindowed<2, ZeroIsTransparent, To555Layout>(groups, plan, u, v);
    }

    // The batch's segments as drawSegments says, out of windows of Rows rows where they fit,
    // the others' texels read one by one. Where those drawn are the batch's first ones, all
    // out of windows, as in most batches (all eight, or all but the span's last pixels),
    // they lie one after another (only the span's last may be longer).
    template <int Rows, bool ZeroIsTransparent, bool To555Layout>
    KELMIRA_AVX2 void drawWindowed(const Groups& groups, const Plan& plan, const __m256i (&u)[2], const __m256i (&v)[2]) const {
        alignas(32) int32_t uLanes[2][Batch], vLanes[2][Batch];
        for (int k = 0; k < 2; ++k) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(uLanes[k]), u[k]);
            _mm256_store_si256(reinterpret_cast<__m256i*>(vLanes[k]), v[k]);
        }
        const Picking picking{m_texels, m_evenPixels, m_pickBytes};
        if (groups.windowed == groups.which && (groups.which & (groups.which + 1)) == 0) {
            const int segments = __builtin_ctz(~groups.which);
            // Copies, which the stores cannot alias.
            uint8_t* const row = groups.row;
            uint32_t* const depth = groups.depth;
            const bool fresh = m_fresh;
            const __m256i z = _mm256_set1_epi32(groups.z), zGroupStep = m_zGroupStep;
            __m256i zLanes[2] = {_mm256_add_epi32(z, m_zLanes[0]), _mm256_add_epi32(z, m_zLanes[1])};
            for (int i = 0, x = groups.x; i < segments; ++i, x += 16) {
                const __m256i pixels = picking.template of<Rows>(plan, i, _mm256_set1_epi32(uLanes[1][i]), _mm256_set1_epi32(vLanes[1][i]));
                drawGroup<ZeroIsTransparent, To555Layout>(row, depth, x, pixels, zLanes, fresh);
                for (__m256i& lane : zLanes) lane = _mm256_add_epi32(lane, zGroupStep);
            }
            return;
        }
        int starts[Batch];  // up to the last segment drawn, which is one the batch has
        const int drawnTo = static_cast<int>(8 * sizeof(unsigned)) - __builtin_clz(groups.which);
        for (int i = 0, k = 0; i < drawnTo; k += groups.counts[i], ++i) starts[i] = k;
        for (unsigned left = groups.which; left; left &= left - 1) {
            const int i = __builtin_ctz(left);
            const __m256i z = _mm256_set1_epi32(groups.z + times(static_cast<uint32_t>(starts[i]), m_zStep));
            const __m256i zLanes[2] = {_mm256_add_epi32(z, m_zLanes[0]), _mm256_add_epi32(z, m_zLanes[1])};
            const __m256i du = _mm256_set1_epi32(uLanes[1][i]), dv = _mm256_set1_epi32(vLanes[1][i]);
            const __m256i pixels = groups.windowed >> i & 1 ? picking.template of<Rows>(plan, i, du, dv)
                                                            : texelsAt(uLanes[0][i], du, vLanes[0][i], dv);
            drawGroup<ZeroIsTransparent, To555Layout>(groups.row, groups.depth, groups.x + starts[i], pixels, zLanes, m_fresh);
        }
    }

    // Texels out of a plan's windows.
    struct Picking {
        const uint16_t* texels;
        __m256i evenPixels, pickBytes;

        // Segment i's sixteen by its steps du and dv, in pixel order: byte picks 2 k and
        // 2 k + 1 of texel k of a window out of each row's, each pixel's from its own row.
        template <int Rows>
        KELMIRA_AVX2 __attribute__((always_inline)) __m256i of(const Plan& plan, int i, __m256i du, __m256i dv) const {
            const __m256i offsets = wholes(bothHalves(plan.uFromWindow[i]), du, evenPixels);
            const __m256i picks = _mm256_or_si256(_mm256_mullo_epi16(offsets, pickBytes), _mm256_set1_epi16(0x0100));
            __m256i pixels = _mm256_shuffle_epi8(windowPair(texels, plan.windows[0][0][i], plan.windows[0][1][i]), picks);
            const __m256i rows = wholes(bothHalves(plan.vFromWindow[i]), dv, evenPixels);
            for (int r = 1; r < Rows; ++r)
                pixels = _mm256_blendv_epi8(
                    pixels, _mm256_shuffle_epi8(windowPair(texels, plan.windows[r][0][i], plan.windows[r][1][i]), picks),
                    _mm256_cmpgt_epi16(rows, _mm256_set1_epi16(static_cast<int16_t>(r - 1))));
            return pixels;
        }
    };

    // The sixteen pixels from column x of the texels given in pixel order and the inverse
    // depths in zLanes: those that pass the depth test and are not transparent written
    // under masks, or whole where all are; fresh depths read as 0, so that the skipped
    // ones are written 0. Overlapping, the second half's eight from column x + second, all
    // read before any is written.
    template <bool ZeroIsTransparent, bool To555Layout, bool Overlapping = false>
    static KELMIRA_AVX2 __attribute__((always_inline)) void drawGroup(uint8_t* row, uint32_t* depth, int x, __m256i pixels,
                                                                      const __m256i (&zLanes)[2], bool fresh, int second = 8) {
        __m256i stored[2], skip[2];
        __m256i* const depths[2] = {reinterpret_cast<__m256i*>(depth + x), reinterpret_cast<__m256i*>(depth + x + second)};
        for (int h = 0; h < 2; ++h) {
            stored[h] = fresh ? _mm256_setzero_si256() : _mm256_loadu_si256(depths[h]);
            skip[h] = notDrawn(stored[h], zLanes[h]);
        }
        if (ZeroIsTransparent) withTransparent(inPixelOrder(skip[0], skip[1]), pixels, skip);
        if (To555Layout) pixels = spanrows::to555Lanes(pixels);
        uint8_t* const out = row + 2 * static_cast<ptrdiff_t>(x);
        const __m256i either = _mm256_or_si256(skip[0], skip[1]);
        if (_mm256_testz_si256(either, either)) {  // every pixel drawn, as in most groups
            _mm256_storeu_si256(depths[0], zLanes[0]);
            _mm256_storeu_si256(depths[1], zLanes[1]);
            storePixels<Overlapping>(out, second, pixels);
        } else {
            _mm256_storeu_si256(depths[0], _mm256_blendv_epi8(zLanes[0], stored[0], skip[0]));
            _mm256_storeu_si256(depths[1], _mm256_blendv_epi8(zLanes[1], stored[1], skip[1]));
            const __m256i held = loadPixels<Overlapping>(out, second);
            storePixels<Overlapping>(out, second, _mm256_blendv_epi8(pixels, held, inPixelOrder(skip[0], skip[1])));
        }
    }
    // A group's pixels from out, its second half's from pixel second on where they overlap.
    template <bool Overlapping>
    static KELMIRA_AVX2 __attribute__((always_inline)) __m256i loadPixels(const uint8_t* out, int second) {
        if constexpr (Overlapping)
            return windowPair(reinterpret_cast<const uint16_t*>(out), 0, second);
        else
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    }
    template <bool Overlapping>
    static KELMIRA_AVX2 __attribute__((always_inline)) void storePixels(uint8_t* out, int second, __m256i pixels) {
        if constexpr (Overlapping) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(pixels));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * second), _mm256_extracti128_si256(pixels, 1));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pixels);
        }
    }

    // depthPasses in lanes: set where the pixel is not drawn, stored > z + z / 2^shift;
    // everything stays below 2^31.
    static KELMIRA_AVX2 __m256i notDrawn(__m256i stored, __m256i z) {
        return _mm256_cmpgt_epi32(stored, _mm256_add_epi32(z, _mm256_srli_epi32(z, DepthToleranceShift)));
    }
    // The pixels skipped (a mask in pixel order) with the transparent ones, which keep their
    // depths too: the mask, and widened to the depths' lanes of pixels 0 .. 7 and 8 .. 15.
    static KELMIRA_AVX2 __m256i withTransparent(__m256i skipPixels, __m256i pixels, __m256i (&depthLanes)[2]) {
        skipPixels = _mm256_or_si256(skipPixels, _mm256_cmpeq_epi16(pixels, _mm256_setzero_si256()));
        depthLanes[0] = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(skipPixels));
        depthLanes[1] = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(skipPixels, 1));
        return skipPixels;
    }
    // k step in 32 bits, wrapping as the lanes do.
    static int32_t times(uint32_t k, int32_t step) { return static_cast<int32_t>(k * static_cast<uint32_t>(step)); }
    // The first of a pair in the low 128-bit half, the second in the high one.
    static KELMIRA_AVX2 __m256i bothHalves(const int32_t (&pair)[2]) {
        return _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair))),
                                           _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    }
    // The whole parts of first + j step on the sixteen pixels j in pixel order, as 16-bit
    // lanes, where they are below 2^15 (first's halves as bothHalves puts them).
    static KELMIRA_AVX2 __m256i wholes(__m256i first, __m256i step, __m256i evenPixels) {
        const __m256i even = _mm256_add_epi32(first, _mm256_mullo_epi32(evenPixels, step));
        return _mm256_blend_epi16(_mm256_srli_epi32(even, 16), _mm256_add_epi32(even, step), 0xAA);
    }
    // The windows at the offsets first and second, in the low and the high 128-bit half.
    static KELMIRA_AVX2 __m256i windowPair(const uint16_t* texels, int32_t first, int32_t second) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + first))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + second)), 1);
    }
    // The 32-bit lanes of pixels 0 .. 7 and 8 .. 15 as 16-bit ones in pixel order: packing
    // keeps to each 128-bit half, the quarters then go back in order.
    static KELMIRA_AVX2 __m256i inPixelOrder(__m256i low, __m256i high) {
        return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
    }

    // The sixteen texels at (u >> 16, v >> 16) of pixels j, u = first u + j du and so v,
    // read one by one: of pixels 0 .. 7 in the low half, second .. second + 7 in the high
    // one, each held to pixel last; the high half none where last is one of the first eight.
    KELMIRA_AVX2 __m256i texelsAt(int32_t firstU, __m256i du, int32_t firstV, __m256i dv, int second = 8, int last = 15) const {
        alignas(32) int32_t at[16];
        for (int h = 0; h < (last < 8 ? 1 : 2); ++h) {
            const __m256i pixel =
                _mm256_min_epi32(_mm256_add_epi32(m_lane, _mm256_set1_epi32(h * second)), _mm256_set1_epi32(last));
            const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(firstU), _mm256_mullo_epi32(pixel, du));
            const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(firstV), _mm256_mullo_epi32(pixel, dv));
            // v's whole part in the high 16 bits, u's in the low: times (width, 1), summed.
            const __m256i wholes = _mm256_or_si256(_mm256_andnot_si256(_mm256_set1_epi32(0xFFFF), v), _mm256_srli_epi32(u, 16));
            _mm256_store_si256(reinterpret_cast<__m256i*>(at + 8 * h), _mm256_madd_epi16(wholes, m_indexOfWholes));
        }
        __m128i half[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
        for (int h = 0; h < (last < 8 ? 1 : 2); ++h) {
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
    bool m_zeroIsTransparent, m_fresh = false, m_to555Layout;
    bool m_windows;  // whether rows hold a window
    int32_t m_width, m_zStep = 0;
    __m256i m_lane, m_evenPixels, m_zLanes[2], m_zGroupStep, m_indexOfWholes;
    __m256i m_pickBytes;  // 0x0202 in each 16-bit lane: a multiplier the compiler keeps one instruction
    __m256i m_lastStart, m_lastWindow;  // the last column a window starts on, the offset of the last window
};

}  // namespace perspectivesixteens

#endif
