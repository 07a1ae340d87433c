// The nearest-texel bands, lit or not: fast (coordinates known to stay inside the pixmap)
// and general (coordinates wrap, so the pixmap repeats).
#include "raster/NearestSixteens.h"
#include "raster/TexturedBands.h"
#include "raster/TexelSources.h"

namespace {

using spanrows::forEachRow;
using spanrows::rowStepBytes;
using spanrows::withPixelOutput;
using texelsources::litSpan;

}  // namespace

// Sixteen pixels at a time where the processor has AVX2 and the lanes carry the lights of
// every span (no span is wider than the target); all forms give the same pixels.
template <typename Light>
void fillNearestBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                     TexturedEdge<Light>& right, Transparency transparency) {
#if defined(KELMIRA_AVX2)
    // Unlit spans carry no light quantities, so the width limit binds only the lit ones. A target
    // exactly MaxLaneSteps = 16384 pixels wide still passes, because a span across it takes 16383
    // steps and the lanes need fewer than 16384.
    if (avx2Available() && nearestsixteens::SixteenNearestTexels::fit(map) &&
        (Light::Quantities == 0 || targetWidth() <= spanlanes::MaxLaneSteps)) {
        fillNearestSixteensBand<Light>(row, map, pitchBytes, rows, left, right, transparency);
        return;
    }
#endif
    // Transparency and the 16-bit layout are settled once per band here, and the body is compiled
    // for each of the four outputs, so no pixel tests the layout.
    withPixelOutput(transparency, [&](auto output) {
        using Output = decltype(output);
        // An odd pitch loses its lowest bit (1285 becomes 1284). Rows whose right edge lies left
        // of the left one draw nothing, yet both sides still step.
        forEachRow(row, rowStepBytes(pitchBytes, 2), rows, left, right, [&](uint8_t* span, const auto& l, const auto& r) {
            const int xl = l.x.value, xr = r.x.value;
            // q[0] is u and q[1] is v. The right pixel is drawn too and takes exactly the
            // right-hand values, so in a pixmap 64 texels wide u may be 63 at most at either end;
            // nothing here clamps it. The callback is generic because the source's type depends on
            // the span's width.
            texelsources::withNearestTexels(map, xl, xr, l.q[0].value, r.q[0].value, l.q[1].value, r.q[1].value,
                                            [&](auto texels) { litSpan<Output, Light>(span, xl, xr, texels, l, r); });
        });
    });
}

// Takes any u and v, negative ones included, by reducing them into the pixmap: with a width of 64,
// a left u of -3 starts at column 61.
template <typename Light>
void fillWrappedBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                     TexturedEdge<Light>& right, Transparency transparency) {
    // WrappedTexels takes remainders by width and height, so a zero size must not get that far.
    if (!map.texels || map.width <= 0 || map.height <= 0) {  // nothing to repeat: the edges still move
        forEachRow(row, 0, rows, left, right, [](uint8_t*, const auto&, const auto&) {});
        return;
    }
    withPixelOutput(transparency, [&](auto output) {
        using Output = decltype(output);
        forEachRow(row, rowStepBytes(pitchBytes, 2), rows, left, right, [&](uint8_t* span, const auto& l, const auto& r) {
            const int xl = l.x.value, xr = r.x.value;
            // With a width of 64, u going from 60 to 68 over four steps reads columns 60, 62, 0,
            // 2, 4.
            const texelsources::WrappedTexels texels(map, xl, xr, l.q[0].value, r.q[0].value, l.q[1].value,
                                                     r.q[1].value);
            // This source has no eight-wide form, so unlit spans go pixel by pixel; lit ones may
            // still be lit in eights, their texels fetched singly.
            litSpan<Output, Light>(span, xl, xr, texels, l, r);
        });
    });
}

// The bands of every light the scan converter fills with.
using lighting::ColourLight;
using lighting::IntensityLight;
using lighting::Unlit;
// The template bodies live in this file, so a further light needs its own pair of instantiations
// here.
template void fillNearestBand<Unlit>(uint8_t*, const TexelMap&, int, int, TexturedEdge<Unlit>&,
                                     TexturedEdge<Unlit>&, Transparency);
template void fillNearestBand<IntensityLight>(uint8_t*, const TexelMap&, int, int, TexturedEdge<IntensityLight>&,
                                              TexturedEdge<IntensityLight>&, Transparency);
template void fillNearestBand<ColourLight>(uint8_t*, const TexelMap&, int, int, TexturedEdge<ColourLight>&,
                                           TexturedEdge<ColourLight>&, Transparency);
template void fillWrappedBand<Unlit>(uint8_t*, const TexelMap&, int, int, TexturedEdge<Unlit>&,
                                     TexturedEdge<Unlit>&, Transparency);
template void fillWrappedBand<IntensityLight>(uint8_t*, const TexelMap&, int, int, TexturedEdge<IntensityLight>&,
                                              TexturedEdge<IntensityLight>&, Transparency);
template void fillWrappedBand<ColourLight>(uint8_t*, const TexelMap&, int, int, TexturedEdge<ColourLight>&,
                                           TexturedEdge<ColourLight>&, Transparency);

void fillFast(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX, EdgeStepper& rightX,
              EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV, EdgeStepper& rightV,
              Transparency transparency) {
    UnlitSides sides(leftX, rightX, leftU, rightU, leftV, rightV);
    fillNearestBand<lighting::Unlit>(row, map, pitchBytes, rows, sides.left, sides.right, transparency);
    // Has to come after the fill, which steps both sides once per row: the caller's steppers then
    // stand at the row below the band.
    sides.giveBack(leftX, rightX, leftU, rightU, leftV, rightV);
}

void fillGeneral(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX,
                 EdgeStepper& rightX, EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV,
                 EdgeStepper& rightV, Transparency transparency) {
    UnlitSides sides(leftX, rightX, leftU, rightU, leftV, rightV);
    fillWrappedBand<lighting::Unlit>(row, map, pitchBytes, rows, sides.left, sides.right, transparency);
    sides.giveBack(leftX, rightX, leftU, rightU, leftV, rightV);
}
