// The enhanced picture's polygons without texture: one colour, or a colour per corner
// carried across, each pixel tested against depth.
#include "raster/DepthSpans.h"
#include "raster/EnhancedRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using depthspans::SpanDepth;
using depthspans::SpanValue;

// Quantity 0 is the inverse depth; a corner-coloured polygon carries red, green and blue
// after it (0..255 each).
enum ColourQuantity { InverseDepth, Red, Green, Blue };

// Draws the pixels of one span that pass the depth test, in the colour colourAt gives for
// the pixel's place in the span (it steps once per pixel).
template <int K, typename Colour>
class ColourSpans {
public:
    ColourSpans(DepthRows& depth, Colour colour) : m_depth(depth), m_colour(colour), m_to555(depthspans::targetIs555()) {}

    void operator()(int y, int first, int last, const double (&values)[K], const double (&perX)[K]) {
        const depthspans::SpanRows rows(m_depth, y, first, last);
        if (!rows.usable()) return;
        const SpanDepth depthAcross(values[InverseDepth], perX[InverseDepth], last - first);
        Colour colour = m_colour;
        colour.start(values, perX);
        uint32_t* depth = rows.depth();
        int32_t z = depthAcross.first;
        // After k pixels z and the colour stand at pixel first + k.
        for (int x = first; x <= last; ++x, z += depthAcross.step, colour.step()) {
            if (!depthspans::depthPasses(z, depth[x])) continue;
            depth[x] = static_cast<uint32_t>(z);
            depthspans::putPixel(rows.row(), x, colour.value(), m_to555);
        }
    }

private:
    DepthRows& m_depth;
    Colour m_colour;
    bool m_to555;
};

class FlatColour {
public:
    explicit FlatColour(RgbColour c) : m_pixel(pack565(c.red, c.green, c.blue)) {}
    void start(const double (&)[1], const double (&)[1]) {}
    uint32_t value() const { return m_pixel; }
    void step() {}

private:
    uint32_t m_pixel;
};

class CornerColours {
public:
    void start(const double (&values)[4], const double (&perX)[4]) {
        for (int c = 0; c < 3; ++c) m_channels[c] = SpanValue(values[Red + c], perX[Red + c]);
    }
    uint32_t value() const {
        const auto channel = [this](int c) { return std::clamp(m_channels[c].value(), 0, 255); };
        return pack565(channel(0), channel(1), channel(2));
    }
    void step() {
        for (SpanValue& channel : m_channels) channel.step();
    }

private:
    SpanValue m_channels[3];
};

}  // namespace

void fillFlatPolygonWithDepth(const DepthPoint* points, int count, RgbColour colour, DepthRows& depth) {
    if (bytesPerPixel() != 2) return;
    const auto onPlanes = [](const double (&q)[1], const double (&there)[1]) {
        return depthspans::depthOnPlane(q[InverseDepth], there[InverseDepth]);
    };
    depthspans::walkPolygon<1>(points, count, [](int, double*) {}, onPlanes, ColourSpans<1, FlatColour>(depth, FlatColour(colour)));
}

void fillCornerColourPolygonWithDepth(const DepthPoint* points, int count, const RgbColour* colours,
                                      DepthRows& depth) {
    if (!colours || bytesPerPixel() != 2) return;
    const auto quantities = [colours](int i, double* q) {
        q[Red] = colours[i].red;
        q[Green] = colours[i].green;
        q[Blue] = colours[i].blue;
    };
    // Within a quarter of a channel's unit of the planes: the colours are carried whole.
    const auto onPlanes = [](const double (&q)[4], const double (&there)[4]) {
        return depthspans::depthOnPlane(q[InverseDepth], there[InverseDepth]) && std::fabs(q[Red] - there[Red]) <= 0.25 &&
               std::fabs(q[Green] - there[Green]) <= 0.25 && std::fabs(q[Blue] - there[Blue]) <= 0.25;
    };
    depthspans::walkPolygon<4>(points, count, quantities, onPlanes, ColourSpans<4, CornerColours>(depth, CornerColours{}));
}
