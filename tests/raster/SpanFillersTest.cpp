#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Filler = void (*)(uint8_t*, const TexelMap&, int, int, EdgeStepper&, EdgeStepper&, EdgeStepper&, EdgeStepper&,
                        EdgeStepper&, EdgeStepper&, Transparency);
struct NamedFiller { const char* name; Filler fill; };
const NamedFiller fillers[] = {{"fast", fillFast}, {"filtered", fillFiltered}, {"general", fillGeneral}};

// One row from column xl to xr with u from lu to ru and v from lv to rv.
void fillRow(Filler fill, TestTarget& target, const TexelMap& map, int y, int xl, int xr, int lu, int ru, int lv,
             int rv, Transparency transparency = Transparency::Opaque) {
    EdgeStepper leftX = stepper(xl, 0, 1), rightX = stepper(xr, 0, 1);
    EdgeStepper leftU = stepper(lu, 0, 1), rightU = stepper(ru, 0, 1);
    EdgeStepper leftV = stepper(lv, 0, 1), rightV = stepper(rv, 0, 1);
    fill(target.row(y), map, 2 * target.width(), 1, leftX, rightX, leftU, rightU, leftV, rightV, transparency);
}

std::vector<uint16_t> rowPixels(const TestTarget& target, int y, int xl, int xr) {
    std::vector<uint16_t> pixels;
    for (int x = xl; x <= xr; ++x) pixels.push_back(target.at(x, y));
    return pixels;
}

}  // namespace

TEST(SpanFillers, OnePixelSpanTakesTheLeftEdgesTexel) {
    const TestPixmap pixmap(4, 4);
    for (const NamedFiller& f : fillers) {
        SCOPED_TRACE(f.name);
        TestTarget target(8, 2);
        fillRow(f.fill, target, pixmap.map(), 1, 5, 5, 2, 0, 3, 0);
        EXPECT_EQ(target.at(5, 1), distinctTexel(2, 3));
        EXPECT_EQ(target.run(1), std::make_pair(5, 5));
        EXPECT_EQ(target.run(0), std::make_pair(-1, -1));
        // A right edge left of the left one draws nothing.
        fillRow(f.fill, target, pixmap.map(), 0, 5, 4, 0, 0, 0, 0);
        EXPECT_EQ(target.run(0), std::make_pair(-1, -1));
    }
}

// Texel 0 is transparent only with the flag; without it, it is written as black.
TEST(SpanFillers, TransparencyKeepsTheScreenUnderZeroTexels) {
    TestPixmap pixmap(4, 1);
    pixmap.texels[1] = 0;
    pixmap.texels[2] = 0;
    for (const NamedFiller& f : fillers) {
        SCOPED_TRACE(f.name);
        TestTarget target(4, 1);
        // du = 256 per pixel: the filtered filler too lands on texel centres here.
        fillRow(f.fill, target, pixmap.map(), 0, 0, 3, 0, 3, 0, 0, Transparency::ZeroIsTransparent);
        EXPECT_EQ(rowPixels(target, 0, 0, 3),
                  (std::vector<uint16_t>{pixmap.texels[0], Untouched, Untouched, pixmap.texels[3]}));
        fillRow(f.fill, target, pixmap.map(), 0, 0, 3, 0, 3, 0, 0, Transparency::Opaque);
        EXPECT_EQ(rowPixels(target, 0, 0, 3), (std::vector<uint16_t>{pixmap.texels[0], 0, 0, pixmap.texels[3]}));
    }
    // A uniform black pixmap blends to 0 everywhere: the filtered filler then writes nothing.
    const std::vector<uint16_t> black(4, 0);
    TestTarget target(4, 1);
    fillRow(fillFiltered, target, TexelMap{black.data(), 2, 2}, 0, 0, 3, 0, 1, 0, 1, Transparency::ZeroIsTransparent);
    EXPECT_EQ(target.run(0), std::make_pair(-1, -1));
    fillRow(fillFiltered, target, TexelMap{black.data(), 2, 2}, 0, 0, 3, 0, 1, 0, 1, Transparency::Opaque);
    EXPECT_EQ(rowPixels(target, 0, 0, 3), std::vector<uint16_t>(4, 0));
}

// Nearest texels with exact stepping: after k pixels u = lu + sign floor(k |ru - lu| / dx).
TEST(SpanFillers, NearestFillersStepExactlyTowardTheRightEdge) {
    struct Case { int lu, ru, lv, rv; std::vector<int> us, vs; };
    const Case cases[] = {
        {0, 3, 0, 0, {0, 0, 0, 1, 1, 2, 2, 3}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {3, 0, 0, 3, {3, 3, 3, 2, 2, 1, 1, 0}, {0, 0, 0, 1, 1, 2, 2, 3}},
        {1, 1, 3, 2, {1, 1, 1, 1, 1, 1, 1, 1}, {3, 3, 3, 3, 3, 3, 3, 2}},
    };
    const TestPixmap pixmap(4, 4);
    for (Filler fill : {fillFast, fillGeneral}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (fill == fillFast ? "fast " : "general ") << c.lu << ".." << c.ru);
            TestTarget target(8, 1);
            fillRow(fill, target, pixmap.map(), 0, 0, 7, c.lu, c.ru, c.lv, c.rv);
            for (int x = 0; x < 8; ++x) EXPECT_EQ(target.at(x, 0), distinctTexel(c.us[x], c.vs[x])) << "x = " << x;
        }
    }
}

