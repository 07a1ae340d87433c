// The page's window and the plug-in area.
#include "host/PageWindows.h"

namespace {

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
    // Without a frame the page's client area starts at its corner.
    HWND window = CreateWindowExA(0, className, "", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE, x, y,
                                  width, height, parent, nullptr, nullptr, nullptr);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return window;
}

}  // namespace

PageWindows openPageWindows(int width, int height) {
    PageWindows windows;
    windows.page = makeWindow("KelmiraPage", nullptr, 0, 0, width + 2 * PageMargin, height + 2 * PageMargin);
    windows.area = makeWindow("KelmiraPluginArea", windows.page, PageMargin, PageMargin, width, height);
    return windows;
}
