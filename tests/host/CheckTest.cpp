// `kelmira check`: its arguments, the bundled example found clean, a broken old site
// reported line by line (and as JSON), the exit statuses, a site on a web server, and
// hostile scenes that must end in a report.
#include "host/CheckCommand.h"
#include "host/CheckReport.h"
#include "tools/Gallery.h"
#include "LocalHttpServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(CheckArguments, TakeTargetsAndJson) {
    struct Case { std::vector<const char*> arguments; std::string error; size_t targets; bool json; };
    const Case cases[] = {
        {{"site"}, "", 1, false},
        {{"--json", "a.html", "b.cfg", "http://example.com/"}, "", 3, true},
        {{}, "no target given", 0, false},
        {{"--json"}, "no target given", 0, true},
        {{"site", "--out", "x"}, "unknown option --out", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        CheckOptions options;
        std::string error;
        EXPECT_EQ(parseCheckArguments(static_cast<int>(c.arguments.size()), c.arguments.data(), options, error),
                  c.error.empty());
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(options.targets.size(), c.targets);
            EXPECT_EQ(options.json, c.json);
        }
    }
}

// Texts from a site go into JSON escaped, and bytes that are no UTF-8 replaced.
TEST(CheckReport, JsonStringsAreEscapedAndWellFormed) {
    SceneReport scene;
    scene.target = "t";
    scene.problems.push_back({"message", "a \"b\"\\c", 3, std::string("tab\there\x01 caf\xC3\xA9 \xFF\xC3 \xED\xA0\x80 \xF0\x9F\x8E\xA8")});
    const std::string json = reportJson({scene}, 1);
    EXPECT_NE(json.find("\"file\": \"a \\\"b\\\"\\\\c\", \"line\": 3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"message\": \"tab\\u0009here\\u0001 caf\xC3\xA9 \\ufffd\\ufffd \\ufffd\\ufffd\\ufffd "
                        "\xF0\x9F\x8E\xA8\""),
              std::string::npos)
        << json;
}

