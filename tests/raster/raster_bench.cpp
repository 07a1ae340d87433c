// Speed of the polygon fillers on a full-screen quadrilateral (textured ones with a
// 256 x 256 texture magnified onto it), next to reference loops over the same pixels: a
// memset of the frame (the write-bandwidth limit), a trivial loop storing one 16-bit
// colour, a trivial per-pixel 5-6-5 colour interpolation, a trivial nearest-texel loop and
// a trivial bilinear loop. The report ends with Mpixel/s and ns per pixel of each run and
// the ratios per pixel that the fillers are held to: flat / memset and / the trivial
// store, Gouraud / trivial interpolation, fast and lit nearest / trivial nearest,
// filtered / trivial bilinear.
#include "display/Target.h"
#include "raster/Raster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int TextureSize = 256;

const std::vector<uint16_t>& texture() {
    static const std::vector<uint16_t> texels = [] {
        std::vector<uint16_t> t(TextureSize * TextureSize);
        std::mt19937 random(1);
        for (int v = 0; v < TextureSize; ++v)
            for (int u = 0; u < TextureSize; ++u)  // smooth ramps with noise, never 0
                t[v * TextureSize + u] = static_cast<uint16_t>(pack565(u, v, (u + v + random() % 32) & 0xFF) | 0x20);
        return t;
    }();
    return texels;
}

