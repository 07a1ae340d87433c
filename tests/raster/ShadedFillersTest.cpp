// The fillers beyond plain textures: flat and corner colours, lit textures, outlines and
// sprites, checked pixel by pixel against plain transcriptions of their arithmetic.
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// The plain forms, written out without raster/ or display/.
namespace plain {

uint16_t pack(int r, int g, int b) { return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }
// Lighting works on the 5-6-5 fields, highlights in 8.8 of each field's units.
int lit(int field, int light, int highlight88, int largest) {
    return std::min(largest, (field * light + highlight88 + 128) >> 8);
}
uint16_t fields(int r, int g, int b) { return static_cast<uint16_t>((r << 11) | (g << 5) | b); }

uint16_t intensityLit(uint16_t t, int intensity, int highlight) {
    return fields(lit(t >> 11, intensity, highlight, 31), lit((t >> 5) & 63, intensity, 2 * highlight, 63),
                  lit(t & 31, intensity, highlight, 31));
}
uint16_t colourLit(uint16_t t, const int (&light)[3], const int (&highlight)[3]) {
    return fields(lit(t >> 11, light[0], 32 * highlight[0], 31), lit((t >> 5) & 63, light[1], 64 * highlight[1], 63),
                  lit(t & 31, light[2], 32 * highlight[2], 31));
}
// The value after k of n exact steps from a by delta.
int stepped(int a, int delta, int k, int n) {
    if (n == 0) return a;
    const int sign = delta < 0 ? -1 : 1;
    return a + sign * static_cast<int>(static_cast<int64_t>(k) * std::abs(delta) / n);
}

}  // namespace plain

// Every texel distinct, so a pixel tells which texel it shows.
struct RevealingPixmap {
    int width, height;
    std::vector<uint16_t> texels;
    std::map<uint16_t, std::pair<int, int>> where;
    RevealingPixmap(int w, int h) : width(w), height(h) {
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < w; ++u) {
                const uint16_t t = static_cast<uint16_t>(0x1234 + 7 * (v * w + u));
                texels.push_back(t);
                where[t] = {u, v};
            }
    }
    TexelMap map() const { return TexelMap{texels.data(), width, height}; }
};

class Random {
public:
    explicit Random(unsigned seed) : m_engine(seed) {}
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }

private:
    std::mt19937 m_engine;
};

}  // namespace

// Every kind of polygon walks the same outline the same way: for random outlines, some far
// outside the target and with repeated vertices, each kind covers exactly the pixels the
// plain textured fill covers, whatever its per-vertex values.
TEST(ShadedFillers, EveryKindCoversThePixelsOfTheTexturedFill) {
    Random random(11);
    TestTarget target(29, 23);
    const TestPixmap pixmap(4, 4);
    for (int trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const int count = random.uniform(1, 7);
        std::vector<ScreenPoint> outline(count);
        for (int i = 0; i < count; ++i) {
            outline[i] = {random.uniform(-40, 70), random.uniform(-40, 60)};
            if (i > 0 && random.uniform(0, 4) == 0) outline[i] = outline[i - 1];
        }
        const auto hostile = [&] { return random.uniform(0, 3) ? random.uniform(-300, 2000) : random.uniform(INT_MIN, INT_MAX); };
        std::vector<TextureVertex> textured;
        std::vector<LitTextureVertex> lit;
        std::vector<ColourLitTextureVertex> colourLit;
        std::vector<RgbColour> colours;
        for (int i = 0; i < count; ++i) {
            textured.push_back(texture(random.uniform(0, 3), random.uniform(0, 3)));
            // Highlights of at least 7000 / 32 keep every lit pixel from looking untouched.
            lit.push_back({textured[i].u, textured[i].v, hostile(), random.uniform(7000, INT_MAX)});
            colourLit.push_back({textured[i].u, textured[i].v, {hostile(), hostile(), hostile()},
                                 {static_cast<uint8_t>(random.uniform(0, 255)), 0, 255}, 0});
            colours.push_back({static_cast<uint8_t>(random.uniform(0, 255)), static_cast<uint8_t>(random.uniform(0, 255)), 7});
        }
        const Filter filter = random.uniform(0, 1) ? Filter::AtRest : Filter::Moving;
        const auto coverageOf = [&](auto fill) {
            target.reset();
            std::vector<ScreenPoint> copy = outline;
            fill(copy.data());
            return target.touchedPixels();
        };
        const auto expected = coverageOf([&](ScreenPoint* o) {
            std::vector<TextureVertex> r = textured;
            fillTexturedPolygon(o, count, pixmap.map(), r.data(), Transparency::Opaque, filter);
        });
        EXPECT_EQ(coverageOf([&](ScreenPoint* o) { fillFlatPolygon(o, count, RgbColour{200, 10, 10}); }), expected);
        EXPECT_EQ(coverageOf([&](ScreenPoint* o) {
                      std::vector<RgbColour> r = colours;
                      fillCornerColourPolygon(o, count, r.data());
                  }),
                  expected);
        EXPECT_EQ(coverageOf([&](ScreenPoint* o) {
                      std::vector<LitTextureVertex> r = lit;
                      fillLitTexturedPolygon(o, count, pixmap.map(), r.data(), Transparency::Opaque, filter);
                  }),
                  expected);
        EXPECT_EQ(coverageOf([&](ScreenPoint* o) {
                      std::vector<ColourLitTextureVertex> r = colourLit;
                      fillColourLitTexturedPolygon(o, count, pixmap.map(), r.data(), Transparency::Opaque, filter);
                  }),
                  expected);
    }
}

