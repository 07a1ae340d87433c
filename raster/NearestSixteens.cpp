// The nearest-texel bands, lit or not, sixteen pixels at a time with AVX2; kept apart from
// the other forms, whose span loops the compiler then inlines as before.
#include "raster/NearestSixteens.h"
#include "raster/TexturedBands.h"

#if defined(KELMIRA_AVX2)

// Fills a band of rows with nearest texels: the transparency picks a pixel writer, the rows are
// walked between the two edges, and each span goes to nearestSpan. Nothing here checks its
// preconditions: the CPU has AVX2, the coordinates stay inside the pixmap, the pixmap satisfies
// SixteenNearestTexels::fit, and lit spans have fewer than spanlanes::MaxLaneSteps steps.
template <typename Light>
void fillNearestSixteensBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                             TexturedEdge<Light>& right, Transparency transparency) {
    // Only the type of output is used, so the writer is fixed at compile time inside the span
    // loops.
    spanrows::withPixelOutput(transparency, [&](auto output) {
        using Output = decltype(output);
        spanrows::forEachRow(row, spanrows::rowStepBytes(pitchBytes, 2), rows, left, right,
                             [&](uint8_t* span, const auto& l, const auto& r) {
                                 // The pixel at r's x is drawn too: x from 10 to 30 gives one
                                 // group of sixteen (10 to 25), then a last one of five (26 to
                                 // 30).
                                 nearestsixteens::nearestSpan<Output, Light>(span, map, l, r);
                             });
    });
}

using lighting::ColourLight;
using lighting::IntensityLight;
using lighting::Unlit;
// The template's body is in this source file, so a further light needs its own instantiation here
// to link from elsewhere, and a Sixteens type.
template void fillNearestSixteensBand<Unlit>(uint8_t*, const TexelMap&, int, int, TexturedEdge<Unlit>&,
                                             TexturedEdge<Unlit>&, Transparency);
template void fillNearestSixteensBand<IntensityLight>(uint8_t*, const TexelMap&, int, int,
                                                      TexturedEdge<IntensityLight>&, TexturedEdge<IntensityLight>&,
                                                      Transparency);
template void fillNearestSixteensBand<ColourLight>(uint8_t*, const TexelMap&, int, int, TexturedEdge<ColourLight>&,
                                                   TexturedEdge<ColourLight>&, Transparency);

#endif
