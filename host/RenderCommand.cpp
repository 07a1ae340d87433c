// `kelmira render`: page, then plug-in module, then desktop, then streams, then events
// (or settling), then pictures.
#include "host/RenderCommand.h"

#include "host/Browser.h"
#include "host/EventScript.h"
#include "host/Fetcher.h"
#include "host/Page.h"
#include "host/PluginModule.h"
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
constexpr int PageMargin = 8;                         // where the plug-in area sits in the page window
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

// The browser's own drawing of the page and of the plug-in area before (or without) the
// plug-in: white.
LRESULT CALLBACK paintWhite(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    PatBlt(dc, 0, 0, client.right, client.bottom, WHITENESS);
    EndPaint(window, &paint);
    return 0;
}

HWND makeWindow(const char* className, HWND parent, int x, int y, int width, int height) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = paintWhite;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, className, "", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, x, y, width,
                                  height, parent, nullptr, nullptr, nullptr);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return window;
}

class Session {
public:
    Session(Browser& browser, const RECT& area) : m_browser(browser), m_area(area) {}

    void pump() {
        if (desktop::pumpMessages() < 0) warnUnsettled();
        traceCursor();
    }

    // Moves time on, delivering pending files first and every timer at the moment it falls
    // due, with the files each of them asks for.
    void advance(uint64_t durationMs) {
        if (!desktop::runFor(durationMs, [this] { m_browser.deliverPending(); })) warnUnsettled();
        traceCursor();
    }

    void moveTo(int x, int y) {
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
    void press(desktop::Button button) {
        desktop::pressButton(button);
        pump();
    }
    void release(desktop::Button button) {
        desktop::releaseButton(button);
        pump();
    }
    void key(int virtualKey, bool control) {
        if (control) desktop::pressKey(VK_CONTROL);
        pump();
        desktop::pressKey(virtualKey);
        pump();
        desktop::releaseKey(virtualKey);
        pump();
        if (control) desktop::releaseKey(VK_CONTROL);
        pump();
    }

    bool shot(const std::string& path) {
        std::string reason;
        if (writeShot(path, m_area, reason)) return true;
        say("cannot write " + path + ": " + reason);
        return false;
    }

    // Plays the script; false when a picture could not be written.
    bool play(const std::vector<Event>& events) {
        bool written = true;
        for (const Event& event : events) {
            switch (event.kind) {
            case Event::Kind::Wait: advance(static_cast<uint64_t>(event.waitMs)); break;
            case Event::Kind::Move: moveTo(event.x, event.y); break;
            case Event::Kind::Press: press(desktopButton(event.button)); break;
            case Event::Kind::Release: release(desktopButton(event.button)); break;
            case Event::Kind::Key: key(event.virtualKey, event.control); break;
            case Event::Kind::DoubleClick:
                moveTo(event.x, event.y);
                for (int click = 0; click < 2; ++click) {
                    press(desktop::Button::Left);
                    release(desktop::Button::Left);
                }
                break;
            case Event::Kind::Shot: written = shot(event.file) && written; break;
            }
        }
        return written;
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

// The plug-in's instance from creation to destruction, with the module's start and end.
class PluginRun {
public:
    PluginRun(PluginModule& module, Browser& browser) : m_module(module), m_browser(browser) {}
    ~PluginRun() {
        m_browser.breakOff();
        if (m_created) m_plugin.destroy(&m_instance, nullptr);
        if (m_initialized) m_module.shutdown();
    }

    bool start(const PluginTag& tag, const std::string& type, HWND area, int width, int height) {
        m_plugin.size = sizeof m_plugin;
        NPError error = m_module.getEntryPoints(&m_plugin);
        if (error != NPERR_NO_ERROR) return failed("NP_GetEntryPoints", error);
        if (!m_plugin.newp || !m_plugin.destroy || !m_plugin.setwindow || !m_plugin.newstream ||
            !m_plugin.destroystream || !m_plugin.asfile) {
            say("the plug-in could not start: its function table lacks entries");
            return false;
        }
        error = m_module.initialize(m_browser.functions());
        m_initialized = true;
        if (error != NPERR_NO_ERROR) return failed("NP_Initialize", error);
        m_browser.attach(&m_plugin, &m_instance);

        // The tag's attributes, in its own order.
        for (const auto& [name, value] : tag.attributes) {
            m_names.push_back(name);
            m_values.push_back(value);
        }
        std::vector<char*> argn, argv;
        for (size_t i = 0; i < m_names.size() && i < INT16_MAX; ++i) {
            argn.push_back(m_names[i].data());
            argv.push_back(m_values[i].data());
        }
        m_type = type;
        error = m_plugin.newp(m_type.data(), &m_instance, NP_EMBED, static_cast<int16>(argn.size()), argn.data(),
                              argv.data(), nullptr);
        if (error != NPERR_NO_ERROR) return failed("NPP_New", error);
        m_created = true;

        m_window.window = area;
        m_window.x = PageMargin;
        m_window.y = PageMargin;
        m_window.width = static_cast<uint32>(width);
        m_window.height = static_cast<uint32>(height);
        m_window.clipRect = {0, 0, static_cast<uint16>(height), static_cast<uint16>(width)};
        error = m_plugin.setwindow(&m_instance, &m_window);
        if (error != NPERR_NO_ERROR) return failed("NPP_SetWindow", error);
        return true;
    }

private:
    bool failed(const char* entry, NPError error) {
        say("the plug-in could not start: " + std::string(entry) + " returned error " + std::to_string(error));
        return false;
    }

    PluginModule& m_module;
    Browser& m_browser;
    NPPluginFuncs m_plugin = {};
    NPP_t m_instance = {};
    NPWindow m_window = {};
    std::vector<std::string> m_names, m_values;
    std::string m_type;
    bool m_initialized = false;
    bool m_created = false;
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
    HWND pageWindow = makeWindow("KelmiraPage", nullptr, 0, 0, width + 2 * PageMargin, height + 2 * PageMargin);
    HWND area = makeWindow("KelmiraPluginArea", pageWindow, PageMargin, PageMargin, width, height);
    SetFocus(area);
    const RECT areaOnScreen = {PageMargin, PageMargin, PageMargin + width, PageMargin + height};

    Browser browser(fetcher, page.url);
    if (driver)
        if (const int status = driver->prepare(browser, areaOnScreen, page.url)) return status;
    Session session(browser, areaOnScreen);
    int status = RenderDone;
    {
        PluginRun run(module, browser);
        const std::string type = tag.type.empty() ? module.mimeType : tag.type;
        if (!run.start(tag, type, area, width, height)) return RenderPluginFailed;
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
                if (!session.play(events)) status = RenderBadArguments;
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