// One colour: its 5-6-5 packing, converted on a 5-5-5 target; its palette index on an
// 8-bit one.
TEST(ShadedFillers, FlatPolygonsTakeTheTargetsPixelOfTheirColour) {
    const RgbColour orange{255, 128, 0};
    {
        TestTarget target(6, 4);
        std::vector<ScreenPoint> outline = {{1, 1}, {4, 1}, {4, 2}, {1, 2}};
        fillFlatPolygon(outline.data(), 4, orange);
        EXPECT_EQ(target.at(1, 1), plain::pack(255, 128, 0));
        EXPECT_EQ(target.at(4, 2), plain::pack(255, 128, 0));
        EXPECT_EQ(target.run(0), std::make_pair(-1, -1));
        EXPECT_EQ(target.run(2), std::make_pair(1, 4));
    }
    {
        TestTarget target(6, 4, SixteenBitLayout::Rgb555);
        std::vector<ScreenPoint> outline = {{0, 0}, {5, 0}, {5, 3}};
        fillFlatPolygon(outline.data(), 3, RgbColour{255, 0, 0});
        EXPECT_EQ(target.at(5, 3), 0x7C00);
    }
    {
        TestTarget target(6, 4, SixteenBitLayout::Rgb565, 1);
        std::vector<ScreenPoint> outline = {{0, 0}, {5, 0}, {5, 3}, {0, 3}};
        fillFlatPolygon(outline.data(), 4, orange);
        const uint8_t index = static_cast<uint8_t>(paletteIndexFor(255, 128, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(target.row(y)[x], index) << x << ", " << y;
    }
}

// Corner colours are carried down the edges and across each span exactly: on a rectangle
// whose left corners are one colour and right corners another, pixel k of every row is
// left + sign floor(k |right - left| / dx) in each channel; down the edges likewise.
TEST(ShadedFillers, CornerColoursStepExactlyAcrossAndDown) {
    TestTarget target(16, 12);
    {
        std::vector<ScreenPoint> outline = {{2, 1}, {13, 1}, {13, 4}, {2, 4}};
        std::vector<RgbColour> colours = {{0, 255, 40}, {255, 0, 41}, {255, 0, 41}, {0, 255, 40}};
        fillCornerColourPolygon(outline.data(), 4, colours.data());
        for (int y = 1; y <= 4; ++y)
            for (int k = 0; k <= 11; ++k)
                EXPECT_EQ(target.at(2 + k, y),
                          plain::pack(plain::stepped(0, 255, k, 11), plain::stepped(255, -255, k, 11),
                                      plain::stepped(40, 1, k, 11)))
                    << k << ", " << y;
    }
    target.reset();
    {
        std::vector<ScreenPoint> outline = {{0, 0}, {5, 0}, {5, 11}, {0, 11}};
        std::vector<RgbColour> colours = {{200, 0, 0}, {200, 0, 0}, {0, 0, 250}, {0, 0, 250}};
        fillCornerColourPolygon(outline.data(), 4, colours.data());
        for (int y = 0; y <= 11; ++y)
            EXPECT_EQ(target.at(3, y), plain::pack(plain::stepped(200, -200, y, 11), 0, plain::stepped(0, 250, y, 11)))
                << y;
    }
}

// Spans of every length the lanes take in groups, and past them: each pixel as exact as
// the one-pixel form, whatever the group and however far the channels move.
TEST(ShadedFillers, CornerColourSpansOfAnyWidthStepExactly) {
    constexpr int Widest = 5000;
    TestTarget target(Widest, 1);
    const RgbColour ends[][2] = {{{0, 255, 40}, {255, 0, 41}}, {{7, 200, 255}, {200, 7, 0}}, {{90, 90, 90}, {91, 89, 90}}};
    for (const int width : {2, 8, 9, 15, 16, 17, 31, 33, 100, 640, Widest}) {
        for (const auto& pair : ends) {
            SCOPED_TRACE(testing::Message() << width << " pixels from " << int{pair[0].red});
            target.reset();
            std::vector<ScreenPoint> outline = {{0, 0}, {width - 1, 0}};
            std::vector<RgbColour> colours = {pair[0], pair[1]};
            fillCornerColourPolygon(outline.data(), 2, colours.data());
            const auto channel = [&](int k, uint8_t RgbColour::*c) {
                return plain::stepped(pair[0].*c, pair[1].*c - pair[0].*c, k, width - 1);
            };
            for (int k = 0; k < width; ++k)
                ASSERT_EQ(target.at(k, 0),
                          plain::pack(channel(k, &RgbColour::red), channel(k, &RgbColour::green), channel(k, &RgbColour::blue)))
                    << k;
            if (width < Widest) {
                ASSERT_EQ(target.at(width, 0), Untouched);
            }
        }
    }
}

TEST(ShadedFillers, CornerColoursOnOtherTargets) {
    {
        TestTarget target(4, 1, SixteenBitLayout::Rgb555);
        std::vector<ScreenPoint> outline = {{0, 0}, {3, 0}};
        std::vector<RgbColour> colours = {{255, 255, 255}, {255, 0, 0}};
        fillCornerColourPolygon(outline.data(), 2, colours.data());
        EXPECT_EQ(target.at(0, 0), 0x7FFF);
        EXPECT_EQ(target.at(3, 0), 0x7C00);
    }
    {
        // 8-bit: corner colours draw nothing; palette values are carried across instead.
        TestTarget target(8, 1, SixteenBitLayout::Rgb565, 1);
        std::vector<ScreenPoint> outline = {{0, 0}, {7, 0}};
        std::vector<RgbColour> colours = {{255, 255, 255}, {255, 0, 0}};
        fillCornerColourPolygon(outline.data(), 2, colours.data());
        EXPECT_EQ(target.at(0, 0), Untouched);
        std::vector<int> values = {0x60, 0x6F};
        fillPaletteValuePolygon(outline.data(), 2, values.data());
        for (int k = 0; k <= 7; ++k) EXPECT_EQ(target.row(0)[k], plain::stepped(0x60, 15, k, 7)) << k;
    }
    {
        TestTarget target(4, 1);
        std::vector<ScreenPoint> outline = {{0, 0}, {3, 0}};
        std::vector<int> values = {1, 2};
        fillPaletteValuePolygon(outline.data(), 2, values.data());  // 16-bit: not drawn
        EXPECT_EQ(target.run(0), std::make_pair(-1, -1));
    }
}

// The lighting arithmetic on every texel of a pixmap: full light in 8.8 (256, or 255 as a
// light of exactly 1.0 truncates to) leaves the texel as it is, a highlight adds and
// saturates per channel, coloured lights act per channel.
TEST(ShadedFillers, LitTexelsFollowTheLightingArithmetic) {
    const RevealingPixmap pixmap(16, 2);
    TestTarget target(16, 2);
    struct IntensityCase { int intensity, highlight; };
    for (const IntensityCase c : {IntensityCase{256, 0}, {255, 0}, {128, 0}, {512, 0}, {0, 40 * 32}, {MaxIntensity, MaxHighlight}}) {
        SCOPED_TRACE(testing::Message() << c.intensity << " " << c.highlight);
        target.reset();
        std::vector<ScreenPoint> outline = {{0, 0}, {15, 0}, {15, 1}, {0, 1}};
        std::vector<LitTextureVertex> records = {{0, 0, c.intensity, c.highlight}, {15, 0, c.intensity, c.highlight},
                                                 {15, 1, c.intensity, c.highlight}, {0, 1, c.intensity, c.highlight}};
        fillLitTexturedPolygon(outline.data(), 4, pixmap.map(), records.data(), Transparency::Opaque, Filter::Moving);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint16_t texel = pixmap.texels[y * 16 + x];
                EXPECT_EQ(target.at(x, y), plain::intensityLit(texel, c.intensity, c.highlight)) << x << ", " << y;
                if ((c.intensity == 255 || c.intensity == 256) && c.highlight == 0) {
                    EXPECT_EQ(target.at(x, y), texel);
                }
            }
    }
    struct ColourCase { int light[3], highlight[3]; };
    const ColourCase colourCases[] = {{{256, 256, 256}, {0, 0, 0}}, {{255, 255, 255}, {0, 0, 0}},
                                      {{256, 0, 0}, {0, 0, 0}},     {{0, 0, 0}, {0, 255, 0}},
                                      {{MaxLight, 100, 0}, {10, 20, 30}}};
    for (const ColourCase& c : colourCases) {
        SCOPED_TRACE(testing::Message() << c.light[0] << " " << c.light[1] << " " << c.highlight[1]);
        target.reset();
        std::vector<ScreenPoint> outline = {{0, 0}, {15, 0}, {15, 1}, {0, 1}};
        const uint8_t h[3] = {static_cast<uint8_t>(c.highlight[0]), static_cast<uint8_t>(c.highlight[1]),
                              static_cast<uint8_t>(c.highlight[2])};
        const auto corner = [&](int u, int v) {
            return ColourLitTextureVertex{u, v, {c.light[0], c.light[1], c.light[2]}, {h[0], h[1], h[2]}, 0};
        };
        std::vector<ColourLitTextureVertex> records = {corner(0, 0), corner(15, 0), corner(15, 1), corner(0, 1)};
        fillColourLitTexturedPolygon(outline.data(), 4, pixmap.map(), records.data(), Transparency::Opaque, Filter::Moving);
        for (int x = 0; x < 16; ++x) {
            const uint16_t texel = pixmap.texels[16 + x];
            EXPECT_EQ(target.at(x, 1), plain::colourLit(texel, c.light, c.highlight)) << x;
        }
    }
}

// The lights are carried across the polygon exactly as u and v are: with each vertex's
// intensity (or red light) equal to its u and its highlight (or green light) to its v,
// every pixel is lit by the very (u, v) of the texel it shows. Random polygons through
// the fast filler (coordinates inside the pixmap) and the general one (u wrapping: then
// only v, which stays inside, is revealed and carried into the lights).
TEST(ShadedFillers, LightsAreCarriedExactlyLikeTextureCoordinates) {
    Random random(3);
    const RevealingPixmap pixmap(256, 24);
    TestTarget target(64, 48);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const bool wraps = trial % 2;
        const int count = random.uniform(3, 6);
        std::vector<ScreenPoint> outline(count);
        std::vector<TextureVertex> textured(count);
        for (int i = 0; i < count; ++i) {
            outline[i] = {random.uniform(0, 63), random.uniform(0, 47)};
            textured[i] = texture(wraps ? random.uniform(-300, 600) : random.uniform(0, 255), random.uniform(0, 23));
        }
        const auto fill = [&](auto fillPolygon, auto records) {
            target.reset();
            std::vector<ScreenPoint> copy = outline;
            fillPolygon(copy.data(), count, pixmap.map(), records.data(), Transparency::Opaque, Filter::Moving);
            return target.pixels();
        };
        const std::vector<uint16_t> unlit = fill(fillTexturedPolygon, textured);
        const int constant = 300;  // for u when it wraps
        std::vector<LitTextureVertex> lit;
        std::vector<ColourLitTextureVertex> colourLit;
        for (const TextureVertex& t : textured) {
            const int light = wraps ? constant : t.u;
            lit.push_back({t.u, t.v, light, t.v});
            colourLit.push_back({t.u, t.v, {light, t.v, 256}, {0, 0, 0}, 0});
        }
        const std::vector<uint16_t> intensityLit = fill(fillLitTexturedPolygon, lit);
        const std::vector<uint16_t> colourLitPixels = fill(fillColourLitTexturedPolygon, colourLit);
        for (size_t i = 0; i < unlit.size(); ++i) {
            if (unlit[i] == Untouched) {
                ASSERT_EQ(intensityLit[i], Untouched);
                continue;
            }
            const auto [u, v] = pixmap.where.at(unlit[i]);
            const int light = wraps ? constant : u;
            ASSERT_EQ(intensityLit[i], plain::intensityLit(unlit[i], light, v)) << i;
            ASSERT_EQ(colourLitPixels[i], plain::colourLit(unlit[i], {light, v, 256}, {0, 0, 0})) << i;
        }
    }
}

