// Bands of a textured polygon, lit or not: the three texel choices over the polygon's two
// sides. Private to raster/.
//
// Each side carries u and v, then the light's quantities (none, intensity and highlight,
// or three lights and three highlights). Every band draws `rows` rows from `row` and
// leaves both sides stepped past them. The public fillFast, fillFiltered and fillGeneral
// are the unlit bands.
#pragma once

#include "raster/Lighting.h"
#include "raster/SpanRows.h"

template <typename Light>
using TexturedEdge = SpanEdge<2 + Light::Quantities>;

// Nearest texels; u and v stay inside the pixmap over the whole band.
template <typename Light>
void fillNearestBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                     TexturedEdge<Light>& right, Transparency transparency);
#if defined(KELMIRA_AVX2)
// fillNearestBand sixteen pixels at a time, for a processor with AVX2 and a pixmap that
// nearestsixteens::SixteenNearestTexels::fit; lit spans of fewer than spanlanes::MaxLaneSteps steps.
template <typename Light>
void fillNearestSixteensBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                             TexturedEdge<Light>& right, Transparency transparency);
#endif
// Nearest texels of the repeated pixmap: any coordinates.
template <typename Light>
void fillWrappedBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                     TexturedEdge<Light>& right, Transparency transparency);
// Bilinear texels; u and v inside the pixmap, width and height below MaxFilteredSize.
template <typename Light>
void fillBlendedBand(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, TexturedEdge<Light>& left,
                     TexturedEdge<Light>& right, Transparency transparency);

// The unlit sides from and back to the six steppers of the public fillers.
struct UnlitSides {
    TexturedEdge<lighting::Unlit> left, right;
    UnlitSides(const EdgeStepper& leftX, const EdgeStepper& rightX, const EdgeStepper& leftU, const EdgeStepper& rightU,
               const EdgeStepper& leftV, const EdgeStepper& rightV)
        : left{leftX, {leftU, leftV}}, right{rightX, {rightU, rightV}} {}
    void giveBack(EdgeStepper& leftX, EdgeStepper& rightX, EdgeStepper& leftU, EdgeStepper& rightU,
                  EdgeStepper& leftV, EdgeStepper& rightV) const {
        leftX = left.x;
        rightX = right.x;
        leftU = left.q[0];
        rightU = right.q[0];
        leftV = left.q[1];
        rightV = right.q[1];
    }
};
