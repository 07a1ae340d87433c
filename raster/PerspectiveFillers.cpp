// The enhanced picture's textured fills: perspective-correct texture coordinates, nearest
// or bilinear texels centred on whole coordinates, lit or not, tested against depth.
#include "raster/DepthSpans.h"
#include "raster/EnhancedRaster.h"
#include "raster/Lighting.h"
#include "raster/PerspectiveSixteens.h"
#include "raster/SpanRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using depthspans::SpanDepth;
using depthspans::SpanValue;

// Texture coordinates from files are held here (in texels) before they are scaled: keeps
// u / z and every fixed-point coordinate of a span far inside 64 bits.
constexpr int CoordinateLimit = 1 << 22;
constexpr double Fixed16 = 65536.0;  // 16.16 texels

// The light a record carries after u and v, as the quantities carried across the polygon
// and the texel lit from them (the faithful fills' arithmetic, raster/Lighting.h).
struct PlainTexture {
    static constexpr int Quantities = 0;
    static int quantity(const TextureVertex&, int) { return 0; }
    static uint32_t apply(uint32_t texel, const SpanValue*) { return texel; }
};

struct IntensityLit {
    static constexpr int Quantities = 2;
    static int quantity(const LitTextureVertex& r, int k) {
        return k == 0 ? std::clamp(r.intensity, 0, MaxIntensity) : std::clamp(r.highlight, 0, MaxHighlight);
    }
    static uint32_t apply(uint32_t texel, const SpanValue* q) {
        const int i = q[0].value(), h = q[1].value();
        return lighting::litTexel(texel, {i, i, i}, {h, 2 * h, h});
    }
};

struct ColourLit {
    static constexpr int Quantities = 6;
    static int quantity(const ColourLitTextureVertex& r, int k) {
        return k < 3 ? std::clamp(r.light[k], 0, MaxLight) : r.highlight[k - 3];
    }
    static uint32_t apply(uint32_t texel, const SpanValue* q) {
        return lighting::litTexel(texel, {q[0].value(), q[1].value(), q[2].value()},
                                  {32 * q[3].value(), 64 * q[4].value(), 32 * q[5].value()});
    }
};

// Where a sampler starts and how it moves over one segment of a span: u and v in 16.16
// texels, and each pixel's step.
struct SegmentCoordinates {
    int64_t u16, v16, du16, dv16;
};

// The texels of a pixmap the samplers read, with what they need to know of it.
struct Texture {
    const uint16_t* texels;
    int64_t width, height;
    bool zeroIsTransparent;

    uint32_t at(int64_t column, int64_t row) const { return texels[row * width + column]; }
};

// Nearest texel: floor(u + 1/2). Inside the pixmap on both ends of the segment (so on every
// pixel of it), or wrapped into it, the pixmap repeating. fetch gives false for a
// transparent texel.
class NearestInside {
public:
    static constexpr double Offset = 0.5;
    NearestInside(const Texture& t, const SegmentCoordinates& c) : m_texture(t), m_c(c) {}
    bool fetch(uint32_t& texel) const {
        texel = m_texture.at(m_c.u16 >> 16, m_c.v16 >> 16);
        return texel != 0 || !m_texture.zeroIsTransparent;
    }
    void step() {
        m_c.u16 += m_c.du16;
        m_c.v16 += m_c.dv16;
    }
    void skip(int pixels) {
        m_c.u16 += m_c.du16 * pixels;
        m_c.v16 += m_c.dv16 * pixels;
    }
    const Texture& texture() const { return m_texture; }
    const SegmentCoordinates& coordinates() const { return m_c; }

private:
    Texture m_texture;  // a copy: the pixel stores may alias anything behind a reference
    SegmentCoordinates m_c;
};

// Keeps a coordinate reduced into [0, period) while it steps by less than a period.
class WrappedCoordinate {
public:
    WrappedCoordinate(int64_t value, int64_t step, int64_t period)
        : m_value(reduce(value, period)), m_step(step % period), m_period(period) {}
    int64_t value() const { return m_value; }
    void step() {
        m_value += m_step;  // in (-period, 2 period)
        if (m_value >= m_period) m_value -= m_period;
        else if (m_value < 0) m_value += m_period;
    }

private:
    static int64_t reduce(int64_t value, int64_t period) {
        const int64_t r = value % period;
        return r < 0 ? r + period : r;
    }
    int64_t m_value, m_step, m_period;
};

class NearestWrapped {
public:
    NearestWrapped(const Texture& t, const SegmentCoordinates& c)
        : m_texture(t), m_u(c.u16, c.du16, t.width << 16), m_v(c.v16, c.dv16, t.height << 16) {}
    bool fetch(uint32_t& texel) const {
        texel = m_texture.at(m_u.value() >> 16, m_v.value() >> 16);
        return texel != 0 || !m_texture.zeroIsTransparent;
    }
    void step() {
        m_u.step();
        m_v.step();
    }

private:
    Texture m_texture;  // a copy: the pixel stores may alias anything behind a reference
    WrappedCoordinate m_u, m_v;
};

