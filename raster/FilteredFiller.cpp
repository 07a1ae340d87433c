// The bilinear bands shown while the view is at rest: 8.8 fixed-point texture
// coordinates, four texels blended per pixel, channel by channel, then lit.
#include "display/Target.h"
#include "raster/TexelSources.h"
#include "raster/TexturedBands.h"

#include <algorithm>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using spanrows::forEachRow;
using spanrows::rowStepBytes;
using spanrows::withPixelOutput;
using texelsources::BlendedTexels;

#if defined(__SSE2__)

// Four pixels at a time for a span whose every (U, V) lies inside the pixmap, so no
// coordinate wraps and only the neighbour clamps remain. Each pixel's two texel pairs,
// (A, B)-(C, B) and (A, D)-(C, D), are adjacent in memory and come in as one 32-bit load
// each; in the last column the pair is taken one texel to the left with fu = 256, which
// weighs the left texel by 0 and gives the clamped result exactly.
//
// In 16-bit lanes each blend is the weighted sum c0 (256 - f) + c1 f <= 255 * 256, which
// madd forms without overflow; shifted right by 8 it equals c0 + ((c1 - c0) f >> 8), the
// multiple c0 * 256 being exact. The channels are taken without the extractors' low
// ones: a constant k under all four texels comes out of both blends as k exactly, so it
// is added once at the end.
class BlendGroups {
public:
    BlendGroups(const TexelMap& map, int U, int V, int du, int dv)
        : m_texels(map.texels), m_width(map.width), m_lastPair(map.width - 2), m_lastRow(map.height - 1),
          m_du(du), m_dv(dv),
          m_u88(_mm_add_epi32(_mm_set1_epi32(U), _mm_set_epi32(3 * du, 2 * du, du, 0))),
          m_v88(_mm_add_epi32(_mm_set1_epi32(V), _mm_set_epi32(3 * dv, 2 * dv, dv, 0))),
          m_groupStepU88(_mm_set1_epi32(4 * du)), m_groupStepV88(_mm_set1_epi32(4 * dv)),
          m_lastColumnU88(_mm_set1_epi32((map.width - 1) * 256 - 1)) {}

    // The next four pixels, packed, in the low 16 bits of each 32-bit lane; U and V, the
    // first pixel's coordinates, move past them.
    __m128i next(int& U, int& V) {
        __m128i top, bottom;
        loadPairs(U, V, top, bottom);

        const __m128i low8 = _mm_set1_epi32(0xFF);
        const __m128i full = _mm_set1_epi32(256);
        const __m128i inLastColumn = _mm_cmpgt_epi32(m_u88, m_lastColumnU88);
        const __m128i fu = _mm_or_si128(_mm_andnot_si128(inLastColumn, _mm_and_si128(m_u88, low8)),
                                        _mm_and_si128(inLastColumn, full));
        const __m128i fv = _mm_and_si128(m_v88, low8);
        const __m128i weightsU = _mm_or_si128(_mm_sub_epi32(full, fu), _mm_slli_epi32(fu, 16));
        const __m128i weightsV = _mm_or_si128(_mm_sub_epi32(full, fv), _mm_slli_epi32(fv, 16));
        m_u88 = _mm_add_epi32(m_u88, m_groupStepU88);
        m_v88 = _mm_add_epi32(m_v88, m_groupStepV88);

        // redBits565, greenBits565 and blueBits565 of each texel.
        const __m128i redBits = _mm_set1_epi16(ChannelBits5), greenBits = _mm_set1_epi16(ChannelBits6);
        const __m128i red = blend(_mm_and_si128(_mm_srli_epi16(top, 8), redBits),
                                  _mm_and_si128(_mm_srli_epi16(bottom, 8), redBits), weightsU, weightsV);
        const __m128i green = blend(_mm_and_si128(_mm_srli_epi16(top, 3), greenBits),
                                    _mm_and_si128(_mm_srli_epi16(bottom, 3), greenBits), weightsU, weightsV);
        const __m128i blue = blend(_mm_and_si128(_mm_slli_epi16(top, 3), redBits),
                                   _mm_and_si128(_mm_slli_epi16(bottom, 3), redBits), weightsU, weightsV);
        // pack565 of the blends with the extractors' low ones added.
        const __m128i ones5 = _mm_set1_epi32(LowOnes5), ones6 = _mm_set1_epi32(LowOnes6);
        const __m128i r = _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(red, ones5), _mm_set1_epi32(ChannelBits5)), 8);
        const __m128i g = _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(green, ones6), _mm_set1_epi32(ChannelBits6)), 3);
        const __m128i b = _mm_srli_epi32(_mm_add_epi32(blue, ones5), 3);
        return _mm_or_si128(_mm_or_si128(r, g), b);
    }

