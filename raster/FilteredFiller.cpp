// The bilinear bands shown while the view is at rest: 8.8 fixed-point texture
// coordinates, four texels blended per pixel, channel by channel, then lit.
#include "display/Target.h"
#include "raster/TexelSources.h"
#include "raster/TexturedBands.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using spanrows::forEachRow;
using spanrows::rowStepBytes;
using spanrows::withPixelOutput;
using texelsources::BlendedTexels;

#if defined(__SSE2__)

// Bilinear texels eight at a time, in the 16-bit lanes of an SSE2 register, for a span
// whose every (U, V) lies inside a pixmap of 2 to MaxLaneTexels - 1 columns and fewer
// than MaxLaneTexels rows: no coordinate wraps, columns and rows fit 16-bit lanes, and
// only the neighbour clamps remain. One pixel at a time (value, step) it is
// BlendedTexels without the wrap.
//
// Each pixel's two texel pairs, (A, B)-(C, B) and (A, D)-(C, D), lie next to each other in
// memory and come in as one 32-bit load each. In the last column the pair is taken one
// texel to the left with fu = 256, which weighs the left texel by 0 and gives the clamped
// blend exactly; on the last row both pairs are the row's own.
//
// The blends are blendChannel's, c0 + ((c1 - c0) f >> 8), on the channels without the
// extractors' low ones: a constant k under all four texels comes out of both blends as k
// exactly, so it is added once at the end.
class BlendedEights {
public:
    static constexpr int MaxLaneTexels = 1 << 15;
    static bool fits(const TexelMap& map) {
        return map.width >= 2 && map.width < MaxLaneTexels && map.height < MaxLaneTexels;
    }

    // From (U, V), 8.8 and inside the pixmap, by (du, dv) per pixel.
    BlendedEights(const TexelMap& map, int U, int V, int du, int dv)
        : m_map(map), m_U(U), m_V(V), m_du(du), m_dv(dv),
          m_u88{_mm_add_epi32(_mm_set1_epi32(U), _mm_setr_epi32(0, du, 2 * du, 3 * du)),
                _mm_add_epi32(_mm_set1_epi32(U), _mm_setr_epi32(4 * du, 5 * du, 6 * du, 7 * du))},
          m_v88{_mm_add_epi32(_mm_set1_epi32(V), _mm_setr_epi32(0, dv, 2 * dv, 3 * dv)),
                _mm_add_epi32(_mm_set1_epi32(V), _mm_setr_epi32(4 * dv, 5 * dv, 6 * dv, 7 * dv))},
          m_groupStepU88(_mm_set1_epi32(8 * du)), m_groupStepV88(_mm_set1_epi32(8 * dv)),
          m_lastColumnU88(_mm_set1_epi32((map.width - 1) * 256 - 1)),
          m_topLimit(pairOfHalves(map.width - 2, MaxLaneTexels - 1)),
          m_bottomLimit(pairOfHalves(map.width - 2, map.height - 1)), m_rowBelow(pairOfHalves(0, 1)),
          m_columnAndRowIndex(pairOfHalves(1, map.width)) {}

    uint32_t value() const { return texelsources::blendAt(m_map, m_U, m_V); }
    void step() {
        m_U += m_du;
        m_V += m_dv;
    }

