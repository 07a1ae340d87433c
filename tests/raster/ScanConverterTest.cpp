#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Polygon {
    std::vector<ScreenPoint> outline;
    std::vector<TextureVertex> records;
};

// Vertices with texture coordinates (u, v) equal to their screen position scaled down,
// which keeps them inside a pixmap of at least (max x / scale + 1) columns.
Polygon polygon(std::initializer_list<ScreenPoint> points, int scale = 1) {
    Polygon p;
    for (const ScreenPoint& s : points) {
        p.outline.push_back(s);
        p.records.push_back(texture(s.x / scale, s.y / scale));
    }
    return p;
}

void fill(Polygon& p, const TestPixmap& pixmap, Transparency transparency = Transparency::Opaque) {
    fillTexturedPolygon(p.outline.data(), static_cast<int>(p.outline.size()), pixmap.map(), p.records.data(),
                        transparency, Filter::Moving);
}

// The covered run of each row from top to bottom, and no row touched outside them.
void expectRuns(const TestTarget& target, int top, const std::vector<std::pair<int, int>>& runs) {
    for (int y = 0; y < target.height(); ++y) {
        const int i = y - top;
        const std::pair<int, int> expected = i >= 0 && i < static_cast<int>(runs.size()) ? runs[i] : std::make_pair(-1, -1);
        EXPECT_EQ(target.run(y), expected) << "row " << y;
    }
}

}  // namespace

// The left edge runs (0,0)-(5,10) and the right one (10,0)-(5,10): x truncated toward the
// top vertices, the top row drawn from its left to its right vertex, the bottom row drawn.
TEST(ScanConverter, FlatTopTriangleCoversItsRowsInclusively) {
    TestTarget target(16, 14);
    const TestPixmap pixmap(11, 11);
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "clockwise" : "counter-clockwise");
        target.reset();
        Polygon p = forward ? polygon({{0, 0}, {10, 0}, {5, 10}}) : polygon({{5, 10}, {10, 0}, {0, 0}});
        fill(p, pixmap);
        std::vector<std::pair<int, int>> runs;
        for (int r = 0; r <= 10; ++r) runs.push_back({r / 2, 10 - r / 2});
        expectRuns(target, 0, runs);
        EXPECT_EQ(target.at(0, 0), distinctTexel(0, 0));
        EXPECT_EQ(target.at(10, 0), distinctTexel(10, 0));
        EXPECT_EQ(target.at(5, 10), distinctTexel(5, 10));
    }
}

TEST(ScanConverter, SingleTopTriangleCoversRowsZeroToTen) {
    TestTarget target(16, 14);
    const TestPixmap pixmap(11, 11);
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "clockwise" : "counter-clockwise");
        target.reset();
        Polygon p = forward ? polygon({{0, 0}, {10, 10}, {0, 10}}) : polygon({{0, 10}, {10, 10}, {0, 0}});
        fill(p, pixmap);
        std::vector<std::pair<int, int>> runs;
        for (int r = 0; r <= 10; ++r) runs.push_back({0, r});
        expectRuns(target, 0, runs);
        EXPECT_EQ(target.run(5), std::make_pair(0, 5));
        EXPECT_EQ(target.at(5, 5), distinctTexel(5, 5));
    }
}

// Every vertex row but the last belongs to the band below it; side vertices change the
// edge exactly at their row.
TEST(ScanConverter, SideVerticesStartTheirEdgesOnTheirOwnRow) {
    TestTarget target(20, 12);
    const TestPixmap pixmap(20, 12);
    Polygon p = polygon({{6, 0}, {12, 4}, {10, 10}, {2, 8}});
    fill(p, pixmap);
    // Left: (6,0)-(2,8) then (2,8)-(10,10). Right: (6,0)-(12,4) then (12,4)-(10,10).
    std::vector<std::pair<int, int>> runs;
    for (int r = 0; r <= 10; ++r) {
        const int left = r <= 8 ? 6 - r / 2 : 2 + 8 * (r - 8) / 2;
        const int right = r <= 4 ? 6 + 6 * r / 4 : 12 - 2 * (r - 4) / 6;
        runs.push_back({left, right});
    }
    expectRuns(target, 0, runs);
}

