// kelmira-host: plays a browser for NPKelmira.dll on Windows (or wine) as `kelmira render`
// does for the Linux module, so that the tests can compare their frames.
//
//   kelmira-host MODULE.dll SCENE.cfg --out FRAME.ppm [--width W] [--height H] [--events FILE]
//
// Module (its version resource, then its entry points), then windows, then the instance,
// then the scene file and the files it asks for, then events (or settling), then pictures.
#include "host/EventScript.h"
#include "host/win32/FolderBrowser.h"
#include "host/win32/HostSession.h"
#include "host/win32/ModuleFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr int DefaultWidth = 640;
constexpr int DefaultHeight = 480;
constexpr int LargestSide = 4096;
constexpr int PageMargin = 8;  // where the plug-in area sits in the page window
constexpr DWORD SettleMs = 1200;

enum Status : int { Done = 0, BadArguments = 2, BadTarget = 3, PluginFailed = 4 };

struct Options {
    std::string module, scene, out, events;
    int width = DefaultWidth, height = DefaultHeight;
};

void say(const std::string& line) { std::fprintf(stderr, "kelmira-host: %s\n", line.c_str()); }

int fail(int status, const std::string& line) {
    say(line);
    return status;
}

bool side(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end || parsed < 1 || parsed > LargestSide) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseArguments(int argc, char* argv[], Options& options, std::string& error) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" || argument == "--events" || argument == "--width" || argument == "--height") {
            if (i + 1 == argc) return error = argument + " needs a value", false;
            const char* value = argv[++i];
            if (argument == "--out") options.out = value;
            else if (argument == "--events") options.events = value;
            else if (!side(value, argument == "--width" ? options.width : options.height))
                return error = argument + " takes a whole number from 1 to " + std::to_string(LargestSide), false;
        } else if (argument.rfind("--", 0) == 0) {
            return error = "unknown option " + argument, false;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) return error = "give the module and one scene file", false;
    options.module = positional[0];
    options.scene = positional[1];
    if (options.out.empty()) return error = "--out FRAME.ppm is needed", false;
    return true;
}

// True when the file name ends in one of the extensions ("cfg" or "a|b"), in any case.
bool hasExtension(const std::string& name, const std::string& extensions) {
    std::stringstream list(extensions);
    for (std::string extension; std::getline(list, extension, '|');) {
        const std::string ending = "." + extension;
        if (name.size() > ending.size() && lstrcmpiA(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0)
            return true;
    }
    return false;
}

// The browser's own drawing of the page and of the plug-in area before the plug-in: white.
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
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    // The page is a plain window without a frame, so its client area starts at its corner.
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    HWND window = CreateWindowExA(0, className, "", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    UpdateWindow(window);
    return window;
}

// The plug-in's instance from creation to destruction, with the module's start and end.
class PluginRun {
public:
    PluginRun(ModuleFile& module, FolderBrowser& browser) : m_module(module), m_browser(browser) {}
    ~PluginRun() {
        m_browser.breakOff();
        if (m_created) m_plugin.destroy(&m_instance, nullptr);
        if (m_initialized) m_module.shutdown();
    }

    bool start(const std::string& source, HWND area, int width, int height) {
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

        // The tag a page of old would hold: <embed src="..." width="..." height="...">.
        m_values = {source, std::to_string(width), std::to_string(height)};
        char* argn[] = {const_cast<char*>("src"), const_cast<char*>("width"), const_cast<char*>("height")};
        char* argv[] = {m_values[0].data(), m_values[1].data(), m_values[2].data()};
        m_type = m_module.mimeType;
        error = m_plugin.newp(m_type.data(), &m_instance, NP_EMBED, 3, argn, argv, nullptr);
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

    ModuleFile& m_module;
    FolderBrowser& m_browser;
    NPPluginFuncs m_plugin = {};
    NPP_t m_instance = {};
    NPWindow m_window = {};
    std::vector<std::string> m_values;
    std::string m_type;
    bool m_initialized = false;
    bool m_created = false;
};

int run(const Options& options, const std::vector<Event>& events) {
    ModuleFile module;
    std::string reason;
    if (!module.load(options.module, reason))
        return fail(PluginFailed, "the plug-in could not start: cannot load " + options.module + ": " + reason);
    if (!hasExtension(options.scene, module.fileExtents))
        return fail(BadTarget, options.scene + " is no ." + module.fileExtents + " file");
    char full[MAX_PATH];
    char* name = nullptr;
    if (!GetFullPathNameA(options.scene.c_str(), sizeof full, full, &name) || !name)
        return fail(BadTarget, "cannot read " + options.scene);
    const std::string source = name;
    FolderBrowser browser(std::string(full, name - full - 1));

    HWND page = makeWindow("KelmiraPage", nullptr, 0, 0, options.width + 2 * PageMargin,
                           options.height + 2 * PageMargin);
    HWND area = makeWindow("KelmiraPluginArea", page, PageMargin, PageMargin, options.width, options.height);
    SetFocus(area);
    HostSession session(browser, area);
    int status = Done;
    {
        PluginRun plugin(module, browser);
        if (!plugin.start(source, area, options.width, options.height)) return PluginFailed;
        session.pump();
        if (!browser.deliverSource(source, module.mimeType)) {
            status = BadTarget;
        } else {
            session.pump();
            // A plug-in that cannot start destroys its window (its message box said why),
            // which leaves no area to picture.
            if (!IsWindow(area)) {
                say("the plug-in could not start; no picture is written");
                status = PluginFailed;
            } else if (!events.empty()) {
                if (!session.play(events)) status = BadArguments;
            } else {
                session.advance(0);
                session.advance(SettleMs);
            }
        }
        if (IsWindow(area) && !session.shot(options.out) && status == Done) status = BadArguments;
    }
    DestroyWindow(page);
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "kelmira-host: %s\nusage: kelmira-host MODULE.dll SCENE.cfg --out FRAME.ppm "
                             "[--width W] [--height H] [--events FILE]\n", error.c_str());
        return BadArguments;
    }
    std::vector<Event> events;
    if (!options.events.empty()) {
        std::ifstream file(options.events, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file) return fail(BadArguments, "cannot read the events file " + options.events);
        if (!parseEvents(text.str(), events, error))
            return fail(BadArguments, "events file " + options.events + ", " + error);
    }
    return run(options, events);
}
