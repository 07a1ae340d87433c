// The span fillers against plain transcriptions of their algorithms, on random bands:
// textures, edge steppers, span widths, pitches, both 16-bit layouts, transparency on and off.
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The plain forms, step by step as the algorithms are written, sharing nothing with raster/.
namespace plain {

struct Stepper { int value, whole, remainder, error, n, sign; };

Stepper setUp(int start, int delta, int n) {
    if (n == 0) return {start, delta, 0, 0, 0, 0};
    return {start, delta / n, std::abs(delta) % n, 0, n, delta >= 0 ? 1 : -1};
}

void step(Stepper& s) {
    s.value += s.whole;
    s.error += s.remainder;
    if (s.error >= s.n) {
        s.error -= s.n;
        s.value += s.sign;
    }
}

Stepper fromEdge(const EdgeStepper& e) { return {e.value, e.whole, e.remainder, e.error, e.n, e.sign}; }

void put(uint8_t* row, int x, uint32_t value, bool transparent) {
    if (transparent && value == 0) return;
    if (sixteenBitLayout() == SixteenBitLayout::Rgb555) value = (value & 0x1F) | ((value >> 1) & 0x7FE0);
    const uint16_t pixel = static_cast<uint16_t>(value);
    std::memcpy(row + 2 * x, &pixel, 2);
}

int mod(int value, int size) { return ((value % size) + size) % size; }

void fastSpan(uint8_t* row, const TexelMap& m, int xl, int xr, int lu, int ru, int lv, int rv, bool transparent) {
    const int dx = xr - xl;
    const int l = dx > 0 ? dx : 1;
    Stepper u = setUp(lu, ru - lu, l), v = setUp(lv, rv - lv, l);
    long address = u.value + static_cast<long>(m.width) * v.value;
    for (int x = xl; x <= xr; ++x) {
        put(row, x, m.texels[address], transparent);
        address += u.whole + static_cast<long>(m.width) * v.whole;
        u.error += u.remainder;
        if (u.error >= dx) {
            u.error -= dx;
            address += u.sign;
        }
        v.error += v.remainder;
        if (v.error >= dx) {
            v.error -= dx;
            address += static_cast<long>(m.width) * v.sign;
        }
    }
}

int clampTo(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

void filteredSpan(uint8_t* row, const TexelMap& m, int xl, int xr, int lu, int ru, int lv, int rv, bool transparent) {
    const int dx = xr - xl;
    const int du = dx >= 1 ? ((ru - lu) * 256) / dx : 0;
    const int dv = dx >= 1 ? ((rv - lv) * 256) / dx : 0;
    int U = lu * 256, V = lv * 256;
    const auto texel = [&](int a, int b) { return m.texels[static_cast<long>(b) * m.width + a]; };
    const uint32_t first = texel(clampTo(lu, 0, m.width - 1), clampTo(lv, 0, m.height - 1));
    uint32_t value = packPixel(redOfPixel(first), greenOfPixel(first), blueOfPixel(first));
    for (int x = xl; x <= xr; ++x) {
        put(row, x, value, transparent);
        U += du;
        if (U >= m.width * 256) U -= m.width * 256;
        V += dv;
        if (V >= m.height * 256) V -= m.height * 256;
        const int A = clampTo(U >> 8, 0, m.width - 1), B = clampTo(V >> 8, 0, m.height - 1);
        const int C = std::min(A + 1, m.width - 1), D = std::min(B + 1, m.height - 1);
        const uint32_t t[4] = {texel(A, B), texel(C, B), texel(A, D), texel(C, D)};
        const int fu = U & 0xFF, fv = V & 0xFF;
        int result[3];
        for (int channel = 0; channel < 3; ++channel) {
            int c[4];
            for (int i = 0; i < 4; ++i)
                c[i] = channel == 0 ? redOfPixel(t[i]) : channel == 1 ? greenOfPixel(t[i]) : blueOfPixel(t[i]);
            const int top = c[0] + ((c[1] - c[0]) * fu >> 8);
            const int bottom = c[2] + ((c[3] - c[2]) * fu >> 8);
            result[channel] = top + ((bottom - top) * fv >> 8);
        }
        value = packPixel(result[0], result[1], result[2]);
    }
}

void generalSpan(uint8_t* row, const TexelMap& m, int xl, int xr, int lu, int ru, int lv, int rv, bool transparent) {
    const int dx = xr - xl;
    Stepper u = setUp(lu, ru - lu, dx), v = setUp(lv, rv - lv, dx);
    u.value = mod(u.value, m.width);
    v.value = mod(v.value, m.height);
    for (int x = xl; x <= xr; ++x) {
        put(row, x, m.texels[u.value + static_cast<long>(m.width) * v.value], transparent);
        step(u);
        step(v);
        u.value = mod(u.value, m.width);
        v.value = mod(v.value, m.height);
    }
}

using Span = void (*)(uint8_t*, const TexelMap&, int, int, int, int, int, int, bool);

void fill(Span span, uint8_t* row, const TexelMap& m, int pitch, int rows, Stepper s[6], bool transparent) {
    for (int i = 0; i < rows; ++i) {
        if (s[1].value >= s[0].value)
            span(row, m, s[0].value, s[1].value, s[2].value, s[3].value, s[4].value, s[5].value, transparent);
        for (int k = 0; k < 6; ++k) step(s[k]);
        row += pitch & ~1;
    }
}

}  // namespace plain

enum class Coordinates { Inside, NearlyInside, Anywhere };

struct FillerUnderTest {
    const char* name;
    void (*fill)(uint8_t*, const TexelMap&, int, int, EdgeStepper&, EdgeStepper&, EdgeStepper&, EdgeStepper&,
                 EdgeStepper&, EdgeStepper&, Transparency);
    plain::Span span;
    Coordinates coordinates;  // what the filler may be given
};

class Band {
public:
    explicit Band(std::mt19937& random) : m_random(random) {}

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // An edge from a value in [low, high] to another over at least rows - 1 steps, so that
    // every row of the band sees a value between the two.
    EdgeStepper edge(int low, int high, int rows) {
        const int start = uniform(low, high);
        const int n = std::max(rows - 1 + uniform(-1, 3), rows > 1 ? rows - 1 : 0);
        EdgeStepper s;
        s.setUp(start, uniform(low, high) - start, n);
        return s;
    }