// A horizontal edge inside the left chain (a notched outline) is drawn as its own row. The
// right chain passed no vertex on that row, so its edge's x stands for it when deciding
// whether to exchange the chains; taking "nothing noted" as minus infinity would exchange
// them and leave the row empty.
TEST(ScanConverter, FlatRowInsideOneChainIsDrawn) {
    TestTarget target(12, 12);
    const TestPixmap pixmap(12, 12);
    Polygon p = polygon({{5, 0}, {10, 10}, {0, 10}, {0, 5}, {3, 5}});
    fill(p, pixmap);
    // Left: (5,0)-(3,5), then along the row to (0,5), then down to (0,10). Right: (5,0)-(10,10).
    std::vector<std::pair<int, int>> runs;
    for (int r = 0; r <= 10; ++r) runs.push_back({r < 5 ? 5 - 2 * r / 5 : 0, 5 + r / 2});
    expectRuns(target, 0, runs);
}

// Vertices outside the target are moved onto its border, in place.
TEST(ScanConverter, VerticesAreClampedToTheTarget) {
    TestTarget target(8, 6);
    const TestPixmap pixmap(8, 8);
    Polygon p{{{-3, 2}, {5, 2}, {5, 6}, {-3, 6}}, {texture(0, 0), texture(5, 0), texture(5, 5), texture(0, 5)}};
    fill(p, pixmap);
    EXPECT_EQ(p.outline[0].x, 0);
    EXPECT_EQ(p.outline[2].y, 5);
    expectRuns(target, 2, {{0, 5}, {0, 5}, {0, 5}, {0, 5}});
}

// Copies of a vertex, consecutive or closing the outline, are dropped with their records
// (which carry wrong coordinates here), leaving the pixels of the plain outline.
TEST(ScanConverter, RepeatedAndClosingVerticesAreIgnored) {
    const TestPixmap pixmap(12, 12);
    TestTarget target(12, 12);
    Polygon plain = polygon({{1, 1}, {9, 2}, {7, 10}, {2, 8}});
    fill(plain, pixmap);
    const std::vector<uint16_t> expected = target.pixels();

    Polygon copies = polygon({{1, 1}, {9, 2}, {7, 10}, {2, 8}});
    const ScreenPoint again[] = {{9, 2}, {1, 1}};
    copies.outline.insert(copies.outline.begin() + 2, again[0]);
    copies.records.insert(copies.records.begin() + 2, texture(0, 11));
    copies.outline.push_back(again[1]);
    copies.records.push_back(texture(11, 0));
    target.reset();
    fill(copies, pixmap);
    EXPECT_EQ(target.pixels(), expected);
}

// Coordinates beyond the pixmap go to the general filler, which repeats it.
TEST(ScanConverter, CoordinatesOutsideThePixmapWrap) {
    TestTarget target(8, 2);
    const TestPixmap pixmap(4, 4);
    Polygon p{{{0, 0}, {7, 0}, {7, 1}, {0, 1}}, {texture(-2, 1), texture(5, 1), texture(5, 6), texture(-2, 6)}};
    fill(p, pixmap);
    const int columns[] = {2, 3, 0, 1, 2, 3, 0, 1};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(target.at(x, 0), distinctTexel(columns[x], 1));
        EXPECT_EQ(target.at(x, 1), distinctTexel(columns[x], 6 % 4));
    }
}

