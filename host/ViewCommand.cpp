// `kelmira view`: the page as `render` plays it, then a window and the real message loop.
#include "host/ViewCommand.h"

#include "host/AreaSize.h"
#include "host/Browser.h"
#include "host/CommandLine.h"
#include "host/EventPlayer.h"
#include "host/ModuleLocation.h"
#include "host/Url.h"
#include "host/PictureOption.h"
#include "host/ViewpointOption.h"
#include "platform/Desktop.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef KELMIRA_HAVE_SDL2
#include "platform/SdlBackend.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace {

constexpr int LargestScale = 8;

void say(const std::string& line) { std::fprintf(stderr, "kelmira view: %s\n", line.c_str()); }

#ifdef KELMIRA_HAVE_SDL2

constexpr int LargestDefaultScale = 3;
// The key that shows the current viewpoint; the viewer has no use for it.
constexpr int ViewpointKey = 'V';

// Pages the plug-in opens go to the user's browser: xdg-open is started directly, with the
// URL as its one argument, so no shell ever reads the URL.
class LinkOpener {
public:
    ~LinkOpener() { reap(); }

    // False when xdg-open cannot be started (it is not on the PATH, say).
    bool open(const Url& url) {
        std::string argument = url.text;
        char program[] = "xdg-open";
        char* arguments[] = {program, argument.data(), nullptr};
        pid_t child;
        if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) return false;
        m_children.push_back(child);
        return true;
    }

    // Collects the openers that have finished, so that none lingers as a zombie; the
    // others are left to run on.
    void reap() {
        m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                        [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; }),
                         m_children.end());
    }

private:
    std::vector<pid_t> m_children;
};

// The window's title: the page's file name (the whole URL when its path names none).
std::string titleOf(const Url& page) {
    const std::string name = lastPathSegment(page);
    return (name.empty() ? page.text : name) + " - Kelmira";
}

class WindowDriver final : public PageDriver {
public:
    WindowDriver(SdlBackend& backend, int scale) : m_backend(backend), m_scale(scale) {}

    int prepare(Browser& browser, const RECT& area, const Url& pageUrl) override {
        const int width = area.right - area.left, height = area.bottom - area.top;
        const int scale = m_scale ? m_scale : m_backend.fittingScale(width, height, LargestDefaultScale);
        std::string reason;
        m_title = titleOf(pageUrl);
        if (!m_backend.open(m_title, area, scale, reason)) {
            say(reason);
            return ViewNoDisplay;
        }
        m_backend.keepKey(ViewpointKey);
        browser.setPageOpener([this](const Url& url) { return m_links.open(url); });
        m_backend.present();  // the page's empty area while the plug-in starts
        return ViewDone;
    }

    // The message loop of a real desktop: files, then messages, then the picture, then
    // sleep until input arrives or the next timer falls due.
    int drive(Browser& browser, HWND areaWindow) override {
        bool warned = false;
        for (;;) {
            browser.deliverPending();
            pumpDesktopMessages(warned);
            m_links.reap();
            // The plug-in closes its window by posting WM_CLOSE (Escape, F12).
            if (!IsWindow(areaWindow) || m_backend.closed()) return ViewDone;
            if (m_backend.takeKeptKeyPress()) showViewpoint(browser);
            m_backend.present();
            uint64_t dueMs;
            if (desktop::nextTimerDue(dueMs)) m_backend.waitForInput(SdlBackend::Until::Time, dueMs);
            else m_backend.waitForInput(SdlBackend::Until::Forever);
        }
    }

private:
    // The viewpoint key: the viewpoint as `--at` takes it, on standard output, on the
    // clipboard and in the title.
    void showViewpoint(Browser& browser) {
        Viewpoint viewpoint;
        if (!browser.pluginViewpoint(viewpoint)) {
            say("the plug-in tells no viewpoint");
            return;
        }
        const std::string text = viewpointText(viewpoint);
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        std::string reason;
        const bool copied = m_backend.copyText(text, reason);
        if (!copied) say("cannot copy the viewpoint: " + reason);
        m_backend.setTitle(m_title + " - at " + text + (copied ? " (copied)" : ""));
    }

    SdlBackend& m_backend;
    int m_scale;
    std::string m_title;
    LinkOpener m_links;
};

#endif

}  // namespace

bool parseViewArguments(int argc, const char* const argv[], ViewOptions& options, std::string& error) {
    std::vector<std::string> operands;
    return parseCommandLine(argc, argv,
                            {CommandOption::number("--width", options.page.width, 1, LargestAreaSide),
                             CommandOption::number("--height", options.page.height, 1, LargestAreaSide),
                             CommandOption::number("--scale", options.scale, 1, LargestScale),
                             viewpointOption(options.page.viewpoint), pictureOption(options.page.picture)},
                            operands, error) &&
           singleOperand(operands, "target", options.page.target, error);
}

int runView(const ViewOptions& options) {
#ifdef KELMIRA_HAVE_SDL2
    SdlBackend backend;
    std::string reason;
    if (!backend.start(reason)) {
        say(reason + " (kelmira render needs none)");
        return ViewNoDisplay;
    }
    desktop::setBackend(&backend);
    WindowDriver driver(backend, options.scale);
    const int status = runPage(options.page, driver);
    desktop::reset();
    desktop::setBackend(nullptr);
    return status;
#else
    (void)options;
    say("this kelmira was built without SDL2, so it opens no window (kelmira render needs none)");
    return ViewNoDisplay;
#endif
}

int runViewCommand(int argc, char** argv) {
    ViewOptions options;
    options.page.modulePath = defaultModulePath();
    std::string error;
    if (!parseViewArguments(argc - 1, argv + 1, options, error)) return usageError("view", error);
    return runView(options);
}