    // The next eight texels, stepping past each. After m groups lane j of the next stands
    // at pixel 8 m + j: (U + (8 m + j) du, V + (8 m + j) dv).
    __m128i nextEight() {
        // Texel indices of each pixel's pair on its row and on the row below: (A, B) and
        // (A, D) as the 16-bit halves of a lane, clamped, then A + width B by madd.
        alignas(16) uint32_t top[8], bottom[8];
        for (int h = 0; h < 2; ++h) {
            const __m128i columnRow = _mm_or_si128(_mm_srli_epi32(m_u88[h], 8),
                                                   _mm_and_si128(_mm_slli_epi32(m_v88[h], 8), _mm_set1_epi32(HighHalf)));
            const __m128i below = _mm_add_epi16(columnRow, m_rowBelow);
            _mm_store_si128(reinterpret_cast<__m128i*>(top + 4 * h),
                            _mm_madd_epi16(_mm_min_epi16(columnRow, m_topLimit), m_columnAndRowIndex));
            _mm_store_si128(reinterpret_cast<__m128i*>(bottom + 4 * h),
                            _mm_madd_epi16(_mm_min_epi16(below, m_bottomLimit), m_columnAndRowIndex));
        }
        const __m128i topPairs[2] = {pairsAt(top), pairsAt(top + 4)};
        const __m128i bottomPairs[2] = {pairsAt(bottom), pairsAt(bottom + 4)};
        const __m128i t00 = lefts(topPairs), t01 = rights(topPairs);
        const __m128i t10 = lefts(bottomPairs), t11 = rights(bottomPairs);

        // fu and fv of each pixel, doubled for lerp.
        const __m128i low8 = _mm_set1_epi32(0xFF);
        const __m128i inLastColumn = _mm_packs_epi32(_mm_cmpgt_epi32(m_u88[0], m_lastColumnU88),
                                                     _mm_cmpgt_epi32(m_u88[1], m_lastColumnU88));
        const __m128i fu = _mm_packs_epi32(_mm_and_si128(m_u88[0], low8), _mm_and_si128(m_u88[1], low8));
        const __m128i fu2 = _mm_slli_epi16(
            _mm_or_si128(_mm_andnot_si128(inLastColumn, fu), _mm_and_si128(inLastColumn, _mm_set1_epi16(256))), 1);
        const __m128i fv2 = _mm_slli_epi16(_mm_packs_epi32(_mm_and_si128(m_v88[0], low8), _mm_and_si128(m_v88[1], low8)), 1);
        for (int h = 0; h < 2; ++h) {
            m_u88[h] = _mm_add_epi32(m_u88[h], m_groupStepU88);
            m_v88[h] = _mm_add_epi32(m_v88[h], m_groupStepV88);
        }
        m_U += 8 * m_du;
        m_V += 8 * m_dv;

        // redBits565, greenBits565 and blueBits565 of the four texels, blended.
        const auto blend = [&](auto bits) { return lerp(lerp(bits(t00), bits(t01), fu2), lerp(bits(t10), bits(t11), fu2), fv2); };
        const __m128i red = blend([](__m128i t) { return _mm_and_si128(_mm_srli_epi16(t, 8), _mm_set1_epi16(ChannelBits5)); });
        const __m128i green = blend([](__m128i t) { return _mm_and_si128(_mm_srli_epi16(t, 3), _mm_set1_epi16(ChannelBits6)); });
        const __m128i blue = blend([](__m128i t) { return _mm_and_si128(_mm_slli_epi16(t, 3), _mm_set1_epi16(ChannelBits5)); });
        // pack565 of the blends with the extractors' low ones added.
        const __m128i r = _mm_slli_epi16(_mm_and_si128(_mm_add_epi16(red, _mm_set1_epi16(LowOnes5)), _mm_set1_epi16(ChannelBits5)), 8);
        const __m128i g = _mm_slli_epi16(_mm_and_si128(_mm_add_epi16(green, _mm_set1_epi16(LowOnes6)), _mm_set1_epi16(ChannelBits6)), 3);
        const __m128i b = _mm_srli_epi16(_mm_add_epi16(blue, _mm_set1_epi16(LowOnes5)), 3);
        return _mm_or_si128(_mm_or_si128(r, g), b);
    }

private:
    static constexpr int HighHalf = static_cast<int>(0xFFFF0000u);
    static __m128i pairOfHalves(int low, int high) { return _mm_set1_epi32(low | high << 16); }
    // The texel pairs at four indices, one 32-bit lane each.
    __m128i pairsAt(const uint32_t* indices) const {
        int32_t pairs[4];
        for (int j = 0; j < 4; ++j) std::memcpy(&pairs[j], m_map.texels + indices[j], 4);
        return _mm_setr_epi32(pairs[0], pairs[1], pairs[2], pairs[3]);
    }
    // The left (low) and right (high) texels of eight pairs, sign-extended so that packs
    // keeps their 16 bits.
    static __m128i lefts(const __m128i (&pairs)[2]) {
        return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(pairs[0], 16), 16), _mm_srai_epi32(_mm_slli_epi32(pairs[1], 16), 16));
    }
    static __m128i rights(const __m128i (&pairs)[2]) {
        return _mm_packs_epi32(_mm_srai_epi32(pairs[0], 16), _mm_srai_epi32(pairs[1], 16));
    }
    // c0 + ((c1 - c0) f >> 8) for channels c of 0..255 and weights f of 0..256, given 2 f:
    // (c1 - c0) 128 and 2 f fit 16 signed bits, and the high half of their product is
    // floor((c1 - c0) f / 256), which is what the shift gives.
    static __m128i lerp(__m128i c0, __m128i c1, __m128i twiceF) {
        return _mm_add_epi16(c0, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(c1, c0), 7), twiceF));
    }

    TexelMap m_map;
    int m_U, m_V;  // 8.8: the next pixel's coordinates
    int m_du, m_dv;
    __m128i m_u88[2], m_v88[2];  // 8.8: the next eight pixels' coordinates
    __m128i m_groupStepU88, m_groupStepV88;
    __m128i m_lastColumnU88;  // 8.8: the largest U left of the last column
    __m128i m_topLimit, m_bottomLimit;  // the largest (A, B) and (A, D)
    __m128i m_rowBelow;
    __m128i m_columnAndRowIndex;  // (1, width): A + width B
};