// At rest the lit fillers light the blended texel; transparency goes by the texel, not by
// the lit value, so a zero texel under a highlight stays transparent and a dark texel
// lit to nothing is still written.
TEST(ShadedFillers, LitFillersAtRestAndTransparency) {
    const RevealingPixmap pixmap(8, 8);
    TestTarget target(20, 20);
    std::vector<ScreenPoint> outline = {{0, 0}, {19, 0}, {19, 19}, {0, 19}};
    const std::vector<TextureVertex> corners = {texture(0, 0), texture(7, 0), texture(7, 7), texture(0, 7)};
    std::vector<ScreenPoint> copy = outline;
    std::vector<TextureVertex> records = corners;
    fillTexturedPolygon(copy.data(), 4, pixmap.map(), records.data(), Transparency::Opaque, Filter::AtRest);
    const std::vector<uint16_t> blended = target.pixels();
    target.reset();
    std::vector<LitTextureVertex> lit;
    for (const TextureVertex& t : corners) lit.push_back({t.u, t.v, 200, 5 * 32});
    copy = outline;
    fillLitTexturedPolygon(copy.data(), 4, pixmap.map(), lit.data(), Transparency::Opaque, Filter::AtRest);
    for (size_t i = 0; i < blended.size(); ++i) ASSERT_EQ(target.pixels()[i], plain::intensityLit(blended[i], 200, 5 * 32)) << i;

    std::vector<uint16_t> texels = {0, 0x0841};
    const TexelMap two{texels.data(), 2, 1};
    TestTarget row(2, 1);
    std::vector<ScreenPoint> span = {{0, 0}, {1, 0}};
    std::vector<LitTextureVertex> records2 = {{0, 0, 0, MaxHighlight}, {1, 0, 0, 0}};
    fillLitTexturedPolygon(span.data(), 2, two, records2.data(), Transparency::ZeroIsTransparent, Filter::Moving);
    EXPECT_EQ(row.at(0, 0), Untouched);
    EXPECT_EQ(row.at(1, 0), 0);  // intensity 0, and the highlight has fallen to 0
}

