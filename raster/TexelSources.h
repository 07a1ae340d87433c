// The three ways of picking a span's texels, and the one span loop that lights and writes
// them. Private to raster/.
//
// A texel source stands at the span's first pixel and moves one pixel on with step();
// value() is the 5-6-5 texel for the pixel it stands at.
#pragma once

#include "raster/Lighting.h"
#include "raster/SpanLanes.h"
#include "raster/SpanRows.h"
#include "raster/SpanSteppers.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace texelsources {

using spansteppers::ErrorStepped;
using spansteppers::FixedPoint;
using spansteppers::ScaledStepped;

// Nearest texel, exact stepping: a column and a pointer to the texel row's start. The
// caller guarantees u, v stay inside the pixmap.
template <typename Column, typename Row>
class NearestTexels {
public:
    NearestTexels(Column u, Row texelRow) : m_u(u), m_row(texelRow) {}
    uint32_t value() const { return m_row.value()[m_u.value()]; }
    void step() {
        m_u.step();
        m_row.step();
    }

private:
    Column m_u;
    Row m_row;
};

// Calls body(texels) with the nearest-texel source of one span, from (lu, lv) at xl to
// (ru, rv) at xr in max(xr - xl, 1) exact steps: scaled carries where they are exact,
// plain error stepping for wider spans.
template <typename Body>
void withNearestTexels(const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv, Body body) {
    const int dx = xr - xl;
    const int steps = dx > 0 ? dx : 1;
    using Texels = const uint16_t*;
    if (steps <= spansteppers::MaxScaledSteps) {
        body(NearestTexels(FixedPoint(lu, ru - lu, steps), ScaledStepped<Texels>(map.texels, lv, rv - lv, steps, map.width)));
        return;
    }
    EdgeStepper u, v;
    u.setUp(0, ru - lu, steps);
    v.setUp(0, rv - lv, steps);
    body(NearestTexels(ErrorStepped<ptrdiff_t>(0, lu, u, 1), ErrorStepped<Texels>(map.texels, lv, v, map.width)));
}

// Reduces value into [0, size); size > 0.
inline int wrapInto(int value, int size) {
    const int reduced = value % size;
    return reduced < 0 ? reduced + size : reduced;
}

// Nearest texel, exact stepping, with u and v kept reduced into the pixmap, so that it
// repeats: the whole steps are reduced once per span, so each pixel needs one correction
// at most. With xr == xl the one pixel takes the left values.
//
// After k pixels: u == (lu + su floor(k |ru - lu| / dx)) mod width, likewise v.
class WrappedTexels {
public:
    WrappedTexels(const TexelMap& map, int xl, int xr, int lu, int ru, int lv, int rv)
        : m_map(map), m_uTexel(wrapInto(lu, map.width)), m_vTexel(wrapInto(lv, map.height)) {
        m_u.setUp(0, ru - lu, xr - xl);
        m_v.setUp(0, rv - lv, xr - xl);
        m_uWhole = wrapInto(m_u.whole, map.width);
        m_vWhole = wrapInto(m_v.whole, map.height);
    }
    uint32_t value() const { return m_map.texels[m_uTexel + static_cast<ptrdiff_t>(m_map.width) * m_vTexel]; }
    void step() {
        m_uTexel += m_uWhole;  // now in [0, 2 width - 2]; the carry moves it by at most one
        m_u.carry(m_uTexel, 1);
        if (m_uTexel >= m_map.width) m_uTexel -= m_map.width;
        else if (m_uTexel < 0) m_uTexel += m_map.width;
        m_vTexel += m_vWhole;
        m_v.carry(m_vTexel, 1);
        if (m_vTexel >= m_map.height) m_vTexel -= m_map.height;
        else if (m_vTexel < 0) m_vTexel += m_map.height;
    }

private:
    TexelMap m_map;
    EdgeStepper m_u, m_v;
    int m_uWhole, m_vWhole;
    int m_uTexel, m_vTexel;
};

// One channel of four texels: along u on both rows, then along v. The shifts round
// toward minus infinity when the difference is negative.
inline int blendChannel(int c00, int c01, int c10, int c11, int fu, int fv) {
    const int top = c00 + ((c01 - c00) * fu >> 8);
    const int bottom = c10 + ((c11 - c10) * fu >> 8);
    return top + ((bottom - top) * fv >> 8);
}
static_assert((-1 >> 1) == -1, "the channel blends rely on arithmetic right shifts");

// The blended pixel at (U, V), both 8.8. The texel at (U >> 8, V >> 8) is clamped into
// the pixmap, and its right and lower neighbours stop at the last column and row, so a
// span running along an edge of the pixmap never reads past it.
inline uint32_t blendAt(const TexelMap& map, int U, int V) {
    const int a = std::clamp(U >> 8, 0, map.width - 1);
    const int b = std::clamp(V >> 8, 0, map.height - 1);
    const int c = std::min(a + 1, map.width - 1);
    const int d = std::min(b + 1, map.height - 1);
    const uint16_t* top = map.texels + static_cast<ptrdiff_t>(b) * map.width;
    const uint16_t* bottom = map.texels + static_cast<ptrdiff_t>(d) * map.width;
    const uint32_t p00 = top[a], p01 = top[c], p10 = bottom[a], p11 = bottom[c];
    const int fu = U & 0xFF;
    const int fv = V & 0xFF;
    return pack565(blendChannel(red565(p00), red565(p01), red565(p10), red565(p11), fu, fv),
                   blendChannel(green565(p00), green565(p01), green565(p10), green565(p11), fu, fv),
                   blendChannel(blue565(p00), blue565(p01), blue565(p10), blue565(p11), fu, fv));
}

