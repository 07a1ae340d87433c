// The full redraw (report, draw, render, blit) of a scene of 30 textured walls of 256 x 256
// JPEG textures around the viewpoint, at 640 x 480: frames while the view moves (the fast
// filler) and frames at rest (the bilinear filler). The camera's render (classification,
// sort, clipping and the fillers) is timed inside each frame, so that the report can give
// the redraw's own share (clear, scene container, buffers, blit) of the whole frame, from
// the fastest of the repetitions. The same frames come in the enhanced picture too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BrowserStandIn.h"
#include "TestScenes.h"
#include "camera/MainProjector.h"
#include "viewer/DynamicScenery.h"
#include "viewer/Redraw.h"
#include "viewer/ViewerState.h"

namespace {

constexpr int Walls = 30;
constexpr int TextureTexels = 256;

// A ring of walls facing the viewpoint, each 12 degrees of the circle wide.
std::vector<TestWall> ringOfWalls() {
    const float radius = 400.0f, halfHeight = 150.0f;
    const float step = 2.0f * 3.14159265f / Walls;
    std::vector<TestWall> walls;
    for (int k = 0; k < Walls; ++k) {
        // Seen from the centre, the wall's left edge is at the larger angle.
        const float left = (k + 1) * step, right = k * step, middle = (k + 0.5f) * step;
        TestWall wall;
        const Vector3D l{radius * std::cos(left), radius * std::sin(left), 0};
        const Vector3D r{radius * std::cos(right), radius * std::sin(right), 0};
        wall.corners[0] = {l.x, l.y, halfHeight};
        wall.corners[1] = {l.x, l.y, -halfHeight};
        wall.corners[2] = {r.x, r.y, -halfHeight};
        wall.corners[3] = {r.x, r.y, halfHeight};
        wall.normal = {-std::cos(middle), -std::sin(middle), 0};
        char name[32];
        std::snprintf(name, sizeof name, "wall%02d.jpg", k);
        wall.texture = name;
        wall.textureSize = TextureTexels;
        walls.push_back(wall);
    }
    return walls;
}

// The viewer's camera with its render timed: the same view, screen and buffers.
class TimedCamera : public MainProjector {
public:
    explicit TimedCamera(const MainProjector& model)
        : MainProjector(axis(model, 0), axis(model, 1), axis(model, 2), origin(model), view(model, 0),
                        view(model, 1), view(model, 2), nullptr, viewer.centreX, viewer.centreY,
                        static_cast<int>(viewer.centreX - 1), static_cast<int>(viewer.centreY - 1)) {}
    void render(SortMode sortMode, Filter filter, Picture picture) override {
        const auto start = std::chrono::steady_clock::now();
        MainProjector::render(sortMode, filter, picture);
        renderTime += std::chrono::steady_clock::now() - start;
    }
    std::chrono::duration<double> renderTime{0};

private:
    static Vector3D axis(const MainProjector& camera, int k) {
        Vector3D axes[3];
        camera.getAxes(axes[0], axes[1], axes[2]);
        return axes[k];
    }
    static Vector3D origin(const MainProjector& camera) {
        Vector3D o;
        camera.getOrigin(o);
        return o;
    }
    static float view(const MainProjector& camera, int k) {
        float values[3];
        camera.getView(values[0], values[1], values[2]);
        return values[k];
    }
};

// The browser of the scene and the timed camera standing in for the viewer's own, which
// main puts back before it closes the instance.
std::unique_ptr<BrowserStandIn> browser;
std::unique_ptr<TimedCamera> timedCamera;
MainProjector* viewerCamera = nullptr;

// The scene, started once and settled: every texture in, every image decoded.
BrowserStandIn& scene() {
    if (browser) return *browser;
    browser = std::make_unique<BrowserStandIn>(640, 480);
    const std::vector<TestWall> walls = ringOfWalls();
    for (int k = 0; k < Walls; ++k)
        browser->writeJpeg(walls[k].texture, TextureTexels, TextureTexels, 0x204060 + 0x050301 * k);
    browser->writeFile("ring.txt", roomModel(walls));
    browser->writeFile("scene.cfg", "objectstotal 1\nobjectwallstotal 60\nobject ring.txt 0 0 0\n");
    browser->open();
    browser->embed("scene.cfg");
    browser->deliverAll();
    browser->wait(3000);  // timer 2 decodes the images one by one
    if (viewer.camera) {
        viewerCamera = viewer.camera;
        timedCamera = std::make_unique<TimedCamera>(*viewerCamera);
        viewer.camera = timedCamera.get();
    }
    return *browser;
}

// Every wall in the model: the frames measured are the real scene.
bool sceneIsComplete() {
    Object3D* ring = viewer.scenery ? viewer.scenery->entryDrawable(1) : nullptr;
    if (!frame.started || !ring) return false;
    int polygons = 0, vertices = 0, slots = 0, attributes = 0;
    ring->reportSizes(polygons, vertices, slots, attributes);
    return polygons == Walls;
}

void redrawFrames(benchmark::State& state, bool atRest, Picture picture = Picture::Faithful) {
    BrowserStandIn& standIn = scene();
    if (!sceneIsComplete() || !timedCamera) {
        state.SkipWithError("the scene did not load");
        return;
    }
    timedCamera->renderTime = {};
    frame.picture = picture;
    for (auto _ : state) {
        frame.viewAtRest = atRest;
        redraw(standIn.pluginWindow());
    }
    frame.picture = Picture::Faithful;
    state.SetItemsProcessed(state.iterations());
    state.counters["render_ms"] = 1000 * timedCamera->renderTime.count() / static_cast<double>(state.iterations());
}

void MovingFrame(benchmark::State& state) { redrawFrames(state, false); }
void FrameAtRest(benchmark::State& state) { redrawFrames(state, true); }
// The enhanced picture: per-pixel depth and perspective-correct textures; at rest drawn at
// 2x (640 x 480) and filtered down.
void EnhancedMovingFrame(benchmark::State& state) { redrawFrames(state, false, Picture::Enhanced); }
void EnhancedFrameAtRest(benchmark::State& state) { redrawFrames(state, true, Picture::Enhanced); }

BENCHMARK(MovingFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(FrameAtRest)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(EnhancedMovingFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(EnhancedFrameAtRest)->Unit(benchmark::kMillisecond)->Repetitions(9);

// The console report, then for the fastest repetition of each frame its time, the camera's
// render within it and the rest: the redraw's own work, as a share of the frame.
class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto render = run.counters.find("render_ms");
            if (run.error_occurred || run.run_type != Run::RT_Iteration || render == run.counters.end()) continue;
            const double frameMs = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            Fastest& fastest = m_fastest[run.run_name.function_name];
            if (fastest.frameMs == 0 || frameMs < fastest.frameMs) fastest = {frameMs, render->second};
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nThe fastest repetition of each: frame, the camera's render in it, the redraw's own work\n");
        for (const auto& [name, f] : m_fastest) {
            const double share = (f.frameMs - f.renderMs) / f.frameMs;
            std::printf("  %-19s %7.3f ms  render %7.3f ms  own work %7.3f ms = %4.1f%%%s\n", name.c_str(), f.frameMs,
                        f.renderMs, f.frameMs - f.renderMs, 100 * share,
                        name == "MovingFrame" ? (share < 0.25 ? "  (goal < 25%)" : "  (goal < 25%) MISSED") : "");
        }
        const auto faithful = m_fastest.find("MovingFrame"), enhanced = m_fastest.find("EnhancedMovingFrame");
        if (faithful != m_fastest.end() && enhanced != m_fastest.end()) {
            const double ratio = enhanced->second.frameMs / faithful->second.frameMs;
            std::printf("The enhanced moving frame against the faithful one: %.2f  (goal <= 2.0)%s\n", ratio,
                        ratio <= 2.0 ? "" : " MISSED");
        }
    }

private:
    struct Fastest {
        double frameMs = 0, renderMs = 0;
    };
    std::map<std::string, Fastest> m_fastest;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    scene();  // before the first measurement, so that profiles of the frames leave it out
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The plug-in's instance ends as a page's does, while the viewer's state is alive.
    if (viewerCamera) viewer.camera = viewerCamera;
    timedCamera.reset();
    if (browser) browser->closeInstance();
    browser.reset();
    return 0;
}
