// Capacities a model is loaded with come from scene files: each table is bounded by what
// the model file can fill, so a small file never reserves the memory a huge capacity asks
// for, and a file packed as densely as the format allows still loads whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "models/PatchModel.h"
#include "objects/ColorPatches3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"
#include "objects/Strokes3D.h"
#include "pixmap/PixmapTable.h"
#include "tests/models/TextFile.h"

namespace {

constexpr int Huge = 1000000000;

// Records of single-character numbers, each after the sign that sets it off: the fewest
// characters a record can take. corners vertex lines of six numbers follow a label and six
// colours; the vertices differ from record to record.
std::string denseRecords(int records, int corners, const std::string& label = "q") {
    std::string text;
    for (int r = 0; r < records; ++r) {
        text += label + " 1-1-1-1-1-1";
        for (int k = 0; k < corners; ++k) text += "-" + std::to_string(r % 10) + "+" + std::to_string(k) + "-0-0-0-1";
        text += "\n";
    }
    return text;
}

class Silence {
public:
    Silence() {
        verboseLoading = 0;
        testing::internal::CaptureStdout();
    }
    ~Silence() {
        output = testing::internal::GetCapturedStdout();
        verboseLoading = 1;
    }
    std::string output;
};

uint64_t fileBytes(const TextFile& file) {
    std::FILE* f = std::fopen(file.path().c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long bytes = std::ftell(f);
    std::fclose(f);
    return static_cast<uint64_t>(bytes);
}

}  // namespace

// The loads of a billion-element model from one short record: every table ends up no
// larger than the file has bytes, and the record is still read.
TEST(ModelCapacity, ASmallFileReservesNoMoreThanItsSize) {
    MemoryManager memory(4);
    PixmapTable images(4, &memory);
    TextFile quads(denseRecords(1, 4));
    TextFile triangles(denseRecords(1, 3));
    TextFile strokes("stroke 0 0 0 1 1 1 0 0 1\n");
    struct Case {
        const char* name;
        const TextFile& file;
        int (*load)(const TextFile& file, PixmapTable& images, ModelTables& tables);
    };
    const Case cases[] = {
        {"quads", quads,
         [](const TextFile& f, PixmapTable&, ModelTables& t) {
             return loadColourQuads(f.path().c_str(), Huge, Huge, Huge, Huge, t, nullptr, 0);
         }},
        {"triangles", triangles,
         [](const TextFile& f, PixmapTable&, ModelTables& t) {
             return loadColourTriangles(f.path().c_str(), Huge, Huge, Huge, Huge, t, nullptr, 0);
         }},
        {"strokes", strokes,
         [](const TextFile& f, PixmapTable& store, ModelTables& t) {
             return loadStrokeModel(f.path().c_str(), Huge, Huge, Huge, t, &store, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelTables tables;
        {
            Silence silence;
            ASSERT_EQ(c.load(c.file, images, tables), 1);
        }
        const uint64_t bytes = fileBytes(c.file);
        EXPECT_LE(tables.vertices->capacity(), bytes);
        EXPECT_LE(tables.normals->capacity(), bytes);
        EXPECT_LE(tables.pairs->capacity(), bytes);
        if (tables.object->isA("Strokes3D"))
            EXPECT_EQ(static_cast<Strokes3D*>(tables.object)->strokeCount(), 1);
        else
            EXPECT_EQ(static_cast<ColorPolygons3D*>(tables.object)->count(), 1u);
        releaseModelTables(tables);
    }
}

// The bound never refuses content: records packed as tightly as the format allows all fit.
TEST(ModelCapacity, DenselyPackedFilesLoadWhole) {
    for (int corners : {3, 4}) {
        SCOPED_TRACE(corners);
        TextFile file(denseRecords(50, corners));
        ModelTables tables;
        Silence silence;
        auto load = corners == 4 ? loadColourQuads : loadColourTriangles;
        ASSERT_EQ(load(file.path().c_str(), Huge, Huge, Huge, Huge, tables, nullptr, 0), 1);
        EXPECT_EQ(static_cast<ColorPolygons3D*>(tables.object)->count(), 50u);
        releaseModelTables(tables);
    }
    // Strokes as "stroke" and nine packed numbers.
    std::string text;
    for (int s = 0; s < 40; ++s) text += "stroke " + std::to_string(s % 10) + "-0-0-1-1-1-0-0-1\n";
    TextFile file(text);
    MemoryManager memory(4);
    PixmapTable images(4, &memory);
    ModelTables tables;
    {
        Silence silence;
        ASSERT_EQ(loadStrokeModel(file.path().c_str(), Huge, Huge, Huge, tables, &images, 0, 0), 1);
        EXPECT_EQ(silence.output, "");
    }
    EXPECT_EQ(static_cast<Strokes3D*>(tables.object)->strokeCount(), 40);
    releaseModelTables(tables);
}

TEST(ModelCapacity, PatchModelsAreBoundedByTheirPatchesAndTheSplit) {
    std::string patch = "p";
    for (int k = 0; k < 16; ++k) patch += " " + std::to_string(k % 4) + " " + std::to_string(k / 4) + " 0";
    TextFile file(patch + "\n");
    ModelTables patchTables, modelTables;
    {
        Silence silence;
        ASSERT_EQ(loadPatchModel(file.path().c_str(), Huge, Huge, patchTables, 2, 1, Huge, Huge, Huge, modelTables,
                                 1.0f, nullptr, 0, nullptr, 0),
                  1);
    }
    const uint64_t bytes = fileBytes(file);
    EXPECT_LE(patchTables.vertices->capacity(), bytes);
    EXPECT_LE(modelTables.vertices->capacity(), bytes);
    EXPECT_LE(modelTables.pairs->capacity(), bytes);
    auto& patches = *static_cast<ColorPatches3D*>(patchTables.object);
    EXPECT_EQ(patches.count(), 1u);
    // One patch split 4 x 2: all its quadrilaterals are there.
    EXPECT_EQ(static_cast<ColorPolygons3D*>(patches.polygonObject())->count(), 8u);
    releaseModelTables(patchTables);
    releaseModelTables(modelTables);
}

// The bound comes from the size of a regular file; a name that is missing or a folder
// can hold nothing.
TEST(ModelCapacity, OnlyARegularFileIsMeasured) {
    TextFile file(denseRecords(50, 4));
    EXPECT_GE(polygonsFileCanHold(file.path().c_str()), 50u);
    const std::filesystem::path folder = newTemporaryFolder("kelmira-model-folder-");
    for (const std::string& name : {folder.string(), (folder / "missing.txt").string()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(polygonsFileCanHold(name.c_str()), 0u);
        EXPECT_EQ(strokesFileCanHold(name.c_str()), 0u);
    }
    std::filesystem::remove(folder);
}