// The bilinear blend of texels (a, b), (c, b), (a, d), (c, d) by the fractions fu, fv (of
// 256), field by field, rounded. For a transparent colour 0 the pixel is transparent when
// its nearest texel is, and a zero neighbour takes the nearest texel's value, so that
// the transparent colour never darkens a rim.
inline bool blendTexels(const Texture& t, int64_t a, int64_t b, int64_t c, int64_t d, int fu, int fv,
                        uint32_t& texel) {
    uint32_t t00 = t.at(a, b), t10 = t.at(c, b), t01 = t.at(a, d), t11 = t.at(c, d);
    if (t.zeroIsTransparent) {
        const uint32_t nearest = fv < 128 ? (fu < 128 ? t00 : t10) : (fu < 128 ? t01 : t11);
        if (nearest == 0) return false;
        for (uint32_t* s : {&t00, &t10, &t01, &t11})
            if (*s == 0) *s = nearest;
    }
    const int w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
    const auto field = [&](int (*of)(uint32_t)) {  // weights sum to 2^16
        return (of(t00) * w00 + of(t10) * w10 + of(t01) * w01 + of(t11) * w11 + (1 << 15)) >> 16;
    };
    texel = packFields565(field(redField565), field(greenField565), field(blueField565));
    return true;
}

// Bilinear, without wrapping: u and v held to the pixmap, the neighbours of the last
// column and row those themselves.
class BlendedInside {
public:
    static constexpr double Offset = 0.0;
    BlendedInside(const Texture& t, const SegmentCoordinates& c)
        : m_texture(t), m_c(c), m_lastU16((t.width - 1) << 16), m_lastV16((t.height - 1) << 16) {}
    bool fetch(uint32_t& texel) const {
        const int64_t u = std::clamp<int64_t>(m_c.u16, 0, m_lastU16), v = std::clamp<int64_t>(m_c.v16, 0, m_lastV16);
        const int64_t a = u >> 16, b = v >> 16;
        return blendTexels(m_texture, a, b, std::min(a + 1, m_texture.width - 1), std::min(b + 1, m_texture.height - 1),
                           static_cast<int>((u >> 8) & 0xFF), static_cast<int>((v >> 8) & 0xFF), texel);
    }
    void step() {
        m_c.u16 += m_c.du16;
        m_c.v16 += m_c.dv16;
    }

private:
    Texture m_texture;  // a copy: the pixel stores may alias anything behind a reference
    SegmentCoordinates m_c;
    int64_t m_lastU16, m_lastV16;
};

// Bilinear over the repeating pixmap: the neighbours of the last column and row are the
// first ones.
class BlendedWrapped {
public:
    BlendedWrapped(const Texture& t, const SegmentCoordinates& c)
        : m_texture(t), m_u(c.u16, c.du16, t.width << 16), m_v(c.v16, c.dv16, t.height << 16) {}
    bool fetch(uint32_t& texel) const {
        const int64_t a = m_u.value() >> 16, b = m_v.value() >> 16;
        return blendTexels(m_texture, a, b, a + 1 == m_texture.width ? 0 : a + 1, b + 1 == m_texture.height ? 0 : b + 1,
                           static_cast<int>((m_u.value() >> 8) & 0xFF), static_cast<int>((m_v.value() >> 8) & 0xFF),
                           texel);
    }
    void step() {
        m_u.step();
        m_v.step();
    }

private:
    Texture m_texture;  // a copy: the pixel stores may alias anything behind a reference
    WrappedCoordinate m_u, m_v;
};

// The quantities carried across a textured polygon: 1/z (as d/z), u/z and v/z in texels,
// then the light's own.
enum TexturedQuantity { InverseDepth, UOverZ, VOverZ, FirstLight };

#if defined(__SSE2__)

// The depth of eight pixels of a span in two groups of four lanes, from pixel k on.
class DepthLanes {
public:
    // Multiples of the step, wrapping as lanes do: of a steep span only the lanes of its own
    // pixels are used, and those lie between its ends.
    explicit DepthLanes(const SpanDepth& depth)
        : m_depth(depth), m_low(_mm_set_epi32(times(3, depth.step), times(2, depth.step), depth.step, 0)),
          m_high(_mm_add_epi32(m_low, _mm_set1_epi32(times(4, depth.step)))) {}
    __m128i low(int k) const { return _mm_add_epi32(_mm_set1_epi32(m_depth.at(k)), m_low); }
    __m128i high(int k) const { return _mm_add_epi32(_mm_set1_epi32(m_depth.at(k)), m_high); }

private:
    static int32_t times(uint32_t k, int32_t step) { return static_cast<int32_t>(k * static_cast<uint32_t>(step)); }
    const SpanDepth& m_depth;
    __m128i m_low, m_high;  // the steps of the first four pixels and of the next four
};

