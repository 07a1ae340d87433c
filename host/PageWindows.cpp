// The page window and the plug-in area.
#include "host/PageWindows.h"

namespace {

// The browser's own drawing of the page and of the plug-in area before (or without) the
// plug-in: white.
LRESULT CALLBACK paintWhite(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted; without it Windows would keep sending WM_PAINT.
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
    // The result is not looked at: registering a name a second time fails, but the class from the
    // first time still serves.
    RegisterClassA(&windowClass);
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    HWND window = CreateWindowExA(0, className, "", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    InvalidateRect(window, nullptr, TRUE);
    // Sends the WM_PAINT at once instead of waiting for a message loop, so the window is white
    // before this returns.
    UpdateWindow(window);
    return window;
}

}  // namespace

PageWindows makePageWindows(const AreaSize& size) {
    PageWindows windows;
    windows.page = makeWindow("KelmiraPage", nullptr, 0, 0, size.width + 2 * PageMargin, size.height + 2 * PageMargin);
    // A child's position counts from its parent's client area, hence the margin alone.
    windows.area = makeWindow("KelmiraPluginArea", windows.page, PageMargin, PageMargin, size.width, size.height);
    SetFocus(windows.area);
    // The page sits at 0, 0 without a frame, so client and screen positions agree: an area of 640
    // x 480 gives 8, 8, 648, 488.
    windows.areaOnScreen = {PageMargin, PageMargin, PageMargin + size.width, PageMargin + size.height};
    return windows;
}
