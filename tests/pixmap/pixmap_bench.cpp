// The image store's speed: a 2048 x 1536 JPEG decoded into 5-6-5 pixels through a
// JpegPixmapTable beside libjpeg's own decode of the same bytes, and a 1024 x 768 24-bit
// PCX loaded into 5-6-5 pixels. Run by hand: build/tests/pixmap/pixmap_bench
//
// Each store decode follows a swap-out, which freed the pixels of the one before; the
// ratio benchmark counts the page faults of each, which a fresh block from the system
// would cost (GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 makes glibc hand out such
// blocks, as other systems' heaps do for large ones).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "JpegFiles.h"

#include "display/Target.h"
#include "memory/MemoryManager.h"
#include "pixmap/Pixmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int JpegWidth = 2048, JpegHeight = 1536;
constexpr int PcxWidth = 1024, PcxHeight = 768;

// Gradients with some noise, so that the compressed data is neither trivial nor random.
uint8_t sample(int x, int y, int channel, uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    return static_cast<uint8_t>((x / 8 + y / 6 + channel * 70 + ((x * y) >> 9) + (noise >> 28)) & 0xFF);
}

// Baseline, the library's default quality 75, 4:2:0.
Bytes makeJpeg() {
    uint32_t noise = 1;
    return compressJpeg(JpegWidth, JpegHeight, JpegOptions{},
                        [&noise](int x, int y, int c) { return sample(x, y, c, noise); });
}

// A 24-bit PCX file: three planes per row, run-length encoded.
Bytes makePcx() {
    Bytes file(128, 0);
    file[0] = 10, file[1] = 5, file[2] = 1, file[3] = 8;
    file[8] = (PcxWidth - 1) & 0xFF, file[9] = (PcxWidth - 1) >> 8;
    file[10] = (PcxHeight - 1) & 0xFF, file[11] = (PcxHeight - 1) >> 8;
    file[65] = 3;
    file[66] = PcxWidth & 0xFF, file[67] = PcxWidth >> 8;
    uint32_t noise = 7;
    for (int y = 0; y < PcxHeight; ++y)
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < PcxWidth;) {
                const uint8_t value = sample(x, y, plane, noise);
                const int run = 1 + (x % 5);  // short runs of equal bytes, as photographs give
                const int count = run < PcxWidth - x ? run : PcxWidth - x;
                if (count > 1 || value >= 192) file.push_back(static_cast<uint8_t>(192 + count));
                file.push_back(value);
                x += count;
            }
    return file;
}

std::string writeTemporary(const Bytes& bytes, const char* extension) {
    std::string name = "/tmp/kelmira_bench_" + std::to_string(getpid()) + extension;
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return name;
}

const Bytes& jpegBytes() {
    static const Bytes bytes = makeJpeg();
    return bytes;
}

// libjpeg's own decode into an RGB buffer, then, when asked, a plain 5-6-5 packing loop.
void decodeWithLibjpeg(const Bytes& file, uint8_t* rgb, bool packTo565, uint8_t* packed) {
    decodeRgbInto(file, rgb);
    if (!packTo565) return;
    const size_t pixels = static_cast<size_t>(JpegWidth) * JpegHeight;
    for (size_t i = 0; i < pixels; ++i) {
        const uint16_t v = pack565(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
        packed[2 * i] = static_cast<uint8_t>(v);
        packed[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void BM_LibjpegToRgb(benchmark::State& state) {
    const Bytes& file = jpegBytes();
    Bytes rgb(static_cast<size_t>(JpegWidth) * JpegHeight * 3);
    for (auto _ : state) {
        decodeWithLibjpeg(file, rgb.data(), false, nullptr);
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetItemsProcessed(state.iterations() * JpegWidth * JpegHeight);
}

void BM_LibjpegToRgbThen565Loop(benchmark::State& state) {
    const Bytes& file = jpegBytes();
    Bytes rgb(static_cast<size_t>(JpegWidth) * JpegHeight * 3), packed(static_cast<size_t>(JpegWidth) * JpegHeight * 2);
    for (auto _ : state) {
        decodeWithLibjpeg(file, rgb.data(), true, packed.data());
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetItemsProcessed(state.iterations() * JpegWidth * JpegHeight);
}

void BM_JpegPixmapTableToMode2(benchmark::State& state) {
    const std::string name = writeTemporary(jpegBytes(), ".jpg");
    SingleBlockMemoryManager memory(900);
    JpegPixmapTable table(2, &memory, nullptr);
    table.setMode(PixelMode::TwoBytes);
    const int id = table.addFile(name.c_str(), nullptr, nullptr, PixmapKind::None, false, false);
    std::remove(name.c_str());
    for (auto _ : state) {
        if (!table.decodeJpeg(id)) state.SkipWithError(table.lastMessage());
        table.swapOut(id);
    }
    state.SetItemsProcessed(state.iterations() * JpegWidth * JpegHeight);
}

// Minor page faults of this process so far.
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Both decodes in turn within each iteration, so that the machine's drifting load falls on
// both alike: the ratio counter is the store's time over libjpeg's (the goal is 1.10 at most).
void BM_StoreOverLibjpegRatio(benchmark::State& state) {
    const std::string name = writeTemporary(jpegBytes(), ".jpg");
    SingleBlockMemoryManager memory(900);
    JpegPixmapTable table(2, &memory, nullptr);
    table.setMode(PixelMode::TwoBytes);
    const int id = table.addFile(name.c_str(), nullptr, nullptr, PixmapKind::None, false, false);
    std::remove(name.c_str());
    Bytes rgb(static_cast<size_t>(JpegWidth) * JpegHeight * 3);
    std::chrono::duration<double> library{0}, store{0};
    long faults = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        decodeWithLibjpeg(jpegBytes(), rgb.data(), false, nullptr);
        benchmark::DoNotOptimize(rgb.data());
        const long faultsBefore = pageFaults();
        const auto middle = std::chrono::steady_clock::now();
        if (!table.decodeJpeg(id)) state.SkipWithError(table.lastMessage());
        const auto end = std::chrono::steady_clock::now();
        faults += pageFaults() - faultsBefore;
        table.swapOut(id);
        library += middle - start;
        store += end - middle;
    }
    state.counters["libjpeg_ms"] = 1000 * library.count() / static_cast<double>(state.iterations());
    state.counters["store_ms"] = 1000 * store.count() / static_cast<double>(state.iterations());
    state.counters["ratio"] = store.count() / library.count();
    state.counters["store_faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
}

void BM_Pcx24ToMode2(benchmark::State& state) {
    const std::string name = writeTemporary(makePcx(), ".pcx");
    SingleBlockMemoryManager memory(900);
    PixmapTable table(2, &memory);
    table.setMode(PixelMode::TwoBytes);
    for (auto _ : state) {
        const int id = table.addFile(name.c_str(), nullptr, nullptr, PixmapKind::None, true, false);
        if (!id) state.SkipWithError(table.lastMessage());
        table.remove(id);
    }
    std::remove(name.c_str());
    state.SetItemsProcessed(state.iterations() * PcxWidth * PcxHeight);
}

}  // namespace

BENCHMARK(BM_LibjpegToRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegToRgbThen565Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegPixmapTableToMode2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOverLibjpegRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pcx24ToMode2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
