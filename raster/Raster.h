// The rasterizer's public interface: textured polygon scan conversion and the span fillers.
//
// raster/ knows nothing of cameras, objects or pixmap tables. A caller gives it an
// integer screen outline, one texture record per outline vertex and a TexelMap: the
// texels of one pixmap, lent whole for the duration of the call. Everything else comes
// from the display's current target (display/Target.h): its width and height (the
// outline is clamped to them), pitch, bytes per pixel, 16-bit layout and row access,
// through which the pixels are written. Only 16-bit targets are drawn on.
//
// The main camera calls fillTexturedPolygon for each textured polygon it has clipped and
// projected; the window procedure sets the view motion before each redraw.
#pragma once

#include "raster/EdgeStepper.h"

#include <cstdint>

// One vertex of a screen outline, in whole pixels (x right, y down).
struct ScreenPoint {
    int32_t x;
    int32_t y;
};

// The per-vertex record that travels with each outline vertex: the texel column u and
// row v, then 16 bytes that the rasterizer carries along but never reads.
struct TextureVertex {
    int32_t u;
    int32_t v;
    int32_t unread[4];
};
static_assert(sizeof(TextureVertex) == 24, "the camera's clipped records are 24 bytes each");

// The texels of one pixmap: width x height 16-bit 5-6-5 values, rows top first, each row
// `width` texels long and directly after the previous one. The caller keeps the pixels
// locked (a pixmap loan of all its rows) while any fill function runs.
struct TexelMap {
    const uint16_t* texels;
    int width;
    int height;
};

enum class Transparency { Opaque, ZeroIsTransparent };

// Whether the view is moving (nearest-texel spans) or at rest (bilinear spans). The
// window procedure sets it before each redraw; module-wide, like the display's target.
enum class ViewMotion { Moving, AtRest };
void setViewMotion(ViewMotion motion);
ViewMotion viewMotion();

// Fills one convex outline of `count` vertices (the closing copy after the last vertex,
// if any, is not counted). The outline and its records are modified in place: vertices
// are clamped to the current target and repeated vertices are removed together with
// their records. Draws nothing on an 8-bit target or for an empty TexelMap.
void fillTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map, TextureVertex* records,
                         Transparency transparency);

// The span fillers draw `rows` rows starting at `row` (the first row's pixel 0, as the
// target's row access gives it; later rows follow at the pitch rounded down to even).
// Each row covers the columns leftX..rightX inclusive (nothing when rightX < leftX);
// after each row all six steppers take one step. Pixels are converted to 5-5-5 when
// the target uses that layout.
//
// fillFast and fillFiltered require every u inside [0, width) and every v inside
// [0, height) over the band; fillFiltered also needs width and height below
// MaxFilteredSize. fillGeneral takes any coordinates and repeats the pixmap.
constexpr int MaxFilteredSize = 1 << 22;  // keeps width * 256 inside an int

void fillFast(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX, EdgeStepper& rightX,
              EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV, EdgeStepper& rightV,
              Transparency transparency);
void fillFiltered(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX,
                  EdgeStepper& rightX, EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV,
                  EdgeStepper& rightV, Transparency transparency);
void fillGeneral(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX,
                 EdgeStepper& rightX, EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV,
                 EdgeStepper& rightV, Transparency transparency);