TEST(SpanFillers, GeneralFillerRepeatsThePixmap) {
    struct Case { int lu, ru, width; std::vector<int> columns; };
    const Case cases[] = {{-2, 5, 4, {2, 3, 0, 1, 2, 3, 0, 1}},
                          {9, 2, 4, {1, 0, 3, 2, 1, 0, 3, 2}},
                          {-13, 9, 4, {3, 2, 1, 0, 3, 2, 1, 1}},   // whole step 3, carries
                          {20, -9, 3, {2, 1, 0, 2, 1, 0, 2, 0}}};  // whole step -4, wider than the pixmap
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lu);
        const TestPixmap pixmap(c.width, 2);
        TestTarget target(8, 1);
        fillRow(fillGeneral, target, pixmap.map(), 0, 0, 7, c.lu, c.ru, -3, -3);  // v -3 wraps to row 1
        for (int x = 0; x < 8; ++x) EXPECT_EQ(target.at(x, 0), distinctTexel(c.columns[x], 1)) << "x = " << x;
    }
}

// On a 5-5-5 display each 5-6-5 value is converted as it is written.
TEST(SpanFillers, FiveFiveFiveTargetsGetConvertedPixels) {
    const std::vector<uint16_t> texels = {0xFFFF, 0xF800};
    for (const NamedFiller& f : fillers) {
        SCOPED_TRACE(f.name);
        TestTarget target(2, 1, SixteenBitLayout::Rgb555);
        fillRow(f.fill, target, TexelMap{texels.data(), 2, 1}, 0, 0, 0, 0, 0, 0, 0);
        fillRow(f.fill, target, TexelMap{texels.data(), 2, 1}, 0, 1, 1, 1, 1, 0, 0);
        EXPECT_EQ(target.at(0, 0), 0x7FFF);
        EXPECT_EQ(target.at(1, 0), 0x7C00);
    }
}

// The first pixel of each row is the texel itself; the next ones blend, with the shifts
// rounding negative differences down and neighbours clamped to the last column and row.
TEST(SpanFillers, FilteredFillerBlendsAllButTheFirstPixel) {
    // White then black: red and blue go 255 -> 7, green 255 -> 3.
    const std::vector<uint16_t> texels = {0xFFFF, 0x0000};
    TestTarget target(5, 1);
    fillRow(fillFiltered, target, TexelMap{texels.data(), 2, 1}, 0, 0, 3, 0, 1, 0, 0);
    // du = 256 / 3 = 85: fu = 0, 85, 170, 255. Red at fu = 85: 255 + floor(-248 * 85 / 256)
    // = 255 - 83 = 172; green: 255 + floor(-252 * 85 / 256) = 255 - 84 = 171.
    EXPECT_EQ(target.at(0, 0), 0xFFFF);
    EXPECT_EQ(target.at(1, 0), pack565(172, 171, 172));
    EXPECT_EQ(target.at(2, 0), pack565(90, 87, 90));
    EXPECT_EQ(target.at(3, 0), pack565(7, 3, 7));
    // Four more pixels from the black texel on: U = 256 clamps its right neighbour to itself.
    fillRow(fillFiltered, target, TexelMap{texels.data(), 2, 1}, 0, 1, 4, 1, 1, 0, 0);
    EXPECT_EQ(rowPixels(target, 0, 1, 4), std::vector<uint16_t>(4, 0x0000));

    // One texel: every pixel of any span is that texel.
    const uint16_t one = 0x1234;
    for (int u : {0, 3, -5}) {
        TestTarget uniform(9, 1);
        fillRow(fillFiltered, uniform, TexelMap{&one, 1, 1}, 0, 0, 8, u, 0, 0, u);
        EXPECT_EQ(rowPixels(uniform, 0, 0, 8), std::vector<uint16_t>(9, one)) << "u = " << u;
    }
}

// Each row goes pitch (rounded down to even) bytes further, and every stepper takes one
// step per row, whichever filler draws.
TEST(SpanFillers, RowsAdvanceByTheEvenPitchAndStepTheEdges) {
    const TestPixmap pixmap(4, 4);
    for (const NamedFiller& f : fillers) {
        SCOPED_TRACE(f.name);
        TestTarget target(6, 3);
        EdgeStepper leftX = stepper(0, 2, 2), rightX = stepper(1, 4, 2);
        EdgeStepper leftU = stepper(0, 3, 3), rightU = stepper(0, 3, 3);
        EdgeStepper leftV = stepper(0, 2, 2), rightV = stepper(0, 2, 2);
        f.fill(target.row(0), pixmap.map(), 2 * 6 + 1, 3, leftX, rightX, leftU, rightU, leftV, rightV,
               Transparency::Opaque);
        EXPECT_EQ(target.run(0), std::make_pair(0, 1));
        EXPECT_EQ(target.run(1), std::make_pair(1, 3));
        EXPECT_EQ(target.run(2), std::make_pair(2, 5));
        EXPECT_EQ(target.at(2, 2), distinctTexel(2, 2));  // rows start at u = v = left values
        EXPECT_EQ(leftX.value, 3);
        EXPECT_EQ(rightX.value, 7);
        EXPECT_EQ(leftU.value, 3);
        EXPECT_EQ(rightV.value, 3);
    }
}