// depthPasses in lanes: set where the pixel is not drawn, not (stored > z + z / 2^shift);
// everything stays below 2^31.
inline __m128i notDrawn(__m128i stored, __m128i z) {
    return _mm_cmpgt_epi32(stored, _mm_add_epi32(z, _mm_srli_epi32(z, DepthToleranceShift)));
}

// Groups of eight pixels of an unlit segment whose texels lie inside a pixmap of sides
// below 2^15, from pixel k of the span (at column x), as the one-pixel loop draws them: the
// eight texels fetched one by one into 16-bit lanes (u and v in 16.16 stepped in 32 bits),
// their depths tested in lanes, and the pixels and depths that pass written under masks,
// or whole where all pass (fresh depths read as 0). Returns the pixels drawn, count rounded
// down to a multiple of eight.
int drawPlainGroups(uint8_t* row, uint32_t* depth, int x, int count, const NearestInside& sampler,
                    const DepthLanes& depthLanes, int k, bool fresh, bool to555Layout) {
    const Texture& t = sampler.texture();
    if (t.width >= (1 << 15) || t.height >= (1 << 15)) return 0;
    const SegmentCoordinates& c = sampler.coordinates();
    const uint16_t* texels = t.texels;
    const auto width = static_cast<uint32_t>(t.width);
    // In [0, 2^31): both ends lie inside the pixmap and the steps are monotonic.
    auto u = static_cast<uint32_t>(c.u16), v = static_cast<uint32_t>(c.v16);
    const auto du = static_cast<uint32_t>(c.du16), dv = static_cast<uint32_t>(c.dv16);
    const int groups = count / 8;
    for (int g = 0; g < groups; ++g, x += 8, k += 8) {
        __m128i pixels = _mm_setzero_si128();
        const auto fetch = [&](auto lane) {  // after j fetches u and v stand at the j-th pixel
            pixels = _mm_insert_epi16(pixels, texels[(v >> 16) * width + (u >> 16)], decltype(lane)::value);
            u += du;
            v += dv;
        };
        fetch(std::integral_constant<int, 0>{});
        fetch(std::integral_constant<int, 1>{});
        fetch(std::integral_constant<int, 2>{});
        fetch(std::integral_constant<int, 3>{});
        fetch(std::integral_constant<int, 4>{});
        fetch(std::integral_constant<int, 5>{});
        fetch(std::integral_constant<int, 6>{});
        fetch(std::integral_constant<int, 7>{});

        __m128i* depths = reinterpret_cast<__m128i*>(depth + x);
        const __m128i storedLow = fresh ? _mm_setzero_si128() : _mm_loadu_si128(depths);
        const __m128i storedHigh = fresh ? _mm_setzero_si128() : _mm_loadu_si128(depths + 1);
        const __m128i zLow = depthLanes.low(k), zHigh = depthLanes.high(k);
        __m128i skip = _mm_packs_epi32(notDrawn(storedLow, zLow), notDrawn(storedHigh, zHigh));  // as the pixels
        if (t.zeroIsTransparent) skip = _mm_or_si128(skip, _mm_cmpeq_epi16(pixels, _mm_setzero_si128()));
        if (to555Layout) pixels = spanrows::to555Lanes(pixels);
        __m128i* out = reinterpret_cast<__m128i*>(row + 2 * static_cast<ptrdiff_t>(x));
        if (_mm_movemask_epi8(skip) == 0) {  // every pixel drawn, as in most groups
            _mm_storeu_si128(depths, zLow);
            _mm_storeu_si128(depths + 1, zHigh);
            _mm_storeu_si128(out, pixels);
            continue;
        }
        const __m128i skipLow = _mm_unpacklo_epi16(skip, skip), skipHigh = _mm_unpackhi_epi16(skip, skip);
        _mm_storeu_si128(depths, _mm_or_si128(_mm_andnot_si128(skipLow, zLow), _mm_and_si128(skipLow, storedLow)));
        _mm_storeu_si128(depths + 1, _mm_or_si128(_mm_andnot_si128(skipHigh, zHigh), _mm_and_si128(skipHigh, storedHigh)));
        _mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(skip, pixels), _mm_and_si128(skip, _mm_loadu_si128(out))));
    }
    return 8 * groups;
}

#endif

// What drawing a span's segments shares: its row and depth values, its depth from pixel
// to pixel, its lights, and how its pixels reach the target.
template <typename Light>
struct SpanPixels {
    SpanPixels(const depthspans::SpanRows& rows, int firstColumn, const SpanDepth& across, bool to555)
        : row(rows.row()), depth(rows.depth()), fresh(rows.fresh()), first(firstColumn), spanDepth(across),
          to555Layout(to555) {}
    uint8_t* row;
    uint32_t* depth;  // indexed by column
    bool fresh;       // the depth values not yet drawn into: read as 0, written everywhere
    int first;        // the span's first column
    SpanDepth spanDepth;
#if defined(__SSE2__)
    DepthLanes lanes{spanDepth};
#endif
    SpanValue lights[Light::Quantities > 0 ? Light::Quantities : 1];
    bool to555Layout;
};

