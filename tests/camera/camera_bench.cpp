// One frame of the viewer's camera path at 640 x 480: a box of four textured walls around
// the eye, through allocateBuffers, vertices and polygons added, render (classification,
// depth sort, clipping, outlines) and the span fillers. Next to it, a trivial nearest-texel
// loop over the same number of pixels and, where OSMesa was found, the same box drawn by
// Mesa's llvmpipe on one thread and on all processors; compare per pixel within one run.
// The frame also comes in the enhanced picture, set against the faithful one.
#include "FourWallScene.h"

#if defined(KELMIRA_OSMESA)
#include "LlvmpipePeer.h"
#endif

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fourwalls;

void reportPixels(benchmark::State& state, double pixels) {
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns/pixel"] = benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

void drawFrames(benchmark::State& state, Picture picture) {
    Frame frame;
    WallScene scene;
    FourWallCamera camera;
    const Filter filter = state.range(0) ? Filter::AtRest : Filter::Moving;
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

void FourWallFrame(benchmark::State& state) { drawFrames(state, Picture::Faithful); }
// The same frame in the enhanced picture (per-pixel depth, perspective-correct textures).
void EnhancedFourWallFrame(benchmark::State& state) { drawFrames(state, Picture::Enhanced); }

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

#if defined(KELMIRA_OSMESA)

// The box through llvmpipe, each thread setting in its own child process, timed there.
void Llvmpipe(benchmark::State& state, LlvmpipePeer::Sampling sampling, LlvmpipePeer::Threads threads) {
    static std::map<LlvmpipePeer::Threads, std::unique_ptr<LlvmpipePeer>> peers;
    std::unique_ptr<LlvmpipePeer>& peer = peers[threads];
    if (!peer) peer = std::make_unique<LlvmpipePeer>(threads);
    if (!peer->ready()) {
        state.SkipWithError("no llvmpipe context");
        return;
    }
    for (auto _ : state) {
        const double seconds = peer->frame(sampling);
        if (seconds < 0) {
            state.SkipWithError("llvmpipe stopped");
            return;
        }
        state.SetIterationTime(seconds);
    }
    if (!peer->coversView()) {
        state.SkipWithError("the walls do not cover the view");
        return;
    }
    reportPixels(state, Width * Height);
}

#endif

// The console report, then the frame's cost per pixel as a ratio to the trivial loop's
// and to llvmpipe's in this same run (absolute times are not comparable between runs on
// a shared machine). With --benchmark_repetitions the fastest repetition of each counts:
// on a shared machine the others only measure the neighbours.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto nsPerPixel = run.counters.find("ns/pixel");
            if (run.error_occurred || run.run_type != Run::RT_Iteration || nsPerPixel == run.counters.end()) continue;
            const std::string name = run.run_name.str();
            if (!m_nsPerPixel.count(name) || nsPerPixel->second < m_nsPerPixel[name]) m_nsPerPixel[name] = nsPerPixel->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (!m_nsPerPixel.count("TrivialNearest")) return;
        std::printf("\nPer pixel, in this run (the fastest repetition of each):\n");
        row("FourWallFrame/atRest:0", "moving ", 1.1, "nearest");
        row("FourWallFrame/atRest:1", "at rest", 2.5, "linear");
        for (const char* rest : {"0", "1"}) {
            const std::string faithful = std::string("FourWallFrame/atRest:") + rest, enhanced = "Enhanced" + faithful;
            if (!m_nsPerPixel.count(faithful) || !m_nsPerPixel.count(enhanced)) continue;
            const double ratio = m_nsPerPixel[enhanced] / m_nsPerPixel[faithful];
            std::printf("  EnhancedFourWallFrame %s / FourWallFrame %5.2f", *rest == '0' ? "moving " : "at rest", ratio);
            if (*rest == '0') std::printf(" (goal <= 2.0)%s", ratio <= 2.0 ? "" : " MISSED");
            std::printf("\n");
        }
    }

private:
    // The frame against the trivial loop, with its goal, and against llvmpipe's frame of
    // the same filter on one thread and on all processors.
    void row(const std::string& frame, const char* label, double goal, const std::string& filter) {
        if (!m_nsPerPixel.count(frame)) return;
        const double ns = m_nsPerPixel[frame], trivial = ns / m_nsPerPixel["TrivialNearest"];
        std::printf("  FourWallFrame %s  / TrivialNearest %5.2f (goal <= %.1f)%s", label, trivial, goal,
                    trivial <= goal ? "       " : " MISSED");
        for (const char* threads : {"oneThread", "allCores"}) {
            const std::string peer = "Llvmpipe/" + filter + "/" + threads + "/manual_time";
            if (m_nsPerPixel.count(peer))
                std::printf("  / llvmpipe %s %s %5.2f", filter.c_str(), threads, ns / m_nsPerPixel[peer]);
        }
        std::printf("\n");
    }

    std::map<std::string, double> m_nsPerPixel;
};

}  // namespace

BENCHMARK(TrivialNearest);
BENCHMARK(FourWallFrame)->ArgName("atRest")->Arg(0)->Arg(1);
BENCHMARK(EnhancedFourWallFrame)->ArgName("atRest")->Arg(0)->Arg(1);
#if defined(KELMIRA_OSMESA)
BENCHMARK_CAPTURE(Llvmpipe, nearest/oneThread, LlvmpipePeer::Sampling::Nearest, LlvmpipePeer::Threads::OneThread)
    ->UseManualTime();
BENCHMARK_CAPTURE(Llvmpipe, linear/oneThread, LlvmpipePeer::Sampling::Linear, LlvmpipePeer::Threads::OneThread)
    ->UseManualTime();
BENCHMARK_CAPTURE(Llvmpipe, nearest/allCores, LlvmpipePeer::Sampling::Nearest, LlvmpipePeer::Threads::AllCores)
    ->UseManualTime();
BENCHMARK_CAPTURE(Llvmpipe, linear/allCores, LlvmpipePeer::Sampling::Linear, LlvmpipePeer::Threads::AllCores)
    ->UseManualTime();
#endif

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
