// The enhanced picture's fills: which pixels a polygon covers, the depth test, the
// perspective division, texels centred on whole coordinates, and the frame filter.
#include "RasterTestSupport.h"
#include "raster/EnhancedRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// The depth values of a target of the same size, nothing drawn at first. With
// freshGarbage, columns asked for by a span that writes them all are fresh until someone
// has asked for them, and then hold a value nearer than anything: read, it would hide
// what the span draws.
class TestDepth final : public DepthRows {
public:
    TestDepth(int width, int height, bool freshGarbage = false)
        : m_width(width), m_height(height), m_freshGarbage(freshGarbage), m_values(static_cast<size_t>(width) * height),
          m_asked(m_values.size()) {}
    uint32_t* depthRow(int x0, int x1, int y) override {
        if (y < 0 || y >= m_height || x0 < 0 || x0 > x1 || x1 >= m_width) return nullptr;
        const size_t first = static_cast<size_t>(y) * m_width + x0, end = first + (x1 - x0) + 1;
        std::fill(m_asked.begin() + static_cast<ptrdiff_t>(first), m_asked.begin() + static_cast<ptrdiff_t>(end), true);
        return &m_values[first];
    }
    uint32_t* depthRowToWrite(int x0, int x1, int y, bool& fresh) override {
        fresh = false;
        if (!m_freshGarbage || y < 0 || y >= m_height || x0 < 0 || x0 > x1 || x1 >= m_width) return depthRow(x0, x1, y);
        const auto first = m_asked.begin() + static_cast<ptrdiff_t>(y) * m_width;
        fresh = std::none_of(first + x0, first + x1 + 1, [](bool asked) { return asked; });
        uint32_t* values = depthRow(x0, x1, y);
        if (fresh) std::fill(values, values + (x1 - x0) + 1, 0x7FFFFFFFu);
        return values;
    }
    void reset() {
        m_values.assign(m_values.size(), 0);
        m_asked.assign(m_asked.size(), false);
    }
    const std::vector<uint32_t>& values() const { return m_values; }

private:
    int m_width, m_height;
    bool m_freshGarbage;
    std::vector<uint32_t> m_values;
    std::vector<bool> m_asked;
};

constexpr RgbColour Red{248, 0, 0}, Blue{0, 0, 248};

std::vector<DepthPoint> rectangle(float left, float top, float right, float bottom, float inverseDepth) {
    return {{left, top, inverseDepth}, {right, top, inverseDepth}, {right, bottom, inverseDepth}, {left, bottom, inverseDepth}};
}

void fillFlat(const std::vector<DepthPoint>& points, RgbColour colour, DepthRows& depth) {
    fillFlatPolygonWithDepth(points.data(), static_cast<int>(points.size()), colour, depth);
}

}  // namespace

// A pixel is drawn when its centre lies inside, or on a left or top edge.
TEST(DepthFills, CoverThePixelsWhoseCentresAreInside) {
    TestTarget target(12, 10);
    TestDepth depth(12, 10);
    struct Case { float left, top, right, bottom; int x0, y0, x1, y1; };
    const Case cases[] = {
        {2, 1, 6, 4, 2, 1, 5, 3},              // edges on pixel borders: the right and bottom ones left out
        {1.5f, 2.5f, 4.5f, 5.5f, 1, 2, 3, 4},  // edges through centres: left and top in, right and bottom out
        {1.6f, 2.4f, 4.4f, 5.6f, 2, 2, 3, 5},
        {-3, -3, 20, 20, 0, 0, 11, 9},         // past the target: clipped to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        target.reset();
        depth.reset();
        fillFlat(rectangle(c.left, c.top, c.right, c.bottom, 0.5f), Red, depth);
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                EXPECT_EQ(target.touched(x, y), x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1) << x << "," << y;
    }
}

