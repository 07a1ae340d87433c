// The full redraw (report, draw, render, blit) of a scene of 30 textured walls of 256 x 256
// JPEG textures around the viewpoint, at 640 x 480: frames while the view moves (the fast
// filler) and frames at rest (the bilinear filler). Reported as medians of repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "BrowserStandIn.h"
#include "TestScenes.h"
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

// The browser of the scene; main closes its instance before the program ends.
std::unique_ptr<BrowserStandIn> browser;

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

void redrawFrames(benchmark::State& state, bool atRest) {
    BrowserStandIn& standIn = scene();
    if (!sceneIsComplete()) {
        state.SkipWithError("the scene did not load");
        return;
    }
    for (auto _ : state) {
        frame.viewAtRest = atRest;
        redraw(standIn.pluginWindow());
    }
    state.SetItemsProcessed(state.iterations());
}

void MovingFrame(benchmark::State& state) { redrawFrames(state, false); }
void FrameAtRest(benchmark::State& state) { redrawFrames(state, true); }

BENCHMARK(MovingFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(FrameAtRest)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The plug-in's instance ends as a page's does, while the viewer's state is alive.
    if (browser) browser->closeInstance();
    browser.reset();
    return 0;
}
