/*
 * Runs loadPatchModel on small texts and checks the patches, the polygons split from them, the
 * printed output and loadError. PatchLoad does the whole load in its constructor: it puts the text
 * in a file, captures stdout during the call, and keeps the tables for the test until its
 * destructor releases them. Two globals are shared with the loader: verboseLoading, which run()
 * sets before the call and puts back to 1 after it, and loadError, which has to be read before the
 * next load.
 */
#include "models/PatchModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lighting/Lights3D.h"
#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "objects/ColorPatches3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"
#include "objects/TexturePatches3D.h"
#include "pixmap/PixmapTable.h"
#include "tests/models/TextFile.h"

namespace {

// Sixteen points of a flat net: rows along x from x0, columns along y from y0, at height z.
std::string net(float x0, float y0, float z = 0.0f) {
    std::string text;
    for (int r = 0; r < 4; ++r) {
        // The blanks and line breaks keep the last number apart from the text a caller appends.
        // Point 15 is (x0 + 3, y0 + 3), so net(0, 3) starts on the edge y = 3 where net(0, 0)
        // ends.
        for (int c = 0; c < 4; ++c)
            text += std::to_string(x0 + r) + " " + std::to_string(y0 + c) + " " + std::to_string(z) + "  ";
        text += "\n";
    }
    return text;
}
const std::string Square63 = " 0 0  0 63  63 0  63 63\n";

// The exponents u and v split a patch into 2^u by 2^v quadrilaterals, so the defaults of 0 give
// one per patch.
struct Options {
    int patchCapacity = 8;
    int patchVertexCapacity = 256;
    int u = 0;
    int v = 0;
    int pairCapacity = 256;
    float scale = 1.0f;
    bool textured = true;
    bool verbose = false;
};

// The destructor body runs before the members are destroyed, so the tables are released while the
// pixmap table and memory manager still exist. memory must stay declared before images, which
// takes its address.
struct PatchLoad {
    Lights3D lights{1};
    MemoryManager memory{4};
    PixmapTable images{4, &memory};
    TextFile file;
    ModelTables patchTables;
    ModelTables modelTables;
    int result = -1;
    std::string output;

