// `kelmira render`: page, then plug-in module, then desktop, then streams, then events
// (or settling), then pictures.
#include "host/RenderCommand.h"

#include "host/Browser.h"
#include "host/EventScript.h"
#include "host/Fetcher.h"
#include "host/Page.h"
#include "host/PageWindows.h"
#include "host/PluginModule.h"
#include "host/PluginRun.h"
#include "host/Shot.h"
#include "host/TempFolder.h"
#include "host/Trace.h"
#include "host/Url.h"
#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr int DefaultWidth = 640;
constexpr int DefaultHeight = 480;
constexpr int LargestSide = 4096;
constexpr std::streamsize LargestPageBytes = 16 << 20;
constexpr uint64_t SettleMs = 1200;
constexpr const char* Usage =
    "usage: kelmira render TARGET --out FRAME.png [--width W] [--height H] [--events FILE] [--trace]";

void say(const std::string& line) { std::fprintf(stderr, "kelmira: %s\n", line.c_str()); }

bool readFile(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream read;
    read << file.rdbuf();
    contents = read.str();
    return !file.bad() && static_cast<std::streamsize>(contents.size()) <= LargestPageBytes;
}

bool side(const char* text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno || end == text || *end || parsed < 1 || parsed > LargestSide) return false;
    value = static_cast<int>(parsed);
    return true;
}

// A size written in a tag: its leading whole number ("100%" counts as 100), when usable.
bool tagSide(const std::string* text, int& value) {
    if (!text) return false;
    const long parsed = std::strtol(text->c_str(), nullptr, 10);
    if (parsed < 1 || parsed > LargestSide) return false;
    value = static_cast<int>(parsed);
    return true;
}

struct Page {
    Url url;
    std::string html;
};

// The target as a page: a page read as it is, or a scene file with the page the host
// writes around it.
bool readTarget(const RenderOptions& options, const PluginModule& module, Fetcher& fetcher, Page& page) {
    const std::string& target = options.target;
    const bool remote = target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
    std::string location = target;
    if (!remote) {
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(target.c_str(), nullptr), std::free);
        if (!resolved) {
            say("cannot read " + target + ": no such file");
            return false;
        }
        location = fileUrlOf(resolved.get());
    }
    if (!resolveUrl(location, location, page.url)) {
        say("cannot read " + target + ": it is not a valid URL");
        return false;
    }
    if (pathHasExtension(page.url.text, module.extension)) {
        const std::string& text = page.url.text;
        const size_t end = std::min(text.find_first_of("?#"), text.size());
        const std::string source = text.substr(text.rfind('/', end) + 1);
        page.html = scenePage(source, options.width ? options.width : DefaultWidth,
                              options.height ? options.height : DefaultHeight);
        return true;
    }
    std::string path = page.url.path, reason;
    if (remote && !fetcher.fetch(page.url, path, reason)) {
        say("cannot read " + page.url.text + ": " + reason);
        return false;
    }
    if (!readFile(path, page.html)) {
        say("cannot read " + target + ": not a readable page of at most 16 MB");
        return false;
    }
    return true;
}

class Session : public EventPlayer {
public:
    Session(Browser& browser, const RECT& area) : m_browser(browser), m_area(area) {}

    void pump() {
        if (desktop::pumpMessages() < 0) warnUnsettled();
        traceCursor();
    }

    // Moves time on, delivering pending files first and every timer at the moment it falls
    // due, with the files each of them asks for.
    void advance(uint64_t durationMs) override {
        if (!desktop::runFor(durationMs, [this] { m_browser.deliverPending(); })) warnUnsettled();
        traceCursor();
    }

    void moveTo(int x, int y) override {
        desktop::moveMouse(m_area.left + x, m_area.top + y);
        pump();
    }
    static desktop::Button desktopButton(Event::Button button) {
        switch (button) {
        case Event::Button::Left: return desktop::Button::Left;
        case Event::Button::Right: return desktop::Button::Right;
        case Event::Button::Middle: return desktop::Button::Middle;
        }
        return desktop::Button::Left;
    }
    void press(Event::Button button) override {
        desktop::pressButton(desktopButton(button));
        pump();
    }
    void release(Event::Button button) override {
        desktop::releaseButton(desktopButton(button));
        pump();
    }
    void key(int virtualKey, bool control) override {
        if (control) desktop::pressKey(VK_CONTROL);
        pump();
        desktop::pressKey(virtualKey);
        pump();
        desktop::releaseKey(virtualKey);
        pump();
        if (control) desktop::releaseKey(VK_CONTROL);
        pump();
    }

    bool shot(const std::string& path) override {
        std::string reason;
        if (writeShot(path, m_area, reason)) return true;
        say("cannot write " + path + ": " + reason);
        return false;
    }

private:
    void warnUnsettled() {
        if (!m_warned) say("the plug-in's window keeps asking for messages; going on");
        m_warned = true;
    }

    Browser& m_browser;
    RECT m_area;
    bool m_warned = false;
};

// Message boxes as the headless desktop shows them, and as trace lines.
class TracingBackend : public HeadlessBackend {
public:
    int messageBox(HWND owner, const char* text, const char* caption, UINT type) override {
        std::string line = text ? text : "";
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        traceLine("messagebox %s: %s", caption ? caption : "", line.c_str());
        return HeadlessBackend::messageBox(owner, text, caption, type);
    }
};