private:
    void loadPairs(int& U, int& V, __m128i& top, __m128i& bottom) {
        int32_t topPair[4], bottomPair[4];
        for (int j = 0; j < 4; ++j) {
            const int a = std::min(U >> 8, m_lastPair);  // the pair's left texel
            const int b = V >> 8;
            const uint16_t* pair = m_texels + b * m_width + a;
            std::memcpy(&topPair[j], pair, 4);
            std::memcpy(&bottomPair[j], b < m_lastRow ? pair + m_width : pair, 4);
            U += m_du;
            V += m_dv;
        }
        top = gather(topPair);
        bottom = gather(bottomPair);
    }
    static __m128i gather(const int32_t (&lanes)[4]) {
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(lanes[0]), _mm_cvtsi32_si128(lanes[1])),
                                  _mm_unpacklo_epi32(_mm_cvtsi32_si128(lanes[2]), _mm_cvtsi32_si128(lanes[3])));
    }
    // One channel, two texels per lane: along u on both rows, then along v.
    static __m128i blend(__m128i top, __m128i bottom, __m128i weightsU, __m128i weightsV) {
        const __m128i alongTop = _mm_srli_epi32(_mm_madd_epi16(top, weightsU), 8);
        const __m128i alongBottom = _mm_slli_epi32(_mm_madd_epi16(bottom, weightsU), 8);
        const __m128i rows = _mm_or_si128(alongTop, _mm_and_si128(alongBottom, _mm_set1_epi32(0xFFFF0000u)));
        return _mm_srli_epi32(_mm_madd_epi16(rows, weightsV), 8);
    }

    const uint16_t* m_texels;
    ptrdiff_t m_width;
    int m_lastPair, m_lastRow;
    int m_du, m_dv;
    __m128i m_u88, m_v88;  // 8.8: the four pixels' coordinates
    __m128i m_groupStepU88, m_groupStepV88;
    __m128i m_lastColumnU88;  // 8.8: the largest U left of the last column
};

// Writes four packed pixels from column x. Opaque 5-6-5 pixels go out in one store;
// otherwise each pixel takes the output's own path.
template <typename Output>
void writeGroup(uint8_t* row, int x, __m128i packed) {
    if constexpr (Output::Plain) {
        const __m128i signExtended = _mm_srai_epi32(_mm_slli_epi32(packed, 16), 16);  // so that packs keeps them
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 2 * static_cast<ptrdiff_t>(x)),
                         _mm_packs_epi32(signExtended, signExtended));
    } else {
        alignas(16) uint32_t pixels[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), packed);
        for (int j = 0; j < 4; ++j) Output::write(row, x + j, pixels[j]);
    }
}

#endif

// Spans whose every (U, V) lies inside the pixmap go four pixels at a time as far as they
// can; the rest one pixel at a time. U and V start on whole texels, so the first pixel is
// never blended.
template <typename Output>
void unlitSpan(uint8_t* row, const TexelMap& map, int xl, int xr, int U, int V, int du, int dv) {
    int x = xl;
#if defined(__SSE2__)
    const auto inside = [](int64_t first, int64_t last, int64_t limit) {
        return first >= 0 && first < limit && last >= 0 && last < limit;
    };
    const int64_t dx = xr - xl;
    if (map.width >= 2 && inside(U, U + dx * du, int64_t{map.width} * 256) &&
        inside(V, V + dx * dv, int64_t{map.height} * 256)) {
        BlendGroups groups(map, U, V, du, dv);
        for (; xr - x >= 3; x += 4) writeGroup<Output>(row, x, groups.next(U, V));
        if (x > xr) return;
    }
#endif
    texelsources::texelSpan<Output>(row, x, xr, BlendedTexels(map, U, V, du, dv), lighting::Unlit::Pixels{});
}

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
            if constexpr (std::is_same_v<Light, lighting::Unlit>)
                unlitSpan<Output>(span, map, xl, xr, U, V, du, dv);
            else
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