// Outlines: each edge a line rounded to the nearest pixel, both ends included, the same
// pixels whichever way round the outline runs.
TEST(ShadedFillers, OutlinesDrawEachEdgeAsAnExactLine) {
    struct Case { const char* name; std::vector<ScreenPoint> outline; std::set<std::pair<int, int>> pixels; };
    const Case cases[] = {
        {"a gentle line", {{0, 0}, {4, 2}}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"a steep line", {{1, 5}, {0, 0}}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
        {"one pixel", {{3, 3}}, {{3, 3}}},
        {"one row, the ends last", {{4, 1}, {6, 1}, {1, 1}}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        {"a triangle", {{0, 0}, {3, 0}, {0, 3}},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 1}, {1, 2}, {0, 3}, {0, 2}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool reversed : {false, true}) {
            TestTarget target(8, 8);
            std::vector<ScreenPoint> outline = c.outline;
            if (reversed) std::reverse(outline.begin(), outline.end());
            drawOutline(outline.data(), static_cast<int>(outline.size()), RgbColour{255, 255, 255});
            EXPECT_EQ(target.touchedPixels(), c.pixels);
            for (const auto& [x, y] : c.pixels) EXPECT_EQ(target.at(x, y), 0xFFFF);
        }
    }
    TestTarget target(4, 4, SixteenBitLayout::Rgb565, 1);
    std::vector<ScreenPoint> outline = {{-5, 1}, {9, 1}};  // clamped to the target
    drawOutline(outline.data(), 2, RgbColour{255, 0, 0});
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.row(1)[x], paletteIndexFor(255, 0, 0)) << x;
}

