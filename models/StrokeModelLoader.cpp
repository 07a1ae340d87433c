// The stroke model loader: "stroke", "name" and "relative" items into a Strokes3D.
#include <cstdio>
#include <new>

#include "models/LoaderOutput.h"
#include "models/ModelFile.h"
#include "models/ModelLoading.h"
#include "models/ModelReader.h"
#include "objects/Geometry.h"
#include "objects/Strokes3D.h"

namespace {

enum class Item { Read, EndOfReading };

// Reads the nine floats after the keyword: start, end, normal. A short read and a full table both
// end the whole reading, each with its own message, and strokes added earlier stay.
Item readStroke(ModelReader& reader, Strokes3D& strokes, const char* fileName, int& lastStroke,
                VertexRange& range) {
    float values[9];
    for (float& value : values) {
        if (!reader.readFloat(value)) {
            std::printf("  \aStroke [%s] Read Error\a                ", fileName);
            return Item::EndOfReading;
        }
    }
    const Vector3D start{values[0], values[1], values[2]};
    const Vector3D end{values[3], values[4], values[5]};
    const Vector3D normal{values[6], values[7], values[8]};
    int stroke = strokes.addStroke(start, end, normal, 0);
    if (stroke == 0) {
        std::printf("  \a[%s] Table Full\a                ", fileName);
        return Item::EndOfReading;
    }
    // Set only after addStroke has accepted the stroke, because a following "name" item applies to
    // this number.
    lastStroke = stroke;
    range.widen(start);
    range.widen(end);
    return Item::Read;
}

// Words and numbers of a stroke item: the keyword and nine floats. Each stroke brings at
// most two positions and one normal.
constexpr int StrokeTokens = 10;

}  // namespace

uint64_t strokesFileCanHold(const char* fileName) { return recordsFileCanHold(fileName, StrokeTokens); }

int loadStrokeModel(const char* fileName, int strokeCapacity, int vertexCapacity, int normalCapacity,
                    ModelTables& modelTables, PixmapTable* pixmapTable, int drawOption, int faceViewer) {
    loadError = 0;
    const uint64_t strokesInFile = strokesFileCanHold(fileName);
    // A file with room for 50 strokes limits the capacities to 50 strokes, 100 vertices and 50
    // normals; the vertex product saturates instead of wrapping.
    strokeCapacity = atMost(strokeCapacity, strokesInFile);
    vertexCapacity = atMost(vertexCapacity, saturatingProduct(strokesInFile, 2));
    normalCapacity = atMost(normalCapacity, strokesInFile);
    // Strokes3D is not given the pair table, so a single entry is requested for it.
    if (!createModelTables(vertexCapacity, normalCapacity, 1, modelTables, fileName)) return 0;
    if (!pixmapTable) {
        std::printf("Well, pixmap table is requested.\r\n");
        return 0;
    }
    auto* strokes = new (std::nothrow) Strokes3D(strokeCapacity, modelTables.vertices, modelTables.normals,
                                                 pixmapTable, drawOption, faceViewer, nullptr);
    if (!madeWhole(strokes, "Cannot create Strokes3D (memory?) [%s]\n\r", fileName)) return 0;
    modelTables.object = strokes;

    ModelFile file(fileName, "[%s] OPEN ERROR\n\r");
    if (!file.isOpen()) return 0;
    ModelReader& reader = file.reader();
    VertexRange range;
    // Stays 0 until the first stroke is accepted, so a "name" item before that passes 0 to
    // setStrokeName. The lambda captures it by reference, which is how it lasts from one item to
    // the next.
    int lastStroke = 0;
    unsigned count = 0;
    reader.readItems([&](const char* word) {
        bool reading = true;
        if (ModelReader::isKeyword(word, "stroke")) {
            reading = readStroke(reader, *strokes, fileName, lastStroke, range) == Item::Read;
            if (reading) ++count;
        } else if (ModelReader::isKeyword(word, "name")) {
            char name[WordBufferSize];
            reading = reader.readWord(name);
            // A name that cannot be set is only reported and reading goes on; just a missing word
            // ends it. The "relative" item below treats a failed link the same way.
            if (reading && !strokes->setStrokeName(lastStroke, name))
                std::printf("[%s]: Name %s engage error.\r\n", fileName, name);
        } else if (ModelReader::isKeyword(word, "relative")) {
            char first[WordBufferSize], second[WordBufferSize];
            reading = reader.readWord(first) && reader.readWord(second);
            if (reading && !strokes->linkByName(first, second))
                std::printf(" [%s] Relative %s & %s register error.\r\n", fileName, first, second);
        } else {
            // An unknown word is reported and leaves reading true, so it does not stop the load.
            std::printf("[%s]: What is \"%s\"? ", fileName, word);
        }
        // Tested after each item, not just after strokes: with 8 strokes read, a following "name"
        // prints 8 again. The second condition shows the final count when an item ends the
        // reading, for example at 13.
        if (count % 8 == 0 || !reading) printProgress(count);
        return reading;
    });

    if (verboseLoading) {
        std::printf("\n\r");
        std::printf("Total %d strokes, %d vertices, %d normals\r\n", static_cast<int>(count),
                    static_cast<int>(modelTables.vertices->count()),
                    static_cast<int>(modelTables.normals->count()));
        range.print();
    }
    return 1;
}