// The frame: a 16-bit memory target installed as the display's current one.
class Frame {
public:
    Frame(int width, int height) : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height) {
        installPixelFunctions(2);
        setSixteenBitLayout(SixteenBitLayout::Rgb565);
        setRequestedSize(width, height);
        selectTarget(ScreenTarget);
        setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(m_pixels.data()), 2 * width);
    }
    ~Frame() { setTargetSurface(ScreenTarget, nullptr, 0); }
    uint16_t* pixels() { return m_pixels.data(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width, m_height;
    std::vector<uint16_t> m_pixels;
};

// The pixels one iteration writes; the reporter below turns them into rates.
void reportPixels(benchmark::State& state, const Frame& frame) {
    state.counters["pixels"] = static_cast<double>(frame.width()) * frame.height();
}

void Memset(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const size_t bytes = static_cast<size_t>(frame.width()) * frame.height() * 2;
    for (auto _ : state) {
        std::memset(frame.pixels(), 0, bytes);
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

// Per pixel: one texel read and one write, 16.16 coordinates, no error stepping.
void TrivialNearest(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const uint16_t* texels = texture().data();
    int width = TextureSize;
    benchmark::DoNotOptimize(width);
    const int du = ((TextureSize - 1) << 16) / std::max(frame.width() - 1, 1);
    const int dv = ((TextureSize - 1) << 16) / std::max(frame.height() - 1, 1);
    for (auto _ : state) {
        for (int y = 0; y < frame.height(); ++y) {
            uint16_t* row = frame.pixels() + static_cast<size_t>(y) * frame.width();
            int u = 0, v = y * dv;  // 16.16 texels
            for (int x = 0; x < frame.width(); ++x, u += du) row[x] = texels[(v >> 16) * width + (u >> 16)];
        }
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

// The bilinear blend written plainly: 8.8 coordinates, four texels taken apart into
// channels, each channel blended on its own, neighbours clamped.
void TrivialBilinear(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const uint16_t* texels = texture().data();
    int width = TextureSize, height = TextureSize;
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(height);
    const int du = (TextureSize - 1) * 256 / std::max(frame.width() - 1, 1);
    const int dv = (TextureSize - 1) * 256 / std::max(frame.height() - 1, 1);
    const auto lerp = [](int a, int b, int f) { return a + ((b - a) * f >> 8); };
    for (auto _ : state) {
        for (int y = 0; y < frame.height(); ++y) {
            uint16_t* row = frame.pixels() + static_cast<size_t>(y) * frame.width();
            const int V = y * dv;  // 8.8 texels
            for (int x = 0, U = 0; x < frame.width(); ++x, U += du) {
                const int a = std::min(U >> 8, width - 1), b = std::min(V >> 8, height - 1);
                const int c = std::min(a + 1, width - 1), d = std::min(b + 1, height - 1);
                const uint32_t t00 = texels[b * width + a], t01 = texels[b * width + c];
                const uint32_t t10 = texels[d * width + a], t11 = texels[d * width + c];
                const int fu = U & 0xFF, fv = V & 0xFF;
                const int r = lerp(lerp(red565(t00), red565(t01), fu), lerp(red565(t10), red565(t11), fu), fv);
                const int g = lerp(lerp(green565(t00), green565(t01), fu), lerp(green565(t10), green565(t11), fu), fv);
                const int bl = lerp(lerp(blue565(t00), blue565(t01), fu), lerp(blue565(t10), blue565(t11), fu), fv);
                row[x] = pack565(r, g, bl);
            }
        }
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

// One 16-bit colour into every pixel, a row at a time.
void TrivialFill(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    uint16_t colour = pack565(200, 100, 50);
    benchmark::DoNotOptimize(colour);
    for (auto _ : state) {
        for (int y = 0; y < frame.height(); ++y) {
            uint16_t* row = frame.pixels() + static_cast<size_t>(y) * frame.width();
            for (int x = 0; x < frame.width(); ++x) row[x] = colour;
        }
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

// The corner colours of the Gouraud quadrilateral below.
constexpr int CornerColours[4][3] = {{0, 0, 0}, {255, 0, 0}, {255, 255, 255}, {0, 255, 0}};

// Per pixel: three 16.16 channels stepped by a constant and packed to 5-6-5; per row the
// ends interpolated down the sides the same way.
void TrivialGouraud(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int rows = std::max(frame.height() - 1, 1), columns = std::max(frame.width() - 1, 1);
    for (auto _ : state) {
        for (int y = 0; y < frame.height(); ++y) {
            uint16_t* row = frame.pixels() + static_cast<size_t>(y) * frame.width();
            int c[3], dc[3];  // 16.16
            for (int k = 0; k < 3; ++k) {
                const int left = (CornerColours[0][k] * 65536 + (CornerColours[3][k] - CornerColours[0][k]) * 65536 / rows * y);
                const int right = (CornerColours[1][k] * 65536 + (CornerColours[2][k] - CornerColours[1][k]) * 65536 / rows * y);
                c[k] = left;
                dc[k] = (right - left) / columns;
            }
            for (int x = 0; x < frame.width(); ++x) {
                row[x] = pack565(c[0] >> 16, c[1] >> 16, c[2] >> 16);
                c[0] += dc[0];
                c[1] += dc[1];
                c[2] += dc[2];
            }
        }
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

// The whole frame as one quadrilateral of one colour, and of four corner colours.
void Flat(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int right = frame.width() - 1, bottom = frame.height() - 1;
    for (auto _ : state) {
        ScreenPoint outline[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
        fillFlatPolygon(outline, 4, RgbColour{200, 100, 50});
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

void Gouraud(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int right = frame.width() - 1, bottom = frame.height() - 1;
    const auto colour = [](int k) {
        return RgbColour{static_cast<uint8_t>(CornerColours[k][0]), static_cast<uint8_t>(CornerColours[k][1]),
                         static_cast<uint8_t>(CornerColours[k][2])};
    };
    for (auto _ : state) {
        ScreenPoint outline[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
        RgbColour colours[] = {colour(0), colour(1), colour(2), colour(3)};
        fillCornerColourPolygon(outline, 4, colours);
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

enum class Path { Fast, Filtered, General };

// The whole frame as one quadrilateral through the scan converter. The general filler is
// reached the way the scan converter chooses it: coordinates beyond the pixmap.
void Polygon(benchmark::State& state, Path path) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const TexelMap map{texture().data(), TextureSize, TextureSize};
    const int right = frame.width() - 1, bottom = frame.height() - 1;
    const int offset = path == Path::General ? TextureSize : 0;
    const int last = TextureSize - 1 + offset;
    const Filter filter = path == Path::Filtered ? Filter::AtRest : Filter::Moving;
    for (auto _ : state) {
        ScreenPoint outline[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
        TextureVertex records[] = {{offset, 0, {}}, {last, 0, {}}, {last, TextureSize - 1, {}}, {offset, TextureSize - 1, {}}};
        fillTexturedPolygon(outline, 4, map, records, Transparency::Opaque, filter);
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

// The textured quadrilateral lit: an intensity and a highlight per corner, or a light and
// a highlight per channel and corner.
enum class Light { Intensity, Colour };

void LitPolygon(benchmark::State& state, Light light, Filter filter) {
    Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const TexelMap map{texture().data(), TextureSize, TextureSize};
    const int right = frame.width() - 1, bottom = frame.height() - 1, last = TextureSize - 1;
    const int uv[4][2] = {{0, 0}, {last, 0}, {last, last}, {0, last}};
    const int lights[4] = {128, 256, 300, 200};
    for (auto _ : state) {
        ScreenPoint outline[] = {{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
        if (light == Light::Intensity) {
            LitTextureVertex records[4];
            for (int k = 0; k < 4; ++k) records[k] = {uv[k][0], uv[k][1], lights[k], 32 * 10 * k};
            fillLitTexturedPolygon(outline, 4, map, records, Transparency::Opaque, filter);
        } else {
            ColourLitTextureVertex records[4];
            for (int k = 0; k < 4; ++k)
                records[k] = {uv[k][0], uv[k][1], {lights[k], lights[3 - k], 256}, {static_cast<uint8_t>(10 * k), 0, 20}, 0};
            fillColourLitTexturedPolygon(outline, 4, map, records, Transparency::Opaque, filter);
        }
        benchmark::ClobberMemory();
    }
    reportPixels(state, frame);
}

void sizes(benchmark::internal::Benchmark* b) { b->Args({320, 200})->Args({640, 480})->Args({1920, 1080}); }

// The console report, followed by Mpixel/s and ns per pixel of every run and the ratios
// that the fillers are held to, all from this one run.
class PixelReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the fastest repetition counts: on a shared machine
        // the others only measure the neighbours.
        for (const Run& run : runs) {
            const auto pixels = run.counters.find("pixels");
            if (run.error_occurred || run.run_type != Run::RT_Iteration || pixels == run.counters.end()) continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double nsPerPixel = seconds * 1e9 / pixels->second;
            const std::string name = run.benchmark_name();
            if (!m_nsPerPixel.count(name)) m_order.push_back(name);
            if (!m_nsPerPixel.count(name) || nsPerPixel < m_nsPerPixel[name]) m_nsPerPixel[name] = nsPerPixel;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-32s %12s %10s\n", "", "Mpixel/s", "ns/pixel");
        for (const std::string& name : m_order)
            std::printf("%-32s %12.1f %10.3f\n", name.c_str(), 1e3 / m_nsPerPixel[name], m_nsPerPixel[name]);
        std::printf("\nPer pixel, in this run (the fastest repetition of each):\n");
        ratio("Flat", "Memset", 2.0);
        ratio("Flat", "TrivialFill", 2.0);
        ratio("Gouraud", "TrivialGouraud", 1.5);
        ratio("Polygon/fast", "TrivialNearest", 1.5);
        ratio("LitPolygon/intensity", "TrivialNearest", 2.0);
        ratio("LitPolygon/colour", "TrivialNearest", 2.0);
        ratio("Polygon/filtered", "TrivialBilinear", 0.5);
    }

private:
    void ratio(const char* filler, const char* reference, double goal) {
        for (const char* size : {"320/200", "640/480", "1920/1080"}) {
            const std::string a = std::string(filler) + "/" + size, b = std::string(reference) + "/" + size;
            if (!m_nsPerPixel.count(a) || !m_nsPerPixel.count(b)) continue;
            const double value = m_nsPerPixel[a] / m_nsPerPixel[b];
            std::printf("  %-54s %5.2f  (goal <= %.1f)%s\n", (a + " / " + b).c_str(), value, goal,
                        value <= goal ? "" : "  MISSED");
        }
    }

    std::map<std::string, double> m_nsPerPixel;
    std::vector<std::string> m_order;
};

}  // namespace

BENCHMARK(Memset)->Apply(sizes);
BENCHMARK(TrivialFill)->Apply(sizes);
BENCHMARK(Flat)->Apply(sizes);
BENCHMARK(TrivialGouraud)->Apply(sizes);
BENCHMARK(Gouraud)->Apply(sizes);
BENCHMARK(TrivialNearest)->Apply(sizes);
BENCHMARK_CAPTURE(Polygon, fast, Path::Fast)->Apply(sizes);
BENCHMARK(TrivialBilinear)->Apply(sizes);
BENCHMARK_CAPTURE(Polygon, filtered, Path::Filtered)->Apply(sizes);
BENCHMARK_CAPTURE(Polygon, general, Path::General)->Apply(sizes);
BENCHMARK_CAPTURE(LitPolygon, intensity, Light::Intensity, Filter::Moving)->Apply(sizes);
BENCHMARK_CAPTURE(LitPolygon, colour, Light::Colour, Filter::Moving)->Apply(sizes);
BENCHMARK_CAPTURE(LitPolygon, intensityAtRest, Light::Intensity, Filter::AtRest)->Apply(sizes);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PixelReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
