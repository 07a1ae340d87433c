// The nearest-texel span fillers: fast (coordinates known to stay inside the pixmap)
// and general (coordinates wrap, so the pixmap repeats).
#include "raster/SpanRows.h"

namespace {

using spanrows::forEachRow;
using spanrows::withPixelOutput;

// Reduces value into [0, size); size > 0.
int wrapInto(int value, int size) {
    const int reduced = value % size;
    return reduced < 0 ? reduced + size : reduced;
}

// Nearest texel, exact stepping. The caller guarantees u, v stay inside the pixmap.
template <typename Output>
void fastSpan(uint8_t* row, const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv) {
    const int dx = xr - xl;
    const int steps = dx > 0 ? dx : 1;
    EdgeStepper u, v;
    u.setUp(0, ru - lu, steps);
    v.setUp(0, rv - lv, steps);
    const ptrdiff_t width = map.width;
    const ptrdiff_t wholeStep = u.whole + width * v.whole;
    ptrdiff_t texel = lu + width * lv;
    // After k pixels: texel == (lu + su floor(k |ru - lu| / dx)) + width (lv + sv floor(k |rv - lv| / dx)).
    for (int x = xl;; ++x) {
        Output::write(row, x, map.texels[texel]);
        if (x == xr) break;
        texel += wholeStep;
        u.carry(texel, ptrdiff_t{1});
        v.carry(texel, width);
    }
}

// Nearest texel, exact stepping, with u and v kept reduced into the pixmap: the whole
// steps are reduced once per span, so each pixel needs one correction at most.
template <typename Output>
void generalSpan(uint8_t* row, const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv) {
    const int dx = xr - xl;  // with dx == 0 the one pixel takes the left values
    const int width = map.width;
    const int height = map.height;
    EdgeStepper u, v;
    u.setUp(0, ru - lu, dx);
    v.setUp(0, rv - lv, dx);
    const int uWhole = wrapInto(u.whole, width);
    const int vWhole = wrapInto(v.whole, height);
    int uTexel = wrapInto(lu, width);
    int vTexel = wrapInto(lv, height);
    // After k pixels: uTexel == (lu + su floor(k |ru - lu| / dx)) mod width, likewise vTexel.
    for (int x = xl;; ++x) {
        Output::write(row, x, map.texels[uTexel + static_cast<ptrdiff_t>(width) * vTexel]);
        if (x == xr) break;
        uTexel += uWhole;  // now in [0, 2 width - 2]; the carry moves it by at most one
        u.carry(uTexel, 1);
        if (uTexel >= width) uTexel -= width;
        else if (uTexel < 0) uTexel += width;
        vTexel += vWhole;
        v.carry(vTexel, 1);
        if (vTexel >= height) vTexel -= height;
        else if (vTexel < 0) vTexel += height;
    }
}

}  // namespace

void fillFast(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX, EdgeStepper& rightX,
              EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV, EdgeStepper& rightV,
              Transparency transparency) {
    withPixelOutput(transparency, [&](auto output) {
        using Output = decltype(output);
        forEachRow(row, pitchBytes, rows, leftX, rightX, leftU, rightU, leftV, rightV,
                   [&](uint8_t* span, int xl, int xr, int lu, int ru, int lv, int rv) {
                       fastSpan<Output>(span, map, xl, xr, lu, ru, lv, rv);
                   });
    });
}

void fillGeneral(uint8_t* row, const TexelMap& map, int pitchBytes, int rows, EdgeStepper& leftX,
                 EdgeStepper& rightX, EdgeStepper& leftU, EdgeStepper& rightU, EdgeStepper& leftV,
                 EdgeStepper& rightV, Transparency transparency) {
    if (!map.texels || map.width <= 0 || map.height <= 0) {  // nothing to repeat: the edges still move
        forEachRow(row, pitchBytes, rows, leftX, rightX, leftU, rightU, leftV, rightV, [](uint8_t*, int, int, int, int, int, int) {});
        return;
    }
    withPixelOutput(transparency, [&](auto output) {
        using Output = decltype(output);
        forEachRow(row, pitchBytes, rows, leftX, rightX, leftU, rightU, leftV, rightV,
                   [&](uint8_t* span, int xl, int xr, int lu, int ru, int lv, int rv) {
                       generalSpan<Output>(span, map, xl, xr, lu, ru, lv, rv);
                   });
    });
}
