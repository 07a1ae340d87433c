/*
 * Writes stroke text to a temporary file, loads it with loadStrokeModel and compares the result
 * code, loadError, the filled tables and the exact text printed. StrokeLoad runs the load in its
 * constructor and keeps the tables and the captured output for the checks that follow. Strokes are
 * addressed from 1, in file order. Tests that read strokes assert a result of 1 first, because the
 * accessors go through tables.object, which is null after a failed creation.
 */
#include <gtest/gtest.h>

#include <string>

#include "memory/MemoryManager.h"
#include "models/ModelLoading.h"
#include "objects/Geometry.h"
#include "objects/Strokes3D.h"
#include "pixmap/PixmapTable.h"
#include "tests/models/TextFile.h"

namespace {

struct StrokeLoad {
    MemoryManager memory{8};
    // Takes the address of memory, so it must stay declared after it: members are built in
    // declaration order and destroyed in reverse.
    PixmapTable images{8, &memory};
    ModelTables tables;
    int result = -1;
    std::string output;

    StrokeLoad(const std::string& text, int strokeCapacity = 16, bool verbose = false) : file(text) {
        run(file.path().c_str(), strokeCapacity, verbose, &images);
    }
    // The body runs before any member is destroyed, so the tables are released while images and
    // memory still exist.
    ~StrokeLoad() { releaseModelTables(tables); }

    // Can be called again on the same object: the tables of the previous load are released first,
    // and result and output are replaced. A null pixmaps is passed on to the loader as it is.
    void run(const char* name, int strokeCapacity, bool verbose, PixmapTable* pixmaps) {
        releaseModelTables(tables);
        verboseLoading = verbose;
        testing::internal::CaptureStdout();
        result = loadStrokeModel(name, strokeCapacity, 32, 32, tables, pixmaps, 0, 0);
        output = testing::internal::GetCapturedStdout();
        // verboseLoading is a global that outlives this object, so each run leaves it at 1
        // whatever it was given.
        verboseLoading = 1;
    }
    Strokes3D& strokes() { return *static_cast<Strokes3D*>(tables.object); }
    Vector3D position(int stroke, bool end) {
        uint32_t start, last, normal;
        Vector3D out;
        // Yields indices into the shared tables, not coordinates; the position itself is then
        // looked up in tables.vertices.
        strokes().strokeIndices(stroke, start, last, normal);
        tables.vertices->getVertex(end ? last : start, out);
        return out;
    }
    Vector3D normal(int stroke) {
        uint32_t start, end, normal;
        Vector3D out;
        strokes().strokeIndices(stroke, start, end, normal);
        tables.normals->getVertex(normal, out);
        return out;
    }
    // The name the report lines give the file.
    std::string name() const { return file.path(); }

    TextFile file;
};

}  // namespace

TEST(StrokeModelLoader, ReadsKeywordsInAnyCase) {
    StrokeLoad load("STROKE 0 0 0 1 1 1 0 0 1\nStroke 1 1 1 2 0 1 0 1 0 // joint shared\n");
    ASSERT_EQ(load.result, 1);
    EXPECT_EQ(loadError, 0);
    ASSERT_EQ(load.strokes().strokeCount(), 2);
    EXPECT_EQ(load.position(1, false), (Vector3D{0, 0, 0}));
    EXPECT_EQ(load.position(1, true), (Vector3D{1, 1, 1}));
    EXPECT_EQ(load.normal(1), (Vector3D{0, 0, 1}));
    EXPECT_EQ(load.normal(2), (Vector3D{0, 1, 0}));
    // Two strokes have four ends, but (1, 1, 1) ends the first and starts the second and is stored
    // once, leaving three.
    EXPECT_EQ(load.tables.vertices->count(), 3u);
    EXPECT_EQ(load.tables.pairs->capacity(), 1u);
    EXPECT_EQ(load.output, "");
}

// CR LF line ends and a Ctrl-Z, as files written on Windows may have, change nothing.
TEST(StrokeModelLoader, CrLfLinesAndACtrlZReadAsPlainLines) {
    // The \x1a stands in a comment ahead of both strokes, so a reader that took it for the end of
    // the file would load none.
    StrokeLoad load("// drawn \x1a on Windows\r\nstroke 0 0 0 1 1 1 0 0 1\r\nstroke 1 1 1 2 0 1 0 1 0\r\n");
    ASSERT_EQ(load.result, 1);
    ASSERT_EQ(load.strokes().strokeCount(), 2);
    EXPECT_EQ(load.position(2, true), (Vector3D{2, 0, 1}));
    EXPECT_EQ(load.output, "");
}

TEST(StrokeModelLoader, NamesAndRelationsReportTheirFailuresAndGoOn) {
    StrokeLoad load(
        "name early\n"                    // no stroke yet: the object refuses stroke 0
        "stroke 0 0 0 1 0 0 0 0 1 name upper\n"
        "stroke 1 0 0 2 0 0 0 0 1 name lower\n"
        "relative upper lower\n"
        "relative lower upper\n"          // would close a cycle
        "relative upper nobody\n"
        "relative lower");                // the file ends inside the item
    ASSERT_EQ(load.result, 1);
    const std::string f = load.name();
    // The comparison is exact, so it also shows that the unfinished last item, "relative lower",
    // prints nothing.
    EXPECT_EQ(load.output, "[" + f + "]: Name early engage error.\r\n" +
                               " [" + f + "] Relative lower & upper register error.\r\n" +
                               " [" + f + "] Relative upper & nobody register error.\r\n");
    EXPECT_EQ(load.strokes().findStroke("upper"), 1);
    EXPECT_EQ(load.strokes().findStroke("lower"), 2);
    // The one relation registered: turning the upper stroke moves the lower one with it.
    ASSERT_EQ(load.strokes().rotateStroke(1, 90, AboutNormal, MoveNextStrokes, 0), 1);
    // The lower stroke ends at (2, 0, 0). A quarter turn about the upper stroke's normal (0, 0, 1)
    // at its start, the origin, takes that end to (0, 2, 0); without the relation y would stay 0.
    EXPECT_NEAR(load.position(2, true).y, 2.0f, 1e-5);
}

