// The rasterizer's public interface: polygon scan conversion with its span fillers
// (textured, lit textured, flat and corner-coloured), outlines and sprites.
//
// raster/ knows nothing of cameras, objects or pixmap tables. A caller gives it an
// integer screen outline, one record per outline vertex (texture coordinates, lighting,
// colours) and, for the textured kinds, a TexelMap: the texels of one pixmap, lent whole
// for the duration of the call. Everything else comes from the display's current target
// (display/Target.h): its width and height (outlines are clamped to them), pitch, bytes
// per pixel, 16-bit layout and row access, through which the pixels are written. Textures
// are drawn on 16-bit targets only; colours and outlines on 8-bit ones too, as palette
// indices.
//
// The main camera calls these for each polygon it has clipped and projected, with the
// filter the frame redraw chose for the frame.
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

// A lit textured polygon's vertex: u, v, then one intensity for all three channels and a
// highlight. The intensity is 8.8 (256 = the texture as it is, up to MaxIntensity, about
// four times as bright); the highlight is the mean of a highlight colour's three bytes
// times 32, and adds that mean to every channel (see raster/Lighting.h).
struct LitTextureVertex {
    int32_t u;
    int32_t v;
    int32_t intensity;
    int32_t highlight;
};
static_assert(sizeof(LitTextureVertex) == 16, "the camera's 16-byte lit records");
constexpr int MaxIntensity = 1023;
constexpr int MaxHighlight = 255 * 32;

// A colour-lit textured polygon's vertex: u, v, a light per channel (red, green, blue;
// 8.8, 256 = the texture as it is, held to [0, MaxLight], four times as bright) and a
// highlight byte per channel added to it.
struct ColourLitTextureVertex {
    int32_t u;
    int32_t v;
    int32_t light[3];
    uint8_t highlight[3];
    uint8_t padding;
};
static_assert(sizeof(ColourLitTextureVertex) == 24, "the camera's 24-byte lit records");
constexpr int MaxLight = 1023;

// A colour as three bytes, the camera's form of a flat or a corner colour.
struct RgbColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
static_assert(sizeof(RgbColour) == 3, "corner colours are 3 bytes each");

// The texels of one pixmap: width x height 16-bit 5-6-5 values, rows top first, each row
// `width` texels long and directly after the previous one. The caller keeps the pixels
// locked (a pixmap loan of all its rows) while any fill function runs.
struct TexelMap {
    const uint16_t* texels;
    int width;
    int height;
};

enum class Transparency { Opaque, ZeroIsTransparent };

// The texels a textured span shows: the nearest ones while the view moves, bilinear
// blends of four once it has come to rest (for pixmaps below MaxFilteredSize a side).
enum class Filter { Moving, AtRest };

// Fills one convex outline of `count` vertices (the closing copy after the last vertex,
// if any, is not counted). The outline and its records are modified in place: vertices
// are clamped to the current target and repeated vertices are removed together with
// their records. Draws nothing on an 8-bit target or for an empty TexelMap.
void fillTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map, TextureVertex* records,
                         Transparency transparency, Filter filter);
// The same with the texture lit per pixel from lighting carried across the polygon like
// u and v (see raster/Lighting.h for the arithmetic). Transparency goes by the texel.
void fillLitTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map, LitTextureVertex* records,
                            Transparency transparency, Filter filter);
void fillColourLitTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map,
                                  ColourLitTextureVertex* records, Transparency transparency, Filter filter);

// The same walk without texture: one colour (the display's packed pixel of it: 5-6-5, or
// the palette index on an 8-bit target), a colour per vertex carried across exactly on a
// 16-bit target, or a palette value per vertex carried across on an 8-bit one. Each
// draws nothing on the other depth.
void fillFlatPolygon(ScreenPoint* outline, int count, RgbColour colour);
void fillCornerColourPolygon(ScreenPoint* outline, int count, RgbColour* colours);
void fillPaletteValuePolygon(ScreenPoint* outline, int count, int* paletteValues);

// The closed outline's edges as one-pixel lines in one colour, each edge including both
// of its ends, so that corners have no gaps; one vertex is one pixel. Clamped and
// deduplicated like the fills.
void drawOutline(ScreenPoint* outline, int count, RgbColour colour);

// The pixmap scaled to width x height pixels with its top-left pixel at (left, top),
// clipped to the target: screen column left + k shows texel column
// floor(k * map.width / width), likewise for rows. Nearest texels, 16-bit targets only.
void fillSprite(int left, int top, int width, int height, const TexelMap& map, Transparency transparency);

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