// A span whose every (U, V) lies inside the pixmap, from (U, V) at xl by (du, dv) to xr.
bool staysInside(const TexelMap& map, int xl, int xr, int U, int V, int du, int dv) {
    const auto inside = [](int64_t first, int64_t last, int64_t limit) {
        return first >= 0 && first < limit && last >= 0 && last < limit;
    };
    const int64_t dx = xr - xl;
    return inside(U, U + dx * du, int64_t{map.width} * 256) && inside(V, V + dx * dv, int64_t{map.height} * 256);
}

#endif

}  // namespace

template <typename Light>
void fillBlendedBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                     TexturedEdge<Light>& right, Transparency transparency) {
    withPixelOutput(transparency, [&](auto output) {
        using Output = decltype(output);
        forEachRow(row, rowStepBytes(pitchBytes, 2), rows, left, right, [&](uint8_t* span, const auto& l, const auto& r) {
            const int xl = l.x.value, xr = r.x.value;
            const int du = BlendedTexels::perPixel(xl, xr, l.q[0].value, r.q[0].value);
            const int dv = BlendedTexels::perPixel(xl, xr, l.q[1].value, r.q[1].value);
            const int U = l.q[0].value * 256, V = l.q[1].value * 256;  // 8.8
#if defined(__SSE2__)
            if (BlendedEights::fits(map) && staysInside(map, xl, xr, U, V, du, dv)) {
                texelsources::litSpan<Output, Light>(span, xl, xr, BlendedEights(map, U, V, du, dv), l, r);
                return;
            }
#endif
            texelsources::litSpan<Output, Light>(span, xl, xr, BlendedTexels(map, U, V, du, dv), l, r);
        });
    });
}

// The bands of every light the scan converter fills with.
using lighting::ColourLight;
using lighting::IntensityLight;
using lighting::Unlit;
template void fillBlendedBand<Unlit>(uint8_t*, const TexelMap&, int, int, TexturedEdge<Unlit>&,
                                     TexturedEdge<Unlit>&, Transparency);
template void fillBlendedBand<IntensityLight>(uint8_t*, const TexelMap&, int, int, TexturedEdge<IntensityLight>&,
                                              TexturedEdge<IntensityLight>&, Transparency);
template void fillBlendedBand<ColourLight>(uint8_t*, const TexelMap&, int, int, TexturedEdge<ColourLight>&,
                                           TexturedEdge<ColourLight>&, Transparency);

void fillFiltered(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX,
                  EdgeStepper& rightX, EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV,
                  EdgeStepper& rightV, Transparency transparency) {
    UnlitSides sides(leftX, rightX, leftU, rightU, leftV, rightV);
    fillBlendedBand<lighting::Unlit>(row, map, pitchBytes, rows, sides.left, sides.right, transparency);
    sides.giveBack(leftX, rightX, leftU, rightU, leftV, rightV);
}