    explicit PatchLoad(const std::string& text, Options options = {}) : file(text) {
        run(file.path().c_str(), options);
    }
    ~PatchLoad() {
        releaseModelTables(patchTables);
        releaseModelTables(modelTables);
    }
    // Takes a name instead of using the file member, so that a path without a file can be tried
    // too. A caller that runs a second load releases the tables first, since the same ones are
    // filled again.
    void run(const char* name, const Options& o) {
        verboseLoading = o.verbose;
        testing::internal::CaptureStdout();
        result = loadPatchModel(name, o.patchCapacity, o.patchVertexCapacity, patchTables, o.u, o.v, 256, 256,
                                o.pairCapacity, modelTables, o.scale, o.textured ? &images : nullptr, 1, &lights, 0);
        output = testing::internal::GetCapturedStdout();
        verboseLoading = 1;
    }
    const std::string& name() const { return file.path(); }
    // Neither cast is checked: the load must have made patchTables.object, and textured() also
    // needs options.textured to have been set.
    ColorPatches3D& patches() { return *static_cast<ColorPatches3D*>(patchTables.object); }
    TexturePatches3D& textured() { return *static_cast<TexturePatches3D*>(patchTables.object); }
    // Patches are numbered from 1. If get() fails, the failure is recorded and the caller goes on
    // with an element of zeros.
    PatchElement patch(uint32_t index) {
        PatchElement element{};
        EXPECT_EQ(patches().get(index, &element), 1) << "patch " << index;
        return element;
    }
};

std::string colours(const PatchElement& patch) {
    std::string text;
    for (const uint8_t* colour : {patch.front, patch.back})
        for (int k = 0; k < 3; ++k) text += std::to_string(colour[k]) + " ";
    return text;
}

// The flags show how long each state lasts: flash gives patch 2 the value 4 and is gone at patch
// 3; noshading and zerotransparent give patch 6 the value 3, and shading then takes 1 away, which
// leaves patch 7 with 2. Colours last until the next colour keyword, so patch 3 still has the
// defaults of patch 1.
TEST(PatchModelLoader, ColourAndStateKeywordsSetThePatchesThatFollow) {
    PatchLoad load("// defaults first\n"
                   "first " + net(0, 0) +
                   "FLASH TexturePatch " + net(0, 3) + Square63 +
                   "texturepatch " + net(0, 6) + Square63 +
                   "BothColor 10 20 30 notexture label " + net(0, 9) +
                   "color 1 2 3 260 -1 6 label " + net(0, 12) +
                   "noshading zerotransparent singlebacktexturepatch " + net(3, 0) + Square63 +
                   "shading doubletexturepatch " + net(3, 3) + Square63 + " 1 2 3 4 5 6 7 8\n");
    ASSERT_EQ(load.result, 1);
    EXPECT_EQ(loadError, 0);
    ASSERT_EQ(load.patches().count(), 7u);
    EXPECT_EQ(colours(load.patch(1)), "220 0 220 220 220 0 ");
    EXPECT_EQ(colours(load.patch(3)), "220 0 220 220 220 0 ");
    EXPECT_EQ(colours(load.patch(4)), "10 20 30 10 20 30 ");
    // Values outside a byte wrap: 260 - 256 is 4, and -1 becomes 255.
    EXPECT_EQ(colours(load.patch(5)), "1 2 3 4 255 6 ");
    // The quadrilaterals carry their patch's colours.
    uint8_t front[3], back[3];
    // With exponents of 0 each patch gives one quadrilateral, so polygon 4 comes from patch 4,
    // whose green is 20.
    ASSERT_EQ(load.patches().polygonObject()->getColours(4, front, back), 1);
    EXPECT_EQ(front[1], 20);

    struct Expected {
        uint32_t patch;
        int flags;
        int32_t backFirst;  // u of the back side's first corner
    };
    // Patches 1, 4 and 5 have plain labels and are left out. Patch 7 alone has a second set of
    // coordinates, starting with 1, for its back side; the others use one set for both sides.
    for (const Expected& e : {Expected{2, 4, 0}, Expected{3, 0, 0}, Expected{6, 3, 0}, Expected{7, 2, 1}}) {
        SCOPED_TRACE(e.patch);
        int32_t frontImage = -1, backImage = -1, frontCorners[4][2], backCorners[4][2];
        int frontFlags = -1, backFlags = -1;
        ASSERT_EQ(load.textured().getPatchTexture(e.patch, frontImage, backImage, frontCorners, backCorners,
                                                  frontFlags, backFlags),
                  1);
        EXPECT_EQ(frontImage, 0);
        EXPECT_EQ(backImage, 0);
        EXPECT_EQ(frontFlags, e.flags);
        EXPECT_EQ(backFlags, e.flags);
        EXPECT_EQ(frontCorners[3][1], 63);
        EXPECT_EQ(backCorners[0][0], e.backFirst);
    }
}

// u = 2 and v = 1 cut a patch into 4 x 2 = 8 quadrilaterals. Room is made for the full patch
// capacity, 3 x 8 = 24, while the two patches read give 2 x 8 = 16.
TEST(PatchModelLoader, ExponentsSizeThePolygonObjectAndSplitEveryPatch) {
    Options options;
    options.patchCapacity = 3;
    options.u = 2;
    options.v = 1;
    PatchLoad load("a " + net(0, 0) + "b " + net(0, 3), options);
    ASSERT_EQ(load.result, 1);
    ColorPolygons3D* polygons = load.patches().polygonObject();
    EXPECT_EQ(polygons->capacity(), 24u);
    EXPECT_EQ(polygons->count(), 16u);
    EXPECT_EQ(polygons->isA("TexturePolygons3D"), 1);
    EXPECT_EQ(load.patches().splitSettings().u, 2);
    EXPECT_EQ(load.patchTables.normals, nullptr);
    EXPECT_EQ(load.patchTables.pairs, nullptr);
    EXPECT_EQ(load.modelTables.object, nullptr);
}

TEST(PatchModelLoader, ScaleAppliesToEveryCoordinateAndToTheReportedRange) {
    Options options;
    options.scale = 0.5f;
    options.verbose = true;
    PatchLoad load("patch " + net(0, 0, 2), options);
    ASSERT_EQ(load.result, 1);
    Vector3D point;
    ASSERT_EQ(load.patchTables.vertices->getVertex(load.patch(1).points[15], point), 1);
    EXPECT_EQ(point, (Vector3D{1.5f, 1.5f, 1.0f}));
    // The four corners of the one quadrilateral share one normal.
    EXPECT_EQ(load.output, "Loading File " + load.name() + "....         0" + std::string(10, '\b') +
                               "         1\n\rTotal 1 patches, 16 vertices\n\r"
                               "Vertex Range: X (    0.0,     1.5), Y (    0.0,     1.5), Z (    1.0,     1.0)\n\r" +
                               load.name() + " (split to):Total 4 vertices, 1 normals, 4 pairs, 1 polygons,\n\r");
}

TEST(PatchModelLoader, ProgressEveryEightPatchesAndAtTheEnd) {
    std::string text;
    for (int k = 0; k < 9; ++k) text += "p " + net(0, 3.0f * k);
    Options options;
    options.patchCapacity = 9;
    options.verbose = true;
    PatchLoad load(text, options);
    ASSERT_EQ(load.patches().count(), 9u);
    const std::string back(10, '\b');
    EXPECT_NE(load.output.find(back + "         8" + back + "         9\n\r"), std::string::npos) << load.output;
    EXPECT_EQ(load.output.find("         7"), std::string::npos);
}

// Content errors end the reading and keep what was read before; the load succeeds.
TEST(PatchModelLoader, BadContentEndsTheReading) {
    const std::string two = net(0, 0) + "next ";
    struct Case {
        const char* name;
        std::string text;
        int patchCapacity;
        uint32_t patches;
        std::string message;
    };
    const Case cases[] = {
        {"short patch", "a " + net(0, 0) + "b 0 0 0 1 1 1", 8, 1, ""},
        {"not a number", "a " + two + "nan " + net(0, 3), 8, 1, ""},
        {"beyond float range once scaled", "a " + two + "3e38 " + net(0, 3), 8, 1, ""},
        {"short colour", "a " + net(0, 0) + "color 1 2 x b " + net(0, 3), 8, 1, ""},
        {"short coordinates", "texturepatch " + net(0, 0) + "0 0 63 b " + net(0, 3), 8, 1, ""},
        {"table full", "a " + two + net(0, 3), 1, 1, ":Table Full\a                "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.patchCapacity = c.patchCapacity;
        // 3e38 fits in a float, whose largest value is about 3.4e38, but doubled to 6e38 it does
        // not.
        options.scale = 2.0f;
        PatchLoad load(c.text, options);
        EXPECT_EQ(load.result, 1);
        EXPECT_EQ(loadError, 0);
        EXPECT_EQ(load.patches().count(), c.patches);
        EXPECT_EQ(load.output, c.message.empty() ? "" : "  \a[" + load.name() + "]" + c.message);
    }

    // Coordinates that stop short leave their patch untextured.
    PatchLoad shortCorners("texturepatch " + net(0, 0) + "5 6 7");
    int32_t images[2], corners[2][4][2];
    int flags[2];
    ASSERT_EQ(shortCorners.textured().getPatchTexture(1, images[0], images[1], corners[0], corners[1], flags[0],
                                                      flags[1]),
              1);
    // The three numbers read are dropped as a whole; stored one by one, they would have left 5
    // here.
    EXPECT_EQ(corners[0][0][0], 0);
}

TEST(PatchModelLoader, WithoutPixmapTableColourPatchesSkipTheirCoordinates) {
    Options options;
    options.textured = false;
    // The two squares after the first net, 16 numbers, must be read past although no texture is
    // kept; otherwise the second keyword would not be met as the start of an item.
    PatchLoad load("doubletexturepatch " + net(0, 0) + Square63 + Square63 + "texturepatch " + net(0, 3) + Square63,
                   options);
    ASSERT_EQ(load.result, 1);
    EXPECT_EQ(load.patches().isA("TexturePatches3D"), 0);
    EXPECT_EQ(load.patches().count(), 2u);
    EXPECT_EQ(load.patches().polygonObject()->isA("TexturePolygons3D"), 0);
    EXPECT_EQ(load.patches().polygonObject()->count(), 2u);
}

TEST(PatchModelLoader, FailuresReportedByLoadError) {
    struct Case {
        const char* name;
        bool missingFile;
        Options options;
        int result, loadError;
        std::string message;  // after the file name
    };
    Options tooFine, noPatchVertices, fewPairs;
    tooFine.u = 40;
    noPatchVertices.patchVertexCapacity = -1;
    // A quadrilateral needs four pairs, one per corner. The patches are already loaded when the
    // split falls short, and the load still returns 1 with loadError 0.
    fewPairs.pairCapacity = 3;
    const Case cases[] = {
        {"missing file", true, {}, 0, 2, "]:OPEN ERROR\n\r"},
        {"exponents too large for the polygon object", false, tooFine, 0, 1, "]\n\r"},
        {"patch vertex table", false, noPatchVertices, 0, 1, ". (memory?)\n\r"},
        {"split into too few pairs", false, fewPairs, 1, 0, "]......\a\a\n\r"},
    };
    // Goes with cases index by index: the expected output is prefix, file name, message.
    const char* prefixes[] = {"[", "Cannot create ColorPolygons3D (memory?) [", "Cannot create vertex3Dtable for ",
                              "Error spliting ["};
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        PatchLoad load("p " + net(0, 0), c.options);
        // The constructor has already loaded a good file, so its tables are released before run()
        // fills them again and replaces result and output.
        if (c.missingFile) {
            releaseModelTables(load.patchTables);
            releaseModelTables(load.modelTables);
            load.run("/nonexistent/model.pat", c.options);
        }
        const std::string name = c.missingFile ? "/nonexistent/model.pat" : load.name();
        EXPECT_EQ(load.result, c.result);
        EXPECT_EQ(loadError, c.loadError);
        EXPECT_EQ(load.output, prefixes[k] + name + c.message);
    }
}

// Patch items with now and then a word replaced by an odd one: a bad number, an overlong
// word, a comment mark, a line break or a keyword out of place. The loader must end, keep
// within its capacities and (under the sanitizer build) touch nothing outside its buffers.
TEST(PatchModelLoader, HostileFilesEndTheReadingWithinTheCapacities) {
    const std::vector<std::string> odd = {"nan", "-inf", "1e39", "2147483648", "0x1p3", "x//y", "//",
                                          std::string(300, 'w'), "\n", "color", "texturepatch"};
    const char* keywords[] = {"texturepatch", "DoubleTexturePatch", "singletexturepatch", "singlebacktexturepatch",
                              "label", "color", "bothcolor", "flash", "noshading", "zerotransparent", "// note"};
    // The standard fixes the sequence of mt19937, so this seed gives the same texts on each run
    // and a failing trial can be repeated.
    std::mt19937 random(5);
    auto number = [&] { return std::to_string(static_cast<int>(random() % 7) - 3); };
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        std::string text;
        for (int item = 0; item < 40; ++item) {
            const std::string keyword = keywords[random() % std::size(keywords)];
            std::vector<std::string> words = {keyword};
            // Sixteen points take 48 numbers; one set of texture coordinates adds 8, which makes
            // 56, and two sets add 16, which makes 64.
            const int numbers = keyword == "color" ? 6 : keyword == "bothcolor" ? 3
                              : keyword == "flash" || keyword == "noshading" || keyword == "zerotransparent" ? 0
                              : keyword == "// note" ? 0
                              : keyword == "label" ? 48 : keyword == "DoubleTexturePatch" ? 64 : 56;
            for (int k = 0; k < numbers; ++k) words.push_back(number());
            for (const std::string& word : words) {
                // About one word in 200 is replaced and one in five ends its line, so line breaks
                // fall inside points as well.
                text += random() % 200 == 0 ? odd[random() % odd.size()] : word;
                text += random() % 5 ? " " : "\n";
            }
        }
        Options options;
        // 16 patches of 16 points can ask for up to 256 vertices, so with 200 the vertex table may
        // fill first. Exponents of 1 give 2 x 2 = 4 quadrilaterals per patch, hence the limit of
        // 16 x 4 = 64 polygons below.
        options.patchCapacity = 16;
        options.patchVertexCapacity = 200;
        options.u = 1;
        options.v = 1;
        options.pairCapacity = 300;
        options.textured = trial % 2 == 0;
        PatchLoad load(text, options);
        EXPECT_EQ(load.result, 1);
        EXPECT_LE(load.patches().count(), 16u);
        EXPECT_LE(load.patchTables.vertices->count(), 200u);
        EXPECT_LE(load.patches().polygonObject()->count(), 64u);
    }
}

}  // namespace