// Random triangles that share an edge: each pixel of their union is covered by exactly one.
TEST(DepthFills, TrianglesSharingAnEdgeCoverEachPixelOnce) {
    TestTarget target(40, 40);
    TestDepth depth(40, 40);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-5.0f, 45.0f);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const DepthPoint a{place(random), place(random), 1}, b{place(random), place(random), 1};
        const DepthPoint c{place(random), place(random), 1}, d{place(random), place(random), 1};
        const auto cross = [](const DepthPoint& p, const DepthPoint& q, const DepthPoint& r) {
            return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        };
        if ((cross(a, b, c) > 0) == (cross(a, b, d) > 0)) continue;  // c and d on the same side of ab
        std::set<std::pair<int, int>> sides[2];
        const std::vector<DepthPoint> triangles[2] = {{a, b, c}, {b, a, d}};
        for (int k = 0; k < 2; ++k) {
            target.reset();
            depth.reset();
            fillFlat(triangles[k], Red, depth);
            sides[k] = target.touchedPixels();
        }
        for (const auto& pixel : sides[0]) EXPECT_EQ(sides[1].count(pixel), 0u) << pixel.first << "," << pixel.second;
    }
}

// Whatever the order, the nearer polygon shows; of two at one depth the later wins; a
// transparent texel leaves the depth as it was, so what lies behind it still shows.
TEST(DepthFills, TheNearerPolygonShowsWhateverTheOrder) {
    TestTarget target(10, 10);
    TestDepth depth(10, 10);
    const auto near = rectangle(2, 2, 8, 8, 0.5f), far = rectangle(0, 0, 10, 10, 0.49f), same = rectangle(0, 0, 10, 10, 0.5f);
    fillFlat(near, Red, depth);
    fillFlat(far, Blue, depth);
    EXPECT_EQ(target.at(5, 5), pack565(Red.red, Red.green, Red.blue));
    EXPECT_EQ(target.at(1, 1), pack565(Blue.red, Blue.green, Blue.blue));
    fillFlat(same, Blue, depth);
    EXPECT_EQ(target.at(5, 5), pack565(Blue.red, Blue.green, Blue.blue));

    // A cut-out nearer than a blue wall, drawn first: its zero texels let the wall through.
    target.reset();
    depth.reset();
    TestPixmap cutout(2, 1);
    cutout.texels[1] = 0;
    const std::vector<DepthPoint> points = rectangle(0, 0, 10, 10, 0.8f);
    const std::vector<TextureVertex> records = {texture(0, 0), texture(256, 0), texture(256, 0), texture(0, 0)};
    fillTexturedPolygonWithDepth(points.data(), 4, cutout.map(), records.data(), Transparency::ZeroIsTransparent,
                                 Filter::Moving, depth);
    fillFlat(far, Blue, depth);
    EXPECT_EQ(target.at(2, 5), cutout.texels[0]);  // u < 1/2: the opaque texel, nearer than the wall
    EXPECT_EQ(target.at(7, 5), pack565(Blue.red, Blue.green, Blue.blue));
}

