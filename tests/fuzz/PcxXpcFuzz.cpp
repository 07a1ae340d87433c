// Fuzz target: the PCX and xPC readers through the store, in every pixel mode, with the
// pixels walked, swapped out to a swap file and read back.
#include "FuzzInput.h"

#include <unistd.h>

#include "memory/MemoryManager.h"
#include "pixmap/Pixmap.h"

namespace {

PaletteEntry greyRamp[256];

void walk(PixmapTable& table, int id) {
    for (int y = 0; y < table.getHeight(id);) {
        int rows = table.getHeight(id) - y;
        if (!table.lockRows(id, rows, 0, y, nullptr) || rows < 1) break;
        table.unlock();
        y += rows;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        for (int i = 0; i < 256; ++i) greyRamp[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
        // Swap files are written into the current folder.
        return chdir(inputFolder().c_str()) == 0;
    }();
    if (!ready) return 0;
    // The last byte picks the kind (bits 0-1: PCX, BPC, HPC, TPC), the pixel mode (bits
    // 2-3) and whether the table has a palette (bit 4).
    const ChoiceAndFile input = splitChoice(data, size);
    if (input.empty()) return 0;
    static const char* const names[] = {"image.pcx", "image.bpc", "image.hpc", "image.tpc"};
    const std::string path = writeInputFile(input.data, input.size, names[input.choice & 3]);
    MemoryManager memory(8);
    PixmapTable table(4, &memory);
    table.setMode(static_cast<PixelMode>((input.choice >> 2) & 3));
    table.setPalette(input.choice & 16 ? greyRamp : nullptr, 0, 256);
    table.setSwapPolicy(SwapPolicy::SwapFile);
    const int id = table.addFile(path.c_str(), nullptr, nullptr, PixmapKind::None, false, true);
    if (!id) return 0;
    walk(table, id);
    table.swapOut(id);
    walk(table, id);
    table.fillRect(id, 0x123456, -1, -1, 3, 3);
    return 0;
}
