// Loading a polygon model of textured rectangles whose corners are shared between
// neighbours (a grid of wall panels): the file read, and each rectangle's corners added to
// the model's tables with sharing, as they are when its texture arrives. 80,000 panels
// should take about four times as long as 20,000 (linear, not quadratic); the reporter
// prints that ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "models/ModelLoading.h"
#include "models/PolygonModelFile.h"
#include "objects/Geometry.h"

namespace {

// A grid of panels 200 wide in the plane y = 0; panel (i, j) spans x i..i+1, z j..j+1.
const std::string& gridFile(int panels) {
    static std::map<int, std::string> files;
    auto found = files.find(panels);
    if (found != files.end()) return found->second;
    std::string name = "/tmp/kelmira-model-bench-" + std::to_string(panels) + ".txt";
    std::FILE* file = std::fopen(name.c_str(), "w");
    std::fprintf(file, "// %d panels\ntexture panel.jpg noobject\n", panels);
    for (int p = 0; p < panels; ++p) {
        int i = p % 200, j = p / 200;
        std::fprintf(file, "texturerectangle 200 180 160 90 80 70\n");
        const int corners[4][2] = {{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
        for (const auto& c : corners)
            std::fprintf(file, "%d 0 %d 0 -1 0 %d %d\n", c[0], c[1], (c[0] - i) * 63, (c[1] - j) * 63);
    }
    std::fclose(file);
    return files.emplace(panels, name).first->second;
}

// Stands in for the arrival path: each rectangle's four corners go into the pair table
// together, as a polygon's corners do, sharing equal positions, normals and pairs.
class AddingRequester final : public TextureRequester {
public:
    explicit AddingRequester(VertexNormal3Dtable& pairs) : m_pairs(pairs) {}
    bool request(const TextureRequest& record) override {
        int32_t corners[4];
        return m_pairs.addPairs(record.positions, record.normals, 4, 0, corners) == 4;
    }

private:
    VertexNormal3Dtable& m_pairs;
};

void loadGrid(benchmark::State& state) {
    const int panels = static_cast<int>(state.range(0));
    const std::string& name = gridFile(panels);
    verboseLoading = 0;
    for (auto _ : state) {
        ModelTables tables;
        // Every corner's normal is the same; past 254 sharers each add takes a new one.
        createModelTables(4 * panels, 4 * panels, 4 * panels, tables, name.c_str());
        std::FILE* file = std::fopen(name.c_str(), "r");
        ModelReader reader(file);
        VertexRange range;
        AddingRequester adder(*tables.pairs);
        unsigned read = readTexturedPolygons(reader, adder, range);
        std::fclose(file);
        if (read != static_cast<unsigned>(panels)) state.SkipWithError("not every panel was read");
        benchmark::DoNotOptimize(tables.vertices->count());
        releaseModelTables(tables);
    }
    state.counters["rectangles/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * panels,
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(loadGrid)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Prints the ratio of the large load's time to the small one's, from the fastest
// repetition of each: on a shared machine the others only measure the neighbours.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.benchmark_name();
            if (!m_seconds.count(name) || seconds < m_seconds[name]) m_seconds[name] = seconds;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string small = "loadGrid/20000", large = "loadGrid/80000";
        if (!m_seconds.count(small) || !m_seconds.count(large)) return;
        const double value = m_seconds[large] / m_seconds[small];
        constexpr double Goal = 4.4;  // linear is 4.0
        std::printf("\nIn this run (the fastest repetition of each): %.1f ms and %.1f ms\n", m_seconds[small] * 1e3,
                    m_seconds[large] * 1e3);
        std::printf("  %-54s %5.2f  (goal <= %.1f)%s\n", (large + " / " + small).c_str(), value, Goal,
                    value <= Goal ? "" : "  MISSED");
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
