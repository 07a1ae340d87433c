// `kelmira view`: its arguments, its start without a display, and whole runs under Xvfb:
// links going to xdg-open, closing in order, and a person walking through a gallery.
#include "host/ViewCommand.h"
#include "tools/Gallery.h"
#include "ViewXvfb.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace viewtest;

// In sanitizer builds, for every host test: the session bus library SDL starts keeps a
// buffer it never frees.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return WindowSystemLeaks;
}

namespace {

TEST(ViewArguments, TakeATargetSizesAndAScale) {
    struct Case {
        std::vector<const char*> arguments;
        std::string error;  // empty: accepted
        int width = 0, height = 0, scale = 0;
    };
    const Case cases[] = {
        {{"page.html"}, "", 0, 0, 0},
        {{"--scale", "2", "scene.cfg", "--width", "320", "--height", "240"}, "", 320, 240, 2},
        {{"page.html", "--scale", "0"}, "--scale takes a whole number from 1 to 8"},
        {{"page.html", "--scale", "9"}, "--scale takes a whole number from 1 to 8"},
        {{"page.html", "--scale", "2x"}, "--scale takes a whole number from 1 to 8"},
        {{"page.html", "--width", "4097"}, "--width takes a whole number from 1 to 4096"},
        {{"page.html", "--height"}, "--height needs a value"},
        {{"page.html", "--out", "frame.png"}, "unknown option --out"},
        {{"page.html", "other.html"}, "one target only; other.html is a second"},
        {{}, "no target given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.empty() ? "accepted" : c.error);
        ViewOptions options;
        std::string error;
        const bool accepted = parseViewArguments(static_cast<int>(c.arguments.size()), c.arguments.data(), options, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(accepted, c.error.empty());
        if (!accepted) continue;
        EXPECT_EQ(options.page.width, c.width);
        EXPECT_EQ(options.page.height, c.height);
        EXPECT_EQ(options.scale, c.scale);
    }
}

#ifdef KELMIRA_HAVE_SDL2

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string readAll(const fs::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Puts an environment variable back as it was when the test ends.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { m_had ? setenv(m_name.c_str(), m_old.c_str(), 1) : unsetenv(m_name.c_str()); }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

const fs::path StandIns = fs::path(__FILE__).parent_path() / "ViewBin";

// No window system to talk to: one line, status 3, before the target is even looked at.
TEST(ViewWithoutDisplay, SaysSoInOneLineAndGivesThree) {
    struct Case { const char* display; const char* says; };
    const Case cases[] = {
        {nullptr, "kelmira view: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {":59999", "kelmira view: no display: cannot open a window on :59999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "unset");
        ScopedVariable display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", nullptr);
        ViewOptions options;
        options.page.target = "/no/such/page.html";
        options.page.modulePath = "/no/such/module.so";
        testing::internal::CaptureStderr();
        const auto start = Clock::now();
        const int status = runView(options);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, ViewNoDisplay);
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    }
}

class ViewUnderXvfb : public testing::Test {
protected:
    void SetUp() override {
        const std::string missing = Xvfb::missingTools();
        ASSERT_TRUE(missing.empty()) << missing;
        std::string reason;
        ASSERT_TRUE(xvfb.start(1024, 768, reason)) << reason;
        root = fs::path(testing::TempDir()) / ("view-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        opened = root / "opened.txt";
    }
    void TearDown() override { fs::remove_all(root); }

    // Lines the stand-in xdg-open wrote, once `count` of them are there (or after 10 s).
    std::vector<std::string> openedLines(size_t count) {
        std::vector<std::string> lines;
        eventually([&] {
            lines.clear();
            std::stringstream text(readAll(opened));
            for (std::string line; std::getline(text, line);) lines.push_back(line);
            return lines.size() >= count;
        });
        return lines;
    }

    Xvfb xvfb;
    fs::path root, opened;
};

#ifdef TEST_PLUGIN

// The stand-in plug-in opens its scene's "open" lines at once. Pages go to xdg-open, each as
// one argument and never through a shell; without xdg-open they are printed. Ending the
// program as a window manager's close does (SDL turns SIGTERM into the same quit) ends the
// plug-in in order.
TEST_F(ViewUnderXvfb, LinksGoToXdgOpenAndClosingEndsThePluginInOrder) {
    write(root / "page.html", "<html><body><embed src=\"scene.cfg\" width=40 height=30></body></html>");
    // A shell would end the first URL at its ';' and run the rest.
    write(root / "scene.cfg", "open http://example.com/a%20page.html?x=1;$(id)\nopen pages/next.html\n"
                              "open ftp://example.com/file\n");
    // A PATH with xdotool but without any xdg-open, for the case without one.
    const fs::path noOpener = root / "no-opener";
    fs::create_directories(noOpener);
    for (const char* tool : {"xdotool", "Xvfb"})
        for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"})
            if (fs::exists(fs::path(folder) / tool) && !fs::exists(noOpener / tool))
                fs::create_symlink(fs::path(folder) / tool, noOpener / tool);
    const std::string http = "http://example.com/a%20page.html?x=1;$(id)";
    const std::string file = "file://" + root.string() + "/pages/next.html";

    struct Case { std::string path; bool standIn; };
    const Case cases[] = {{StandIns.string() + ":" + std::getenv("PATH"), true}, {noOpener.string(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standIn ? "with xdg-open" : "without xdg-open");
        fs::remove(opened);
        ScopedVariable path("PATH", c.path.c_str()), record("VIEW_TEST_OPENED", opened.c_str());
        ViewOptions options;
        options.page.target = (root / "page.html").string();
        options.page.modulePath = TEST_PLUGIN;
        options.scale = 2;
        // The person: waits for the window, then closes it. SIGTERM is kept from this thread,
        // so it reaches the one running the window; it is not sent once the run is over,
        // when SDL no longer catches it.
        std::atomic<bool> windowShown{false}, over{false};
        std::thread person([&] {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &term, nullptr);
            Geometry geometry;
            eventually([&] { return over || findWindow("page.html - Kelmira", geometry, nullptr, 100); });
            windowShown = geometry.width == 80 && geometry.height == 60;
            if (!over) kill(getpid(), SIGTERM);
        });
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = runView(options);
        over = true;
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        person.join();

        EXPECT_EQ(status, ViewDone) << err;
        EXPECT_TRUE(windowShown);
        EXPECT_NE(err.find("not opening ftp://example.com/file"), std::string::npos) << err;
        const size_t destroyed = out.find("\ndestroy\n");
        EXPECT_NE(destroyed, std::string::npos) << out;
        EXPECT_NE(out.find("\nshutdown\n", destroyed), std::string::npos) << out;
        if (c.standIn) {
            std::vector<std::string> lines = openedLines(2);
            std::sort(lines.begin(), lines.end());  // the two openers run side by side
            EXPECT_EQ(lines, (std::vector<std::string>{"xdg-open [" + file + "]", "xdg-open [" + http + "]"}));
            EXPECT_EQ(out.find("open ObjectViewer"), std::string::npos) << out;
        } else {
            EXPECT_FALSE(fs::exists(opened));
            EXPECT_NE(out.find("open ObjectViewer: " + http + "\n"), std::string::npos) << out;
            EXPECT_NE(out.find("open ObjectViewer: " + file + "\n"), std::string::npos) << out;
        }
    }
}

#endif

#ifdef KELMIRA_PROGRAM

// A person runs `kelmira view` on a gallery: the window comes up at the largest scale that
// fits, pictures under the pointer show the up-arrow, a double-click opens the picture's page
// through xdg-open, a drag turns the view, the idle window uses hardly any processor time,
// and Escape ends the program with 0.
TEST_F(ViewUnderXvfb, APersonWalksThroughAGallery) {
    {
        // The program dispatches the subcommand: without a target, it answers with its usage.
        const int usage = open((root / "usage.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_EQ(reap(spawn({KELMIRA_PROGRAM, "view"}, -1, usage), 10000), 2);
        close(usage);
        ASSERT_EQ(readAll(root / "usage.txt").rfind("kelmira view: no target given\n", 0), 0u) << readAll(root / "usage.txt");
    }
    const std::string gallery = (root / "gallery").string();
    {
        const char* arguments[] = {"gallery", "--synthetic", "4", "--out", gallery.c_str()};
        testing::internal::CaptureStdout();
        ASSERT_EQ(runGalleryCommand(5, const_cast<char**>(arguments)), 0);
        testing::internal::GetCapturedStdout();
    }
    write(root / "lsan.supp", WindowSystemLeaks);
    ScopedVariable path("PATH", (StandIns.string() + ":" + std::getenv("PATH")).c_str());
    ScopedVariable record("VIEW_TEST_OPENED", opened.c_str());
    ScopedVariable leaks("LSAN_OPTIONS", ("suppressions=" + (root / "lsan.supp").string()).c_str());
    const int out = open((root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open((root / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t program = spawn({KELMIRA_PROGRAM, "view", gallery + "/index.html", "--width", "320", "--height", "240"},
                                out, err);
    close(out);
    close(err);
    ASSERT_GT(program, 0);
    struct Ender {  // never leaves the program running, whatever fails
        pid_t pid;
        ~Ender() {
            if (pid > 0) kill(pid, SIGKILL), reap(pid, 5000);
        }
    } ender{program};
    auto said = [&] { return readAll(root / "out.txt") + readAll(root / "err.txt"); };

    Geometry window;
    ASSERT_TRUE(findWindow("index.html - Kelmira", window)) << said();
    EXPECT_EQ(window.width, 960);  // 320 x 240 fits 1024 x 768 three times
    EXPECT_EQ(window.height, 720);
    auto inWindow = [&](int x, int y) { return x >= window.x && y >= window.y && x < window.x + window.width && y < window.y + window.height; };
    // The pictures are vividly coloured; the room's walls, floor and ceiling are calm
    // greys and browns, and the digits on the pictures black or white.
    auto coloured = [](uint32_t pixel) {
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return std::max({r, g, b}) - std::min({r, g, b}) > 64;
    };

    // The scene is drawn: picture pixels cover a good part of the window.
    Screen screen;
    ASSERT_TRUE(xvfb.waitForScreen([&](const Screen& s) {
        int pictures = 0;
        for (int y = window.y; y < window.y + window.height; y += 4)
            for (int x = window.x; x < window.x + window.width; x += 4) pictures += coloured(s.at(x, y));
        return pictures > 2000;
    }, screen, 20000)) << said();

    // Points well inside a picture (nearly all of the square around them coloured), nearest
    // to the middle first.
    std::vector<std::pair<int, int>> inside;
    for (int y = window.y + 30; y < window.y + window.height - 30; y += 15)
        for (int x = window.x + 30; x < window.x + window.width - 30; x += 15) {
            int samples = 0, colouredSamples = 0;
            for (int dy = -24; dy <= 24; dy += 4)
                for (int dx = -24; dx <= 24; dx += 4, ++samples) colouredSamples += coloured(screen.at(x + dx, y + dy));
            if (colouredSamples * 10 >= samples * 9) inside.push_back({x, y});
        }
    const int middleX = window.x + window.width / 2, middleY = window.y + window.height / 2;
    std::sort(inside.begin(), inside.end(), [&](auto a, auto b) {
        return std::hypot(a.first - middleX, a.second - middleY) < std::hypot(b.first - middleX, b.second - middleY);
    });
    ASSERT_FALSE(inside.empty()) << "no picture on the screen";

    // Hovering a picture shows the up-arrow.
    ASSERT_TRUE(movePointer(window.x + 5, window.y + window.height - 5));
    int link = -1;
    for (size_t i = 0; i < inside.size() && i < 8 && link < 0; ++i) {
        ASSERT_TRUE(movePointer(inside[i].first, inside[i].second));
        if (xvfb.waitForScreen([&](const Screen& s) { return upArrowMisses(s, inside[i].first, inside[i].second) == 0; },
                               screen, 2000))
            link = static_cast<int>(i);
    }
    ASSERT_GE(link, 0) << "no picture showed the up-arrow";
    const int linkX = inside[link].first, linkY = inside[link].second;

    // A double-click there opens the picture's page, one argument to xdg-open.
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    const std::vector<std::string> lines = openedLines(1);
    ASSERT_EQ(lines.size(), 1u) << said();
    const std::string page = "xdg-open [file://" + gallery + "/pic00";
    EXPECT_TRUE(lines[0].size() == page.size() + 7 && lines[0].rfind(page, 0) == 0 &&
                lines[0].find(".html]") == page.size() + 1)
        << lines[0];

    // A left-button drag to the right turns the view. Both pictures are of the view at rest
    // (the filtered frame a still mouse brings), so only the turn tells them apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(xvfb.read(screen));
    const Screen before = screen;
    // The drag goes toward the middle, so it stays in the window: one leaving it ends the drag.
    const int towardMiddle = linkX > middleX ? -1 : 1, dragToX = linkX + towardMiddle * 180;
    ASSERT_TRUE(inWindow(dragToX, linkY));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(movePointer(linkX + 3, linkY));  // the drag's anchor
    // Held away from the anchor, every move turns by an amount proportional to the distance.
    for (int step = 0; step < 20; ++step) ASSERT_TRUE(movePointer(dragToX + step % 2 * 3, linkY));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(xvfb.waitForScreen([&](const Screen& s) {
        int changed = 0;
        for (int y = window.y; y < window.y + window.height; y += 2)
            for (int x = window.x; x < window.x + window.width; x += 2) changed += !near(s.at(x, y), before.at(x, y), 16);
        return changed > window.width * window.height / 4 / 30;
    }, screen, 10000)) << "the view did not turn";

    // Left alone, the window sleeps between its timers.
    auto processorTicks = [&] {
        std::stringstream stat(readAll("/proc/" + std::to_string(program) + "/stat"));
        std::string field;
        for (int i = 1; i <= 13; ++i) stat >> field;
        long user = 0, system = 0;
        stat >> user >> system;
        return user + system;
    };
    const long ticksBefore = processorTicks();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(processorTicks() - ticksBefore, sysconf(_SC_CLK_TCK) / 2) << "ticks of processor time in 2 s idle";

    // Escape: the plug-in posts WM_CLOSE to its window, and the program ends with 0.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_EQ(reap(program, 10000), 0) << said();
    ender.pid = -1;
}

// The viewpoint key: V shows where the view is, as --at takes it, in the title, on the
// clipboard (read by another X client) and on standard output; the view starts where --at
// says.
TEST_F(ViewUnderXvfb, TheViewpointKeyTellsWhereTheViewIs) {
    const std::string gallery = (root / "gallery").string();
    {
        const char* arguments[] = {"gallery", "--synthetic", "4", "--out", gallery.c_str()};
        testing::internal::CaptureStdout();
        ASSERT_EQ(runGalleryCommand(5, const_cast<char**>(arguments)), 0);
        testing::internal::GetCapturedStdout();
    }
    write(root / "lsan.supp", WindowSystemLeaks);
    ScopedVariable leaks("LSAN_OPTIONS", ("suppressions=" + (root / "lsan.supp").string()).c_str());
    const int out = open((root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open((root / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t program = spawn({KELMIRA_PROGRAM, "view", gallery + "/index.html", "--width", "160", "--height", "120",
                                 "--scale", "2", "--at", "0,10,0,3,0"},
                                out, err);
    close(out);
    close(err);
    ASSERT_GT(program, 0);
    struct Ender {
        pid_t pid;
        ~Ender() {
            if (pid > 0) kill(pid, SIGKILL), reap(pid, 5000);
        }
    } ender{program};
    auto said = [&] { return readAll(root / "out.txt") + readAll(root / "err.txt"); };
    Geometry window;
    ASSERT_TRUE(findWindow("index.html - Kelmira", window)) << said();
    ASSERT_TRUE(movePointer(window.x + window.width / 2, window.y + window.height / 2));

    // Until the scene has started there is no viewpoint to tell; then there is one for each
    // press (a press made while the last was on its way may tell it once more).
    auto told = [&] {
        std::vector<std::string> lines;
        std::stringstream text(readAll(root / "out.txt"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    };
    ASSERT_TRUE(eventually([&] { return xdotool({"key", "v"}) && !told().empty(); })) << said();
    const std::vector<std::string> first = told();
    EXPECT_EQ(first, std::vector<std::string>(first.size(), "0,10,0,3,0"));
    EXPECT_TRUE(findWindow("index.html - Kelmira - at 0,10,0,3,0 (copied)", window, nullptr, 5000));
    std::string clipboard;
    EXPECT_EQ(run({"xclip", "-o", "-selection", "clipboard"}, &clipboard), 0);
    EXPECT_EQ(clipboard, "0,10,0,3,0");

    // The key gives the current viewpoint, not the one the view started at.
    ASSERT_TRUE(xdotool({"key", "Left", "v"}));
    EXPECT_TRUE(eventually([&] { return !told().empty() && told().back() == "0,10,0,6,0"; })) << said();
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_EQ(reap(program, 10000), 0) << said();
    ender.pid = -1;
}

#endif

#else

// Built without SDL2, the program still has the command, which says why it shows nothing.
TEST(ViewWithoutSdl2, SaysSoAndGivesThree) {
    ViewOptions options;
    options.page.target = "page.html";
    testing::internal::CaptureStderr();
    EXPECT_EQ(runView(options), ViewNoDisplay);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelmira view: this kelmira was built without SDL2, so it opens no window (kelmira render needs none)\n");
}

#endif

}  // namespace
