// Scan conversion of textured outlines, lit or not: the walk hands each band to a nearest,
// wrapped or bilinear filler.
#include "display/Target.h"
#include "raster/PolygonWalk.h"
#include "raster/Raster.h"
#include "raster/TexturedBands.h"

#include <algorithm>
#include <cstdint>

namespace {

using polygonwalk::Band;

// Texture coordinates come from geometry files. Bounding them keeps every edge and span
// delta, and a stepper that overshoots its edge by a step or two, inside an int; the
// general filler repeats the pixmap long before coordinates get that large.
constexpr int CoordinateLimit = 1 << 26;

// What each record kind carries after u and v, and the range each value is held to.
template <typename Light, typename Record>
struct RecordQuantities;

template <>
struct RecordQuantities<lighting::Unlit, TextureVertex> {
    static int value(const TextureVertex& r, int k) { return k == 0 ? r.u : r.v; }
    static void bound(TextureVertex&) {}
};
template <>
struct RecordQuantities<lighting::IntensityLight, LitTextureVertex> {
    static int value(const LitTextureVertex& r, int k) {
        switch (k) {
        case 0: return r.u;
        case 1: return r.v;
        case 2: return r.intensity;
        default: return r.highlight;
        }
    }
    static void bound(LitTextureVertex& r) {
        r.intensity = std::clamp(r.intensity, 0, MaxIntensity);
        r.highlight = std::clamp(r.highlight, 0, MaxHighlight);
    }
};
template <>
struct RecordQuantities<lighting::ColourLight, ColourLitTextureVertex> {
    static int value(const ColourLitTextureVertex& r, int k) {
        if (k < 2) return k == 0 ? r.u : r.v;
        return k < 5 ? r.light[k - 2] : r.highlight[k - 5];
    }
    static void bound(ColourLitTextureVertex& r) {
        for (int32_t& light : r.light) light = std::clamp(light, 0, MaxLight);
    }
};

// A textured polygon for the walk: the records' quantities, and the filler each band takes.
template <typename Light, typename Record>
class TexturedPolygon {
public:
    static constexpr int Quantities = 2 + Light::Quantities;
    using Edge = SpanEdge<Quantities>;

    TexturedPolygon(const Record* records, const TexelMap& map, Transparency transparency, Filter filter)
        : m_records(records), m_map(map), m_transparency(transparency), m_pitchBytes(targetPitchBytes()),
          m_filtered(filter == Filter::AtRest && map.width < MaxFilteredSize && map.height < MaxFilteredSize) {}

    int quantity(int vertex, int k) const { return RecordQuantities<Light, Record>::value(m_records[vertex], k); }

    // Bands whose sides were exchanged, single flat rows, and bands whose coordinates may
    // leave the pixmap take the general filler; the others the fast one, or the filtered
    // one at rest.
    void fill(uint8_t* row, int rows, Edge& left, Edge& right, Band band) {
        if (band != Band::Interior || !staysInside(rows, left, right))
            fillWrappedBand<Light>(row, m_map, m_pitchBytes, rows, left, right, m_transparency);
        else if (m_filtered)
            fillBlendedBand<Light>(row, m_map, m_pitchBytes, rows, left, right, m_transparency);
        else
            fillNearestBand<Light>(row, m_map, m_pitchBytes, rows, left, right, m_transparency);
    }

private:
    // Texture coordinates of both sides inside the pixmap on the chunk's first and last
    // row. The steppers move monotonically, so then they are inside on every row between,
    // and so is every pixel of every span.
    bool staysInside(int rows, const Edge& left, const Edge& right) const {
        const auto inside = [rows](const EdgeStepper& s, int size) {
            const int64_t last = s.valueAfter(rows - 1);
            return s.value >= 0 && s.value < size && last >= 0 && last < size;
        };
        return inside(left.q[0], m_map.width) && inside(right.q[0], m_map.width) && inside(left.q[1], m_map.height) &&
               inside(right.q[1], m_map.height);
    }

    const Record* m_records;
    const TexelMap& m_map;
    Transparency m_transparency;
    int m_pitchBytes;
    bool m_filtered;
};

template <typename Light, typename Record>
void fillTextured(ScreenPoint* outline, int count, const TexelMap& map, Record* records, Transparency transparency,
                  Filter filter) {
    if (!records) return;
    count = polygonwalk::prepareOutline(outline, records, count);
    for (int i = 0; i < count; ++i) {
        records[i].u = std::clamp(records[i].u, -CoordinateLimit, CoordinateLimit);
        records[i].v = std::clamp(records[i].v, -CoordinateLimit, CoordinateLimit);
        RecordQuantities<Light, Record>::bound(records[i]);
    }
    // Only 16-bit targets are drawn on; an 8-bit one gets no filler at all.
    if (count < 1 || bytesPerPixel() != 2 || !map.texels || map.width < 1 || map.height < 1) return;
    TexturedPolygon<Light, Record> polygon(records, map, transparency, filter);
    polygonwalk::PolygonWalk<TexturedPolygon<Light, Record>>(outline, count, polygon).run();
}

}  // namespace

void fillTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map, TextureVertex* records,
                         Transparency transparency, Filter filter) {
    fillTextured<lighting::Unlit>(outline, count, map, records, transparency, filter);
}

void fillLitTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map, LitTextureVertex* records,
                            Transparency transparency, Filter filter) {
    fillTextured<lighting::IntensityLight>(outline, count, map, records, transparency, filter);
}

void fillColourLitTexturedPolygon(ScreenPoint* outline, int count, const TexelMap& map,
                                  ColourLitTextureVertex* records, Transparency transparency, Filter filter) {
    fillTextured<lighting::ColourLight>(outline, count, map, records, transparency, filter);
}
