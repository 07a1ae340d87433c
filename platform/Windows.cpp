// Window classes and windows: creation and destruction, procedures and their chaining,
// class styles, properties and coordinates.
#include "platform/DesktopState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the desktop's window classes and windows in the shared state() and answers the Win32 calls
// on them. RegisterClassA records a class, CreateWindowExA makes a window that copies its
// procedure, and DestroyWindow tells that procedure and then retires the record. Handles are raw
// pointers to those records, so the calls that read or change a window first pass it through
// liveWindow; CallWindowProcA and the rectangle helpers do not. Positions are stored relative to
// the parent and summed up the parent chain when screen coordinates are needed.
WindowClass* findClass(LPCSTR name) {
    if (!name) return nullptr;
    for (auto& windowClass : state().classes)
        if (windowClass->name == name) return windowClass.get();
    return nullptr;
}

// Client coordinates of a window's origin on the screen: the sum of its own and its
// ancestors' positions.
POINT clientOrigin(HWND window) {
    POINT origin = {0, 0};
    // rect is relative to the parent, so a child at (10, 20) in a top-level window at (100, 50)
    // has its origin at (110, 70). A top-level window has no parent, which ends the walk.
    for (HWND w = window; w; w = w->parent) {
        origin.x += w->rect.left;
        origin.y += w->rect.top;
    }
    return origin;
}

}  // namespace

// Compares addresses without reading through the handle, so a stale or arbitrary value can be
// tested. A destroyed window fails, as its record has left windows.
HWND liveWindow(HWND window) {
    if (!window) return nullptr;
    for (auto& w : state().windows)
        if (w.get() == window) return window;
    return nullptr;
}

bool rectEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

RECT intersect(const RECT& a, const RECT& b) {
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    // Disjoint inputs give crossed edges: {0, 0, 10, 10} and {20, 5, 30, 15} yield left 20 and
    // right 10, which becomes all zeros.
    if (rectEmpty(r)) r = {0, 0, 0, 0};
    return r;
}

RECT clientRectOnScreen(HWND window) {
    const POINT origin = clientOrigin(window);
    return {origin.x, origin.y, origin.x + (window->rect.right - window->rect.left),
            origin.y + (window->rect.bottom - window->rect.top)};
}

RECT visibleClientOnScreen(HWND window) {
    RECT visible = {0, 0, state().config.width, state().config.height};
    // Every ancestor clips too. Once the result is empty it stays zero, as further intersections
    // cannot widen it.
    for (HWND w = window; w; w = w->parent) visible = intersect(visible, clientRectOnScreen(w));
    return visible;
}

void logUnsupportedOnce(const char* what) {
    static std::set<std::string> logged;
    if (logged.insert(what).second) std::fprintf(stderr, "platform: %s is not supported\n", what);
}

extern "C" {

WORD RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    if (findClass(windowClass->lpszClassName)) return 0;  // a class name is registered once
    auto registered = std::make_unique<WindowClass>();
    registered->name = windowClass->lpszClassName;
    registered->style = windowClass->style;
    registered->procedure = windowClass->lpfnWndProc;
    // The container owns classes through unique_ptr, so the WindowClass pointers held by windows
    // stay valid when it grows.
    state().classes.push_back(std::move(registered));
    return static_cast<WORD>(state().classes.size());
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD style, int x, int y, int width, int height, HWND parent,
                     HMENU, HINSTANCE, LPVOID) {
    WindowClass* windowClass = findClass(className);
    if (!windowClass || width < 0 || height < 0) return nullptr;
    if ((style & WS_CHILD) && !liveWindow(parent)) return nullptr;
    auto window = std::make_unique<HWND__>();
    window->windowClass = windowClass;
    // Without WS_CHILD the given parent is dropped, so x and y are screen coordinates.
    window->parent = (style & WS_CHILD) ? parent : nullptr;
    window->rect = {x, y, x + width, y + height};
    window->procedure = windowClass->procedure;
    HWND handle = window.get();
    state().windows.push_back(std::move(window));
    return handle;
}

