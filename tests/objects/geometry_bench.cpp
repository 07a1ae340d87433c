// Adding the corners of grid-shared rectangles to a vertex table: each rectangle adds
// its four corners shared, and inner grid points are shared by four rectangles, so most
// adds find an equal vertex. Time per rectangle should not grow with the count.
#include <benchmark/benchmark.h>

#include <cmath>

#include "objects/vertex3Dtable.h"

namespace {

void AddGridRectangles(benchmark::State& state) {
    const int rectangles = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(std::sqrt(2.0 * rectangles));  // a 2:1 grid
    const int rows = rectangles / columns;
    const uint32_t vertices = static_cast<uint32_t>((columns + 1) * (rows + 1));
    for (auto _ : state) {
        vertex3Dtable table(vertices);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                float x = static_cast<float>(column), y = static_cast<float>(row);
                table.addVertex({x, y, 0}, 0);
                table.addVertex({x + 1, y, 0}, 0);
                table.addVertex({x + 1, y + 1, 0}, 0);
                table.addVertex({x, y + 1, 0}, 0);
            }
        if (table.count() != vertices) state.SkipWithError("corners were not shared");
        benchmark::DoNotOptimize(table.items());
    }
    state.SetItemsProcessed(state.iterations() * rows * columns);
}

BENCHMARK(AddGridRectangles)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