// The pixels of one segment: count pixels from column x, the coordinates stepped by the
// sampler, the lights by theirs. The loop works on copies of the lights, which the pixel
// stores (of bytes) could otherwise alias, and hands them back stepped.
template <typename Light, typename Sampler>
void drawSegment(SpanPixels<Light>& span, int x, int count, Sampler sampler) {
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Light, PlainTexture> && std::is_same_v<Sampler, NearestInside>) {
        const int drawn =
            drawPlainGroups(span.row, span.depth, x, count, sampler, span.lanes, x - span.first, span.fresh, span.to555Layout);
        x += drawn;
        count -= drawn;
        sampler.skip(drawn);
    }
#endif
    SpanValue lights[Light::Quantities > 0 ? Light::Quantities : 1];
    std::copy(span.lights, span.lights + Light::Quantities, lights);
    uint8_t* row = span.row;
    uint32_t* depth = span.depth;
    int32_t z = span.spanDepth.at(x - span.first);
    // After j pixels everything stands at column x + j.
    for (const int end = x + count; x < end; ++x, z += span.spanDepth.step) {
        uint32_t texel;
        if (depthspans::depthPasses(z, span.fresh ? 0 : depth[x]) && sampler.fetch(texel)) {
            depth[x] = static_cast<uint32_t>(z);
            depthspans::putPixel(row, x, Light::apply(texel, lights), span.to555Layout);
        } else if (span.fresh) {
            depth[x] = 0;
        }
        sampler.step();
        for (int k = 0; k < Light::Quantities; ++k) lights[k].step();
    }
    std::copy(lights, lights + Light::Quantities, span.lights);
}

// One span of a textured polygon. u and v are divided out of u/z and v/z at the span's
// first pixel, every few pixels after it and at its last pixel; between those ends they
// step affinely. Where the inverse depth w changes by the fraction a of itself per pixel,
// an affine step over L pixels errs by about L^2 a / 4 pixels' worth of texels, so L is
// the largest of PerspectiveSpanPixels, 8, 4, 2 and 1 with L^2 a <= 1: a quarter pixel.
// A segment whose ends both fall inside the pixmap is inside on every pixel (the steps
// are monotonic); others wrap.
template <typename Light, typename Inside, typename Wrapped>
class TexturedSpans {
public:
    static constexpr int K = FirstLight + Light::Quantities;

    TexturedSpans(const Texture& texture, DepthRows& depth)
        : m_texture(texture), m_depth(depth), m_to555(depthspans::targetIs555()),
          m_uLimit16(static_cast<uint64_t>(texture.width) << 16), m_vLimit16(static_cast<uint64_t>(texture.height) << 16) {
#if defined(KELMIRA_AVX2)
        if (WithSixteens && avx2Available() && perspectivesixteens::SixteenPixels::fit(texture.width, texture.height))
            setUpSixteens();
#endif
    }

    void operator()(int y, int first, int last, const double (&values)[K], const double (&perX)[K]) {
        const depthspans::SpanRows rows(m_depth, y, first, last, true);  // every pixel's depth written
        if (!rows.usable()) return;
        SpanPixels<Light> span(rows, first, SpanDepth(values[InverseDepth], perX[InverseDepth], last - first), m_to555);
        for (int k = 0; k < Light::Quantities; ++k) span.lights[k] = SpanValue(values[FirstLight + k], perX[FirstLight + k]);

        const Across across(values, perX);
#if defined(KELMIRA_AVX2)
        if constexpr (WithSixteens) {
            if (m_sixteens) {
                drawWithSixteens(*m_sixteens, span, across, first, last);
                return;
            }
        }
#endif
        // The segments one at a time, batch after batch.
        Place places[Batch + 1];
        places[0] = across.placeAt(0);
        Layout batch;
        for (int x = first; x <= last; x += batch.pixels) {
            layOut(across, first, last, x, batch);
            for (int i = 0; i < batch.segments; ++i) places[i + 1] = across.placeAt(batch.ends[i]);
            drawSegments(batch, places, 0, drawScalar(span));
            places[0] = places[batch.segments];
        }
    }

private:
    // Unlit nearest texels, whose segments inside the pixmap can go sixteen pixels at a time.
    static constexpr bool WithSixteens = std::is_same_v<Light, PlainTexture> && std::is_same_v<Inside, NearestInside>;