// A rectangle seen at a slant, its far side four times as far as its near side, with a
// 64 x 64 pixmap of distinct texels over it: as a floor (the depth changes down the rows,
// u and v are divided out on every pixel) and as a wall (it changes along the rows, where
// u and v take affine steps between the divisions). Each pixel shows the texel nearest to
// the exact u and v at its centre, within half a texel, or a quarter pixel's worth of
// texels more where the steps are affine.
TEST(DepthFills, TexturesFollowThePerspectiveMapping) {
    constexpr int Size = 64;
    const TestPixmap pixmap(Size, Size);
    const int last = (Size - 1) * 256;
    const std::vector<TextureVertex> records = {texture(0, 0), texture(last, 0), texture(last, last), texture(0, last)};
    struct Case { bool wall; double affinePixels; };
    for (const Case c : {Case{false, 0.0}, Case{true, 0.25}}) {
        SCOPED_TRACE(c.wall ? "wall" : "floor");
        TestTarget target(c.wall ? 80 : 100, c.wall ? 100 : 80);
        TestDepth depth(target.width(), target.height());
        // The floor's far edge from x 38 to 62 on row 5, its near one from 2 to 98 on row 78:
        // widths in proportion to the inverse depths 1/4 and 1. The wall is its mirror image
        // across the diagonal, drawn with the corners in the same turn.
        std::vector<DepthPoint> points = {{38, 5, 0.25f}, {62, 5, 0.25f}, {98, 78, 1}, {2, 78, 1}};
        if (c.wall) {
            for (DepthPoint& p : points) std::swap(p.x, p.y);
            std::swap(points[1], points[3]);
        }
        const std::vector<TextureVertex>& shown = records;
        std::vector<TextureVertex> turned = {records[0], records[3], records[2], records[1]};
        fillTexturedPolygonWithDepth(points.data(), 4, pixmap.map(), c.wall ? turned.data() : shown.data(),
                                     Transparency::Opaque, Filter::Moving, depth);
        int drawn = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                if (!target.touched(x, y)) continue;
                ++drawn;
                // Across the depth 1/z and v/z are affine; along it u is.
                const auto exact = [](double across, double along, double& u, double& v) {
                    const double t = (across - 5) / 73.0, w = 0.25 + 0.75 * t;
                    const double left = 38 - 36 * t, right = 62 + 36 * t;
                    v = (Size - 1) * t / w;
                    u = (Size - 1) * (along - left) / (right - left);
                };
                double u, v, nextU, nextV;  // at the centre, and one pixel on along the row
                exact((c.wall ? x : y) + 0.5, (c.wall ? y : x) + 0.5, u, v);
                exact((c.wall ? x + 1 : y) + 0.5, (c.wall ? y : x + 1) + 0.5, nextU, nextV);
                const double texelsPerPixel = std::max(std::fabs(nextU - u), std::fabs(nextV - v));
                const double bound = 0.5 + c.affinePixels * texelsPerPixel + 1e-3;
                const int texel = target.at(x, y) - 0x0801;
                EXPECT_LE(std::fabs(texel % 64 - u), bound) << x << "," << y;
                EXPECT_LE(std::fabs(texel / 64 - v), bound) << x << "," << y;
            }
        EXPECT_GT(drawn, 4000);
    }
}

