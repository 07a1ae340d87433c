// `kelmira render --trace` on scenes the tests write: the frames a user would see and
// the trace of everything else the plug-in shows, from the program run as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../host/LocalHttpServer.h"
#include "TestScenes.h"
#include "tools/PngReader.h"

namespace {

constexpr uint32_t Red = 0xE02020, Green = 0x20C020, Blue = 0x2020E0, Magenta = 0xE020E0, Grey = 0x808080;
constexpr uint32_t White = 0xFFFFFF;

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
};

class FrameSink : public RowSink {
public:
    explicit FrameSink(Frame& frame) : m_frame(frame) {}
    bool begin(int width, int height) override {
        m_frame.width = width;
        m_frame.height = height;
        m_frame.rgb.clear();
        return true;
    }
    void addRow(const unsigned char* rgb) override { m_frame.rgb.insert(m_frame.rgb.end(), rgb, rgb + 3 * m_frame.width); }

private:
    Frame& m_frame;
};

::testing::AssertionResult colourIs(uint32_t seen, uint32_t wanted) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((seen >> shift) & 0xFF) - static_cast<int>((wanted >> shift) & 0xFF)) > 12)
            return ::testing::AssertionFailure() << std::hex << "saw 0x" << seen << ", wanted about 0x" << wanted;
    return ::testing::AssertionSuccess();
}

// A scene folder, the program run on it, and what came out.
class RenderTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kelmira-render-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }

    // Runs kelmira render on the target (the folder's scene file unless given) with the
    // events; the trace lines and standard error are kept. "shot NAME" writes NAME into
    // the scene folder.
    int render(std::string events, std::string target = "") {
        if (target.empty()) target = folder + "/scene.cfg";
        for (size_t at = events.find("shot "); at != std::string::npos; at = events.find("shot ", at + 1))
            events.insert(at + 5, folder + "/");
        write("events.txt", events);
        const std::string command = std::string(KELMIRA_PROGRAM) + " render " + target + " --out " +
                                    folder + "/final.png --width 160 --height 120 --events " + folder +
                                    "/events.txt --trace > " + folder + "/trace.txt 2> " + folder + "/errors.txt";
        const int status = std::system(command.c_str());
        errors = read("errors.txt");
        std::ifstream trace(folder + "/trace.txt");
        for (std::string line; std::getline(trace, line);) lines.push_back(line);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Frame shot(const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Frame frame;
        FrameSink sink(frame);
        std::string message;
        EXPECT_TRUE(readPng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sink, message))
            << name << ": " << message;
        return frame;
    }
    // The wanted lines appear in the trace in this order (others may come between).
    ::testing::AssertionResult traced(const std::vector<std::string>& wanted) {
        size_t next = 0;
        for (const std::string& line : lines)
            if (next < wanted.size() && line == wanted[next]) ++next;
        if (next == wanted.size()) return ::testing::AssertionSuccess();
        std::ostringstream all;
        for (const std::string& line : lines) all << "\n  " << line;
        return ::testing::AssertionFailure() << "missing \"" << wanted[next] << "\" in the trace:" << all.str();
    }
    std::string url(const std::string& name) const { return "file://" + folder + "/" + name; }
    std::string read(const std::string& name) const {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    std::string folder;
    std::vector<std::string> lines;
    std::string errors;
};

