// One frame of the viewer's camera path at 640 x 480: a box of four textured walls around
// the eye, through allocateBuffers, vertices and polygons added, render (classification,
// depth sort, clipping, outlines) and the span fillers. Next to it, a trivial nearest-texel
// loop over the same number of pixels; compare the two per pixel within one run. The frame
// comes in both pictures, faithful and enhanced, moving and at rest.
#include "FourWallScene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace fourwalls;

void reportPixels(benchmark::State& state, double pixels) {
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns/pixel"] = benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

void FourWallFrame(benchmark::State& state) {
    Frame frame;
    WallScene scene;
    FourWallCamera camera;
    const Filter filter = state.range(0) ? Filter::AtRest : Filter::Moving;
    const Picture picture = state.range(1) ? Picture::Enhanced : Picture::Faithful;
    for (auto _ : state) {
        if (!camera.draw(scene, filter, picture)) {
            state.SkipWithError("allocateBuffers failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    if (!coversView(frame.pixels())) {
        state.SkipWithError("the walls do not cover the view");
        return;
    }
    reportPixels(state, (Width - 1) * (Height - 1));
}

// Per pixel: one texel read and one write, 16.16 coordinates, no error stepping.
void TrivialNearest(benchmark::State& state) {
    Frame frame;
    const std::vector<uint16_t> texture = makeTexture(1);
    const uint16_t* texels = texture.data();
    int width = TextureSize;
    benchmark::DoNotOptimize(width);
    const int du = ((TextureSize - 1) << 16) / (Width - 1);
    const int dv = ((TextureSize - 1) << 16) / (Height - 1);
    for (auto _ : state) {
        for (int y = 0; y < Height; ++y) {
            uint16_t* row = frame.pixels() + static_cast<size_t>(y) * Width;
            int u = 0;
            const int v = y * dv;  // 16.16 texels
            for (int x = 0; x < Width; ++x, u += du) row[x] = texels[(v >> 16) * width + (u >> 16)];
        }
        benchmark::ClobberMemory();
    }
    reportPixels(state, Width * Height);
}

// The console report, then the frame's cost per pixel as a ratio to the trivial loop's
// in this same run (absolute times are not comparable between runs on a shared machine).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto nsPerPixel = run.counters.find("ns/pixel");
            if (!run.error_occurred && nsPerPixel != run.counters.end()) {
                m_nsPerPixel[run.benchmark_name()] = nsPerPixel->second;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto faithful = m_nsPerPixel.find(FaithfulMoving), enhanced = m_nsPerPixel.find(EnhancedMoving);
        if (faithful != m_nsPerPixel.end() && enhanced != m_nsPerPixel.end()) {
            const double ratio = enhanced->second / faithful->second;
            std::printf("\nThe enhanced moving frame against the faithful one: %.2f  (goal <= 2.0)%s\n", ratio,
                        ratio <= 2.0 ? "" : " MISSED");
        }
        const auto reference = m_nsPerPixel.find("TrivialNearest");
        if (reference == m_nsPerPixel.end()) return;
        std::printf("\nPer pixel, as a ratio to TrivialNearest in this run:\n");
        for (const auto& [name, ns] : m_nsPerPixel) {
            if (name == reference->first) continue;
            const double ratio = ns / reference->second;
            std::printf("  %-28s %5.2f", name.c_str(), ratio);
            if (name == FaithfulMoving) std::printf("  (goal <= 2.0)%s", ratio <= 2.0 ? "" : " MISSED");
            std::printf("\n");
        }
    }

private:
    static constexpr const char* FaithfulMoving = "FourWallFrame/atRest:0/enhanced:0";
    static constexpr const char* EnhancedMoving = "FourWallFrame/atRest:0/enhanced:1";
    std::map<std::string, double> m_nsPerPixel;
};

}  // namespace

BENCHMARK(TrivialNearest);
BENCHMARK(FourWallFrame)->ArgNames({"atRest", "enhanced"})->ArgsProduct({{0, 1}, {0, 1}});

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
