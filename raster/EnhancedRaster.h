// The enhanced picture's rasterizer: polygons drawn with per-pixel depth, textures mapped
// perspective-correctly and filtered in both axes, and the filter that brings a frame drawn
// at a multiple of the view's resolution down to it.
//
// The faithful picture (raster/Raster.h) is what the viewer always drew: outlines truncated
// to whole pixels, texture coordinates carried affinely across the screen, a painter's sort
// alone deciding what hides what. These fills take the same per-vertex records and draw
// into the same target (display/Target.h, 16-bit only), but
// - vertices keep 1/256 of a pixel, and a pixel is drawn when its centre lies inside the
//   polygon, left and top edges included, right and bottom ones not: polygons that share
//   an edge cover every pixel along it once;
// - each pixel's inverse depth d / z (2^30 on the near plane) is tested against DepthRows:
//   a pixel is drawn when it is nearer than what is there, or as near to within
//   1 / 2^DepthToleranceShift of its depth, so that the later of two coplanar polygons
//   wins as with the painter alone;
// - u / z, v / z and 1 / z are carried across the screen, where they are affine, and u and
//   v are divided out every PerspectiveSpanPixels pixels, or fewer where the depth changes
//   faster (so that the affine steps between err by about a quarter pixel at most);
// - texel k is centred on u = k: the nearest texel of u is floor(u + 1/2), and the bilinear
//   blend at u mixes texels floor(u) and floor(u) + 1 by the fraction of u, so the two
//   agree where they meet, in both axes.
// Polygons are convex outlines, drawn whole where their vertices' quantities lie on one
// plane, else as the fan of triangles from the first vertex.
#pragma once

#include "raster/Raster.h"

#include <cstdint>

// Which picture a frame is drawn in: the faithful one, exactly as the viewer always drew
// it, or the enhanced one of these fills.
enum class Picture { Faithful, Enhanced };

// A vertex of a polygon drawn with depth: its place on the target in pixels (fractions
// kept), and d / z, its inverse depth (1 on the near plane, smaller farther away).
struct DepthPoint {
    float x;
    float y;
    float inverseDepth;
};

// The depth values of the target's rows: 0 where nothing has been drawn, else the inverse
// depth of what was drawn there, scaled by DepthScale.
class DepthRows {
public:
    // Columns x0..x1 of row y, or null where there is no depth to test (nothing is drawn).
    virtual uint32_t* depthRow(int x0, int x1, int y) = 0;
    // The same for a caller that writes every one of those values (what it draws, 0 where it
    // draws nothing). fresh says that nothing has been drawn there yet: the values may then
    // be anything, and need not have been cleared.
    virtual uint32_t* depthRowToWrite(int x0, int x1, int y, bool& fresh) {
        fresh = false;
        return depthRow(x0, x1, y);
    }

protected:
    ~DepthRows() = default;
};

constexpr uint32_t DepthScale = uint32_t{1} << 30;
constexpr int DepthToleranceShift = 12;
constexpr int PerspectiveSpanPixels = 16;

// The records are those of the faithful fills, but u and v are in 1/256 texels (24.8) and
// are not changed; `count` vertices of each, the first `count` of points giving their places.
void fillTexturedPolygonWithDepth(const DepthPoint* points, int count, const TexelMap& map,
                                  const TextureVertex* records, Transparency transparency, Filter filter,
                                  DepthRows& depth);
void fillLitTexturedPolygonWithDepth(const DepthPoint* points, int count, const TexelMap& map,
                                     const LitTextureVertex* records, Transparency transparency, Filter filter,
                                     DepthRows& depth);
void fillColourLitTexturedPolygonWithDepth(const DepthPoint* points, int count, const TexelMap& map,
                                           const ColourLitTextureVertex* records, Transparency transparency,
                                           Filter filter, DepthRows& depth);
void fillFlatPolygonWithDepth(const DepthPoint* points, int count, RgbColour colour, DepthRows& depth);
void fillCornerColourPolygonWithDepth(const DepthPoint* points, int count, const RgbColour* colours,
                                      DepthRows& depth);

// Largest internal resolution multiple the filter below takes.
constexpr int LargestResolutionMultiple = 3;

// Writes onto the current 16-bit target (its width x height) the frame drawn at `multiple`
// times its resolution: each target pixel is the rounded mean of its multiple x multiple
// frame pixels, channel by channel in the target's 16-bit layout. `frame` holds
// multiple * width pixels per row, multiple * height rows.
void filterDownFrame(const uint16_t* frame, int multiple);