// A sprite scales the pixmap onto its rectangle; clipped at the target's edges each
// visible pixel keeps the texel it shows unclipped; zero texels are transparent when asked.
TEST(ShadedFillers, SpritesScaleClipAndCutOut) {
    const TestPixmap pixmap(2, 3);
    TestTarget target(8, 8);
    fillSprite(1, 1, 4, 6, pixmap.map(), Transparency::Opaque);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 6;
            if (inside) EXPECT_EQ(target.at(x, y), distinctTexel((x - 1) / 2, (y - 1) / 2)) << x << ", " << y;
            else EXPECT_FALSE(target.touched(x, y)) << x << ", " << y;
        }
    // 3 texels across 7 pixels starting 4 left of the target: column x shows floor((x + 4) * 3 / 7).
    target.reset();
    const TestPixmap wide(3, 1);
    fillSprite(-4, 6, 7, 5, wide.map(), Transparency::Opaque);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(target.at(x, 6), distinctTexel((x + 4) * 3 / 7, 0)) << x;
        EXPECT_EQ(target.at(x, 7), distinctTexel((x + 4) * 3 / 7, 0)) << x;
    }
    EXPECT_EQ(target.run(6), std::make_pair(0, 2));
    target.reset();
    TestPixmap holed(2, 1);
    holed.texels[1] = 0;
    fillSprite(0, 0, 4, 1, holed.map(), Transparency::ZeroIsTransparent);
    EXPECT_EQ(target.run(0), std::make_pair(0, 1));
    fillSprite(-100000, -100000, 1 << 30, 1 << 30, holed.map(), Transparency::Opaque);  // far larger than the target
    EXPECT_EQ(target.run(7), std::make_pair(0, 7));
}

