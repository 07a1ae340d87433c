// Exact integer interpolation of one quantity (x, u or v) along an edge or a span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Carries a value from `start` to `start + delta` in `n` equal steps without
// fractions: whole is the truncated quotient, remainder piles up in error and
// pays one extra unit in the direction of sign each time it reaches n.
//
// After k steps: value == start + sign * floor(k * |delta| / n), exactly the
// true value truncated toward the start. With n == 0 every step adds delta.
struct EdgeStepper {
    int32_t value;
    int32_t whole;
    int32_t remainder;
    int32_t error;
    int32_t n;
    int32_t sign;

    // n >= 0. |delta| must fit in an int (callers keep coordinates bounded).
    void setUp(int start, int delta, int steps) {
        value = start;
        error = 0;
        n = steps;
        if (steps == 0) {
            whole = delta;
            remainder = 0;
            sign = 0;
            return;
        }
        whole = delta / steps;
        remainder = std::abs(delta - whole * steps);  // |delta| % steps: the quotient truncates toward zero
        sign = delta >= 0 ? 1 : -1;
    }

    void step() {
        value += whole;
        error += remainder;
        if (error >= n) {
            error -= n;
            value += sign;
        }
    }

    // The fractional half of step() for a stepper set up with start 0, applied to a
    // texel address that moves `unit` elements per unit of value. The whole part is
    // folded into the caller's fixed address increment.
    template <typename Address>
    void carry(Address& address, Address unit) {
        error += remainder;
        if (error >= n) {
            error -= n;
            address += sign * unit;
        }
    }

    // The value after k more steps, without taking them.
    int64_t valueAfter(int k) const {
        if (n == 0) return value + static_cast<int64_t>(k) * whole;
        const int64_t owed = error + static_cast<int64_t>(k) * remainder;
        return value + static_cast<int64_t>(k) * whole + (owed / n) * sign;
    }

    // k steps at once, as k calls of step() would leave it.
    void skip(int k) {
        if (n == 0) {
            value = static_cast<int32_t>(value + static_cast<int64_t>(k) * whole);
            return;
        }
        const int64_t owed = error + static_cast<int64_t>(k) * remainder;
        value = static_cast<int32_t>(value + static_cast<int64_t>(k) * whole + (owed / n) * sign);
        error = static_cast<int32_t>(owed % n);
    }
};

static_assert(sizeof(EdgeStepper) == 24, "six 32-bit fields");
