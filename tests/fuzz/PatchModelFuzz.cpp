// Fuzz target: the patch loader and the split of its patches, coloured or textured, at
// capacities of a billion.
#include "FuzzInput.h"

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "models/PatchModel.h"
#include "pixmap/Pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int Huge = 1 << 30;
    static MemoryManager memory(16);
    static PixmapTable images(16, &memory);
    verboseLoading = 0;
    const ChoiceAndFile input = splitChoice(data, size);
    if (input.empty()) return 0;
    const std::string path = writeInputFile(input.data, input.size, "surface.pat");
    // The last byte picks the split (bits 0-1 and 2-3: 0 to 3 halvings each way) and
    // whether the patches carry textures (bit 4).
    const int u = input.choice & 3, v = (input.choice >> 2) & 3;
    ModelTables patchTables, modelTables;
    loadPatchModel(path.c_str(), Huge, Huge, patchTables, u, v, Huge, Huge, Huge, modelTables, 1.0f,
                   input.choice & 16 ? &images : nullptr, 2, nullptr, 0);
    releaseModelTables(patchTables);
    releaseModelTables(modelTables);
    return 0;
}