    EdgeStepper coordinate(Coordinates kind, int size, int rows) {
        switch (kind) {
        case Coordinates::Inside: return edge(0, size - 1, rows);
        case Coordinates::NearlyInside: return edge(-2, size + 1, rows);
        case Coordinates::Anywhere: break;
        }
        return uniform(0, 4) == 0 ? edge(-100000, 100000, rows) : edge(-3 * size - 5, 3 * size + 5, rows);
    }

private:
    std::mt19937& m_random;
};

}  // namespace

TEST(FillerDifferential, OptimisedFillersMatchTheirPlainForms) {
    installPixelFunctions(2);
    const FillerUnderTest fillers[] = {
        {"fast", fillFast, plain::fastSpan, Coordinates::Inside},
        {"filtered", fillFiltered, plain::filteredSpan, Coordinates::Inside},
        {"filtered, clamped and wrapped", fillFiltered, plain::filteredSpan, Coordinates::NearlyInside},
        {"general", fillGeneral, plain::generalSpan, Coordinates::Anywhere},
    };
    std::mt19937 random(20240611);
    Band band(random);
    for (const FillerUnderTest& filler : fillers) {
        for (int trial = 0; trial < 1500; ++trial) {
            SCOPED_TRACE(testing::Message() << filler.name << ", trial " << trial);
            // The texture: small or wide, with some transparent (0) texels.
            const int width = band.uniform(0, 5) == 0 ? band.uniform(20, 300) : band.uniform(1, 9);
            const int height = band.uniform(1, 9);
            std::vector<uint16_t> texels(static_cast<size_t>(width) * height);
            for (uint16_t& t : texels) t = band.uniform(0, 9) == 0 ? 0 : static_cast<uint16_t>(band.uniform(0, 0xFFFF));
            const TexelMap map{texels.data(), width, height};

            // Now and then spans too wide for 32-bit scaled carries.
            const bool wide = trial % 300 == 7;
            const int targetWidth = wide ? band.uniform(65640, 70000) : band.uniform(1, 96);
            const int rows = band.uniform(1, 6);
            const int pitch = 2 * targetWidth + band.uniform(0, 3);
            const bool transparent = band.uniform(0, 1) == 1;
            setSixteenBitLayout(band.uniform(0, 1) ? SixteenBitLayout::Rgb555 : SixteenBitLayout::Rgb565);

            EdgeStepper edges[6] = {wide ? band.edge(0, 99, rows) : band.edge(0, targetWidth - 1, rows),
                                    wide ? band.edge(targetWidth - 100, targetWidth - 1, rows)
                                         : band.edge(0, targetWidth - 1, rows),
                                    band.coordinate(filler.coordinates, width, rows),
                                    band.coordinate(filler.coordinates, width, rows),
                                    band.coordinate(filler.coordinates, height, rows),
                                    band.coordinate(filler.coordinates, height, rows)};
            plain::Stepper expectedEdges[6];
            for (int k = 0; k < 6; ++k) expectedEdges[k] = plain::fromEdge(edges[k]);

            std::vector<uint8_t> expected(static_cast<size_t>(pitch & ~1) * (rows - 1) + 2 * targetWidth);
            for (uint8_t& byte : expected) byte = static_cast<uint8_t>(band.uniform(0, 255));
            std::vector<uint8_t> actual = expected;
            plain::fill(filler.span, expected.data(), map, pitch, rows, expectedEdges, transparent);
            filler.fill(actual.data(), map, pitch, rows, edges[0], edges[1], edges[2], edges[3], edges[4], edges[5],
                        transparent ? Transparency::ZeroIsTransparent : Transparency::Opaque);

            ASSERT_EQ(actual, expected);
            for (int k = 0; k < 6; ++k) {
                ASSERT_EQ(edges[k].value, expectedEdges[k].value) << "stepper " << k;
                ASSERT_EQ(edges[k].error, expectedEdges[k].error) << "stepper " << k;
            }
        }
    }
    setSixteenBitLayout(SixteenBitLayout::Rgb565);
}

