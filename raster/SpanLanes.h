// Eight pixels at a time: small quantities carried across a span in the eight 16-bit lanes
// of an SSE2 register, exactly as an EdgeStepper would carry them pixel by pixel. Private
// to raster/; only where SSE2 (or the web build's emulation of it) is there.
#pragma once

#include "raster/Avx2.h"
#include "raster/EdgeStepper.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <cstdlib>

namespace spanlanes {

// Spans of fewer steps keep every error, and an error plus its eight-pixel remainder,
// below 2^15, so signed 16-bit compares hold. Values must stay within +-MaxLaneValue,
// which the eight-pixel step cannot push past 16 bits either.
constexpr int MaxLaneSteps = 1 << 14;
constexpr int MaxLaneValue = 1 << 13;

// Lane j stands at pixel 8 m + j after m steps: value == start + sign floor((8 m + j) |delta| / n).
// Each step moves all eight by eight pixels: by the whole of 8 |delta| / n, and by one more
// where the lane's error reaches n.
class QuantityLanes {
public:
    // 1 <= steps < MaxLaneSteps; |start| and |start + delta| <= MaxLaneValue.
    QuantityLanes(int start, int delta, int steps) {
        EdgeStepper pixel;
        pixel.setUp(start, delta, steps);
        alignas(16) int16_t values[8], errors[8];
        for (int j = 0; j < 8; ++j, pixel.step()) {
            values[j] = static_cast<int16_t>(pixel.value);
            errors[j] = static_cast<int16_t>(pixel.error);
        }
        m_value = _mm_load_si128(reinterpret_cast<const __m128i*>(values));
        m_error = _mm_load_si128(reinterpret_cast<const __m128i*>(errors));
        // Eight pixels: 8 whole steps, and 8 remainders, of which every n pay one more.
        const int eightRemainders = 8 * pixel.remainder;
        m_whole = _mm_set1_epi16(static_cast<int16_t>(8 * pixel.whole + pixel.sign * (eightRemainders / steps)));
        m_remainder = _mm_set1_epi16(static_cast<int16_t>(eightRemainders % steps));
        m_lastError = _mm_set1_epi16(static_cast<int16_t>(steps - 1));
        m_n = _mm_set1_epi16(static_cast<int16_t>(steps));
        m_sign = _mm_set1_epi16(static_cast<int16_t>(pixel.sign));
    }
    __m128i value() const { return m_value; }
    void step() {
        m_error = _mm_add_epi16(m_error, m_remainder);
        const __m128i carry = _mm_cmpgt_epi16(m_error, m_lastError);  // error >= n
        m_error = _mm_sub_epi16(m_error, _mm_and_si128(carry, m_n));
        m_value = _mm_add_epi16(_mm_add_epi16(m_value, m_whole), _mm_and_si128(carry, m_sign));
    }

private:
    __m128i m_value, m_error;
    __m128i m_whole, m_remainder, m_lastError, m_n, m_sign;
};

// b steps of an EdgeStepper s at once: the value moves by whole, and by s.sign once more
// where the error, grown by remainder, reaches s.n. From one step, doubled to 2, 4, 8 ...
// without a division: 2b steps owe twice the remainder, of which n pay one more.
struct MultiStep {
    int whole, remainder;
    static MultiStep one(const EdgeStepper& s) { return {s.whole, s.remainder}; }
    MultiStep doubled(const EdgeStepper& s) const {
        // Without a branch: whether the doubled remainder carries is as likely as not.
        const int twice = 2 * remainder;
        const int carry = -static_cast<int>(twice >= s.n);
        return {2 * whole + (carry & s.sign), twice - (carry & s.n)};
    }
};

#if defined(KELMIRA_AVX2)

// The same in the sixteen 16-bit lanes of an AVX2 register: lane j stands at pixel 16 m + j
// after m steps. The lanes add modulo 2^16, so a lane holds its exact value wherever that
// fits 16 signed bits: on every pixel of the span, since the values there lie between its
// ends. Lanes past the span's end may wrap; callers write none of them.
class SixteenQuantityLanes {
public:
    // 1 <= steps < MaxLaneSteps; |start| and |start + delta| < 2^15.
    KELMIRA_AVX2 SixteenQuantityLanes(int start, int delta, int steps) {
        EdgeStepper pixel;
        pixel.setUp(start, delta, steps);
        m_lastError = _mm256_set1_epi16(static_cast<int16_t>(steps - 1));
        m_n = _mm256_set1_epi16(static_cast<int16_t>(steps));
        m_sign = _mm256_set1_epi16(static_cast<int16_t>(pixel.sign));
        // Lane j takes j steps, b = 1, 2, 4, 8 at a time as j's binary digits say.
        m_value = _mm256_set1_epi16(static_cast<int16_t>(start));
        m_error = _mm256_setzero_si256();
        const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        MultiStep steps16 = MultiStep::one(pixel);
        for (int b = 1; b < 16; b *= 2, steps16 = steps16.doubled(pixel)) {
            const __m256i digit = _mm256_set1_epi16(static_cast<int16_t>(b));
            const __m256i takes = _mm256_cmpeq_epi16(_mm256_and_si256(lane, digit), digit);
            advance(_mm256_and_si256(takes, _mm256_set1_epi16(static_cast<int16_t>(steps16.whole))),
                    _mm256_and_si256(takes, _mm256_set1_epi16(static_cast<int16_t>(steps16.remainder))));
        }
        m_whole = _mm256_set1_epi16(static_cast<int16_t>(steps16.whole));
        m_remainder = _mm256_set1_epi16(static_cast<int16_t>(steps16.remainder));
    }
    KELMIRA_AVX2 __m256i value() const { return m_value; }
    KELMIRA_AVX2 void step() { advance(m_whole, m_remainder); }
    // Lanes (value, error) moved on by whole, and by sign once more where the error, grown by
    // remainder, reaches n (lastError is n - 1).
    static KELMIRA_AVX2 void advance(__m256i& value, __m256i& error, __m256i whole, __m256i remainder, __m256i sign,
                                     __m256i lastError, __m256i n) {
        error = _mm256_add_epi16(error, remainder);
        const __m256i carry = _mm256_cmpgt_epi16(error, lastError);  // error >= n
        error = _mm256_sub_epi16(error, _mm256_and_si256(carry, n));
        value = _mm256_add_epi16(_mm256_add_epi16(value, whole), _mm256_and_si256(carry, sign));
    }
    // The lanes as they stand, and what each step adds, for a caller that steps them itself.
    KELMIRA_AVX2 void take(__m256i& value, __m256i& error, __m256i& whole, __m256i& remainder, __m256i& sign) const {
        value = m_value;
        error = m_error;
        whole = m_whole;
        remainder = m_remainder;
        sign = m_sign;
    }

private:
    KELMIRA_AVX2 void advance(__m256i whole, __m256i remainder) {
        advance(m_value, m_error, whole, remainder, m_sign, m_lastError, m_n);
    }

    __m256i m_value, m_error;
    __m256i m_whole, m_remainder, m_lastError, m_n, m_sign;
};

#endif

}  // namespace spanlanes

#endif
