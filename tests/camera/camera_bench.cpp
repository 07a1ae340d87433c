// One frame of the viewer's camera path at 640 x 480: a box of four textured walls around
// the eye, through allocateBuffers, vertices and polygons added, render(4) (classification,
// depth sort, clipping, outlines) and the span fillers. Next to it, a trivial nearest-texel
// loop over the same number of pixels; compare the two per pixel within one run.
#include "camera/MainProjector.h"
#include "camera/TextureSources.h"
#include "display/Target.h"
#include "raster/Raster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int TextureSize = 256;
constexpr int Walls = 4;
constexpr int Corners = 4;
constexpr int AttributeSize = 12 + 16 * Corners;

std::vector<uint16_t> makeTexture(unsigned seed) {
    std::vector<uint16_t> t(TextureSize * TextureSize);
    std::mt19937 random(seed);
    for (int v = 0; v < TextureSize; ++v)
        for (int u = 0; u < TextureSize; ++u)  // smooth ramps with noise, never 0
            t[v * TextureSize + u] = static_cast<uint16_t>(pack565(u, v, (u + v + random() % 32) & 0xFF) | 0x20);
    return t;
}

// The walls' owner and their image store in one: wall k shows pixmap k + 1 upright over
// its corners given bottom-left, bottom-right, top-right, top-left.
class WallScene : public PixmapSource, public TextureRecordSource {
public:
    WallScene() {
        for (int k = 0; k < Walls; ++k) m_textures[k] = makeTexture(k + 1);
    }
    int getWidth(int id) override { return valid(id) ? TextureSize : 0; }
    int getHeight(int id) override { return valid(id) ? TextureSize : 0; }
    int getBytesPerPixel(int id) override { return valid(id) ? 2 : 0; }
    uint8_t* lockRows(int id, int& rows, int, int, int*) override {
        if (!valid(id)) return nullptr;
        rows = TextureSize;
        return reinterpret_cast<uint8_t*>(m_textures[id - 1].data());
    }
    void unlock() override {}
    void markDrawn(int) override {}

    int textureRecords24(int corners, const uint8_t* attributes, const uint8_t*, PixmapSource*& pixmaps, int& id,
                         uint8_t*& records) override {
        int polygon;
        std::memcpy(&polygon, attributes + 4, 4);
        if (!valid(polygon) || corners > Corners) return 0;
        static constexpr int32_t uv[Corners][2] = {
            {0, TextureSize - 1}, {TextureSize - 1, TextureSize - 1}, {TextureSize - 1, 0}, {0, 0}};
        std::memset(m_records, 0, sizeof m_records);
        for (int k = 0; k < corners; ++k) std::memcpy(m_records + 24 * k, uv[k], 8);
        pixmaps = this;
        id = polygon;
        records = m_records;
        return 1;
    }
    int textureRecords16(int, const uint8_t*, const uint8_t*, PixmapSource*&, int&, uint8_t*&) override { return 0; }

    HandleRegistration handle{HandleKind::PolygonOwner, static_cast<TextureRecordSource*>(this)};

private:
    static bool valid(int id) { return id >= 1 && id <= Walls; }
    std::vector<uint16_t> m_textures[Walls];
    uint8_t m_records[24 * Corners];
};

// A 16-bit 640 x 480 memory target installed as the display's screen target.
class Frame {
public:
    Frame() : m_pixels(static_cast<size_t>(Width) * Height) {
        installPixelFunctions(2);
        setSixteenBitLayout(SixteenBitLayout::Rgb565);
        setRequestedSize(Width, Height);
        selectTarget(ScreenTarget);
        setTargetSurface(ScreenTarget, reinterpret_cast<uint8_t*>(m_pixels.data()), 2 * Width);
    }
    ~Frame() { setTargetSurface(ScreenTarget, nullptr, 0); }
    uint16_t* pixels() { return m_pixels.data(); }

private:
    std::vector<uint16_t> m_pixels;
};

