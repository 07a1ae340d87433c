// Fuzz target: a JPEG file through the viewer's store: added, its size asked for, its
// rows lent, swapped out and decoded again, in the pixel mode the last byte picks (its
// low two bits).
#include "FuzzInput.h"

#include "memory/MemoryManager.h"
#include "pixmap/Pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PaletteEntry greyRamp[256];
    static const bool ready = [] {
        for (int i = 0; i < 256; ++i) greyRamp[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
        return true;
    }();
    (void)ready;
    const ChoiceAndFile input = splitChoice(data, size);
    if (input.empty()) return 0;
    const std::string path = writeInputFile(input.data, input.size, "texture.jpg");
    SingleBlockMemoryManager memory(8);
    JpegPixmapTable table(4, &memory, nullptr);
    table.setMode(static_cast<PixelMode>(input.choice & 3));
    table.setPalette(greyRamp, 0, 256);
    const int id = table.addFile(path.c_str(), nullptr, nullptr, PixmapKind::None, false, false);
    if (!id) return 0;
    const int height = table.getHeight(id);
    for (int pass = 0; pass < 2 && height > 0; ++pass) {
        for (int y = 0; y < height;) {
            int rows = height - y;
            if (!table.lockRows(id, rows, 0, y, nullptr) || rows < 1) break;
            table.unlock();
            y += rows;
        }
        table.swapOut(id);
    }
    return 0;
}
