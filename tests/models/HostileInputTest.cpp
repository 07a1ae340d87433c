// Model files from a hostile server: the formats' own items with odd words mixed in. The loaders must end, keep within their capacities and
// (under the sanitizer build) touch nothing outside their buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "models/PolygonModelFile.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"
#include "objects/Strokes3D.h"
#include "pixmap/PixmapTable.h"
#include "tests/models/TextFile.h"

namespace {

// Items of the format, each built by itemFor, with now and then a word replaced by an odd
// one: a bad number, an overlong word, a comment mark or a line break.
template <class Item>
std::string hostileFile(std::mt19937& random, int items, Item itemFor) {
    // 2147483648 is one past the largest int, 1e39 is too big for a float, and 300 letters are
    // more than the reader keeps of a word. The last three are real keywords, so they can start a
    // new item in the middle of another.
    const std::vector<std::string> odd = {"nan", "-inf", "1e39", "2147483648", "0x1p3", "1.5", "x//y", "//",
                                          std::string(300, 'w'), "\n", "stroke", "texture", "relative"};
    std::string text;
    for (int k = 0; k < items; ++k) {
        for (const std::string& word : itemFor(random)) {
            text += random() % 150 == 0 ? odd[random() % odd.size()] : word;
            // About one word in five ends its line, so items straddle lines and a comment mark
            // swallows a varying stretch of what follows.
            text += random() % 5 ? " " : "\n";
        }
    }
    return text;
}

// The remainder is taken while the value is still unsigned, so it lies in 0 to 20 and the result
// in -10 to 10: 20 gives "10", 3 gives "-7".
std::string number(std::mt19937& random) { return std::to_string(static_cast<int>(random() % 21) - 10); }

std::vector<std::string> polygonItem(std::mt19937& random) {
    const char* keywords[] = {"texturerectangle", "DoubleTextureRectangle", "singletexturerectangle", "label",
                              "flash", "noshading", "zerotransparent", "notexture", "texture", "// note"};
    std::string keyword = keywords[random() % 10];
    std::vector<std::string> item = {keyword};
    if (keyword == "texture") {
        item.push_back("t" + number(random) + ".jpg");
        item.push_back(random() % 2 ? "object" : "noobject");
        if (item.back() == "object")
            for (const char* word : {"page", "1", "1", "3", "2"}) item.push_back(word);
        return item;
    }
    if (keyword == "flash" || keyword == "noshading" || keyword == "zerotransparent" || keyword == "notexture")
        return item;
    // The item brings its own line break, since the blank that may follow it would let the comment
    // run on over the next items.
    if (keyword == "// note") return {"// note\n"};
    // Texture coordinate pairs per corner. A double rectangle has 2, so each corner takes 6 + 2 *
    // 2 = 10 numbers and the item 6 + 4 * 10 = 46 after its keyword; a label has none and takes 6
    // + 4 * 6 = 30.
    int pairs = keyword == "label" ? 0 : keyword == "DoubleTextureRectangle" ? 2 : 1;
    for (int k = 0; k < 6; ++k) item.push_back(number(random));
    for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k < 6 + 2 * pairs; ++k) item.push_back(number(random));
    return item;
}

// Two of the four cases give strokes, so about half the items are strokes. With only five names,
// duplicates are common, and a "relative" item may name a stroke not yet read, one that never
// comes, or the same name twice.
std::vector<std::string> strokeItem(std::mt19937& random) {
    const char* names[] = {"a", "b", "c", "d", "e"};
    switch (random() % 4) {
    case 0:
    case 1: {
        std::vector<std::string> item = {random() % 2 ? "stroke" : "STROKE"};
        for (int k = 0; k < 9; ++k) item.push_back(number(random));
        return item;
    }
    case 2: return {"name", names[random() % 5]};
    default: return {"relative", names[random() % 5], names[random() % 5]};
    }
}