void reportPixels(benchmark::State& state, double pixels) {
    state.counters["Mpixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ns/pixel"] = benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

// The box: walls 100 units to each side of the eye and 150 up and down, so that a 90
// degree view turned 30 degrees sees two of them, clipped, filling the screen, while the
// two behind are dropped by classification.
void FourWallFrame(benchmark::State& state) {
    Frame frame;
    WallScene scene;
    setViewMotion(state.range(0) ? ViewMotion::AtRest : ViewMotion::Moving);
    // The viewer's start-up camera: the middle of the screen, z up, d = 10.
    const int cx = Width / 2, cy = Height / 2;
    MainProjector camera({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10.0f, (cx - 1) * 0.4f, (cy - 1) * 0.5555556f,
                         nullptr, cx, cy, cx - 1, cy - 1);
    const float scale = (cx - 1) / (10.0f * std::tan(45.0f * 0.017453292f));  // a 90 degree field of view
    camera.setScale(scale, scale);
    camera.rotateAboutUp(30);
    const float r = 100, h = 150;
    const Vector3D corners[Walls][Corners] = {
        {{-r, r, -h}, {r, r, -h}, {r, r, h}, {-r, r, h}},      // ahead (+y)
        {{r, r, -h}, {r, -r, -h}, {r, -r, h}, {r, r, h}},      // right (+x)
        {{r, -r, -h}, {-r, -r, -h}, {-r, -r, h}, {r, -r, h}},  // behind
        {{-r, -r, -h}, {-r, r, -h}, {-r, r, h}, {-r, -r, h}},  // left
    };
    const uint8_t mask[Walls * Corners] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (auto _ : state) {
        if (!camera.allocateBuffers(Walls, Walls * Corners, Corners, AttributeSize)) {
            state.SkipWithError("allocateBuffers failed");
            break;
        }
        int first = 0;
        Vector3D* vertices = camera.allocateVertices(Walls * Corners, first);
        std::memcpy(vertices, corners, sizeof corners);
        camera.projectBufferedVertices(first, mask, nullptr);
        for (int k = 0; k < Walls; ++k) {
            uint8_t attributes[AttributeSize] = {};
            const uint32_t owner = scene.handle.handle();
            const int polygon = k + 1;
            std::memcpy(attributes, &owner, 4);
            std::memcpy(attributes + 4, &polygon, 4);
            attributes[8] = 2;  // texture only
            int* slots = camera.addPolygon(attributes, Texture24, AttributeSize);
            for (int c = 0; c < Corners; ++c) slots[c] = first + Corners * k + c + 1;
        }
        camera.render(4);
        benchmark::ClobberMemory();
    }
    setViewMotion(ViewMotion::Moving);
    // Every pixel must have been drawn, or the comparison would flatter the frame.
    // Every pixel of the view (columns and rows 1 to 639 and 479: the centre plus and minus
    // the half-extents) must have been drawn, or the comparison would flatter the frame.
    for (int y = 1; y < Height; ++y) {
        for (int x = 1; x < Width; ++x) {
            if (frame.pixels()[static_cast<size_t>(y) * Width + x] == 0) {
                state.SkipWithError("the walls do not cover the view");
                return;
            }
        }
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
        const auto reference = m_nsPerPixel.find("TrivialNearest");
        if (reference == m_nsPerPixel.end()) return;
        std::printf("\nPer pixel, as a ratio to TrivialNearest in this run:\n");
        for (const auto& [name, ns] : m_nsPerPixel) {
            if (name == reference->first) continue;
            const double ratio = ns / reference->second;
            std::printf("  %-28s %5.2f", name.c_str(), ratio);
            if (name == "FourWallFrame/atRest:0") std::printf("  (goal <= 2.0)%s", ratio <= 2.0 ? "" : " MISSED");
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> m_nsPerPixel;
};

}  // namespace

BENCHMARK(TrivialNearest);
BENCHMARK(FourWallFrame)->ArgName("atRest")->Arg(0)->Arg(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
