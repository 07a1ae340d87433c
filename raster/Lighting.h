// How the lit-texture fillers light a texel, and the lighting quantities they carry along
// each span, one pixel at a time or, with SSE2, eight (with AVX2, sixteen). Private to raster/.
//
// The texel's 5-6-5 fields f (red and blue 0..31, green 0..63) are lit one by one. With
// the field's light L in 8.8 (256 = 1.0) and its highlight H in 8.8 of the field's own
// units, the lit field is
//     f' = min(fmax, (f * L + H + 128) >> 8)
// the texture's colour times the light plus the highlight, rounded and saturating per
// channel: the way the light list lights a colour byte (colour times the diffuse sum plus
// the specular byte). A fully lit corner (L = 1.0, no highlight) shows the texture as it
// is: L = 256 gives f, and so does L = 255, what a light of exactly 1.0 may become when
// it is truncated to 8.8 (the rounding makes up the 1 / 256 lost).
//
// A 5-bit field's unit is an 8-bit channel's 8, a 6-bit field's 4: a highlight byte h adds
// 32 h (red, blue) or 64 h (green) in 8.8, and the intensity form's highlight, the mean
// highlight byte times 32, adds itself (red, blue) or twice itself (green).
//
// Every product and sum fits 16 unsigned bits (63 x MaxLight = 64449) but the last, which
// saturates there only where the field saturates anyway: the wide forms compute
// exactly what the one-pixel form does.
#pragma once

#include "display/Target.h"
#include "raster/Raster.h"
#include "raster/SpanLanes.h"
#include "raster/SpanRows.h"
#include "raster/SpanSteppers.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lighting {

constexpr int RoundingHalf = 128;  // 8.8

constexpr int LargestField5 = Field5Mask, LargestField6 = Field6Mask;  // red and blue, green

inline int litField(int field, int light88, int highlight88, int largest) {
    return std::min(largest, (field * light88 + highlight88 + RoundingHalf) >> 8);
}

// The lit texel from the lights and highlights of red, green and blue.
inline uint32_t litTexel(uint32_t texel, const int (&light88)[3], const int (&highlight88)[3]) {
    return packFields565(litField(redField565(texel), light88[0], highlight88[0], LargestField5),
                         litField(greenField565(texel), light88[1], highlight88[1], LargestField6),
                         litField(blueField565(texel), light88[2], highlight88[2], LargestField5));
}

// Quantities values after u and v, each stepped exactly from the left end of the span to
// the right one over `steps` pixels, by one Stepper each: SpanQuantity for one pixel at a
// time, or spanlanes::QuantityLanes for eight (then steps < spanlanes::MaxLaneSteps).
template <typename Stepper, int Quantities>
class CarriedValues {
public:
    template <int K>
    CarriedValues(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps)
        : m_values(make(left, right, steps, std::make_index_sequence<Quantities>{})) {}
    auto operator[](int k) const { return m_values[k].value(); }
    void step() {
        for (Stepper& q : m_values) q.step();
    }

private:
    template <int K, size_t... I>
    static std::array<Stepper, Quantities> make(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps,
                                                std::index_sequence<I...>) {
        return {Stepper(left.q[2 + I].value, right.q[2 + I].value - left.q[2 + I].value, steps)...};
    }
    std::array<Stepper, Quantities> m_values;
};

template <int Quantities>
using SpanValues = CarriedValues<spansteppers::SpanQuantity, Quantities>;

#if defined(__SSE2__)

template <int Quantities>
using LaneValues = CarriedValues<spanlanes::QuantityLanes, Quantities>;

