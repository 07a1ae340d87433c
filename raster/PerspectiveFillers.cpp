// The enhanced picture's textured fills: perspective-correct texture coordinates, nearest
// or bilinear texels centred on whole coordinates, lit or not, tested against depth.
#include "raster/DepthSpans.h"
#include "raster/EnhancedRaster.h"
#include "raster/Lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using depthspans::floorToInt64;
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

private:
    const Texture& m_texture;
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
    const Texture& m_texture;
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
    const Texture& m_texture;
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
    const Texture& m_texture;
    WrappedCoordinate m_u, m_v;
};

// The quantities carried across a textured polygon: 1/z (as d/z), u/z and v/z in texels,
// then the light's own.
enum TexturedQuantity { InverseDepth, UOverZ, VOverZ, FirstLight };

// The pixels of one segment: count pixels from x, the coordinates stepped by the sampler,
// depth and lights by theirs.
template <typename Light, typename Sampler>
void drawSegment(uint8_t* row, uint32_t* depth, int x, int count, Sampler sampler, SpanDepth& z, SpanValue* lights,
                 bool to555Layout) {
    // After k pixels everything stands at pixel x + k.
    for (const int end = x + count; x < end; ++x) {
        uint32_t texel;
        if (z.passes(depth[x]) && sampler.fetch(texel)) {
            depth[x] = z.value();
            depthspans::putPixel(row, x, Light::apply(texel, lights), to555Layout);
        }
        z.step();
        sampler.step();
        for (int k = 0; k < Light::Quantities; ++k) lights[k].step();
    }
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

    TexturedSpans(const Texture& texture, DepthRows& depth) : m_texture(texture), m_depth(depth), m_to555(depthspans::targetIs555()) {}

    void operator()(int y, int first, int last, const double (&values)[K], const double (&perX)[K]) {
        const depthspans::SpanRows rows(m_depth, y, first, last);
        if (!rows.usable()) return;
        SpanDepth z(values[InverseDepth], perX[InverseDepth], last - first);
        SpanValue lights[Light::Quantities > 0 ? Light::Quantities : 1];
        for (int k = 0; k < Light::Quantities; ++k) lights[k] = SpanValue(values[FirstLight + k], perX[FirstLight + k]);

        const int segment = segmentPixels(values[InverseDepth], perX[InverseDepth], last - first);
        Place start = placeAt(values, perX, 0);
        for (int x = first; x <= last;) {
            const int n = std::min(segment, last - x);  // steps to the segment's far end
            const Place end = n > 0 ? placeAt(values, perX, x + n - first) : start;
            const int count = x + n == last ? n + 1 : n;  // the far end is the next segment's first pixel
            const SegmentCoordinates c{start.u16, start.v16, step(start.u16, end.u16, n), step(start.v16, end.v16, n)};
            if (inside(start) && inside(end))
                drawSegment<Light>(rows.row(), rows.depth(), x, count, Inside(m_texture, c), z, lights, m_to555);
            else
                drawSegment<Light>(rows.row(), rows.depth(), x, count, Wrapped(m_texture, c), z, lights, m_to555);
            start = end;
            x += count;
        }
    }

private:
    // u and v at a pixel of the span, in 16.16 texels, with the sampler's offset.
    struct Place {
        int64_t u16, v16;
    };
    static Place placeAt(const double (&values)[K], const double (&perX)[K], int k) {
        const double w = std::max(values[InverseDepth] + perX[InverseDepth] * k, double{depthspans::SmallestInverseDepth});
        const double r = 1.0 / w;
        const double u = (values[UOverZ] + perX[UOverZ] * k) * r, v = (values[VOverZ] + perX[VOverZ] * k) * r;
        const double held = double{CoordinateLimit} * 4;  // far outside any pixmap, still inside 64 bits
        return {floorToInt64((std::clamp(u, -held, held) + Inside::Offset) * Fixed16),
                floorToInt64((std::clamp(v, -held, held) + Inside::Offset) * Fixed16)};
    }
    // The segment length for a span whose inverse depth starts at w and changes by dw per
    // pixel over `steps` pixels: L^2 |dw| <= least w.
    static int segmentPixels(double w, double dw, int steps) {
        const double least = std::max(std::min(w, w + dw * steps), double{depthspans::SmallestInverseDepth});
        const double change = std::fabs(dw);
        int length = PerspectiveSpanPixels;
        while (length > 1 && double(length) * length * change > least) length /= 2;
        return length;
    }
    static int64_t step(int64_t from, int64_t to, int n) {
        if (n == PerspectiveSpanPixels) return (to - from) / PerspectiveSpanPixels;
        return n > 0 ? (to - from) / n : 0;
    }
    bool inside(const Place& p) const {
        return p.u16 >= 0 && (p.u16 >> 16) < m_texture.width && p.v16 >= 0 && (p.v16 >> 16) < m_texture.height;
    }

    const Texture& m_texture;
    DepthRows& m_depth;
    bool m_to555;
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
    const Texture texture{map.texels, map.width, map.height, transparency == Transparency::ZeroIsTransparent};
    if (filter == Filter::AtRest)
        depthspans::walkFan<K>(points, count, quantities, TexturedSpans<Light, BlendedInside, BlendedWrapped>(texture, depth));
    else
        depthspans::walkFan<K>(points, count, quantities, TexturedSpans<Light, NearestInside, NearestWrapped>(texture, depth));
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
