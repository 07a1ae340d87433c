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

#if defined(KELMIRA_AVX2)

// The same in the sixteen 16-bit lanes of an AVX2 register: lane j stands at pixel 16 m + j
// after m steps. Values must stay within +-MaxLaneValue / 2, which the sixteen-pixel step
// cannot push past 16 bits.
class SixteenQuantityLanes {
public:
    // 1 <= steps < MaxLaneSteps; |start| and |start + delta| <= MaxLaneValue / 2.
    KELMIRA_AVX2 SixteenQuantityLanes(int start, int delta, int steps) {
        EdgeStepper pixel;
        pixel.setUp(start, delta, steps);
        alignas(32) int16_t values[16], errors[16];
        for (int j = 0; j < 16; ++j, pixel.step()) {
            values[j] = static_cast<int16_t>(pixel.value);
            errors[j] = static_cast<int16_t>(pixel.error);
        }
        m_value = _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
        m_error = _mm256_load_si256(reinterpret_cast<const __m256i*>(errors));
        // Sixteen pixels: 16 whole steps, and 16 remainders, of which every n pay one more.
        const int sixteenRemainders = 16 * pixel.remainder;
        m_whole = _mm256_set1_epi16(static_cast<int16_t>(16 * pixel.whole + pixel.sign * (sixteenRemainders / steps)));
        m_remainder = _mm256_set1_epi16(static_cast<int16_t>(sixteenRemainders % steps));
        m_lastError = _mm256_set1_epi16(static_cast<int16_t>(steps - 1));
        m_n = _mm256_set1_epi16(static_cast<int16_t>(steps));
        m_sign = _mm256_set1_epi16(static_cast<int16_t>(pixel.sign));
    }
    KELMIRA_AVX2 __m256i value() const { return m_value; }
    KELMIRA_AVX2 void step() {
        m_error = _mm256_add_epi16(m_error, m_remainder);
        const __m256i carry = _mm256_cmpgt_epi16(m_error, m_lastError);  // error >= n
        m_error = _mm256_sub_epi16(m_error, _mm256_and_si256(carry, m_n));
        m_value = _mm256_add_epi16(_mm256_add_epi16(m_value, m_whole), _mm256_and_si256(carry, m_sign));
    }

private:
    __m256i m_value, m_error;
    __m256i m_whole, m_remainder, m_lastError, m_n, m_sign;
};

#endif

}  // namespace spanlanes

#endif
