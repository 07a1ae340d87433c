// The bilinear bands shown while the view is at rest: 8.8 fixed-point texture
// coordinates, four texels blended per pixel, channel by channel, then lit; eight or
// sixteen pixels at a time (raster/BlendGroups.h) where a span stays inside its pixmap.
#include "raster/BlendGroups.h"
#include "raster/TexelSources.h"
#include "raster/TexturedBands.h"

#include <cstdint>
#include <type_traits>

namespace {

using spanrows::forEachRow;
using spanrows::rowStepBytes;
using spanrows::withPixelOutput;
using texelsources::BlendedTexels;
using texelsources::litSpan;

#if defined(__SSE2__)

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
            // Spans that stay inside the pixmap take the wide forms.
            if (blendgroups::InsideBlends::fit(map) && staysInside(map, xl, xr, U, V, du, dv)) {
#if defined(KELMIRA_AVX2)
                if (blendgroups::BlendedSixteens::available()) {
                    const blendgroups::BlendedSixteens texels(map, U, V, du, dv);
                    if constexpr (std::is_same_v<Light, lighting::Unlit>)
                        blendgroups::blendedSpan<Output>(span, xl, xr, texels);
                    else
                        litSpan<Output, Light>(span, xl, xr, texels, l, r);
                    return;
                }
#endif
                litSpan<Output, Light>(span, xl, xr, blendgroups::BlendedEights(map, U, V, du, dv), l, r);
                return;
            }
#endif
            litSpan<Output, Light>(span, xl, xr, BlendedTexels(map, U, V, du, dv), l, r);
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
