// Exact steppers across one span, in the forms the per-pixel loops want. Private to raster/.
//
// Each gives, after k pixels, start + sign * floor(k * |delta| / n): the value an
// EdgeStepper over the same span would give. They differ in how the fraction is kept.
#pragma once

#include "raster/EdgeStepper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace spansteppers {

static_assert((int64_t{-1} >> 1) == -1, "fixed-point values floor with an arithmetic shift");

// Error stepping as written: the error gains the remainder each pixel and pays one unit
// in the direction of sign when it reaches n. Values are in units of `unit` from `origin`
// (a texel address moving by whole rows, say). The scaled steps are chosen without
// branches: under magnification the carries come in no pattern a predictor could follow.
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

inline uint64_t scaledStep(int delta, int n) {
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
// falls by the step, flooring to start - floor(k * |delta| / n). n < 2^16.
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

// A small quantity (a colour channel, a light, a palette value) across a span, kept as
// one 16.48 fixed-point value like FixedPoint. With 48 fraction bits the rounded-up step
// errs by less than k / 2^48 after k pixels, below 1 / n for every n < 2^24 (wider than
// any surface), so the value is exact. |start| and |start + delta| <= MaxQuantity keep
// the value inside 64 bits.
constexpr int MaxQuantity = (1 << 14) - 1;

class SpanQuantity {
public:
    SpanQuantity(int start, int delta, int n)
        : m_value48(start * One + (delta < 0 ? One - 1 : 0)), m_step48((delta < 0 ? -1 : 1) * magnitudeStep(delta, n)) {}
    int value() const { return static_cast<int>(m_value48 >> 48); }
    void step() { m_value48 += m_step48; }

private:
    static constexpr int64_t One = int64_t{1} << 48;
    static int64_t magnitudeStep(int delta, int n) {
        const uint64_t magnitude = static_cast<uint64_t>(std::abs(delta));  // < 2^15
        return static_cast<int64_t>(((magnitude << 48) + static_cast<uint64_t>(n) - 1) / static_cast<uint64_t>(n));
    }

    int64_t m_value48;  // 16.48: value * 2^48 plus the scaled error
    int64_t m_step48;
};

}  // namespace spansteppers
