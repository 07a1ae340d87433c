// Fuzz target: the textured polygon loader (every record handed to a requester that
// keeps nothing) and the two colour-only loaders, all asked for capacities of a billion. The last
// byte picks the loader: 0 textured, 1 triangles, 2 quadrilaterals (modulo 3).
#include "FuzzInput.h"

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "pixmap/Pixmap.h"

namespace {

constexpr int Huge = 1 << 30;

class Forgetter final : public TextureRequester {
public:
    bool request(const TextureRequest&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    verboseLoading = 0;
    static MemoryManager memory(16);
    static JpegPixmapTable images(16, &memory, nullptr);
    const ChoiceAndFile input = splitChoice(data, size);
    if (input.empty()) return 0;
    const std::string path = writeInputFile(input.data, input.size, "model.txt");
    Forgetter requester;
    ModelTables tables;
    switch (input.choice % 3) {
    case 0: loadPolygonModel(requester, path.c_str(), Huge, Huge, Huge, Huge, tables, nullptr, &images, 2, 0); break;
    case 1: loadColourTriangles(path.c_str(), Huge, Huge, Huge, Huge, tables, nullptr, 1); break;
    default: loadColourQuads(path.c_str(), Huge, Huge, Huge, Huge, tables, nullptr, 0); break;
    }
    releaseModelTables(tables);
    return 0;
}