// Bilinear texels in 8.8 fixed point with a constant increment per pixel.
//
// After k pixels: U == lu * 256 + k du, less width * 256 each time it reached that; likewise V.
class BlendedTexels {
public:
    // From (U, V), 8.8 and inside the pixmap, by (du, dv) per pixel.
    BlendedTexels(const TexelMap& map, int U, int V, int du, int dv)
        : m_map(map), m_du(du), m_dv(dv), m_U(U), m_V(V), m_uLimit(map.width * 256), m_vLimit(map.height * 256) {}
    // 8.8 per pixel, truncated toward zero; 0 for a span of one pixel.
    static int perPixel(int xl, int xr, int left, int right) {
        const int dx = xr - xl;
        return dx >= 1 ? (right - left) * 256 / dx : 0;
    }
    uint32_t value() const { return blendAt(m_map, m_U, m_V); }
    void step() {
        m_U += m_du;
        if (m_U >= m_uLimit) m_U -= m_uLimit;
        m_V += m_dv;
        if (m_V >= m_vLimit) m_V -= m_vLimit;
    }

private:
    TexelMap m_map;
    int m_du, m_dv;
    int m_U, m_V;  // 8.8: column * 256 and row * 256
    int m_uLimit, m_vLimit;
};

// The span loop of every textured filler: from xl to xr inclusive, the texel lit and
// written (transparency goes by the texel), then texels and light move one pixel on.
// After k pixels both stand at pixel xl + k.
template <typename Output, typename Texels, typename Light>
void texelSpan(uint8_t* row, int xl, int xr, Texels texels, Light light) {
    for (int x = xl;; ++x) {
        Output::writeLit(row, x, texels.value(), light);
        if (x == xr) break;
        texels.step();
        light.step();
    }
}

#if defined(__SSE2__)

// Whether a texel source has an eight-wide form of its own, nextEight().
template <typename Texels, typename = void>
constexpr bool HasEightWideForm = false;
template <typename Texels>
constexpr bool HasEightWideForm<Texels, decltype(std::declval<Texels&>().nextEight(), void())> = true;

template <typename Texels, size_t... J>
__m128i eachOfEight(Texels& texels, std::index_sequence<J...>) {
    __m128i group = _mm_setzero_si128();
    ((group = _mm_insert_epi16(group, static_cast<int>(texels.value()), J), texels.step()), ...);
    return group;
}

// The next eight texels in the lanes of one register, stepping past each: the first seven
// steps stay inside the span, the eighth only when pixels follow.
template <typename Texels>
__m128i nextEight(Texels& texels) {
    if constexpr (HasEightWideForm<Texels>)
        return texels.nextEight();
    else
        return eachOfEight(texels, std::make_index_sequence<8>{});
}

// The last 1 to 8 texels of a span, stepping only between them (a wide form works out
// all eight, reading only its pixmap).
template <typename Texels>
__m128i lastTexels(Texels& texels, int count) {
    if constexpr (HasEightWideForm<Texels>) return texels.nextEight();
    alignas(16) uint16_t group[8] = {};
    for (int j = 0; j < count; ++j) {
        group[j] = static_cast<uint16_t>(texels.value());
        if (j + 1 < count) texels.step();
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(group));
}

#endif

// A textured span lit by Light from its two ends: eight pixels at a time where the lanes
// carry its lights exactly (and, unlit, where the texels come eight at a time), else one
// pixel at a time. Both give the same pixels.
template <typename Output, typename Light, typename Texels, int K>
void litSpan(uint8_t* row, int xl, int xr, Texels texels, const SpanEdge<K>& left, const SpanEdge<K>& right) {
    const int steps = xr > xl ? xr - xl : 1;
#if defined(__SSE2__)
    if constexpr (Light::Quantities > 0 || HasEightWideForm<Texels>) {
        if (steps < spanlanes::MaxLaneSteps) {
            typename Light::Lanes lights(left, right, steps);
            // After m groups: the texels and lights stand at pixel xl + 8 m.
            int x = xl;
            for (; xr - x >= 8; x += 8, lights.step()) {
                const __m128i group = nextEight(texels);
                Output::writeEight(row, x, group, lights.apply(group));
            }
            const int count = xr - x + 1;
            const __m128i group = lastTexels(texels, count);
            if (count == 8)
                Output::writeEight(row, x, group, lights.apply(group));
            else
                Output::writeFirst(row, x, count, group, lights.apply(group));
            return;
        }
    }
#endif
    texelSpan<Output>(row, xl, xr, texels, typename Light::Pixels(left, right, steps));
}

}  // namespace texelsources