// Spans whose rows reach the pixmap's last at their end, steeply or gently, or start at
// its last texel and run back along the last row, and the same spans mirrored, which
// reach its first texel: the wide forms, which work out texels beyond a span's end and
// read two texels or a window of them at once, read nothing outside the pixmap (on Linux
// pages no one may read lie before and after it) and draw what the plain forms draw.
TEST(FillerDifferential, GroupsReadOnlyTheirPixmap) {
    installPixelFunctions(2);
    setSixteenBitLayout(SixteenBitLayout::Rgb565);
    constexpr int Side = 16;
    [[maybe_unused]] const size_t bytes = Side * Side * sizeof(uint16_t);  // not read where mmap is missing
#if defined(__linux__)
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t data = (bytes + page - 1) / page * page, mapped = data + 2 * page;
    void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    uint8_t* begin = static_cast<uint8_t*>(pages) + page;
    ASSERT_EQ(mprotect(pages, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(begin + data, page, PROT_NONE), 0);
    uint16_t* const placements[2] = {reinterpret_cast<uint16_t*>(begin + data - bytes), reinterpret_cast<uint16_t*>(begin)};
#else
    std::vector<uint16_t> storage(Side * Side);
    uint16_t* const placements[2] = {storage.data(), storage.data()};
#endif
    const FillerUnderTest fillers[] = {{"fast", fillFast, plain::fastSpan, Coordinates::Inside},
                                       {"filtered", fillFiltered, plain::filteredSpan, Coordinates::Inside}};
    enum class Way { Steeply, Back, Gently };
    for (const bool mirrored : {false, true}) {
        uint16_t* texels = placements[mirrored];  // against the page after the pixmap, or before it
        for (int i = 0; i < Side * Side; ++i) texels[i] = static_cast<uint16_t>(0x0821 * (i % 31) + i);
        const TexelMap map{texels, Side, Side};
        const auto at = [&](int c) { return mirrored ? Side - 1 - c : c; };
        for (const FillerUnderTest& filler : fillers)
        for (const Way way : {Way::Steeply, Way::Back, Way::Gently})
        for (const int pixels : {10, 17, 25, 40}) {  // the last group short of 8 and of 16 pixels, whole groups
            SCOPED_TRACE(testing::Message() << filler.name << ", " << pixels << " pixels, way " << static_cast<int>(way)
                                            << (mirrored ? ", mirrored" : ""));
            const int last = pixels - 1;
            // Steeply, v reaches the last row (Side - 1) at the span's end, up to one row per
            // pixel, as u reaches the last column; back, u runs from the last column to the first
            // on the last row; gently, u reaches the last column at up to one a pixel as v
            // reaches the last row at one every seven pixels.
            const int lu = way == Way::Back ? Side - 1 : way == Way::Gently ? std::max(0, Side - pixels) : 0;
            const int ru = way == Way::Back ? 0 : Side - 1;
            const int lv = way == Way::Back ? Side - 1 : way == Way::Gently ? Side - 1 - last / 7 : std::max(0, Side - pixels);
            EdgeStepper edges[6] = {stepper(0, 0, 1),      stepper(last, 0, 1), stepper(at(lu), 0, 1),
                                    stepper(at(ru), 0, 1), stepper(at(lv), 0, 1), stepper(at(Side - 1), 0, 1)};
            plain::Stepper expectedEdges[6];
            for (int k = 0; k < 6; ++k) expectedEdges[k] = plain::fromEdge(edges[k]);
            std::vector<uint8_t> expected(2 * pixels, 0), actual = expected;
            plain::fill(filler.span, expected.data(), map, 2 * pixels, 1, expectedEdges, false);
            filler.fill(actual.data(), map, 2 * pixels, 1, edges[0], edges[1], edges[2], edges[3], edges[4], edges[5],
                        Transparency::Opaque);
            EXPECT_EQ(actual, expected);
        }
    }
#if defined(__linux__)
    munmap(pages, mapped);
#endif
}

// Magnified and gently sloped spans, the ones the wide forms pick out of a few texel rows
// at once: columns a few per sixteen pixels up to one a pixel (a little more than such a
// window holds), rows changing by up to five per sixteen, on pixmaps narrower than the
// window, about as wide and wider, reaching the last column and row, both ways.
TEST(FillerDifferential, MagnifiedSpansMatchThePlainForm) {
    installPixelFunctions(2);
    setSixteenBitLayout(SixteenBitLayout::Rgb565);
    std::mt19937 random(20240917);
    Band band(random);
    const FillerUnderTest fillers[] = {{"fast", fillFast, plain::fastSpan, Coordinates::Inside},
                                       {"filtered", fillFiltered, plain::filteredSpan, Coordinates::Inside}};
    for (const FillerUnderTest& filler : fillers) {
        for (const int width : {7, 8, 9, 10, 17, 40}) {
            for (const int height : {1, 2, 12}) {
                std::vector<uint16_t> texels(static_cast<size_t>(width) * height);
                for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(band.uniform(1, 0xFFFF));
                const TexelMap map{texels.data(), width, height};
                for (int trial = 0; trial < 300; ++trial) {
                    const int pixels = band.uniform(1, 80);
                    // Ends on the last column or row now and then; spreads around 15 columns
                    // and 1 row per sixteen pixels.
                    const auto end = [&](int size) { return band.uniform(0, 3) == 0 ? size - 1 : band.uniform(0, size - 1); };
                    const int lu = end(width), lv = end(height);
                    const int columns = pixels * band.uniform(0, 17) / 16, rows = pixels * band.uniform(0, 5) / 16;
                    const int ru = std::clamp(lu + (band.uniform(0, 1) ? columns : -columns), 0, width - 1);
                    const int rv = std::clamp(lv + (band.uniform(0, 1) ? rows : -rows), 0, height - 1);
                    SCOPED_TRACE(testing::Message() << filler.name << ", " << width << " x " << height << ": " << pixels
                                                    << " pixels, u " << lu << " to " << ru << ", v " << lv << " to " << rv);
                    EdgeStepper edges[6] = {stepper(0, 0, 1), stepper(pixels - 1, 0, 1), stepper(lu, 0, 1),
                                            stepper(ru, 0, 1), stepper(lv, 0, 1), stepper(rv, 0, 1)};
                    plain::Stepper expectedEdges[6];
                    for (int k = 0; k < 6; ++k) expectedEdges[k] = plain::fromEdge(edges[k]);
                    std::vector<uint8_t> expected(2 * pixels, 0), actual = expected;
                    plain::fill(filler.span, expected.data(), map, 2 * pixels, 1, expectedEdges, false);
                    filler.fill(actual.data(), map, 2 * pixels, 1, edges[0], edges[1], edges[2], edges[3], edges[4],
                                edges[5], Transparency::Opaque);
                    ASSERT_EQ(actual, expected);
                }
            }
        }
    }
}

// Spans that cross a pixmap nearly as wide as the lanes hold in a few pixels: the wide
// forms' columns step by nearly what 16 bits hold in sixteen pixels, and those of the
// lanes past a span's end leave the pixmap by more than that.
TEST(FillerDifferential, SteepSpansAcrossAWidePixmap) {
    installPixelFunctions(2);
    setSixteenBitLayout(SixteenBitLayout::Rgb565);
    constexpr int Width = 32000, Height = 3;
    std::vector<uint16_t> texels(static_cast<size_t>(Width) * Height);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(0x9E37 * i + 1);
    const TexelMap map{texels.data(), Width, Height};
    struct SteepCase { int pixels, lu, ru, lv, rv; };
    const SteepCase cases[] = {{17, 0, Width - 1, 0, Height - 1}, {33, Width - 1, 0, Height - 1, 0},
                               {20, 100, Width - 1, 1, 1}, {9, Width - 2, 3, 2, 0},
                               {2, 0, Width - 1, 0, Height - 1}, {3, Width - 1, 0, 1, 0}};
    for (const SteepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels, u " << c.lu << " to " << c.ru);
        EdgeStepper edges[6] = {stepper(0, 0, 1),    stepper(c.pixels - 1, 0, 1), stepper(c.lu, 0, 1),
                                stepper(c.ru, 0, 1), stepper(c.lv, 0, 1),         stepper(c.rv, 0, 1)};
        plain::Stepper expectedEdges[6];
        for (int k = 0; k < 6; ++k) expectedEdges[k] = plain::fromEdge(edges[k]);
        std::vector<uint8_t> expected(2 * c.pixels, 0), actual = expected;
        plain::fill(plain::filteredSpan, expected.data(), map, 2 * c.pixels, 1, expectedEdges, false);
        fillFiltered(actual.data(), map, 2 * c.pixels, 1, edges[0], edges[1], edges[2], edges[3], edges[4], edges[5],
                     Transparency::Opaque);
        EXPECT_EQ(actual, expected);
    }
}
