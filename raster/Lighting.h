// How the lit-texture fillers light a texel, and the lighting quantities they carry along
// each span. Private to raster/.
//
// A texel's channels are taken apart with the display's extractors (8 bits each, white
// is 255), lit, and packed again. With the light L of a channel and its highlight H, a
// byte, both in 8.8 (L = 256 is 1.0), the lit channel is
//     c' = min(255, (c * L + H) >> 8)
// the texture's colour times the light plus the highlight, saturating per channel: the
// way the light list lights a colour byte (colour times the diffuse sum plus the specular
// byte). A fully lit corner (L = 1.0, no highlight) shows the texture unchanged: with
// L = 256 c' = c, and L = 255 (what a light of exactly 1.0 becomes when it is truncated
// to 8.8) takes at most 1 from c, whose low bits the extractors set, so the packed texel
// is the same.
#pragma once

#include "display/Target.h"
#include "raster/Raster.h"
#include "raster/SpanRows.h"
#include "raster/SpanSteppers.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lighting {

inline int litChannel(int channel, int light88, int highlight88) {
    return std::min(255, (channel * light88 + highlight88) >> 8);
}

// Texture only: the texel as it is.
struct Unlit {
    static constexpr int Quantities = 0;
    template <int K>
    Unlit(const SpanEdge<K>&, const SpanEdge<K>&, int) {}
    uint32_t apply(uint32_t texel) const { return texel; }
    void step() {}
};

// Shared by the two lit forms: Quantities values after u and v, each stepped exactly from
// the left end of the span to the right one over `steps` pixels.
template <int Quantities>
class SpanLights {
public:
    template <int K>
    SpanLights(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps)
        : m_values(make(left, right, steps, std::make_index_sequence<Quantities>{})) {}
    int operator[](int k) const { return m_values[k].value(); }
    void step() {
        for (spansteppers::SpanQuantity& q : m_values) q.step();
    }

private:
    template <int K, size_t... I>
    static std::array<spansteppers::SpanQuantity, Quantities> make(const SpanEdge<K>& left, const SpanEdge<K>& right,
                                                                   int steps, std::index_sequence<I...>) {
        return {spansteppers::SpanQuantity(left.q[2 + I].value, right.q[2 + I].value - left.q[2 + I].value,
                                           steps)...};
    }
    std::array<spansteppers::SpanQuantity, Quantities> m_values;
};

// One intensity for all three channels (8.8, 256 = 1.0) and one highlight, the mean
// highlight byte times 32.
class IntensityLight {
public:
    static constexpr int Quantities = 2;
    template <int K>
    IntensityLight(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps) : m_lights(left, right, steps) {}
    uint32_t apply(uint32_t texel) const {
        const int intensity = m_lights[0];
        const int highlight = 8 * m_lights[1];  // 8.8: the mean highlight byte
        return pack565(litChannel(red565(texel), intensity, highlight),
                       litChannel(green565(texel), intensity, highlight),
                       litChannel(blue565(texel), intensity, highlight));
    }
    void step() { m_lights.step(); }

private:
    SpanLights<2> m_lights;
};

// A light per channel (8.8, 256 = 1.0), then a highlight byte per channel.
class ColourLight {
public:
    static constexpr int Quantities = 6;
    template <int K>
    ColourLight(const SpanEdge<K>& left, const SpanEdge<K>& right, int steps) : m_lights(left, right, steps) {}
    uint32_t apply(uint32_t texel) const {
        return pack565(litChannel(red565(texel), m_lights[0], 256 * m_lights[3]),
                       litChannel(green565(texel), m_lights[1], 256 * m_lights[4]),
                       litChannel(blue565(texel), m_lights[2], 256 * m_lights[5]));
    }
    void step() { m_lights.step(); }

private:
    SpanLights<6> m_lights;
};

}  // namespace lighting