// Eight texels lit field by field, as litTexel does one.
inline __m128i litTexels(__m128i texels, const __m128i (&light88)[3], const __m128i (&highlight88)[3]) {
    // redField565, greenField565, blueField565.
    const __m128i fields[3] = {_mm_srli_epi16(texels, RedShift565),
                               _mm_and_si128(_mm_srli_epi16(texels, GreenShift565), _mm_set1_epi16(Field6Mask)),
                               _mm_and_si128(texels, _mm_set1_epi16(Field5Mask))};
    const int16_t largest[3] = {LargestField5, LargestField6, LargestField5};
    __m128i lit[3];
    for (int c = 0; c < 3; ++c) {
        const __m128i sum = _mm_adds_epu16(_mm_mullo_epi16(fields[c], light88[c]),
                                           _mm_add_epi16(highlight88[c], _mm_set1_epi16(RoundingHalf)));
        lit[c] = _mm_min_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(largest[c]));
    }
    // packFields565.
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(lit[0], RedShift565), _mm_slli_epi16(lit[1], GreenShift565)), lit[2]);
}

#endif

#if defined(KELMIRA_AVX2)

// Sixteen texels lit field by field, as litTexel does one; rounded88: each field's
// highlight88 plus RoundingHalf.
KELMIRA_AVX2 inline __m256i litSixteen(__m256i texels, const __m256i (&light88)[3], const __m256i (&rounded88)[3]) {
    // redField565, greenField565, blueField565.
    const __m256i fields[3] = {_mm256_srli_epi16(texels, RedShift565),
                               _mm256_and_si256(_mm256_srli_epi16(texels, GreenShift565), _mm256_set1_epi16(Field6Mask)),
                               _mm256_and_si256(texels, _mm256_set1_epi16(Field5Mask))};
    const int16_t largest[3] = {LargestField5, LargestField6, LargestField5};
    __m256i lit[3];
    for (int c = 0; c < 3; ++c) {
        const __m256i sum = _mm256_adds_epu16(_mm256_mullo_epi16(fields[c], light88[c]), rounded88[c]);
        lit[c] = _mm256_min_epi16(_mm256_srli_epi16(sum, 8), _mm256_set1_epi16(largest[c]));
    }
    // packFields565.
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(lit[0], RedShift565), _mm256_slli_epi16(lit[1], GreenShift565)),
                           lit[2]);
}

// Quantities values after u and v in sixteen lanes each, plus a constant offset each,
// stepped exactly from the left end of the span to the right one over `steps` <
// spanlanes::MaxLaneSteps pixels, as spanlanes::SixteenQuantityLanes steps one; all share n.
template <int Quantities>
class SixteenLaneValues {
public:
    template <int K>
    KELMIRA_AVX2 SixteenLaneValues(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps, const int (&offsets)[Quantities])
        : m_lastError(_mm256_set1_epi16(static_cast<int16_t>(steps - 1))), m_n(_mm256_set1_epi16(static_cast<int16_t>(steps))) {
        for (int k = 0; k < Quantities; ++k) {
            const spanlanes::SixteenQuantityLanes lanes(left.q[2 + k].value + offsets[k],
                                                        right.q[2 + k].value - left.q[2 + k].value, steps);
            lanes.take(m_value[k], m_error[k], m_whole[k], m_remainder[k], m_sign[k]);
        }
    }
    KELMIRA_AVX2 __m256i operator[](int k) const { return m_value[k]; }
    KELMIRA_AVX2 void step() {
        for (int k = 0; k < Quantities; ++k)
            spanlanes::SixteenQuantityLanes::advance(m_value[k], m_error[k], m_whole[k], m_remainder[k], m_sign[k],
                                                     m_lastError, m_n);
    }

private:
    __m256i m_value[Quantities], m_error[Quantities];
    __m256i m_whole[Quantities], m_remainder[Quantities], m_sign[Quantities];
    __m256i m_lastError, m_n;
};

// A light over one span in sixteen lanes, and the Form that lights texels from it; the
// Form's SixteenOffsets are added to its quantities where they are carried.
template <typename Form, int Quantities>
class SixteenLight {
public:
    template <int K>
    KELMIRA_AVX2 SixteenLight(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps)
        : m_values(left, right, steps, Form::SixteenOffsets) {}
    KELMIRA_AVX2 __m256i apply(__m256i texels) const { return Form::light(texels, m_values); }
    KELMIRA_AVX2 void step() { m_values.step(); }

private:
    SixteenLaneValues<Quantities> m_values;
};

#endif