// Moving: nearest texels only. At rest: bilinear blends between them.
TEST(ScanConverter, TheFilterChoosesNearestOrBlendedSpans) {
    const std::vector<uint16_t> texels = {0xFFFF, 0x0000, 0x0000, 0xFFFF};
    const TexelMap map{texels.data(), 2, 2};
    for (Filter filter : {Filter::Moving, Filter::AtRest}) {
        TestTarget target(16, 16);
        Polygon p{{{0, 0}, {15, 0}, {15, 15}, {0, 15}}, {texture(0, 0), texture(1, 0), texture(1, 1), texture(0, 1)}};
        fillTexturedPolygon(p.outline.data(), 4, map, p.records.data(), Transparency::Opaque, filter);
        int blended = 0;
        for (uint16_t pixel : target.pixels()) {
            ASSERT_NE(pixel, Untouched);
            if (pixel != 0xFFFF && pixel != 0x0000) ++blended;
        }
        if (filter == Filter::Moving) EXPECT_EQ(blended, 0);
        else EXPECT_GT(blended, 100);
    }
}

TEST(ScanConverter, TransparentTexelsLeaveTheTarget) {
    TestTarget target(4, 2);
    TestPixmap pixmap(4, 2);
    pixmap.texels[2] = 0;
    Polygon p = polygon({{0, 0}, {3, 0}, {3, 1}, {0, 1}});
    fill(p, pixmap, Transparency::ZeroIsTransparent);
    EXPECT_EQ(target.at(1, 0), distinctTexel(1, 0));
    EXPECT_FALSE(target.touched(2, 0));
    EXPECT_EQ(target.at(3, 0), distinctTexel(3, 0));
    EXPECT_EQ(target.at(2, 1), distinctTexel(2, 1));
}

// Degenerate outlines draw one run of pixels: an outline whose vertices all lie on one
// row runs from its leftmost to its rightmost vertex, whatever their order, with the
// texels of those two vertices at its ends.
TEST(ScanConverter, OneRowOutlinesRunFromTheirLeftmostToTheirRightmostVertex) {
    const TestPixmap pixmap(8, 1);
    struct Case { const char* name; std::vector<ScreenPoint> points; int row, first, last; };
    const Case cases[] = {
        {"one vertex", {{3, 2}}, 2, 3, 3},
        {"all equal", {{3, 2}, {3, 2}, {3, 2}}, 2, 3, 3},
        {"three on a row", {{1, 2}, {4, 2}, {6, 2}}, 2, 1, 6},
        {"three on a row, the ends last", {{4, 1}, {6, 1}, {1, 1}}, 1, 1, 6},
        {"two, right first", {{5, 3}, {2, 3}}, 3, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTarget target(8, 4);
        std::vector<ScreenPoint> outline = c.points;
        std::vector<TextureVertex> records;
        for (const ScreenPoint& p : outline) records.push_back(texture(p.x, 0));
        fillTexturedPolygon(outline.data(), static_cast<int>(outline.size()), pixmap.map(), records.data(),
                            Transparency::Opaque, Filter::Moving);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(target.run(y), y == c.row ? std::make_pair(c.first, c.last) : std::make_pair(-1, -1));
        EXPECT_EQ(target.at(c.first, c.row), distinctTexel(c.first, 0));
        EXPECT_EQ(target.at(c.last, c.row), distinctTexel(c.last, 0));
    }
}

// Nothing is drawn without a 16-bit surface to draw on; the calls still return.
TEST(ScanConverter, NoPixelsWithoutASixteenBitSurface) {
    const TestPixmap pixmap(4, 4);
    {
        TestTarget target(8, 8, SixteenBitLayout::Rgb565, 1);
        Polygon p = polygon({{0, 0}, {7, 0}, {7, 7}});
        fill(p, pixmap);
        for (uint16_t pixel : target.pixels()) EXPECT_EQ(pixel, Untouched);
    }
    {
        TestTarget target(8, 8);
        setTargetSurface(ScreenTarget, nullptr, 0);
        Polygon p = polygon({{0, 0}, {7, 0}, {7, 7}});
        fill(p, pixmap);
        for (uint16_t pixel : target.pixels()) EXPECT_EQ(pixel, Untouched);
    }
}
