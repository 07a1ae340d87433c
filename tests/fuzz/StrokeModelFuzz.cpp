// Fuzz target: the stroke loader at capacities of a billion, then a move along every
// stroke's links, which must end whatever links the file made.
#include "FuzzInput.h"

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "objects/Geometry.h"
#include "objects/Strokes3D.h"
#include "pixmap/Pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int Huge = 1 << 30;
    static MemoryManager memory(16);
    static PixmapTable images(16, &memory);
    verboseLoading = 0;
    const std::string path = writeInputFile(data, size, "figure.stk");
    ModelTables tables;
    if (loadStrokeModel(path.c_str(), Huge, Huge, Huge, tables, &images, 0, 0)) {
        auto& strokes = *static_cast<Strokes3D*>(tables.object);
        for (int s = 1; s <= strokes.strokeCount(); ++s)
            strokes.rotateStroke(s, 10, AcrossStroke, MoveNextStrokes | MovePreviousStrokes, 0);
    }
    releaseModelTables(tables);
    return 0;
}