    class Across;
    struct Place;
    static constexpr int Batch = 8;  // segments
    // The span goes in batches of segments: first every segment's length and the places at
    // its ends, whose divisions do not wait for one another, then the pixels. A batch from
    // column x (pixel x - first of the span): its segments' steps, the pixels each draws
    // (steps, and one more for the span's last segment, whose far end is the span's last
    // pixel; any other's is the next one's first pixel) and the pixels of the span where
    // they end; whether they are all of the longest length (the last may be shorter where
    // the span ends), whether they are Batch of those with more of the span after them, and
    // the pixels of them all. No initialisers: layOut sets every field read (wholeSegments
    // reads the steps past the segments only to mask them off), and zeroing the arrays cost
    // each span a string store.
    struct Layout {
        int x, segments, pixels;
        bool longest, whole;
        int steps[Batch], counts[Batch], ends[Batch];  // ends past the batch repeat its last unless it is longest
    };
    void layOut(const Across& across, int first, int last, int x, Layout& batch) const {
        batch.x = x;
        // Where the whole batch takes the longest segments, one test says so.
        const bool longest = across.longestSegmentsFrom(x - first, Batch * PerspectiveSpanPixels);
        batch.longest = longest;
        batch.whole = longest && last - x > Batch * PerspectiveSpanPixels;
        if (batch.whole) {
            for (int i = 0; i < Batch; ++i) {
                batch.steps[i] = batch.counts[i] = PerspectiveSpanPixels;
                batch.ends[i] = x - first + (i + 1) * PerspectiveSpanPixels;
            }
            batch.segments = Batch;
            batch.pixels = Batch * PerspectiveSpanPixels;
            return;
        }
        int segments = 0, at = x, end = 0;
        for (; segments < Batch && at <= last; ++segments) {
            const int n = std::min(longest ? PerspectiveSpanPixels : across.segmentPixels(at - first), last - at);
            batch.steps[segments] = n;
            batch.counts[segments] = at + n == last ? n + 1 : n;
            batch.ends[segments] = end = at - first + n;
            at += batch.counts[segments];
        }
        if (!longest) std::fill(batch.ends + segments, batch.ends + Batch, end);  // read by quotientsAt alone
        batch.segments = segments;
        batch.pixels = at - x;
    }

    // The segments of a batch from places[0 .. segments], as draw(x, count, coordinates,
    // inside): count pixels from column x, the coordinates from one place to the next,
    // inside when both places lie inside the pixmap; but the first sixteen pixels of those
    // drawn names (bit i, segment i), drawn already.
    template <typename Draw>
    void drawSegments(const Layout& batch, const Place* places, unsigned drawn, Draw&& draw) const {
        // The leading segments drawn are passed at once, sixteen pixels each, but for the
        // span's last segment, whose last pixel is left to draw.
        int skipped = __builtin_ctz(~drawn);
        if (skipped > 0 && batch.counts[skipped - 1] > PerspectiveSpanPixels) --skipped;
        for (int i = skipped, x = batch.x + skipped * PerspectiveSpanPixels; i < batch.segments; x += batch.counts[i], ++i) {
            const int done = drawn >> i & 1 ? PerspectiveSpanPixels : 0;
            if (done == batch.counts[i]) continue;
            const Place& from = places[i];
            const Place& to = places[i + 1];
            const int64_t du = step(from.u16, to.u16, batch.steps[i]), dv = step(from.v16, to.v16, batch.steps[i]);
            draw(x + done, batch.counts[i] - done, SegmentCoordinates{from.u16 + done * du, from.v16 + done * dv, du, dv},
                 inside(from) && inside(to));
        }
    }