// Unlit nearest-texel polygons drawn from a pixmap and from one at least 2^15 texels wide
// that repeats it side by side: the narrow one goes through the wide forms where they can
// (sixteen pixels at a time with AVX2, eight with SSE2), the wide one only through the
// one-pixel loop, and the two must leave the same pixels and depths. Random pixmaps and
// polygons overlapping at random depths, rows of every length, coordinates inside the
// pixmap, reaching its last texel (a page no one may read follows it) and wrapping. Both
// draw the same on depth rows left uncleared where nothing is drawn yet.
TEST(DepthFills, WideFormsDrawAsTheOnePixelForm) {
    constexpr int Width = 300, Height = 12, LargestSide = 300;
    std::mt19937 random(20261225);
    const auto uniform = [&random](int a, int b) { return std::uniform_int_distribution<int>(a, b)(random); };
    const auto real = [&random](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    GuardedTexels guarded(LargestSide * 40);
    for (int trial = 0; trial < 600; ++trial) {
        const int width = uniform(0, 3) == 0 ? uniform(1, LargestSide) : uniform(1, 40), height = uniform(1, 40);
        uint16_t* texels = guarded.last(static_cast<size_t>(width) * height);
        for (int i = 0; i < width * height; ++i) texels[i] = uniform(0, 7) == 0 ? 0 : static_cast<uint16_t>(uniform(1, 0xFFFF));
        const int wideWidth = ((1 << 15) + width - 1) / width * width;
        std::vector<uint16_t> wide(static_cast<size_t>(wideWidth) * height);
        for (int v = 0; v < height; ++v)
            for (int u = 0; u < wideWidth; ++u) wide[static_cast<size_t>(v) * wideWidth + u] = texels[v * width + u % width];
        const TexelMap narrowMap{texels, width, height}, wideMap{wide.data(), wideWidth, height};
        const Transparency transparency = uniform(0, 1) ? Transparency::ZeroIsTransparent : Transparency::Opaque;
        const SixteenBitLayout layout = uniform(0, 1) ? SixteenBitLayout::Rgb555 : SixteenBitLayout::Rgb565;

        // A few polygons: rectangles whose rows are 1 to 48 pixels long or long enough for
        // whole batches of segments, or any quadrangle;
        // texture coordinates (24.8) inside, with texel centres from the first to the last,
        // now and then on the last ones exactly, or anywhere around the pixmap.
        struct Polygon { std::vector<DepthPoint> points; std::vector<TextureVertex> records; };
        std::vector<Polygon> polygons(static_cast<size_t>(uniform(1, 4)));
        for (Polygon& p : polygons) {
            const float near = real(0.05f, 1), far = uniform(0, 3) == 0 ? near : real(0.05f, 1);
            if (uniform(0, 1)) {
                const float left = static_cast<float>(uniform(-3, Width - 8)) + real(0, 1), top = real(-2, Height - 3);
                const float right = left + static_cast<float>(uniform(0, 2) ? uniform(1, 48) : uniform(120, 290));
                const float bottom = top + real(1, 10);
                p.points = {{left, top, near}, {right, top, far}, {right, bottom, far}, {left, bottom, near}};
            } else {
                for (int k = 0; k < 4; ++k) p.points.push_back({real(-10, Width + 10), real(-5, Height + 5), k % 2 ? near : far});
            }
            const bool anywhere = uniform(0, 3) == 0;
            const auto coordinate = [&](int size) {
                const int lastCentre = size * 256 - 129;  // u + 1/2 just short of the side
                if (anywhere) return uniform(-3 * size * 256, 4 * size * 256);
                return uniform(0, 2) == 0 ? (uniform(0, 1) ? lastCentre : -128) : uniform(-128, lastCentre);
            };
            for (int k = 0; k < 4; ++k) p.records.push_back(texture(coordinate(width), coordinate(height)));
        }
        const auto draw = [&](const TexelMap& map, bool freshGarbage, std::vector<uint16_t>& pixels,
                              std::vector<uint32_t>& depths) {
            TestTarget target(Width, Height, layout);
            TestDepth depth(Width, Height, freshGarbage);
            for (const Polygon& p : polygons)
                fillTexturedPolygonWithDepth(p.points.data(), 4, map, p.records.data(), transparency, Filter::Moving, depth);
            pixels = target.pixels();
            depths = depth.values();
        };
        // Each form, on depth rows cleared and on fresh ones that it must write whole.
        std::vector<uint16_t> expectedPixels, actualPixels;
        std::vector<uint32_t> expectedDepths, actualDepths;
        draw(wideMap, false, expectedPixels, expectedDepths);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << width << " x " << height);
        for (const auto& [map, freshGarbage] : {std::pair{narrowMap, false}, {narrowMap, true}, {wideMap, true}}) {
            SCOPED_TRACE(testing::Message() << (map.texels == texels ? "narrow" : "wide") << (freshGarbage ? ", fresh" : ""));
            draw(map, freshGarbage, actualPixels, actualDepths);
            ASSERT_EQ(actualPixels, expectedPixels);
            ASSERT_EQ(actualDepths, expectedDepths);
        }
    }
}

