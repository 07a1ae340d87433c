// The desktop's state, private to platform/: windows and their classes, the message
// queue, timers, input state, the screen and the live GDI objects. One instance per
// process, reached through state().
#pragma once

#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"
#include "platform/Pixels.h"
#include "platform/Win32.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
};

struct HWND__ {
    WindowClass* windowClass = nullptr;
    HWND parent = nullptr;
    RECT rect = {};  // in the parent's client coordinates; a top-level window's in screen coordinates
    WNDPROC procedure = nullptr;
    std::map<std::string, HANDLE> properties;
    bool hasUpdate = false;
    bool erase = false;
    RECT update = {};  // bounding rectangle of everything invalidated, client coordinates
};

struct Timer {
    HWND window;
    UINT_PTR id;
    uint64_t periodMs;
    uint64_t dueMs;
    TIMERPROC callback;
    bool pending;
    uint64_t order;  // setting order: ties between timers due together go to the older one
};

// A bitmap of 16-bit pixels in the desktop's 16-bit layout (5-6-5 on a 32-bit desktop).
struct HBITMAP__ {
    int width = 0;
    int height = 0;
    desktop::ScreenLayout layout = desktop::ScreenLayout::Rgb565;
    std::unique_ptr<uint32_t[]> pixels;
    HDC selectedInto = nullptr;
};

class Surface;

struct HDC__ {
    enum class Kind { Window, Surface, Memory } kind = Kind::Memory;
    HWND window = nullptr;        // Window: whose client area (BeginPaint, GetDC)
    Surface* surface = nullptr;   // Surface: whose pixels
    HBITMAP bitmap = nullptr;     // Memory: the selected bitmap
    HBITMAP defaultBitmap = nullptr;
};

struct DesktopState {
    desktop::Config config;
    std::vector<uint32_t> screen;  // the screen's pixels, in four-byte words (see newPixelStorage)

    std::vector<std::unique_ptr<WindowClass>> classes;
    std::vector<std::unique_ptr<HWND__>> windows;  // live windows in creation order
    std::vector<std::unique_ptr<HWND__>> destroyedWindows;
    std::deque<MSG> queue;
    std::vector<Timer> timers;
    uint64_t timerOrder = 0;

    POINT cursor = {0, 0};
    bool keyDown[256] = {};
    HWND capture = nullptr;
    HWND focus = nullptr;
    HCURSOR cursorShape = nullptr;
    struct Click { UINT button = 0; uint64_t timeMs = 0; POINT at = {}; HWND window = nullptr; bool armed = false; } lastClick;

    std::set<HDC> dcs;
    std::set<HBITMAP> bitmaps;
    std::set<Surface*> surfaces;

    HeadlessBackend builtInBackend;
    Backend* backend = &builtInBackend;
};

DesktopState& state();

// The live window behind a handle, or null for a handle that is no window (any more).
HWND liveWindow(HWND window);
// A window's client area in screen coordinates.
RECT clientRectOnScreen(HWND window);
// The visible part of a window's client area on the screen, in screen coordinates:
// clipped by its ancestors' client areas and the screen.
RECT visibleClientOnScreen(HWND window);
bool rectEmpty(const RECT& rect);
RECT intersect(const RECT& a, const RECT& b);

// Logs an unsupported call or value once per kind, on standard error.
void logUnsupportedOnce(const char* what);

// Dispatches one message to a window's procedure (or a timer's callback).
LRESULT deliver(const MSG& message);

// Drops what refers to a window being destroyed: its timers, queued messages, capture, focus.
void forgetWindowMessages(HWND window);

// Pixel targets of GDI and DirectDraw.
PixelTarget screenTarget();
void notifyScreenChanged();

// Device contexts of a window's client area on the screen, made by BeginPaint and GetDC.
HDC createWindowDC(HWND window);
