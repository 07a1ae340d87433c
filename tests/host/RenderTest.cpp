/*
 * Renders pages in two ways and checks what comes out. RenderTest calls runRender inside the test
 * process with a test plug-in that prints the calls it receives, so the order of streams, events
 * and shutdown can be compared as text. Program builds on the same fixture but starts the real
 * program through the shell, and looks at its exit status, its stderr and the picture. Both work
 * in a folder that SetUp makes anew and TearDown removes: a test writes its scene or events there,
 * renders, then reads out, err or the PNG.
 */
#include "host/RenderCommand.h"
#include "LocalHttpServer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Makes the folders above the file first, since opening a stream does not create them. The stream
// closes within the statement, so the text is on disk when the function returns.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Rows follow each other from the top without padding, three bytes a pixel.
struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // The colour at (x, y) as 0xRRGGBB.
    uint32_t at(unsigned x, unsigned y) const {
        // In a 64 x 32 picture, (63, 31) gives (31 * 64 + 63) * 3 = 6141, the first of the last
        // three of 6144 bytes. The coordinates are not checked, so they must lie inside the
        // picture.
        const uint8_t* p = &rgb[(y * width + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
};

// libpng's simple reader works in two steps: the first fills in the size, the second writes the
// pixels. The format must be set between them, because PNG_IMAGE_SIZE and the conversion to 8-bit
// RGB both depend on it. False means that either step failed, and picture may then be partly
// filled.
bool readPng(const fs::path& path, Picture& picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// Lines of what was said, for finding one among them.
bool saidLine(const std::string& output, const std::string& line) {
    // The newlines on both sides make this match whole lines only. The one put before the output
    // lets its first line match too; the last line must end with a newline of its own to be found.
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// A scene folder with a page; each test writes the scene file it needs.
class RenderTest : public testing::Test {
protected:
    // Removes what an earlier test or process may have left under the same name, then writes the
    // page and one model. The page names scene.cfg, but that file is left out on purpose for the
    // test to write, and a test that does not write it has a page with a missing source.
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("render-" + std::to_string(getpid()));
        fs::remove_all(root);
        write(root / "page.html",
              "<html><body><h1>Gallery</h1>\n<EMBED SRC=\"scene.cfg\" WIDTH=64 HEIGHT=32 NAME=viewer>\n</body></html>");
        write(root / "models/a.dat", "model a");
        options.modulePath = TEST_PLUGIN;
        options.out = (root / "frame.png").string();
    }
    void TearDown() override { fs::remove_all(root); }

    // The options live in the fixture, so what a test sets before the call, such as a size or an
    // events file, is used here and stays for later calls. out and err hold the text of the latest
    // call only.
    int render(const std::string& target) {
        options.target = target;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = runRender(options);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    std::string url(const std::string& relative) { return "file://" + (root / relative).string(); }

    fs::path root;
    RenderOptions options;
    std::string out, err;
};

TEST_F(RenderTest, PlaysThePageInTheBrowsersOrder) {
    // The scene file is a script for the test plug-in, here asking for one file that exists and
    // one that does not.
    write(root / "scene.cfg", "fetch models/a.dat\nfetch missing.dat\n");
    ASSERT_EQ(render((root / "page.html").string()), RenderDone) << err;
    // The scene's stream must be finished before the files it asks for begin. Each request ends
    // with a notify, 0 for the file that came and 1 for the missing one, which gets no stream at
    // all. The missing file does not fail the render: the status is still RenderDone.
    const std::string expected =
        "new application/x-Kelmira src=scene.cfg width=64 height=32 name=viewer\n"
        "setwindow 64x32 at 8,8\n"
        "newstream application/x-Kelmira " + url("scene.cfg") + "\n"
        "asfile " + url("scene.cfg") + " as scene.cfg\n"
        "destroystream 0\n"
        "newstream application/octet-stream " + url("models/a.dat") + "\n"
        "asfile " + url("models/a.dat") + " as a.dat\n"
        "destroystream 0\n"
        "notify " + url("models/a.dat") + " 0 (models/a.dat)\n"
        "notify " + url("missing.dat") + " 1 (missing.dat)\n"
        "destroy\n"
        "shutdown\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(err, "kelmira: cannot fetch " + url("missing.dat") + ": no such file\n");
    Picture frame;
    ASSERT_TRUE(readPng(root / "frame.png", frame));
    EXPECT_EQ(frame.width, 64u);
    EXPECT_EQ(frame.height, 32u);
    EXPECT_EQ(frame.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(frame.at(63, 31), 0xFFFFFFu);
}

TEST_F(RenderTest, SceneFileGetsAPageOfItsOwn) {
    write(root / "scene.cfg", "black\n");
    // A bare scene file has no tag to give a size, so these options supply the width and height
    // that the plug-in is told.
    options.width = 50;
    options.height = 40;
    ASSERT_EQ(render((root / "scene.cfg").string()), RenderDone) << err;
    EXPECT_TRUE(saidLine(out, "new application/x-Kelmira src=scene.cfg width=50 height=40")) << out;
    Picture frame;
    ASSERT_TRUE(readPng(root / "frame.png", frame));
    EXPECT_EQ(frame.width, 50u);
    // The test plug-in paints the left half: of 50 columns, 0 to 24 are black and 25 is the first
    // white one.
    EXPECT_EQ(frame.at(0, 0), 0x000000u);   // the plug-in's black half
    EXPECT_EQ(frame.at(24, 39), 0x000000u);
    EXPECT_EQ(frame.at(25, 0), 0xFFFFFFu);
}

TEST_F(RenderTest, EventsReachThePluginWindowAndTimeMovesOnlyByWait) {
    write(root / "scene.cfg", "timer\nblack\n");
    write(root / "events.txt",
          "move 10 5\n"
          "key LEFT ctrl\n"
          "dblclick 3 4\n"
          "press right\n"
          "move 11 5\n"
          "release right\n"
          "shot " + (root / "early.png").string() + "\n"
          "wait 1000\n");
    options.eventsFile = (root / "events.txt").string();
    ASSERT_EQ(render((root / "page.html").string()), RenderDone) << err;
    // A key with ctrl arrives as two keys, 17 for Ctrl and then 37 for the left arrow. A double
    // click arrives as move, down and dblclick. The right button has no line of its own, but shows
    // as flags 2 in the move made while it is held. Both timer lines come after all the input,
    // since only the final wait lets time pass.
    const std::string expected = "move 10 5 flags 0\n"
                                 "key 17 ctrl=1\n"
                                 "key 37 ctrl=1\n"
                                 "move 3 4 flags 0\n"
                                 "down 3 4\n"
                                 "dblclick 3 4\n"
                                 "move 11 5 flags 2\n"
                                 "timer 1\n"
                                 "timer 1\n"
                                 "destroy\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    Picture early;
    ASSERT_TRUE(readPng(root / "early.png", early));
    // The shot was taken before the wait, so the plug-in's black must already be there without any
    // time having passed.
    EXPECT_EQ(early.at(0, 0), 0x000000u);
    EXPECT_TRUE(fs::exists(root / "frame.png"));
}

TEST_F(RenderTest, PluginThatCannotStartGivesFour) {
    write(root / "scene.cfg", "refuse\n");
    EXPECT_EQ(render((root / "page.html").string()), RenderPluginFailed);
    EXPECT_NE(err.find("ERROR: cannot start\n"), std::string::npos) << err;
    EXPECT_NE(err.find("the plug-in could not start"), std::string::npos);
    // The frame is written even though the plug-in refused to start; the status, not the presence
    // of the file, tells whether the render worked.
    EXPECT_TRUE(fs::exists(root / "frame.png"));
}

TEST_F(RenderTest, TargetsThatHoldNoPluginGiveThree) {
    write(root / "plain.html", "<p>nothing to see</p>");
    write(root / "nosource.html", "<object type=application/x-Kelmira width=10 height=10></object>");
    write(root / "missing.html", "<embed src=gone.cfg width=10 height=10>");
    // In turn: a page without a plug-in tag, a page that does not exist, a tag without a source,
    // and a tag whose source file is missing.
    for (const char* target : {"plain.html", "absent.html", "nosource.html", "missing.html"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(render((root / target).string()), RenderBadTarget);
        EXPECT_FALSE(err.empty());
    }
    // The page itself is fine here, so a module that cannot be loaded must give the plug-in status
    // and not the one for a bad target.
    options.modulePath = (root / "no-such-module.so").string();
    EXPECT_EQ(render((root / "page.html").string()), RenderPluginFailed);
}

TEST_F(RenderTest, PageServedOverHttp) {
    // Keeps a proxy set in the environment from receiving the requests for the local server. It
    // has to be set before the first fetch.
    setenv("NO_PROXY", "127.0.0.1", 1);
    // The scene asks for a relative path, for a path from the server's root that the map lacks,
    // which is answered with 404, and for a local file.
    LocalHttpServer server({{"/g/page.html", "<embed src=scene.cfg width=20 height=10>"},
                            {"/g/scene.cfg", "fetch models/a.dat\nfetch /nowhere.dat\nfetch file:///etc/hostname\n"},
                            {"/g/models/a.dat", "remote a"}});
    ASSERT_NE(server.port(), 0);
    ASSERT_EQ(render(server.url("/g/page.html")), RenderDone) << err;
    EXPECT_TRUE(saidLine(out, "asfile " + server.url("/g/models/a.dat") + " as a.dat")) << out;
    EXPECT_TRUE(saidLine(out, "notify " + server.url("/g/models/a.dat") + " 0 (models/a.dat)"));
    EXPECT_TRUE(saidLine(out, "notify " + server.url("/nowhere.dat") + " 1 (/nowhere.dat)"));
    // A page from the web gets the same notify 1 for a local file as for a missing one; the reason
    // is given only on stderr.
    EXPECT_TRUE(saidLine(out, "notify file:///etc/hostname 1 (file:///etc/hostname)"));
    EXPECT_NE(err.find("a page from the web may not read local files"), std::string::npos);
}

TEST(RenderArguments, AreCheckedBeforeAnythingRuns) {
    struct Case { std::vector<const char*> arguments; bool good; const char* error; };
    const Case cases[] = {
        {{"page.html", "--out", "f.png", "--width", "320", "--height", "240", "--events", "e.txt"}, true, ""},
        {{"page.html"}, false, "--out FRAME.png is needed"},
        {{"--out", "f.png"}, false, "no target given"},
        {{"page.html", "--out", "f.png", "--width", "0"}, false, "--width takes a whole number from 1 to 4096"},
        {{"page.html", "--out", "f.png", "--height", "12x"}, false, "--height takes"},
        {{"page.html", "--out"}, false, "--out needs a value"},
        {{"page.html", "--out", "f.png", "--fast"}, false, "unknown option --fast"},
        {{"a.html", "b.html", "--out", "f.png"}, false, "one target only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        RenderOptions options;
        std::string error;
        EXPECT_EQ(parseRenderArguments(static_cast<int>(c.arguments.size()), c.arguments.data(), options, error), c.good);
        // Compares the start of the message only. An empty expected text matches any message, so
        // the good row rests on the return value checked above.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// The program itself, as a user runs it, with the real plug-in module.
class Program : public RenderTest {
protected:
    // The arguments go to the shell as they are, so callers quote their paths. Only stderr is
    // caught, and assign replaces the text of the run before.
    int run(const std::string& arguments) {
        const std::string command = "'" KELMIRA_PROGRAM "' render " + arguments + " 2>'" + (root / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream said(root / "err.txt");
        err.assign(std::istreambuf_iterator<char>(said), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Program, ExitStatusesForBadInput) {
    write(root / "plain.html", "<p>nothing</p>");
    write(root / "bad-events.txt", "wait 10\nfly 1 2\n");
    const std::string outFrame = " --out '" + (root / "f.png").string() + "'";
    EXPECT_EQ(run("'" + (root / "absent.html").string() + "'" + outFrame), 3);
    EXPECT_EQ(run("'" + (root / "plain.html").string() + "'" + outFrame), 3);
    // The page's scene.cfg does not exist in this test, yet the status is 2 and not 3: bad events
    // are reported ahead of the missing scene. The same holds for the events file that cannot be
    // read, below.
    EXPECT_EQ(run("'" + (root / "page.html").string() + "'" + outFrame + " --events '" + (root / "bad-events.txt").string() + "'"), 2);
    EXPECT_NE(err.find("line 2: unknown command 'fly'"), std::string::npos) << err;
    EXPECT_EQ(run("'" + (root / "page.html").string() + "'" + outFrame + " --events '" + (root / "none.txt").string() + "'"), 2);
    EXPECT_EQ(run("--width 9"), 2);
    EXPECT_NE(err.find("usage: kelmira render"), std::string::npos);
}

// The module's viewer starts on an empty scene and clears the area to black, where the
// page's own drawing (all a module without a viewer would leave) is white. The viewer's
// blit lands one pixel up and left, so its last row and column stay the page's.
TEST_F(Program, RunsTheRealModuleAndItsViewer) {
    // The file must exist although it is empty, since a missing scene would end the run with
    // status 3.
    write(root / "scene.cfg", "");
    ASSERT_EQ(run("'" + (root / "scene.cfg").string() + "' --width 32 --height 24 --out '" + (root / "f.png").string() +
                  "'"),
              0)
        << err;
    EXPECT_EQ(err, "");
    Picture frame;
    ASSERT_TRUE(readPng(root / "f.png", frame));
    EXPECT_EQ(frame.width, 32u);
    EXPECT_EQ(frame.height, 24u);
    // (30, 22) is the last pixel the viewer reaches in a 32 x 24 frame, and (31, 23) is the corner
    // that its shifted blit leaves white.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {30u, 22u}, {16u, 12u}}) EXPECT_EQ(frame.at(x, y), 0x000000u);
    EXPECT_EQ(frame.at(31, 23), 0xFFFFFFu);
}

}  // namespace
