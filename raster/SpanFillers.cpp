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

// How the fast filler carries a span coordinate. Each gives, after k pixels,
// start + sign * floor(k * |delta| / n) exactly, in units of `unit` texels from `origin`:
// u counts columns from 0; v moves a pointer to its row's first texel by whole rows.
// The scaled steps are chosen without branches: under magnification the carries come
// in no pattern a predictor could follow.

// Error stepping as written: the error gains the remainder each pixel and pays one
// unit in the direction of sign when it reaches n.
template <typename Value>
class ErrorStepped {
public:
    ErrorStepped(Value origin, int start, const EdgeStepper& s, ptrdiff_t unit)
        : m_value(origin + start * unit), m_whole(s.whole * unit), m_carried((s.whole + s.sign) * unit),
          m_remainder(s.remainder), m_n(s.n) {}
    Value value() const { return m_value; }
    void step() {
        m_error += m_remainder;
        const bool carry = m_error >= m_n;
        m_error -= carry ? m_n : 0;
        m_value += carry ? m_carried : m_whole;
    }

private:
    Value m_value;
    ptrdiff_t m_whole, m_carried;
    int32_t m_error = 0, m_remainder, m_n;
};

// The same carries with n scaled to 2^32: the step becomes the 32.32 fixed-point number
// ceil(|delta| * 2^32 / n), whose integer half is the whole step and whose fraction the
// error gains per pixel, carrying when the addition wraps. Rounding up adds less than
// k / 2^32 after k pixels, below 1 / n while k <= n < 2^16: too little to move
// floor(k * |delta| / n) past the next integer, so the carries are exact.
constexpr int MaxScaledSteps = (1 << 16) - 1;

uint64_t scaledStep(int delta, int n) {
    const uint64_t magnitude = static_cast<uint64_t>(std::abs(static_cast<int64_t>(delta)));
    return ((magnitude << 32) + static_cast<uint64_t>(n) - 1) / static_cast<uint64_t>(n);
}

template <typename Value>
class ScaledStepped {
public:
    ScaledStepped(Value origin, int start, int delta, int n, ptrdiff_t unit)
        : m_value(origin + start * unit), m_carry((delta < 0 ? -1 : 1) * unit) {
        const uint64_t step = scaledStep(delta, n);
        m_whole = static_cast<ptrdiff_t>(step >> 32) * m_carry;
        m_increment = static_cast<uint32_t>(step);
    }
    Value value() const { return m_value; }
    void step() {
        const bool carry = __builtin_add_overflow(m_fraction, m_increment, &m_fraction);
        m_value += m_whole + (m_carry & -static_cast<ptrdiff_t>(carry));
    }

private:
    Value m_value;
    ptrdiff_t m_carry, m_whole;
    uint32_t m_fraction = 0, m_increment;
};

// The scaled carries for columns, kept as one 32.32 fixed-point value so that they reach
// the integer half by themselves. Going down, the value starts just below start + 1 and
// falls by the step, flooring to start - floor(k * |delta| / n).
class FixedPoint {
public:
    FixedPoint(int start, int delta, int n)
        : m_value32(static_cast<int64_t>(start) * (int64_t{1} << 32) + (delta < 0 ? 0xFFFFFFFF : 0)),
          m_step32((delta < 0 ? -1 : 1) * static_cast<int64_t>(scaledStep(delta, n))) {}
    ptrdiff_t value() const { return static_cast<ptrdiff_t>(m_value32 >> 32); }
    void step() { m_value32 += m_step32; }

private:
    int64_t m_value32;  // 32.32: value * 2^32 plus the scaled error
    int64_t m_step32;
};
static_assert((int64_t{-1} >> 1) == -1, "fixed-point values floor with an arithmetic shift");

// Nearest texel, exact stepping. The caller guarantees u, v stay inside the pixmap.
template <typename Output, typename Column, typename Row>
void fastSpan(uint8_t* row, int xl, int xr, Column u, Row texelRow) {
    for (int x = xl;; ++x) {
        Output::write(row, x, texelRow.value()[u.value()]);
        if (x == xr) break;
        u.step();
        texelRow.step();
    }
}

template <typename Output>
void fastSpan(uint8_t* row, const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv) {
    const int dx = xr - xl;
    const int steps = dx > 0 ? dx : 1;
    using Texels = const uint16_t*;
    if (steps <= MaxScaledSteps) {
        fastSpan<Output>(row, xl, xr, FixedPoint(lu, ru - lu, steps),
                         ScaledStepped<Texels>(map.texels, lv, rv - lv, steps, map.width));
        return;
    }
    EdgeStepper u, v;
    u.setUp(0, ru - lu, steps);
    v.setUp(0, rv - lv, steps);
    fastSpan<Output>(row, xl, xr, ErrorStepped<ptrdiff_t>(0, lu, u, 1), ErrorStepped<Texels>(map.texels, lv, v, map.width));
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
