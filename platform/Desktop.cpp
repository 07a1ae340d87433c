// The one desktop of the process: its state and reset, the screen, cursors, message
// boxes and text formatting.
#include "platform/DesktopState.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

// Puts the state of one process-wide desktop behind free functions and Win32 entry points. Calls
// reach that state through state(), which builds it on first use with a screen sized from its
// initial configuration. Screen pixels are viewed through screenTarget(), while message boxes,
// debug text and screen changes are forwarded to the current backend. reset() empties the desktop
// and builds a new screen but leaves the backend in place. Cursor handles are the addresses of two
// static objects, so they are compared as pointers and never freed.
struct HCURSOR__ {
    desktop::CursorShape shape;
};

namespace {

constexpr int LargestScreenSide = 16384;

HCURSOR__ arrowCursor = {desktop::CursorShape::Arrow};
HCURSOR__ upArrowCursor = {desktop::CursorShape::UpArrow};

void startScreen(DesktopState& s, const desktop::Config& config) {
    s.config = config;
    // Out-of-range sizes are adjusted, not refused: 0 becomes 1 and 20000 becomes 16384, so the
    // screen has at least one pixel.
    s.config.width = std::clamp(config.width, 1, LargestScreenSide);
    s.config.height = std::clamp(config.height, 1, LargestScreenSide);
    const size_t bytes = static_cast<size_t>(s.config.width) * s.config.height * bytesPerPixel(s.config.layout);
    // The byte count is rounded up to whole four-byte elements: 18 bytes take (18 + 3) / 4 = 5.
    // Assigning can move the storage, so pointers taken from the old screen must be fetched again.
    s.screen.assign((bytes + 3) / 4, 0);
}

}  // namespace

// Made on first use and never destroyed: objects with static storage in the host or the
// module (a browser stand-in, the viewer's state) may still call the platform from their
// destructors after everything the platform could destroy at exit is gone.
DesktopState& state() {
    // The initialiser passes the new object to startScreen directly; calling state() from inside
    // it would re-enter the unfinished static initialisation.
    static DesktopState* desktopState = [] {
        DesktopState* created = new DesktopState;
        startScreen(*created, created->config);
        created->cursorShape = &arrowCursor;
        return created;
    }();
    return *desktopState;
}

PixelTarget screenTarget() {
    DesktopState& s = state();
    return {reinterpret_cast<uint8_t*>(s.screen.data()), s.config.width * bytesPerPixel(s.config.layout),
            s.config.width, s.config.height, s.config.layout};
}

void notifyScreenChanged() { state().backend->screenChanged(); }

Backend::~Backend() = default;

// A time already past changes nothing: at 500, waiting until 300 leaves the clock at 500.
void HeadlessBackend::waitUntil(uint64_t timeMs) { m_nowMs = std::max(m_nowMs, timeMs); }

int HeadlessBackend::messageBox(HWND, const char* text, const char* caption, UINT) {
    // The record keeps the text unaltered; only the line for stderr is cleaned.
    m_messageBoxes.push_back({caption, text});
    // One line per box: line breaks become spaces, other control characters (bells) go.
    std::string line = std::string(caption) + ": ";
    for (const char* c = text; *c; ++c) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and would be dropped as control characters.
        if (*c == '\n' || *c == '\r' || *c == '\t') line += ' ';
        else if (static_cast<unsigned char>(*c) >= 0x20) line += *c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
    return IDOK;
}

namespace desktop {

void reset(const Config& config) {
    DesktopState& s = state();
    // Window records are never freed, so a handle kept from before cannot name a new window.
    for (auto& window : s.windows) s.destroyedWindows.push_back(std::move(window));
    s.windows.clear();
    s.classes.clear();
    s.queue.clear();
    s.timers.clear();
    s.cursor = {0, 0};
    std::fill(std::begin(s.keyDown), std::end(s.keyDown), false);
    s.capture = nullptr;
    s.focus = nullptr;
    s.cursorShape = &arrowCursor;
    s.lastClick = {};
    for (auto it = s.dcs.begin(); it != s.dcs.end();) {
        // Only window DCs go; other kinds survive the reset. erase returns the next element, so
        // the iterator advances only in the other branch.
        if ((*it)->kind == HDC__::Kind::Window) {
            delete *it;
            it = s.dcs.erase(it);
        } else {
            ++it;
        }
    }
    startScreen(s, config);
}

// Null selects the built-in backend. Only the pointer is stored, so a backend must outlive its use
// here.
void setBackend(Backend* backend) { state().backend = backend ? backend : &state().builtInBackend; }
Backend& backend() { return *state().backend; }

int screenWidth() { return state().config.width; }
int screenHeight() { return state().config.height; }
ScreenLayout screenLayout() { return state().config.layout; }
const uint8_t* screenPixels() { return screenTarget().bytes; }
int screenPitchBytes() { return screenTarget().pitchBytes; }
uint32_t screenPixel(int x, int y) { return screenTarget().get(x, y); }
COLORREF pixelToColor(uint32_t pixel) { return colorOfPixel(state().config.layout, pixel); }

// Returns packed RGB rows for the whole requested area, with off-screen parts left black. With
// left = -2 and right = 3, each row has five pixels and the first two stay black. An inverted
// rectangle gives an empty vector.
std::vector<uint8_t> readScreenRgb(const RECT& area) {
    const int width = std::max<LONG>(0, area.right - area.left);
    const int height = std::max<LONG>(0, area.bottom - area.top);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 0);
    const PixelTarget screen = screenTarget();
    for (int y = 0; y < height; ++y) {
        const int sy = area.top + y;
        if (sy < 0 || sy >= screen.height) continue;
        for (int x = 0; x < width; ++x) {
            const int sx = area.left + x;
            if (sx < 0 || sx >= screen.width) continue;
            const COLORREF color = colorOfPixel(screen.layout, screen.get(sx, sy));
            uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = GetRValue(color);
            out[1] = GetGValue(color);
            out[2] = GetBValue(color);
        }
    }
    return rgb;
}

CursorShape cursorShape() { return state().cursorShape->shape; }

}  // namespace desktop

extern "C" {

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance) return nullptr;  // only the system's own cursors exist
    // The system names are integer identifiers cast to pointers, so they are compared and never
    // read as text.
    if (name == IDC_ARROW) return &arrowCursor;
    if (name == IDC_UPARROW) return &upArrowCursor;
    logUnsupportedOnce("LoadCursorA of a cursor other than IDC_ARROW and IDC_UPARROW");
    return nullptr;
}

// An unknown or null handle leaves the shape unchanged, which keeps the pointer valid for
// cursorShape().
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = state().cursorShape;
    if (cursor == &arrowCursor || cursor == &upArrowCursor) state().cursorShape = cursor;
    return previous;
}

// Nulls are replaced here because a backend may read both strings unchecked, as the headless one
// does.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return state().backend->messageBox(owner, text ? text : "", caption ? caption : "Error", type);
}

void OutputDebugStringA(LPCSTR text) { state().backend->debugOutput(text ? text : ""); }

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer || !format) return 0;
    va_list arguments;
    va_start(arguments, format);
    // The limit is a constant, so the caller's buffer must hold WsprintfBufferBytes bytes.
    const int length = std::vsnprintf(buffer, WsprintfBufferBytes, format, arguments);
    va_end(arguments);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf reports the untruncated length, so it is capped at the characters actually stored
    // before the terminator.
    return std::min(length, WsprintfBufferBytes - 1);
}

}  // extern "C"