// Without a driver: the events (or settling), then the picture.
int render(const RenderOptions& options, const std::vector<Event>& events, PageDriver* driver) {
    PluginModule module;
    std::string reason;
    if (!module.load(options.modulePath, reason)) {
        say("the plug-in could not start: cannot load " + options.modulePath + ": " + reason);
        return RenderPluginFailed;
    }
    TempFolder folder;
    if (!folder.ok()) {
        say("cannot make a private temporary folder");
        return RenderBadTarget;
    }
    Fetcher fetcher(folder);
    Page page;
    if (!readTarget(options, module, fetcher, page)) return RenderBadTarget;
    PluginTag tag;
    if (!findPluginTag(page.html, module.mimeType, module.extension, tag)) {
        say(page.url.text + " holds no plug-in tag for " + module.mimeType + " or ." + module.extension + " files");
        return RenderBadTarget;
    }
    if (tag.source.empty()) {
        say("the plug-in tag of " + page.url.text + " names no file");
        return RenderBadTarget;
    }

    // The area's size: the command's, else the tag's, else the default. A size given to the
    // command is written into the tag too, so that the plug-in reads the same.
    int width = DefaultWidth, height = DefaultHeight;
    for (auto& [name, value] : tag.attributes) {
        if (options.width && tag.attribute("width") == &value) value = std::to_string(options.width);
        if (options.height && tag.attribute("height") == &value) value = std::to_string(options.height);
    }
    if (options.width) width = options.width;
    else if (!tagSide(tag.attribute("width"), width) && tag.attribute("width"))
        say("the tag's width is not usable; the area is " + std::to_string(DefaultWidth) + " wide");
    if (options.height) height = options.height;
    else if (!tagSide(tag.attribute("height"), height) && tag.attribute("height"))
        say("the tag's height is not usable; the area is " + std::to_string(DefaultHeight) + " high");

    desktop::Config config;
    config.width = std::max(config.width, width + 2 * PageMargin);
    config.height = std::max(config.height, height + 2 * PageMargin);
    desktop::reset(config);
    HWND area = openPageWindows(width, height).area;
    SetFocus(area);
    const RECT areaOnScreen = {PageMargin, PageMargin, PageMargin + width, PageMargin + height};

    Browser browser(fetcher, page.url);
    if (driver)
        if (const int status = driver->prepare(browser, areaOnScreen, page.url)) return status;
    Session session(browser, areaOnScreen);
    int status = RenderDone;
    {
        PluginRun run({module.getEntryPoints, module.initialize, module.shutdown}, browser);
        const std::string type = tag.type.empty() ? module.mimeType : tag.type;
        if (!run.start(tag.attributes, type, area, PageMargin, PageMargin, width, height, reason)) {
            say("the plug-in could not start: " + reason);
            return RenderPluginFailed;
        }
        session.pump();
        if (!browser.deliverSource(tag.source, type)) {
            status = RenderBadTarget;
        } else {
            session.pump();
            // A plug-in that cannot start destroys its window (its message box said why).
            if (!IsWindow(area)) {
                say(driver ? "the plug-in could not start"
                           : "the plug-in could not start; " + options.out + " shows its area as it was left");
                status = RenderPluginFailed;
            } else if (driver) {
                status = driver->drive(browser, area);
            } else if (!events.empty()) {
                if (!playEvents(events, session)) status = RenderBadArguments;
            } else {
                session.advance(0);
                session.advance(SettleMs);
            }
        }
        if (!driver && !session.shot(options.out) && status == RenderDone) status = RenderBadArguments;
    }
    return status;
}

}  // namespace

bool parseRenderArguments(int argc, const char* const argv[], RenderOptions& options, std::string& error) {
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--out" || argument == "--events" || argument == "--width" || argument == "--height") {
            if (!hasValue) {
                error = argument + " needs a value";
                return false;
            }
            const char* value = argv[++i];
            if (argument == "--out") options.out = value;
            else if (argument == "--events") options.eventsFile = value;
            else if (!side(value, argument == "--width" ? options.width : options.height)) {
                error = argument + " takes a whole number from 1 to " + std::to_string(LargestSide);
                return false;
            }
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument.rfind("--", 0) == 0) {
            error = "unknown option " + argument;
            return false;
        } else if (options.target.empty()) {
            options.target = argument;
        } else {
            error = "one target only; " + argument + " is a second";
            return false;
        }
    }
    if (options.target.empty()) error = "no target given";
    else if (options.out.empty()) error = "--out FRAME.png is needed";
    return error.empty();
}

int runRender(const RenderOptions& options) {
    std::vector<Event> events;
    if (!options.eventsFile.empty()) {
        std::string text, error;
        if (!readFile(options.eventsFile, text)) {
            say("cannot read the events file " + options.eventsFile);
            return RenderBadArguments;
        }
        if (!parseEvents(text, events, error)) {
            say("events file " + options.eventsFile + ", " + error);
            return RenderBadArguments;
        }
    }
    TracingBackend backend;
    desktop::setBackend(&backend);
    setTracing(options.trace);
    const int status = render(options, events, nullptr);
    setTracing(false);
    desktop::reset();
    desktop::setBackend(nullptr);
    return status;
}

int runPage(const RenderOptions& options, PageDriver& driver) { return render(options, {}, &driver); }

int renderCommand(int argc, const char* const argv[]) {
    RenderOptions options;
    options.modulePath = KELMIRA_MODULE_PATH;
    std::string error;
    if (!parseRenderArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "kelmira render: %s\n%s\n", error.c_str(), Usage);
        return RenderBadArguments;
    }
    return runRender(options);
}