    // A segment's pixels one at a time, inside the pixmap or wrapped.
    auto drawScalar(SpanPixels<Light>& span) const {
        return [this, &span](int x, int count, const SegmentCoordinates& c, bool inside) {
            if (inside)
                drawSegment(span, x, count, Inside(m_texture, c));
            else
                drawSegment(span, x, count, Wrapped(m_texture, c));
        };
    }

#if defined(KELMIRA_AVX2)
    // The segments of sixteen pixels inside the pixmap sixteen at a time, the rest of those
    // inside (the span's last pixels) as the first pixels of a group, the others as above.
    // Each batch's divisions go ahead of the batch before it, so that they are done when it
    // comes to be drawn.
    KELMIRA_AVX2 void drawWithSixteens(perspectivesixteens::SixteenPixels& sixteens, SpanPixels<Light>& span,
                                       const Across& across, int first, int last) const {
        using perspectivesixteens::SixteenPixels;
        static_assert(SixteenPixels::Batch == Batch, "a batch of segments at once");
        sixteens.forSpan(span.spanDepth.step, span.fresh);
        struct Quotients {
            __m256d u[2], v[2];  // at the far ends of a batch's segments
        };
        Layout batches[2];
        Quotients quotients[2];
        const auto divide = [&](int x, int next) KELMIRA_AVX2 {
            layOut(across, first, last, x, batches[next]);
            if (batches[next].longest)
                across.quotientsFrom(x - first, last - first, quotients[next].u, quotients[next].v);
            else
                across.quotientsAt(batches[next].ends, quotients[next].u, quotients[next].v);
        };
        Place from = across.placeAt(0);
        divide(first, 0);
        for (int now = 0;; now ^= 1) {
            const Layout& batch = batches[now];
            const Quotients& q = quotients[now];
            const bool more = batch.x + batch.pixels <= last;
            if (more) divide(batch.x + batch.pixels, now ^ 1);
            const __m256i us = Across::truncated(q.u), vs = Across::truncated(q.v);
            const unsigned endsInside = insideLanes(us, vs);
            __m256i u[2], v[2];
            if (batch.whole && endsInside == (1u << Batch) - 1 && inside(from)) {  // all eight as groups
                SixteenPixels::segmentsTo(from.u16, us, u);
                SixteenPixels::segmentsTo(from.v16, vs, v);
                sixteens.drawSegments(span.row, span.depth, batch.x, batch.counts, (1u << Batch) - 1, u, v,
                                      span.spanDepth.at(batch.x - first));
                from = {_mm256_extract_epi32(us, 7), _mm256_extract_epi32(vs, 7)};
            } else {
                // The segments of sixteen pixels whose places are inside at both ends, then the others.
                Place places[Batch + 1];
                places[0] = from;
                Across::store(q.u, q.v, places + 1);
                const unsigned which = endsInside & (endsInside << 1 | unsigned{inside(from)}) & wholeSegments(batch);
                if (which) {
                    SixteenPixels::segmentsTo(from.u16, us, u);
                    SixteenPixels::segmentsTo(from.v16, vs, v);
                    sixteens.drawSegments(span.row, span.depth, batch.x, batch.counts, which, u, v,
                                          span.spanDepth.at(batch.x - first));
                }
                // The rest of a segment inside, sixteen pixels or fewer, as the first of a group.
                drawSegments(batch, places, which, [&](int x, int count, const SegmentCoordinates& c, bool inside)
                                                       KELMIRA_AVX2 {
                    if (inside && count <= PerspectiveSpanPixels)
                        sixteens.drawFirst(span.row, span.depth, x, count, static_cast<uint32_t>(c.u16),
                                           static_cast<uint32_t>(c.du16), static_cast<uint32_t>(c.v16),
                                           static_cast<uint32_t>(c.dv16), span.spanDepth.at(x - first));
                    else
                        drawScalar(span)(x, count, c, inside);
                });
                from = places[batch.segments];
            }
            if (!more) break;
        }
    }
#endif

    // u and v at a pixel of the span, in 16.16 texels, with the sampler's offset.
    struct Place {
        int64_t u16, v16;
    };
    // The inverse depth w, and u / z and v / z scaled to 16.16 texels with the sampler's
    // offset, along one span: their values at its first pixel and their steps.
    class Across {
    public:
        Across(const double (&values)[K], const double (&perX)[K])
            : m_w(values[InverseDepth]), m_dw(perX[InverseDepth]),
              m_u(scaled(values[UOverZ], values[InverseDepth])), m_du(scaled(perX[UOverZ], perX[InverseDepth])),
              m_v(scaled(values[VOverZ], values[InverseDepth])), m_dv(scaled(perX[VOverZ], perX[InverseDepth])) {
            for (int i = 0, length = PerspectiveSpanPixels; i < Lengths; ++i, length /= 2)
                m_leastW[i] = double(length) * length * std::fabs(m_dw);
        }
        Place placeAt(int k) const {
            const double r = 1.0 / std::max(double{depthspans::SmallestInverseDepth}, m_w + m_dw * k);
            return {fixed((m_u + m_du * k) * r), fixed((m_v + m_dv * k) * r)};
        }
#if defined(KELMIRA_AVX2)
        // u and v (16.16, before placeAt truncates them) at the eight pixels k[0..8), four
        // at a time as placeAt takes them one at a time.
        KELMIRA_AVX2 void quotientsAt(const int (&k)[Batch], __m256d (&u)[2], __m256d (&v)[2]) const {
            // Set lane by lane: a load of all four would wait for the stores that have just
            // written them one by one.
            for (int h = 0; h < 2; ++h)
                quotients(_mm256_cvtepi32_pd(_mm_setr_epi32(k[4 * h], k[4 * h + 1], k[4 * h + 2], k[4 * h + 3])), u[h], v[h]);
        }
        // The same for segments of the longest length from pixel k, the span's last pixel
        // (pixel end) the far end of those that reach it.
        KELMIRA_AVX2 void quotientsFrom(int k, int end, __m256d (&u)[2], __m256d (&v)[2]) const {
            static_assert(PerspectiveSpanPixels == 16, "the segments' far ends");
            const __m256d from = _mm256_set1_pd(double(k)), last = _mm256_set1_pd(double(end));
            quotients(_mm256_min_pd(_mm256_add_pd(from, _mm256_setr_pd(16, 32, 48, 64)), last), u[0], v[0]);
            quotients(_mm256_min_pd(_mm256_add_pd(from, _mm256_setr_pd(80, 96, 112, 128)), last), u[1], v[1]);
        }
        // The places of inside quotients, truncated toward zero as placeAt truncates them.
        static KELMIRA_AVX2 __m256i truncated(const __m256d (&q)[2]) {
            return _mm256_setr_m128i(_mm256_cvttpd_epi32(q[0]), _mm256_cvttpd_epi32(q[1]));
        }
        // The places of any quotients at places[0..8), as placeAt gives them.
        static KELMIRA_AVX2 void store(const __m256d (&u)[2], const __m256d (&v)[2], Place* places) {
            for (int h = 0; h < 2; ++h) {
                const __m256i us = fixedLanes(u[h]), vs = fixedLanes(v[h]);
                const __m256i evenPlaces = _mm256_unpacklo_epi64(us, vs), oddPlaces = _mm256_unpackhi_epi64(us, vs);
                auto* out = reinterpret_cast<__m256i*>(places + 4 * h);
                _mm256_storeu_si256(out, _mm256_permute2x128_si256(evenPlaces, oddPlaces, 0x20));
                _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(evenPlaces, oddPlaces, 0x31));
            }
        }
#endif
        // Whether every segment of the pixels k .. k + pixels takes the longest length.
        bool longestSegmentsFrom(int k, int pixels) const {
            const double w = m_w + m_dw * k;
            return std::min(w, w + m_dw * pixels) >= m_leastW[0];
        }
        // The length L of the segment from pixel k: L^2 |dw| <= the least w over it.
        int segmentPixels(int k) const {
            const double w = m_w + m_dw * k;
            const double least = std::min(w, w + m_dw * PerspectiveSpanPixels);
            int length = PerspectiveSpanPixels;
            for (int i = 0; i + 1 < Lengths && least < m_leastW[i]; ++i) length /= 2;
            return length;
        }