// The program as a user runs it, from a folder of its own, on copies of a gallery of four
// pictures (one room, seen from five entries).
class Check : public testing::Test {
protected:
    static void SetUpTestSuite() {
        gallery = fs::path(testing::TempDir()) / ("check-gallery-" + std::to_string(getpid()));
        fs::remove_all(gallery);
        const std::string out = gallery.string();
        const char* arguments[] = {"gallery", "--synthetic", "4", "--out", out.c_str()};
        testing::internal::CaptureStdout();
        ASSERT_EQ(runGalleryCommand(5, const_cast<char**>(arguments)), 0);
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite() { fs::remove_all(gallery); }

    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("check-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // A copy of the gallery under root.
    fs::path site(const std::string& name) {
        fs::copy(gallery, root / name, fs::copy_options::recursive);
        return root / name;
    }

    int check(const std::string& arguments, const std::string& environment = "") {
        const std::string command = "cd '" + root.string() + "' && " + environment + " '" KELMIRA_PROGRAM "' check " +
                                    arguments + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        out = readAll(root / "out.txt");
        err = readAll(root / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static fs::path gallery;
    fs::path root;
    std::string out, err;
};

fs::path Check::gallery;

TEST_F(Check, TheBundledExampleIsClean) {
    ASSERT_TRUE(fs::exists(KELMIRA_EXAMPLE));
    EXPECT_EQ(check("'" KELMIRA_EXAMPLE "'"), 0) << out << err;
    EXPECT_EQ(out, "kelmira check: no problems in 1 scene (15 entries, 28 pictures and 24 links looked at)\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(check("--json '" KELMIRA_EXAMPLE "'"), 0);
    EXPECT_NE(out.find("\"status\": 0,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"checked\": true, \"entries\": 15, \"pictures\": 28, \"links\": 24, \"problems\": 0}"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"problems\": []}"), std::string::npos) << out;
}

// An old site as archives find them: a picture gone, one cut short, a page gone, a model
// gone, a setting out of range, a word the stroke loader does not know, an entry hidden in
// another's sphere, and a scene file no page embeds, whose model holds nothing. One line
// each, with the file and line where they are, and where the same model serves several
// entries, each of its models tells its own.
TEST_F(Check, ABrokenSiteIsReportedLineByLine) {
    const fs::path broken = site("old");
    fs::remove(broken / "pic002.jpg");
    fs::remove(broken / "pic004.html");
    write(broken / "pic003.jpg", readAll(broken / "pic003.jpg").substr(0, 300));
    std::string scene = readAll(broken / "gallery.cfg");
    scene.replace(scene.find("objectstotal 5"), 14, "objectstotal 8");
    scene.insert(scene.find("userinitrotatebias"), "objectradius 0\n");
    scene += "object gone.txt 0 2000 0\nstroke figure.stk 0 3000 0 4 20 10\nobjectvisiblerangeradius 10\n"
             "object room1-1.txt 0 160 0\n";
    write(broken / "gallery.cfg", scene);
    write(broken / "figure.stk", "banana\nstroke 0 0 0 0 0 50 1 0 0\n");
    write(broken / "lonely.cfg", "objectstotal 1\nobject empty.txt 0 0 0\n");
    write(broken / "empty.txt", "// nothing here\n");
    // The first room's plain walls in PCX, which the image store reads whole when it is
    // added: a picture of its own, without a problem.
    fs::copy_file(KELMIRA_PIXMAP_FIXTURES "/magick8.pcx", broken / "wall.pcx");
    std::string firstRoom = readAll(broken / "room1-1.txt");
    firstRoom.replace(firstRoom.find("texture wall.jpg"), 16, "texture wall.pcx");
    write(broken / "room1-1.txt", firstRoom);

    EXPECT_EQ(check("old"), 1) << err;
    std::vector<std::string> expected = {
        "old/gallery.cfg:3: Illegal ObjectRadius: 0.000000",
        "old/gallery.cfg:15: the model gone.txt cannot be fetched: its sphere shows nothing (no such file)",
    };
    for (int room = 1; room <= 5; ++room) {
        const std::string model = "old/room1-" + std::to_string(room) + ".txt: ";
        expected.push_back(model + "a picture is never shown: its texture pic002.jpg cannot be fetched (no such file)");
        expected.push_back(model + "a picture is never shown: its texture old/pic003.jpg cannot be decoded: "
                                   "JPEG decorder decoding errror");
        expected.push_back(model + "a picture's link opens old/pic004.html, which does not exist");
        expected.push_back(model + "the JPEG decoder says: Premature EOF in JPEG file");
        expected.push_back(model + "the JPEG decoder says: Invalid JPEG file structure: missing SOS marker");
    }
    expected.push_back("old/gallery.cfg:16: the loader says: [old/figure.stk]: What is \"banana\"?");
    expected.push_back("old/gallery.cfg:18: the model room1-1.txt is never shown: its sphere lies inside that of "
                       "room1-1.txt (line 10), which comes first");
    expected.push_back("old/lonely.cfg:2: the model empty.txt holds nothing to draw: its sphere shows nothing");
    expected.push_back("kelmira check: 30 problems in 2 of 2 scenes (8 entries, 8 pictures and 3 links looked at)");
    EXPECT_EQ(linesOf(out), expected);
    EXPECT_EQ(err, "");

    EXPECT_EQ(check("--json old/lonely.cfg"), 1);
    EXPECT_NE(out.find("{\"status\": 1,"), std::string::npos) << out;
    EXPECT_NE(out.find("\"kind\": \"empty\", \"file\": \"old/lonely.cfg\", \"line\": 2, \"message\": \"the model "
                       "empty.txt holds nothing to draw: its sphere shows nothing\"}"),
              std::string::npos)
        << out;
}

// 0 only when nothing is broken; otherwise the highest status that applies, each with its
// reason on standard error where the report cannot say it.
TEST_F(Check, ExitStatusesSayWhatWentWrong) {
    site("clean");
    write(root / "empty/readme.txt", "no scenes here");
    write(root / "plain.html", "<p>no plug-in</p>");
    write(root / "lost.html", "<embed src=\"lost.cfg\" width=64 height=48>");
    struct Case { std::string arguments, environment; int status; std::string out, err; };
    const Case cases[] = {
        {"clean", "", 0, "kelmira check: no problems in 1 scene", ""},
        {"lost.html", "", 1, "lost.html: the scene file lost.cfg cannot be fetched (no such file): the page shows no scene\n", ""},
        {"clean absent.html", "", 3, "kelmira check: no problems in 1 scene",
         "kelmira: cannot read absent.html: no such file\n"},
        {"empty", "", 3, "kelmira check: no problems in 0 scenes",
         "kelmira check: empty holds no page with a scene and no scene file\n"},
        {"plain.html", "", 3, "kelmira check: no problems in 0 scenes", "holds no plug-in tag"},
        {"clean", "KELMIRA_MODULE=/no/such/module.so", 4, "", "kelmira check: cannot load the plug-in module"},
        {"clean", "KELMIRA_MODULE='" TEST_PLUGIN "'", 4, "",
         "kelmira check: the plug-in module cannot check scenes: it takes no scene check\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.environment);
        EXPECT_EQ(check(c.arguments, c.environment), c.status) << out << err;
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
}

// A site on a web server is fetched as a browser fetches it; its links are not followed.
TEST_F(Check, ASiteOnAWebServer) {
    std::map<std::string, std::string> files;
    for (const char* name : {"index.html", "gallery.cfg", "room1-1.txt", "room1-2.txt", "room1-3.txt", "room1-4.txt",
                             "room1-5.txt", "pic001.jpg", "pic003.jpg", "pic004.jpg", "wall.jpg", "floor.jpg",
                             "ceiling.jpg", "endwall.jpg"})
        files["/site/" + std::string(name)] = readAll(gallery / name);
    LocalHttpServer server(files);
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(check("'" + server.url("/site/index.html") + "'"), 1) << err;
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], server.url("/site/room1-1.txt") +
                            ": a picture is never shown: its texture pic002.jpg cannot be fetched "
                            "(The requested URL returned error: 404)");
    // The picture that never came has no link to count.
    EXPECT_EQ(lines[5], "kelmira check: 5 problems in 1 of 1 scene (5 entries, 7 pictures and 3 links looked at)");
}

// Scenes made to break a viewer: each check ends with a report and no other status than
// the ones it names, whatever the files hold.
TEST_F(Check, HostileScenesEndInAReport) {
    const char bytes[] = "\x00\xFF\x01object\x00room.txt\n\xFE";
    const std::string binary(bytes, sizeof bytes - 1);
    struct Case { const char* name; std::string scene, model; int status; const char* says; };
    const Case cases[] = {
        {"bytes", binary, binary, 1, "scene.cfg: the scene sets no objectstotal: a visitor sees nothing"},
        {"huge-table", "objectstotal 2000000000\nobject room.txt 0 0 0\n", "", 1,
         "scene.cfg:1: No array entry for objects.\nhuge-table/scene.cfg: the viewer cannot start this scene"},
        {"huge-walls", "objectstotal 1\nobjectwallstotal 1073741823\nobject room.txt 0 0 0\n",
         "texture wall.jpg noobject\ntexturerectangle 1 1 1 1 1 1\n", 1,
         "scene.cfg:2: Illegal ObjectWallsTotal: 1073741823\nhuge-walls/scene.cfg:3: the model room.txt holds nothing"},
        {"itself", "objectstotal 2\nobject itself.cfg 0 0 0\nstroke itself.cfg 0 0 0 5 5 5\n", "", 1,
         "itself.cfg:3: the loader says: [itself/itself.cfg]: What is \"objectstotal\"?"},
        {"no-table", "object room.txt 0 0 0\n", "", 1, "scene.cfg:1: Object registation error"},
        {"long-word", "objectstotal 1\nobject " + std::string(5000, 'x') + " 0 0 0\n", "", 1,
         "scene.cfg: the scene places no model: a visitor sees nothing"},
        {"no-number", "objectstotal 1\nobjectvisiblerangeradius inf\nobject room.txt nan inf -inf\n", "", 1,
         "scene.cfg:3: the model room.txt is never shown: its place or its sphere is no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name;
        write(folder / (std::string(c.name) == "itself" ? "itself.cfg" : "scene.cfg"), c.scene);
        write(folder / "room.txt", c.model);
        EXPECT_EQ(check(c.name), c.status) << out << err;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("kelmira check: "), std::string::npos) << out;
    }
}

}  // namespace
