// Input as a user gives it: the cursor, the mouse buttons and the keys become the
// messages a Win32 desktop queues, and the state that GetAsyncKeyState, GetCursorPos and
// the capture calls report.
#include "platform/DesktopState.h"

#include <cstdlib>

namespace {

// Two presses make a double click when they are this close in time and place.
constexpr uint64_t DoubleClickMs = 500;
constexpr int DoubleClickSlop = 2;

bool contains(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

int depth(HWND window) {
    int d = 0;
    for (HWND w = window->parent; w; w = w->parent) ++d;
    return d;
}

// The deepest window whose visible client area holds the point; of equals, the newest.
HWND windowAt(POINT point) {
    HWND found = nullptr;
    for (auto& window : state().windows)
        if (contains(visibleClientOnScreen(window.get()), point) && (!found || depth(window.get()) >= depth(found)))
            found = window.get();
    return found;
}

HWND mouseTarget() { return state().capture ? state().capture : windowAt(state().cursor); }

WPARAM buttonFlags() {
    const bool* down = state().keyDown;
    return (down[VK_LBUTTON] ? MK_LBUTTON : 0) | (down[VK_RBUTTON] ? MK_RBUTTON : 0) |
           (down[VK_MBUTTON] ? MK_MBUTTON : 0) | (down[VK_SHIFT] ? MK_SHIFT : 0) |
           (down[VK_CONTROL] ? MK_CONTROL : 0);
}

LPARAM clientPoint(HWND window) {
    POINT point = state().cursor;
    ScreenToClient(window, &point);
    return MAKELPARAM(point.x, point.y);
}

int virtualKeyOf(desktop::Button button) {
    switch (button) {
    case desktop::Button::Left: return VK_LBUTTON;
    case desktop::Button::Right: return VK_RBUTTON;
    case desktop::Button::Middle: return VK_MBUTTON;
    }
    return VK_LBUTTON;
}

// Down, up and double-click messages of a button, in that order.
struct ButtonMessages { UINT down, up, doubleClick; };
ButtonMessages messagesOf(desktop::Button button) {
    switch (button) {
    case desktop::Button::Left: return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    case desktop::Button::Right: return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    case desktop::Button::Middle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    }
    return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
}

}  // namespace

namespace desktop {

void moveMouse(int x, int y) {
    DesktopState& s = state();
    s.cursor = {x < 0 ? 0 : (x >= s.config.width ? s.config.width - 1 : x),
                y < 0 ? 0 : (y >= s.config.height ? s.config.height - 1 : y)};
    HWND target = mouseTarget();
    if (!target) return;
    // While the mouse is captured, the cursor belongs to the capturing window and no
    // WM_SETCURSOR is asked for.
    if (!s.capture)
        PostMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    PostMessageA(target, WM_MOUSEMOVE, buttonFlags(), clientPoint(target));
}

void pressButton(Button button) {
    DesktopState& s = state();
    s.keyDown[virtualKeyOf(button)] = true;
    HWND target = mouseTarget();
    if (!target) return;
    const ButtonMessages messages = messagesOf(button);
    const uint64_t now = s.backend->nowMs();
    DesktopState::Click& last = s.lastClick;
    const bool second = last.armed && last.button == messages.down && last.window == target &&
                        now - last.timeMs <= DoubleClickMs && std::abs(s.cursor.x - last.at.x) <= DoubleClickSlop &&
                        std::abs(s.cursor.y - last.at.y) <= DoubleClickSlop;
    // Only a class that asks for double clicks gets them; others see two plain presses.
    if (second && (target->windowClass->style & CS_DBLCLKS)) {
        last = {};
        PostMessageA(target, messages.doubleClick, buttonFlags(), clientPoint(target));
        return;
    }
    last = {messages.down, now, s.cursor, target, true};
    PostMessageA(target, messages.down, buttonFlags(), clientPoint(target));
}

void releaseButton(Button button) {
    state().keyDown[virtualKeyOf(button)] = false;
    HWND target = mouseTarget();
    if (target) PostMessageA(target, messagesOf(button).up, buttonFlags(), clientPoint(target));
}

void pressKey(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return;
    state().keyDown[virtualKey] = true;
    if (state().focus) PostMessageA(state().focus, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
}

void releaseKey(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return;
    state().keyDown[virtualKey] = false;
    // Bits 30 and 31 of a key-up's lparam: the key was down and is being released.
    if (state().focus) PostMessageA(state().focus, WM_KEYUP, static_cast<WPARAM>(virtualKey), 0xC0000001);
}

}  // namespace desktop

extern "C" {

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    return state().keyDown[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    *point = state().cursor;
    return TRUE;
}

HWND SetCapture(HWND window) {
    if (!liveWindow(window)) return nullptr;
    HWND previous = state().capture;
    state().capture = window;
    return previous;
}

BOOL ReleaseCapture() {
    state().capture = nullptr;
    return TRUE;
}

HWND GetCapture() { return state().capture; }

HWND SetFocus(HWND window) {
    if (window && !liveWindow(window)) return nullptr;
    HWND previous = state().focus;
    state().focus = window;
    return previous;
}

HWND GetFocus() { return state().focus; }

}  // extern "C"