TEST(StrokeModelLoader, ReportsEachUnknownWordOnceAndReadsOn) {
    StrokeLoad load("bone 1 stroke 0 0 0 1 0 0 0 0 1 x//y");
    ASSERT_EQ(load.result, 1);
    const std::string f = load.name();
    // The number after the unknown word is reported as a word of its own, and the // inside x//y
    // does not start a comment.
    EXPECT_EQ(load.output, "[" + f + "]: What is \"bone\"? [" + f + "]: What is \"1\"? [" + f +
                               "]: What is \"x//y\"? ");
    EXPECT_EQ(load.strokes().strokeCount(), 1);
}

// Bad numbers, a short last line and a full object end the reading and keep what was read.
TEST(StrokeModelLoader, ShortOrBadStrokesAndAFullObjectEndTheReading) {
    struct Case {
        std::string text;
        int capacity;
        int strokes;
        std::string message;
    };
    // In order: a second stroke with eight of its nine numbers, a nan, a number beyond float
    // range, and a third stroke for a capacity of two. The bad numbers are followed by a good
    // stroke, so a count of 0 shows that reading stopped there.
    const Case cases[] = {
        {"stroke 0 0 0 1 0 0 0 0 1 stroke 0 0 0 1 0 0 0 0", 16, 1, "  \aStroke [%] Read Error\a                "},
        {"stroke 0 0 0 1 0 0 0 0 nan stroke 0 0 0 2 0 0 0 0 1", 16, 0, "  \aStroke [%] Read Error\a                "},
        {"stroke 0 0 0 1 0 0 0 0 1e99 stroke 0 0 0 2 0 0 0 0 1", 16, 0, "  \aStroke [%] Read Error\a                "},
        {"stroke 0 0 0 1 0 0 0 0 1 stroke 0 0 0 2 0 0 0 0 1 stroke 0 0 0 3 0 0 0 0 1", 2, 2,
         "  \a[%] Table Full\a                "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StrokeLoad load(c.text, c.capacity);
        ASSERT_EQ(load.result, 1);
        EXPECT_EQ(load.strokes().strokeCount(), c.strokes);
        std::string message = c.message;
        // The temporary path is known only once the file exists, so % holds its place in the
        // expected text.
        message.replace(message.find('%'), 1, load.name());
        EXPECT_EQ(load.output, message);
    }
}

// The count is shown after every eighth stroke and when an item ends the reading; the end
// of the file ends it without an item, so the last count shown is 8 and the total says 9.
TEST(StrokeModelLoader, PrintsProgressAndStatisticsWhenVerbose) {
    std::string text;
    // Stroke s runs from (0, 0, s) to (-2, 5, s). No two ends coincide, giving 18 vertices, and s
    // from 0 to 8 gives the Z range. The normals are equal, yet the total expected is 9.
    for (int s = 0; s < 9; ++s) text += "stroke 0 0 " + std::to_string(s) + " -2 5 " + std::to_string(s) + " 0 0 1\n";
    StrokeLoad load(text + "// done", 16, true);
    ASSERT_EQ(load.result, 1);
    // Ten backspaces, matching the ten-character count field, so each new count overwrites the
    // last.
    const std::string back = "\b\b\b\b\b\b\b\b\b\b";
    EXPECT_EQ(load.output, "Loading File " + load.name() + "....         0" + back + "         8" +
                               "\n\rTotal 9 strokes, 18 vertices, 9 normals\r\n"
                               "Vertex Range: X (   -2.0,     0.0), Y (    0.0,     5.0), Z (    0.0,     8.0)\n\r");
}

TEST(StrokeModelLoader, FailsWithoutImageStoreFileOrMemory) {
    StrokeLoad load("stroke 0 0 0 1 0 0 0 0 1");
    // The constructor's load succeeded, so the result of 0 comes from this run, which differs in
    // having no image store. loadError stays 0 here; only the message tells the cause.
    load.run(load.file.path().c_str(), 4, false, nullptr);
    EXPECT_EQ(load.result, 0);
    EXPECT_EQ(loadError, 0);
    EXPECT_EQ(load.output, "Well, pixmap table is requested.\r\n");

    load.run("/nonexistent/strokes.txt", 4, false, &load.images);
    EXPECT_EQ(load.result, 0);
    EXPECT_EQ(loadError, 2);
    EXPECT_EQ(load.output, "[/nonexistent/strokes.txt] OPEN ERROR\n\r");

    // The file is readable and the image store present; the capacity of -1 is what makes creating
    // the object fail.
    load.run(load.file.path().c_str(), -1, false, &load.images);
    EXPECT_EQ(load.result, 0);
    EXPECT_EQ(loadError, 1);
    EXPECT_EQ(load.output, "Cannot create Strokes3D (memory?) [" + load.name() + "]\n\r");
    EXPECT_EQ(load.tables.object, nullptr);
}