// The eight- and sixteen-pixel groups write whole registers: zero texels must still keep
// the target's pixels under transparency, and a 5-5-5 target must get every pixel
// converted. Spans of whole groups and parts, short and long, over texels that are 0
// every third column: three rows, the first along the top edge (the
// general filler), the others inside the polygon (the fast one), lit by intensity and by
// colour from left to right.
TEST(ShadedFillers, LitGroupsKeepTransparencyAndTheTargetsLayout) {
    for (const int width : {16, 21, 33, 50, 300, 528}) {
        std::vector<uint16_t> texels(3 * width);
        for (int i = 0; i < 3 * width; ++i) texels[i] = i % 3 == 1 ? 0 : static_cast<uint16_t>(0x8410 + 97 * i);
        const TexelMap map{texels.data(), width, 3};
        const int last = width - 1;
        for (SixteenBitLayout layout : {SixteenBitLayout::Rgb565, SixteenBitLayout::Rgb555}) {
            for (Transparency transparency : {Transparency::Opaque, Transparency::ZeroIsTransparent}) {
                SCOPED_TRACE(testing::Message() << width << " pixels, " << (layout == SixteenBitLayout::Rgb555 ? "5-5-5 " : "5-6-5 ")
                                                << (transparency == Transparency::Opaque ? "opaque" : "transparent"));
                const auto check = [&](const TestTarget& target, auto lit) {
                    for (int y = 0; y < 3; ++y)
                        for (int x = 0; x < width; ++x) {
                            const uint16_t texel = texels[y * width + x];
                            uint16_t expected = lit(texel, x);
                            if (layout == SixteenBitLayout::Rgb555) expected = static_cast<uint16_t>((expected & 0x1F) | ((expected >> 1) & 0x7FE0));
                            if (texel == 0 && transparency == Transparency::ZeroIsTransparent) expected = Untouched;
                            ASSERT_EQ(target.at(x, y), expected) << x << ", " << y;
                        }
                };
                {
                    TestTarget target(width, 3, layout);
                    std::vector<ScreenPoint> outline = {{0, 0}, {last, 0}, {last, 2}, {0, 2}};
                    std::vector<LitTextureVertex> records = {{0, 0, 100, 0}, {last, 0, 900, 8000}, {last, 2, 900, 8000}, {0, 2, 100, 0}};
                    fillLitTexturedPolygon(outline.data(), 4, map, records.data(), transparency, Filter::Moving);
                    check(target, [&](uint16_t texel, int x) {
                        return plain::intensityLit(texel, plain::stepped(100, 800, x, last), plain::stepped(0, 8000, x, last));
                    });
                }
                TestTarget target(width, 3, layout);
                std::vector<ScreenPoint> outline = {{0, 0}, {last, 0}, {last, 2}, {0, 2}};
                const auto corner = [](int u, int v, int light, uint8_t highlight) {
                    return ColourLitTextureVertex{u, v, {light, 1023 - light, 256}, {highlight, 255, static_cast<uint8_t>(255 - highlight)}, 0};
                };
                std::vector<ColourLitTextureVertex> records = {corner(0, 0, 0, 0), corner(last, 0, 1023, 200),
                                                               corner(last, 2, 1023, 200), corner(0, 2, 0, 0)};
                fillColourLitTexturedPolygon(outline.data(), 4, map, records.data(), transparency, Filter::Moving);
                check(target, [&](uint16_t texel, int x) {
                    const int light = plain::stepped(0, 1023, x, last), highlight = plain::stepped(0, 200, x, last);
                    return plain::colourLit(texel, {light, 1023 - light, 256}, {highlight, 255, 255 - highlight});
                });
            }
        }
    }
}

