// Per-frame work of the polygon meshes apart from the rasterizer: a 100 x 100 grid of
// quadrilaterals (10,000 polygons over 10,201 shared positions) drawn into a camera each
// frame, textured and coloured. Reports polygons per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "camera/Projector3D.h"
#include "camera/TextureSources.h"
#include "camera/Transform3D.h"
#include "lighting/Lights3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/TexturePolygons3D.h"
#include "objects/VertexNormal3Dtable.h"
#include "objects/vertex3Dtable.h"

namespace {

constexpr int GridSide = 100;
constexpr int Polygons = GridSide * GridSide;
constexpr int Positions = (GridSide + 1) * (GridSide + 1);
constexpr int Corners = 4 * Polygons;

// Images that are always resident: the mesh's residency step costs a call, no more.
class ResidentImages final : public PixmapSource {
public:
    int getWidth(int) override { return 64; }
    int getHeight(int) override { return 64; }
    int getBytesPerPixel(int) override { return 2; }
    uint8_t* lockRows(int, int& rows, int, int, int*) override {
        rows = 1;
        return m_row;
    }
    void unlock() override {}
    void markDrawn(int) override {}

private:
    uint8_t m_row[128] = {};
};

// A wall of quads facing the camera, 20 units ahead, filling most of the view. Each
// position is shared by up to four quads; their one normal only by 254 holders, after
// which every corner takes a normal and a pair of its own.
struct Wall {
    Wall() : positions(Positions), normals(Corners), pairs(Corners, &positions, &normals), lights(1) {
        const uint8_t white[3] = {255, 255, 255};
        lights.addLight({0, -10, 0}, white);
    }
    template <class Mesh> void fill(Mesh& mesh) {
        const Vector3D normal{0, -1, 0};
        for (int row = 0; row < GridSide; ++row) {
            for (int column = 0; column < GridSide; ++column) {
                Vector3D corners[4];
                Vector3D cornerNormals[4] = {normal, normal, normal, normal};
                const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                for (int k = 0; k < 4; ++k)
                    corners[k] = {-25.0f + 0.5f * (column + du[k]), 20.0f, -25.0f + 0.5f * (row + dv[k])};
                const uint8_t front[3] = {200, 100, 50}, back[3] = {50, 50, 50};
                mesh.addPolygonByVertices(corners, cornerNormals, 4, front, back, 0, 1);
            }
        }
    }
    vertex3Dtable positions;
    vertex3Dtable normals;
    VertexNormal3Dtable pairs;
    Lights3D lights;
};

template <class Mesh> void drawFrames(benchmark::State& state, Mesh& mesh) {
    Projector3D camera({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10.0f, 10.0f, 10.0f, nullptr);
    Transform3D placement;
    int polygons, vertices, slots, attributeBytes;
    mesh.reportSizes(polygons, vertices, slots, attributeBytes);
    for (auto _ : state) {
        camera.allocateBuffers(polygons, vertices, slots, attributeBytes);
        mesh.draw(camera, placement);
        benchmark::DoNotOptimize(camera.polygonCount());
    }
    if (camera.polygonCount() != Polygons || camera.vertexCount() != Positions) state.SkipWithError("mesh not drawn");
    state.counters["polygons/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * Polygons,
                                                      benchmark::Counter::kIsRate);
}

void texturedQuads(benchmark::State& state) {
    Wall wall;
    ResidentImages images;
    TexturePolygons3D mesh(Polygons, 4, &wall.positions, &wall.normals, &wall.pairs, &wall.lights, &images, 2,
                           nullptr);
    wall.fill(mesh);
    const int32_t corners[4][2] = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
    for (uint32_t i = 1; i <= Polygons; ++i) mesh.setPolygonTexture(i, 4, 1, 1, corners, corners, 0, 0xFF);
    mesh.setTextureReady(1);
    mesh.setShadingMethod(static_cast<int>(state.range(0)));
    drawFrames(state, mesh);
}

void colouredQuads(benchmark::State& state) {
    Wall wall;
    ColorPolygons3D mesh(Polygons, 4, &wall.positions, &wall.normals, &wall.pairs, &wall.lights, nullptr);
    wall.fill(mesh);
    mesh.setShadingMethod(static_cast<int>(state.range(0)));
    drawFrames(state, mesh);
}

}  // namespace

BENCHMARK(texturedQuads)->ArgName("method")->Arg(StoredColour)->Arg(CornerLit)->Unit(benchmark::kMillisecond);
BENCHMARK(colouredQuads)->ArgName("method")->Arg(StoredColour)->Arg(CornerLit)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