    private:
        static constexpr int Lengths = 5;  // 16, 8, 4, 2, 1
        static_assert(PerspectiveSpanPixels == 1 << (Lengths - 1), "segments halve down to one pixel");
        // (u + offset) w, in 1/65536 texels.
        static double scaled(double uw, double w) { return (uw + Inside::Offset * w) * Fixed16; }
        // Held far outside any pixmap (NaN at the near end), so that every sum of a span
        // stays inside 64 bits; truncated.
        static int64_t fixed(double u16) {
            constexpr double Held = double{CoordinateLimit} * 4 * Fixed16;
            return static_cast<int64_t>(std::min(Held, std::max(-Held, u16)));
        }
#if defined(KELMIRA_AVX2)
        // u and v at the pixels in the lanes of k.
        KELMIRA_AVX2 void quotients(__m256d k, __m256d& u, __m256d& v) const {
            const auto along = [&k](double first, double step) KELMIRA_AVX2 {
                return _mm256_add_pd(_mm256_set1_pd(first), _mm256_mul_pd(_mm256_set1_pd(step), k));
            };
            const __m256d r = _mm256_div_pd(
                _mm256_set1_pd(1.0), _mm256_max_pd(along(m_w, m_dw), _mm256_set1_pd(double{depthspans::SmallestInverseDepth})));
            u = _mm256_mul_pd(along(m_u, m_du), r);
            v = _mm256_mul_pd(along(m_v, m_dv), r);
        }
        // fixed in lanes: held as max and min hold it (NaN to -Held), truncated, and the
        // whole number, below 2^51, read out of the bits of its sum with 1.5 * 2^52.
        static KELMIRA_AVX2 __m256i fixedLanes(__m256d u16) {
            constexpr double Held = double{CoordinateLimit} * 4 * Fixed16, Bias = 3.0 * (int64_t{1} << 51);
            const __m256d held = _mm256_min_pd(_mm256_max_pd(u16, _mm256_set1_pd(-Held)), _mm256_set1_pd(Held));
            const __m256d whole = _mm256_round_pd(held, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
            return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(whole, _mm256_set1_pd(Bias))),
                                    _mm256_castpd_si256(_mm256_set1_pd(Bias)));
        }
#endif
        double m_w, m_dw, m_u, m_du, m_v, m_dv;
        double m_leastW[Lengths];  // the least w each length takes
    };

    static int64_t step(int64_t from, int64_t to, int n) {
        if (n == PerspectiveSpanPixels) return (to - from) / PerspectiveSpanPixels;
        return n > 0 ? (to - from) / n : 0;
    }
