/*
 * Checks the loaders that turn polygon texts into model tables, with their output and loadError.
 * loadPolygonModel adds no polygons itself: it hands each record to a TextureRequester, here
 * KeptRequests, and leaves an empty object behind. loadColourQuads and loadColourTriangles add
 * their polygons during the load. Tables are released before they are filled again; the fixture
 * does this at the end of a test, while the colour test, which has no fixture, releases its tables
 * and restores verboseLoading itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "objects/ColorPolygons3D.h"
#include "objects/Geometry.h"
#include "objects/TexturePolygons3D.h"
#include "pixmap/PixmapTable.h"
#include "tests/models/TextFile.h"

namespace {

// Keeps every request the loader makes; refuses the one numbered refused (1-based).
struct KeptRequests final : TextureRequester {
    // Counting comes before the comparison, so the first call is number 1 and the default of 0
    // refuses nothing. A refused record is counted but not kept: with refused = 2, two calls leave
    // one record.
    bool request(const TextureRequest& record) override {
        if (++calls == refused) return false;
        records.push_back(record);
        return true;
    }
    std::vector<TextureRequest> records;
    int calls = 0;
    int refused = 0;
};

class PolygonModelLoader : public testing::Test {
protected:
    // Runs even when a fatal assertion ended the test early, and before the members are destroyed,
    // so the tables go while images and memory still exist.
    void TearDown() override {
        releaseModelTables(tables);
        verboseLoading = 1;
    }
    int load(const std::string& name, bool verbose = false) {
        verboseLoading = verbose;
        testing::internal::CaptureStdout();
        // The 16 is the polygon capacity, the upper limit for the polygonCapacity that a request
        // carries.
        int result = loadPolygonModel(requests, name.c_str(), 64, 64, 64, 16, tables, nullptr, &images, 1, 0);
        output = testing::internal::GetCapturedStdout();
        return result;
    }
    std::vector<std::string> textureNames() const {
        std::vector<std::string> names;
        for (const TextureRequest& record : requests.records) names.push_back(record.textureName);
        return names;
    }

    KeptRequests requests;
    MemoryManager memory{8};
    PixmapTable images{8, &memory};
    ModelTables tables;
    std::string output;
};

// One record: six colour values, then four corners, each with its position, normal and one
// coordinate pair. The wall lies in the plane y = 0 with x from 0 to 10 and z from 0 to 5, the
// ranges the statistics print. It names no texture, so it is requested only after a texture item.
const char* const Wall =
    "texturerectangle 1 2 3 4 5 6\n"
    "0 0 0 0 -1 0 0 0\n0 0 5 0 -1 0 0 63\n10 0 5 0 -1 0 63 63\n10 0 0 0 -1 0 63 0\n";

}  // namespace

// Each record becomes one request of the current texture, naming the model it belongs to;
// the polygons wait for their textures.
TEST_F(PolygonModelLoader, RequestsOneTexturePerRecord) {
    TextFile file(std::string("texture brick.jpg object pages/brick 1 1 2 2\n") + Wall +
                  "texture stone.jpg noobject\n" + Wall);
    ASSERT_EQ(load(file.path()), 1);
    EXPECT_EQ(loadError, 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(textureNames(), (std::vector<std::string>{"brick.jpg", "stone.jpg"}));
    ASSERT_NE(tables.object, nullptr);
    EXPECT_EQ(tables.object->isA("TexturePolygons3D"), 1);
    auto& object = *static_cast<TexturePolygons3D*>(tables.object);
    EXPECT_EQ(object.count(), 0u);
    const TextureRequest& first = requests.records[0];
    EXPECT_EQ(first.tag, TextureRequestTag);
    EXPECT_EQ(first.hasLink, 1);
    EXPECT_EQ(first.pixmapTable, &images);
    EXPECT_EQ(first.pixmapTableHandle, images.handle());
    EXPECT_EQ(first.objectHandle, object.ownerHandle());
    EXPECT_EQ(first.modelTables, &tables);
    // The capacity the arrival path walks: no less than the file's records, no more than asked.
    EXPECT_GE(first.polygonCapacity, 2);
    EXPECT_LE(first.polygonCapacity, 16);
    EXPECT_EQ(requests.records[1].hasLink, 0);
}

TEST_F(PolygonModelLoader, PrintsProgressAndStatisticsWhenVerbose) {
    TextFile file(std::string("texture brick.jpg noobject\n") + Wall);
    ASSERT_EQ(load(file.path(), true), 1);
    // The totals are 0 because no polygon has been added yet, but the range is gathered while
    // reading and already covers the wall.
    EXPECT_EQ(output, "Loading File " + file.path() + "....         0\b\b\b\b\b\b\b\b\b\b         1\n\r" +
                          file.path() + ": Total 0 vertices, 0 normals, 0 pairs, 0 polygons,\n\r" +
                          "Vertex Range: X (    0.0,    10.0), Y (    0.0,     0.0), Z (    0.0,     5.0)\n\r");
}

// A file written on Windows ends its lines in CR LF and may hold a Ctrl-Z: it reads as the
// same lines ending in LF alone.
TEST_F(PolygonModelLoader, CrLfLinesAndACtrlZReadAsPlainLines) {
    const std::string text = std::string("// a room\n") + Wall + Wall;
    // The Ctrl-Z stands in the first line, before both walls, so a reader that took it as the end
    // of the file would find no vertices.
    std::string windows = "// a room \x1a written on Windows\r\n";
    for (char c : std::string(Wall) + Wall) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TextFile plain(text), crlf(windows);
    ASSERT_EQ(load(plain.path(), true), 1);
    // The comparison starts at ": Total" because the text before it holds the file's name, which
    // differs between the two loads.
    const std::string statistics = output.substr(output.find(": Total"));
    releaseModelTables(tables);
    ASSERT_EQ(load(crlf.path(), true), 1);
    EXPECT_EQ(output.substr(output.find(": Total")), statistics);
    // Guards against two loads that agree only because neither read a wall.
    EXPECT_NE(statistics.find("X (    0.0,    10.0)"), std::string::npos);
}

// A requester that cannot take a record (out of memory) ends the reading there; what was
// read so far stays loaded.
TEST_F(PolygonModelLoader, ARefusedRequestEndsTheReading) {
    TextFile file(std::string("texture brick.jpg noobject\n") + Wall + Wall + Wall);
    requests.refused = 2;
    ASSERT_EQ(load(file.path()), 1);
    EXPECT_EQ(requests.calls, 2);
    EXPECT_EQ(requests.records.size(), 1u);
    EXPECT_NE(tables.object, nullptr);
}

TEST_F(PolygonModelLoader, EmptyNamesGiveAnEmptyObjectAndMissingFilesFail) {
    // An empty name counts as success and prints nothing, unlike a name that cannot be opened.
    ASSERT_EQ(load(""), 1);
    EXPECT_EQ(output, "");
    EXPECT_NE(tables.object, nullptr);
    releaseModelTables(tables);
    EXPECT_EQ(load("/nonexistent/model.txt"), 0);
    EXPECT_EQ(loadError, 2);
    EXPECT_EQ(output, "[/nonexistent/model.txt]: OPEN ERROR\n\r");
}

TEST_F(PolygonModelLoader, AnObjectThatCannotBeMadeFailsTheLoad) {
    testing::internal::CaptureStdout();
    // The capacity of -1 makes the object fail. The other tables are made before it and stay
    // behind, as pairs shows, so the caller has to release them after a failed load too. The
    // message is about the object and not about opening m.txt, so that file need not exist.
    EXPECT_EQ(loadPolygonModel(requests, "m.txt", 8, 8, 8, -1, tables, nullptr, &images, 1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot create TexturePolygons3D (memory?) [m.txt]\n\r");
    EXPECT_EQ(loadError, 1);
    EXPECT_EQ(tables.object, nullptr);
    EXPECT_NE(tables.pairs, nullptr);
    releaseModelTables(tables);
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadColourQuads("m.txt", 8, 8, 8, -1, tables, nullptr, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot create ColorPolygons3D (memory?) [m.txt]\n\r");
}

TEST(ColourPolygonLoaders, AddPolygonsUntilTheTableIsFull) {
    const std::string quad = "q 255 0 0 0 0 255\n0 0 0 0 -1 0\n0 0 1 0 -1 0\n1 0 1 0 -1 0\n1 0 0 0 -1 0\n";
    TextFile file(quad + quad + quad);
    ModelTables tables;
    verboseLoading = 0;
    testing::internal::CaptureStdout();
    // With room for two polygons the third quad is refused; the load still returns 1 and keeps the
    // first two.
    ASSERT_EQ(loadColourQuads(file.path().c_str(), 16, 16, 16, 2, tables, nullptr, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  \a[" + file.path() + "]Table Full\a                ");
    auto& object = *static_cast<ColorPolygons3D*>(tables.object);
    EXPECT_EQ(object.count(), 2u);
    EXPECT_EQ(tables.vertices->count(), 4u);  // the corners are shared
    releaseModelTables(tables);

    // The second triangle stops after five numbers of its second corner, so it is dropped without
    // a message and the count stays at 1.
    TextFile triangles("t 1 2 3 4 5 6\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\nt 1 2 3 4 5 6\n0 0 0 0 0 1\n1 0 0 0 0\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(loadColourTriangles(triangles.path().c_str(), 16, 16, 16, 8, tables, nullptr, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(static_cast<ColorPolygons3D*>(tables.object)->count(), 1u);
    releaseModelTables(tables);
    verboseLoading = 1;
}