// Spans too wide for the eight-pixel lanes take the one-pixel path, which must give the
// very pixels the lanes give narrower spans: the plain forms of both arithmetics.
TEST(ShadedFillers, SpansWiderThanTheLanesShadeAndLightTheSameWay) {
    constexpr int Wide = 20000;
    TestTarget target(Wide, 1);
    std::vector<ScreenPoint> outline = {{0, 0}, {Wide - 1, 0}};
    std::vector<RgbColour> colours = {{0, 255, 3}, {255, 0, 250}};
    fillCornerColourPolygon(outline.data(), 2, colours.data());
    for (int x = 0; x < Wide; x += 7)
        ASSERT_EQ(target.at(x, 0), plain::pack(plain::stepped(0, 255, x, Wide - 1), plain::stepped(255, -255, x, Wide - 1),
                                               plain::stepped(3, 247, x, Wide - 1)))
            << x;

    const RevealingPixmap pixmap(256, 1);
    outline = {{0, 0}, {Wide - 1, 0}};
    std::vector<ColourLitTextureVertex> records = {{0, 0, {0, 1023, 256}, {0, 255, 9}, 0},
                                                   {255, 0, {1023, 0, 256}, {255, 0, 9}, 0}};
    fillColourLitTexturedPolygon(outline.data(), 2, pixmap.map(), records.data(), Transparency::Opaque, Filter::Moving);
    for (int x = 0; x < Wide; x += 7) {
        const int u = plain::stepped(0, 255, x, Wide - 1);
        const int light[3] = {plain::stepped(0, 1023, x, Wide - 1), plain::stepped(1023, -1023, x, Wide - 1), 256};
        const int highlight[3] = {plain::stepped(0, 255, x, Wide - 1), plain::stepped(255, -255, x, Wide - 1), 9};
        ASSERT_EQ(target.at(x, 0), plain::colourLit(pixmap.texels[u], light, highlight)) << x;
    }
}