#if defined(KELMIRA_AVX2)
    // inside of eight places truncated from quotients, a bit each, for pixmaps whose limits
    // lie below 2^31: a quotient above -1 truncates to 0 or more, and one past 32 bits or
    // NaN to -2^31.
    KELMIRA_AVX2 unsigned insideLanes(__m256i u, __m256i v) const {
        const __m256i below = _mm256_set1_epi32(-1);
        const __m256i uLimit = _mm256_set1_epi32(static_cast<int32_t>(m_uLimit16));
        const __m256i vLimit = _mm256_set1_epi32(static_cast<int32_t>(m_vLimit16));
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(u, below), _mm256_cmpgt_epi32(uLimit, u)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(v, below), _mm256_cmpgt_epi32(vLimit, v)));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(inside)));
    }
    // The segments of sixteen pixels of a batch, a bit each: its steps in lanes, those past
    // its segments (not set) masked off.
    static KELMIRA_AVX2 unsigned wholeSegments(const Layout& batch) {
        const __m256i whole = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.steps)),
                                                 _mm256_set1_epi32(PerspectiveSpanPixels));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(whole))) & ((1u << batch.segments) - 1);
    }
#endif
    // u and v in [0, width) and [0, height): one unsigned comparison each.
    bool inside(const Place& p) const {
        return static_cast<uint64_t>(p.u16) < m_uLimit16 && static_cast<uint64_t>(p.v16) < m_vLimit16;
    }

    Texture m_texture;  // a copy: the pixel stores may alias anything behind a reference
    DepthRows& m_depth;
    bool m_to555;
    uint64_t m_uLimit16, m_vLimit16;
#if defined(KELMIRA_AVX2)
    // The sixteens' set-up, once a polygon, where its spans go sixteen pixels at a time.
    KELMIRA_AVX2 void setUpSixteens() {
        m_sixteens.emplace(m_texture.texels, m_texture.width, m_texture.height, m_texture.zeroIsTransparent, m_to555);
    }
    std::optional<perspectivesixteens::SixteenPixels> m_sixteens;
#endif
};

template <typename Light, typename Record>
void fillWithDepth(const DepthPoint* points, int count, const TexelMap& map, const Record* records,
                   Transparency transparency, Filter filter, DepthRows& depth) {
    if (!records || bytesPerPixel() != 2 || !map.texels || map.width < 1 || map.height < 1) return;
    constexpr int K = FirstLight + Light::Quantities;
    const auto quantities = [&](int i, double* q) {
        // u and v come as 24.8 texels.
        const double w = q[InverseDepth];
        const double u = std::clamp(records[i].u, -CoordinateLimit * 256, CoordinateLimit * 256) / 256.0;
        const double v = std::clamp(records[i].v, -CoordinateLimit * 256, CoordinateLimit * 256) / 256.0;
        q[UOverZ] = u * w;
        q[VOverZ] = v * w;
        for (int k = 0; k < Light::Quantities; ++k) q[FirstLight + k] = Light::quantity(records[i], k);
    };
    // Within 1/64 texel and a quarter of a light's unit of the planes.
    const auto onPlanes = [](const double (&q)[K], const double (&there)[K]) {
        const double w = q[InverseDepth];
        bool on = depthspans::depthOnPlane(w, there[InverseDepth]) && std::fabs(q[UOverZ] - there[UOverZ]) <= w / 64 &&
                  std::fabs(q[VOverZ] - there[VOverZ]) <= w / 64;
        for (int k = FirstLight; k < K; ++k) on = on && std::fabs(q[k] - there[k]) <= 0.25;
        return on;
    };
    const Texture texture{map.texels, map.width, map.height, transparency == Transparency::ZeroIsTransparent};
    if (filter == Filter::AtRest)
        depthspans::walkPolygon<K>(points, count, quantities, onPlanes,
                                   TexturedSpans<Light, BlendedInside, BlendedWrapped>(texture, depth));
    else
        depthspans::walkPolygon<K>(points, count, quantities, onPlanes,
                                   TexturedSpans<Light, NearestInside, NearestWrapped>(texture, depth));
}

}  // namespace

void fillTexturedPolygonWithDepth(const DepthPoint* points, int count, const TexelMap& map,
                                  const TextureVertex* records, Transparency transparency, Filter filter,
                                  DepthRows& depth) {
    fillWithDepth<PlainTexture>(points, count, map, records, transparency, filter, depth);
}

void fillLitTexturedPolygonWithDepth(const DepthPoint* points, int count, const TexelMap& map,
                                     const LitTextureVertex* records, Transparency transparency, Filter filter,
                                     DepthRows& depth) {
    fillWithDepth<IntensityLit>(points, count, map, records, transparency, filter, depth);
}

void fillColourLitTexturedPolygonWithDepth(const DepthPoint* points, int count, const TexelMap& map,
                                           const ColourLitTextureVertex* records, Transparency transparency,
                                           Filter filter, DepthRows& depth) {
    fillWithDepth<ColourLit>(points, count, map, records, transparency, filter, depth);
}