TEST_F(RenderTraceTest, TwoRoomsWithALinkAndATextureThatNeverComes) {
    const std::string room1[4] = {"red.jpg", "green.jpg", "blue.jpg", "missing.jpg"};
    std::vector<TestWall> walls1 = boxRoom(0, 100, 400, 100, room1);
    walls1[FrontWall].link = "page2.htm";
    const std::string room2[4] = {"magenta.jpg", "grey.jpg", "grey.jpg", "grey.jpg"};
    write("room1.txt", roomModel(walls1));
    write("room2.txt", roomModel(boxRoom(0, 100, 400, 100, room2)));
    for (auto [name, colour] : {std::pair{"red.jpg", Red}, {"green.jpg", Green}, {"blue.jpg", Blue},
                                {"magenta.jpg", Magenta}, {"grey.jpg", Grey}})
        ASSERT_TRUE(writeJpegFile(folder + "/" + name, 64, 64, colour));
    write("figure.stk", "stroke 0 0 0 0 0 50 1 0 0\n");
    write("scene.cfg",
          "objectstotal 3\nobjectwallstotal 8\nuserleap 350\nobject room1.txt 0 0 0\nobject room2.txt 0 1000 0\n"
          "objectvisiblerangeradius 50\nstroke figure.stk 0 -2000 0 4 20 10\n");
    const int status = render(
        "shot first.png\nwait 600\nshot room1.png\n"
        "key LEFT\nshot left.png\nkey RIGHT\n"
        "move 60 50\ndblclick 60 50\n"
        "move 80 60\npress middle\nmove 81 60\nrelease middle\nmove 80 60\n"
        "press middle\nmove 81 60\nrelease middle\nmove 80 60\nwait 600\nshot room2.png\n");
    ASSERT_EQ(status, 0);

    // "Waiting...." on white, then the wall ahead in its colour.
    const Frame first = shot("first.png");
    EXPECT_EQ(first.at(80, 60), White);
    int ink = 0;
    for (int x = 0; x < 88; ++x) ink += first.at(x, 4) != White;
    EXPECT_GT(ink, 5);
    EXPECT_TRUE(colourIs(shot("room1.png").at(80, 60), Red));
    // Turning left brings the left wall in from the left.
    const Frame left = shot("left.png");
    EXPECT_TRUE(colourIs(left.at(4, 60), Green));
    EXPECT_TRUE(colourIs(left.at(80, 60), Red));
    // Two leaps forward: the second room.
    EXPECT_TRUE(colourIs(shot("room2.png").at(80, 60), Magenta));

    EXPECT_TRUE(traced({"fetch " + url("room1.txt"), "fetch " + url("room2.txt"), "fetch " + url("figure.stk"),
                        "fetched " + url("room1.txt"), "fetch " + url("red.jpg"), "fetch " + url("missing.jpg"),
                        "failed " + url("missing.jpg"), "cursor uparrow", "open ObjectViewer: " + url("page2.html"),
                        "fetch " + url("magenta.jpg"), "fetched " + url("magenta.jpg")}));
    // Each key is a debug message: a trace line, and nothing on standard error.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "debug Keyboard Down"), 2);
    EXPECT_EQ(errors.find("Keyboard Down"), std::string::npos) << errors;
}

TEST_F(RenderTraceTest, AConfigurationWithMoreObjectsThanItsTotalReportsTheRegistrationError) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) write(name, "");
    write("scene.cfg", "objectstotal 2\nobject a.txt 1000 0 0\nobject b.txt 2000 0 0\nobject c.txt 3000 0 0\n");
    ASSERT_EQ(render("wait 200\n"), 0);
    EXPECT_TRUE(traced({"fetched " + url("c.txt"),
                        "messagebox ERROR: Object registation error: ObjectsTotal too small or out of memory"}));
}

TEST_F(RenderTraceTest, ATextureThatIsNotFoundOverHttpLeavesItsWallOut) {
    // The left wall's texture is missing on the server, and comes after the wall ahead's,
    // so a failed fetch that took the file before it would paint the left wall green.
    const std::string room[4] = {"green.jpg", "missing.jpg", "green.jpg", "green.jpg"};
    write("room.txt", roomModel(boxRoom(0, 100, 400, 100, room)));
    ASSERT_TRUE(writeJpegFile(folder + "/green.jpg", 64, 64, Green));
    setenv("NO_PROXY", "127.0.0.1", 1);
    LocalHttpServer server({{"/s/scene.cfg", "objectstotal 1\nobjectwallstotal 8\nobject room.txt 0 0 0\n"},
                            {"/s/room.txt", read("room.txt")},
                            {"/s/green.jpg", read("green.jpg")}});
    ASSERT_NE(server.port(), 0);
    ASSERT_EQ(render("wait 600\nkey LEFT\nshot left.png\n", server.url("/s/scene.cfg")), 0);

    EXPECT_TRUE(traced({"fetch " + server.url("/s/missing.jpg"), "failed " + server.url("/s/missing.jpg")}));
    const Frame left = shot("left.png");
    EXPECT_TRUE(colourIs(left.at(80, 60), Green));
    EXPECT_TRUE(colourIs(left.at(4, 60), 0x000000));
}

}  // namespace