BOOL DestroyWindow(HWND window) {
    if (!liveWindow(window)) return FALSE;
    // Children go first, as their parent's client area disappears with it.
    std::vector<HWND> children;
    // Handles are collected first because the recursive calls erase from windows and would break
    // this iteration.
    for (auto& w : state().windows)
        if (w->parent == window) children.push_back(w.get());
    for (HWND child : children) DestroyWindow(child);
    if (!liveWindow(window)) return TRUE;  // a child's WM_DESTROY may have destroyed us already
    // The window is still live here, so its procedure can read its properties and coordinates. It
    // may also destroy windows itself, hence the second check afterwards.
    CallWindowProcA(window->procedure, window, WM_DESTROY, 0, 0);
    if (!liveWindow(window)) return TRUE;
    forgetWindowMessages(window);
    // The record is kept until the desktop is reset, so that a stale handle never names a
    // newer window and a procedure still running for this window touches valid memory.
    auto& windows = state().windows;
    // Looked up only now, since erasures during the callbacks would have invalidated an earlier
    // iterator.
    auto found = std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w.get() == window; });
    state().destroyedWindows.push_back(std::move(*found));
    windows.erase(found);
    return TRUE;
}

BOOL IsWindow(HWND window) { return liveWindow(window) ? TRUE : FALSE; }

DWORD GetClassLongA(HWND window, int index) {
    if (!liveWindow(window)) return 0;
    if (index != GCL_STYLE) {
        logUnsupportedOnce("GetClassLongA index other than GCL_STYLE");
        return 0;
    }
    return window->windowClass->style;
}

DWORD SetClassLongA(HWND window, int index, LONG value) {
    if (!liveWindow(window)) return 0;
    if (index != GCL_STYLE) {
        logUnsupportedOnce("SetClassLongA index other than GCL_STYLE");
        return 0;
    }
    const DWORD previous = window->windowClass->style;
    // The style belongs to the shared class, so this changes it for every window of that class.
    window->windowClass->style = static_cast<UINT>(value);
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    if (!liveWindow(window)) return 0;
    if (index != GWLP_WNDPROC) {
        logUnsupportedOnce("GetWindowLongPtrA index other than GWLP_WNDPROC");
        return 0;
    }
    return reinterpret_cast<LONG_PTR>(window->procedure);
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    if (!liveWindow(window)) return 0;
    if (index != GWLP_WNDPROC) {
        logUnsupportedOnce("SetWindowLongPtrA index other than GWLP_WNDPROC");
        return 0;
    }
    if (!value) return 0;  // a window always has a procedure
    const LONG_PTR previous = reinterpret_cast<LONG_PTR>(window->procedure);
    // Affects this window alone; the class keeps its own procedure for windows created later.
    window->procedure = reinterpret_cast<WNDPROC>(value);
    return previous;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!procedure) return 0;
    return procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Painting nothing still marks the area as painted; on Windows an unanswered WM_PAINT
        // would be sent again and again.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return FALSE;
    default:
        (void)wParam;
        return 0;
    }
}

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) {
    if (!liveWindow(window) || !name) return FALSE;
    // Stores the pointer alone and replaces an earlier value under the same name; the pointed-to
    // data stays the caller's to free.
    window->properties[name] = data;
    return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name) {
    if (!liveWindow(window) || !name) return nullptr;
    auto found = window->properties.find(name);
    return found == window->properties.end() ? nullptr : found->second;
}

HANDLE RemovePropA(HWND window, LPCSTR name) {
    if (!liveWindow(window) || !name) return nullptr;
    auto found = window->properties.find(name);
    if (found == window->properties.end()) return nullptr;
    HANDLE data = found->second;
    window->properties.erase(found);
    return data;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!liveWindow(window) || !rect) return FALSE;
    *rect = {0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (!liveWindow(window) || !point) return FALSE;
    const POINT origin = clientOrigin(window);
    // With the origin at (110, 70), client point (5, 5) becomes (115, 75); ScreenToClient
    // subtracts the same origin.
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!liveWindow(window) || !point) return FALSE;
    const POINT origin = clientOrigin(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

}  // extern "C"