// Texel k is centred on u = k: at rest the blend at a whole coordinate is the texel the
// nearest texel shows while moving, halfway between two it is their mean, in both axes,
// and it reaches the last texel at the far edge (no shift, no drift).
TEST(DepthFills, BilinearTexelsAreCentredOnWholeCoordinates) {
    TestTarget target(31, 31);
    TestDepth depth(31, 31);
    TestPixmap pixmap(4, 4);
    const auto fields = [](int u, int v) { return packFields565(8 * u + 1, 16 * v + 1, 4); };
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u) pixmap.texels[static_cast<size_t>(v) * 4 + u] = fields(u, v);
    // u = x / 10 and v = y / 10 at the centre of pixel (x, y).
    const std::vector<DepthPoint> points = rectangle(0.5f, 0.5f, 30.5f, 30.5f, 1);
    const std::vector<TextureVertex> records = {texture(0, 0), texture(768, 0), texture(768, 768), texture(0, 768)};
    struct Pixel { int x, y; uint16_t blended, nearest; };  // nearest 0: a half, either texel
    const Pixel pixels[] = {
        {0, 0, fields(0, 0), fields(0, 0)},
        {10, 20, fields(1, 2), fields(1, 2)},
        {20, 0, fields(2, 0), fields(2, 0)},
        {15, 25, packFields565(13, 41, 4), 0},  // halfway in both axes: the mean
        {5, 10, packFields565(5, 17, 4), 0},
        {14, 26, packFields565(12, 43, 4), fields(1, 3)},
        {29, 29, packFields565(24, 47, 4), fields(3, 3)},  // 2.9: nearly the last texel
    };
    for (const Filter filter : {Filter::AtRest, Filter::Moving}) {
        depth.reset();
        fillTexturedPolygonWithDepth(points.data(), 4, pixmap.map(), records.data(), Transparency::Opaque, filter, depth);
        for (const Pixel& p : pixels) {
            SCOPED_TRACE(testing::Message() << (filter == Filter::AtRest ? "at rest " : "moving ") << p.x << "," << p.y);
            const uint16_t want = filter == Filter::AtRest ? p.blended : p.nearest, got = target.at(p.x, p.y);
            if (want == 0) continue;
            EXPECT_LE(std::abs(redField565(got) - redField565(want)), 1);
            EXPECT_LE(std::abs(greenField565(got) - greenField565(want)), 1);
            EXPECT_EQ(blueField565(got), blueField565(want));
        }
    }
}

// A quad whose corners' texture coordinates no plane holds (the fourth corner's v is off)
// is drawn as two triangles, each mapping its own corners exactly: next to every corner the
// pixel shows that corner's texel.
TEST(DepthFills, RecordsOffThePlaneAreDrawnAsTriangles) {
    TestTarget target(40, 40);
    TestDepth depth(40, 40);
    const TestPixmap pixmap(8, 8);
    const std::vector<DepthPoint> points = rectangle(0, 0, 40, 40, 1);
    const std::vector<TextureVertex> records = {texture(0, 0), texture(7 * 256, 0), texture(7 * 256, 7 * 256),
                                                texture(0, 7 * 256)};
    // On the plane of the first three corners v would be 0 at the fourth; it says 7.
    const std::vector<TextureVertex> skewed = {texture(0, 0), texture(7 * 256, 0), texture(7 * 256, 0), texture(0, 7 * 256)};
    for (const auto* given : {&records, &skewed}) {
        depth.reset();
        fillTexturedPolygonWithDepth(points.data(), 4, pixmap.map(), given->data(), Transparency::Opaque, Filter::Moving,
                                     depth);
        const int pixels[4][2] = {{0, 0}, {39, 0}, {39, 39}, {0, 39}};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const TextureVertex& r = (*given)[k];
            EXPECT_EQ(target.at(pixels[k][0], pixels[k][1]), distinctTexel(r.u / 256, r.v / 256));
        }
    }
}

// Coordinates outside the pixmap repeat it: u from -2 to 6 over eight pixels on a pixmap
// four texels wide shows the columns 2, 3, 0, 1, 2, 3, 0, 1, moving and at rest.
TEST(DepthFills, CoordinatesOutsideThePixmapRepeatIt) {
    TestTarget target(8, 1);
    TestDepth depth(8, 1);
    TestPixmap pixmap(4, 1);
    const std::vector<DepthPoint> points = rectangle(0.5f, 0, 8.5f, 1, 1);
    const std::vector<TextureVertex> records = {texture(-512, 0), texture(1536, 0), texture(1536, 0), texture(-512, 0)};
    for (const Filter filter : {Filter::Moving, Filter::AtRest}) {
        depth.reset();
        fillTexturedPolygonWithDepth(points.data(), 4, pixmap.map(), records.data(), Transparency::Opaque, filter, depth);
        for (int x = 0; x < 8; ++x) EXPECT_EQ(target.at(x, 0), distinctTexel((x + 2) % 4, 0)) << x;
    }
}