// Texture only: the texel as it is.
struct Unlit {
    static constexpr int Quantities = 0;
    using Pixels = Unlit;
    using Lanes = Unlit;
    using Sixteens = Unlit;
    Unlit() = default;
    template <int K>
    Unlit(const SpanEdge<K>&, const SpanEdge<K>&, int) {}
    // One texel (uint32_t) or eight (__m128i); sixteen (__m256i) below.
    template <typename Texels>
    Texels apply(Texels texels) const { return texels; }
#if defined(KELMIRA_AVX2)
    KELMIRA_AVX2 __m256i apply(__m256i texels) const { return texels; }
#endif
    void step() {}
};

// A light over one span: its carried values (for one pixel, or eight in lanes), and the
// Form that lights texels from them.
template <typename Form, typename Values>
class CarriedLight {
public:
    template <int K>
    CarriedLight(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps) : m_values(left, right, steps) {}
    // One texel (uint32_t) or eight (__m128i).
    template <typename Texels>
    Texels apply(Texels texels) const { return Form::light(texels, m_values); }
    void step() { m_values.step(); }

private:
    Values m_values;
};

// One intensity for all three fields (8.8, 256 = 1.0) and one highlight, the mean
// highlight byte times 32.
struct IntensityLight {
    static constexpr int Quantities = 2;
    static uint32_t light(uint32_t texel, const SpanValues<2>& v) {
        return litTexel(texel, {v[0], v[0], v[0]}, {v[1], 2 * v[1], v[1]});
    }
    using Pixels = CarriedLight<IntensityLight, SpanValues<2>>;
#if defined(__SSE2__)
    static __m128i light(__m128i texels, const LaneValues<2>& v) {
        return litTexels(texels, {v[0], v[0], v[0]}, {v[1], _mm_add_epi16(v[1], v[1]), v[1]});
    }
    using Lanes = CarriedLight<IntensityLight, LaneValues<2>>;
#endif
#if defined(KELMIRA_AVX2)
    static KELMIRA_AVX2 __m256i light(__m256i texels, const SixteenLaneValues<2>& v) {
        // v[1]: the highlight plus RoundingHalf; green's is twice the highlight plus RoundingHalf.
        const __m256i green = _mm256_sub_epi16(_mm256_add_epi16(v[1], v[1]), _mm256_set1_epi16(RoundingHalf));
        return litSixteen(texels, {v[0], v[0], v[0]}, {v[1], green, v[1]});
    }
    static constexpr int SixteenOffsets[2] = {0, RoundingHalf};
    using Sixteens = SixteenLight<IntensityLight, 2>;
#endif
};

// A light per field (8.8, 256 = 1.0), then a highlight byte per field.
struct ColourLight {
    static constexpr int Quantities = 6;
    static uint32_t light(uint32_t texel, const SpanValues<6>& v) {
        return litTexel(texel, {v[0], v[1], v[2]}, {32 * v[3], 64 * v[4], 32 * v[5]});
    }
    using Pixels = CarriedLight<ColourLight, SpanValues<6>>;
#if defined(__SSE2__)
    static __m128i light(__m128i texels, const LaneValues<6>& v) {
        return litTexels(texels, {v[0], v[1], v[2]}, {_mm_slli_epi16(v[3], 5), _mm_slli_epi16(v[4], 6), _mm_slli_epi16(v[5], 5)});
    }
    using Lanes = CarriedLight<ColourLight, LaneValues<6>>;
#endif
#if defined(KELMIRA_AVX2)
    static KELMIRA_AVX2 __m256i light(__m256i texels, const SixteenLaneValues<6>& v) {
        // The highlight bytes carried RoundingHalf / 32 (red, blue) or / 64 (green) higher.
        return litSixteen(texels, {v[0], v[1], v[2]},
                          {_mm256_slli_epi16(v[3], 5), _mm256_slli_epi16(v[4], 6), _mm256_slli_epi16(v[5], 5)});
    }
    static constexpr int SixteenOffsets[6] = {0, 0, 0, RoundingHalf / 32, RoundingHalf / 64, RoundingHalf / 32};
    using Sixteens = SixteenLight<ColourLight, 6>;
#endif
};

}  // namespace lighting