// A label, two colours and three or four vertex lines of six numbers.
std::vector<std::string> colourItem(std::mt19937& random, int corners) {
    // The second label has its slashes inside the word, which does not make it a comment: only a
    // word that begins with them is one.
    std::vector<std::string> item = {random() % 2 ? "q" : "Q//label"};
    for (int k = 0; k < 6 + 6 * corners; ++k) item.push_back(number(random));
    return item;
}

// Accepts each request and counts it, so that the loader's own total can be checked against the
// calls it really made.
class CountingRequester final : public TextureRequester {
public:
    unsigned count = 0;
    bool request(const TextureRequest& record) override {
        ++count;
        // Every request's texts are terminated within their buffers.
        EXPECT_NE(std::memchr(record.textureName, 0, sizeof record.textureName), nullptr);
        EXPECT_NE(std::memchr(record.linkText, 0, sizeof record.linkText), nullptr);
        return true;
    }
};

}  // namespace

TEST(HostileInput, TexturedPolygonFilesAlwaysEnd) {
    // A fixed seed makes the same files on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        TextFile file(hostileFile(random, 60, polygonItem));
        ModelReader reader(file.get());
        CountingRequester requester;
        VertexRange range;
        verboseLoading = 0;
        // EXPECT_EQ takes its arguments by reference, so the count is compared as it stands after
        // the file has been read.
        EXPECT_EQ(readTexturedPolygons(reader, requester, range), requester.count);
        verboseLoading = 1;
    }
}

TEST(HostileInput, StrokeFilesAlwaysEndAndTheirLinksAlwaysSettle) {
    std::mt19937 random(11);
    // The manager is declared before the pixmap table that uses it, and so is destroyed after it.
    // Both serve all 200 rounds.
    MemoryManager memory(4);
    PixmapTable images(4, &memory);
    for (int round = 0; round < 200; ++round) {
        TextFile file(hostileFile(random, 60, strokeItem));
        ModelTables tables;
        verboseLoading = 0;
        testing::internal::CaptureStdout();
        // Odd words must not fail the load: 1 is expected for each file. Sixty items bring about
        // thirty strokes, well over the 12 allowed, so the limit is really put to the test.
        EXPECT_EQ(loadStrokeModel(file.path().c_str(), 12, 24, 12, tables, &images, 0, 0), 1);
        testing::internal::GetCapturedStdout();
        verboseLoading = 1;
        auto& strokes = *static_cast<Strokes3D*>(tables.object);
        EXPECT_LE(strokes.strokeCount(), 12);
        // Whatever links the file made, moving along them in both directions ends.
        for (int s = 1; s <= strokes.strokeCount(); ++s)
            EXPECT_EQ(strokes.rotateStroke(s, 10, AcrossStroke, MoveNextStrokes | MovePreviousStrokes, 0), 1);
        // The strokes belong to the tables, so the reference above must not be used after this.
        releaseModelTables(tables);
    }
}

TEST(HostileInput, ColourPolygonFilesAlwaysEndWithinTheirCapacities) {
    std::mt19937 random(13);
    for (int round = 0; round < 100; ++round) {
        const int corners = round % 2 ? 4 : 3;
        TextFile file(hostileFile(random, 40, [&](std::mt19937& r) { return colourItem(r, corners); }));
        ModelTables tables;
        verboseLoading = 0;
        testing::internal::CaptureStdout();
        auto load = corners == 4 ? loadColourQuads : loadColourTriangles;
        // Forty items against room for 16 polygons and 48 vertices: even the triangles offer up to
        // 120 corners, so loading has to go on, or stop, with full tables and still return 1.
        EXPECT_EQ(load(file.path().c_str(), 48, 48, 64, 16, tables, nullptr, 0), 1);
        testing::internal::GetCapturedStdout();
        verboseLoading = 1;
        EXPECT_LE(static_cast<ColorPolygons3D*>(tables.object)->count(), 16u);
        EXPECT_LE(tables.vertices->count(), 48u);
        releaseModelTables(tables);
    }
}