// Lit textures are lit as the faithful fills light them, in 5-5-5 as in 5-6-5.
TEST(DepthFills, LightAsTheFaithfulFills) {
    for (const SixteenBitLayout layout : {SixteenBitLayout::Rgb565, SixteenBitLayout::Rgb555}) {
        TestTarget target(8, 8, layout);
        TestDepth depth(8, 8);
        TestPixmap pixmap(1, 1);
        pixmap.texels[0] = packFields565(20, 40, 10);
        std::vector<LitTextureVertex> lit(4, LitTextureVertex{0, 0, 96, 64});
        std::vector<ScreenPoint> outline = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
        fillLitTexturedPolygon(outline.data(), 4, pixmap.map(), lit.data(), Transparency::Opaque, Filter::Moving);
        const uint16_t faithful = target.at(3, 3);
        target.reset();
        const std::vector<DepthPoint> points = rectangle(0, 0, 8, 8, 1);
        fillLitTexturedPolygonWithDepth(points.data(), 4, pixmap.map(), lit.data(), Transparency::Opaque, Filter::Moving,
                                        depth);
        EXPECT_EQ(target.at(3, 3), faithful);
        EXPECT_NE(faithful, layout == SixteenBitLayout::Rgb555 ? to555(pixmap.texels[0]) : pixmap.texels[0]);
    }
}

// On a 5-5-5 target every pixel is the one a 5-6-5 target gets, converted, eight at a
// time or one at a time, transparent or not.
TEST(DepthFills, A555TargetGetsTheSamePixelsConverted) {
    TestPixmap pixmap(16, 16);
    for (int v = 0; v < 16; ++v) pixmap.texels[static_cast<size_t>(v) * 16 + 5] = 0;  // a column of colour 0
    const std::vector<DepthPoint> points = rectangle(0.5f, 0, 37.5f, 3, 1);  // spans of 37 pixels
    const std::vector<TextureVertex> records = {texture(0, 0), texture(15 * 256, 0), texture(15 * 256, 15 * 256),
                                                texture(0, 15 * 256)};
    for (const Transparency transparency : {Transparency::Opaque, Transparency::ZeroIsTransparent}) {
        std::vector<uint16_t> seen[2];
        for (const SixteenBitLayout layout : {SixteenBitLayout::Rgb565, SixteenBitLayout::Rgb555}) {
            TestTarget target(40, 3, layout);
            TestDepth depth(40, 3);
            fillTexturedPolygonWithDepth(points.data(), 4, pixmap.map(), records.data(), transparency, Filter::Moving,
                                         depth);
            seen[layout == SixteenBitLayout::Rgb555] = target.pixels();
        }
        for (size_t i = 0; i < seen[0].size(); ++i)
            EXPECT_EQ(seen[1][i], seen[0][i] == Untouched ? Untouched : to555(seen[0][i])) << i;
    }
}

// Each pixel of the target is the rounded mean of its block of the frame, field by field.
TEST(DepthFills, FilterDownAveragesEachBlock) {
    struct Case { SixteenBitLayout layout; int multiple; };
    for (const Case c : {Case{SixteenBitLayout::Rgb565, 2}, Case{SixteenBitLayout::Rgb555, 3}}) {
        SCOPED_TRACE(c.multiple);
        TestTarget target(2, 1, c.layout);
        const int m = c.multiple;
        // Left block: red fields 0, 1, 2, ... in order; right block: every field the largest.
        std::vector<uint16_t> frame(static_cast<size_t>(2 * m) * m);
        for (int y = 0; y < m; ++y)
            for (int x = 0; x < m; ++x) {
                frame[static_cast<size_t>(y) * 2 * m + x] = static_cast<uint16_t>((y * m + x) << (c.layout == SixteenBitLayout::Rgb555 ? 10 : 11));
                frame[static_cast<size_t>(y) * 2 * m + m + x] = c.layout == SixteenBitLayout::Rgb555 ? 0x7FFF : 0xFFFF;
            }
        filterDownFrame(frame.data(), m);
        const int meanRed = (m * m - 1 + 1) / 2;  // (0 + ... + m^2 - 1) / m^2, rounded
        EXPECT_EQ(target.at(0, 0), meanRed << (c.layout == SixteenBitLayout::Rgb555 ? 10 : 11));
        EXPECT_EQ(target.at(1, 0), c.layout == SixteenBitLayout::Rgb555 ? 0x7FFF : 0xFFFF);
    }
}
