// The Windows test host's message loop, scripted input, message boxes and pictures.
#include "host/win32/HostSession.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The same bounds as the headless desktop's: past this many messages in one pump the
// plug-in's window keeps asking for messages; two presses this close make a double click.
constexpr int LargestPump = 100000;
constexpr DWORD DoubleClickMs = 500;
constexpr int DoubleClickSlop = 2;

struct ButtonMessages { UINT down, up, doubleClick; };
ButtonMessages messagesOf(Event::Button button) {
    switch (button) {
    case Event::Button::Left: return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    case Event::Button::Right: return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    case Event::Button::Middle: return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    }
    return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
}

bool isInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The text of a message box: its one static control with text (the other holds the icon).
BOOL CALLBACK findText(HWND child, LPARAM found) {
    char className[16];
    if (GetClassNameA(child, className, sizeof className) && lstrcmpiA(className, "Static") == 0 &&
        GetWindowTextLengthA(child) > 0) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

// Every message box is answered OK as soon as it is shown, after a line on standard
// output as `kelmira render --trace` writes it.
LRESULT CALLBACK answerBoxes(int code, WPARAM wParam, LPARAM lParam) {
    char className[16];
    HWND box = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && GetClassNameA(box, className, sizeof className) && lstrcmpA(className, "#32770") == 0) {
        char caption[256] = "", text[4096] = "";
        GetWindowTextA(box, caption, sizeof caption);
        HWND textControl = nullptr;
        EnumChildWindows(box, findText, reinterpret_cast<LPARAM>(&textControl));
        if (textControl) GetWindowTextA(textControl, text, sizeof text);
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        std::printf("messagebox %s: %s\n", caption, line.c_str());
        std::fflush(stdout);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LPARAM clientPoint(HWND window, POINT point) {
    ScreenToClient(window, &point);
    return MAKELPARAM(point.x, point.y);
}

}  // namespace

HostSession::HostSession(FolderBrowser& browser, HWND area) : m_browser(browser), m_area(area) {
    m_boxHook = SetWindowsHookExA(WH_CBT, answerBoxes, nullptr, GetCurrentThreadId());
    GetCursorPos(&m_cursor);
}

HostSession::~HostSession() {
    if (m_boxHook) UnhookWindowsHookEx(m_boxHook);
}

void HostSession::pump() {
    MSG message;
    for (int dispatched = 0; dispatched < LargestPump && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
        if (isInput(message.message)) continue;
        DispatchMessageA(&message);
        ++dispatched;
    }
}

void HostSession::advance(uint64_t durationMs) {
    const uint64_t start = GetTickCount64();
    for (;;) {
        while (m_browser.deliverNext()) pump();
        pump();
        const uint64_t elapsed = GetTickCount64() - start;
        if (elapsed >= durationMs) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(durationMs - elapsed), QS_ALLINPUT);
    }
}

HWND HostSession::mouseTarget() const {
    if (HWND captured = GetCapture()) return captured;
    return WindowFromPoint(m_cursor);
}

WPARAM HostSession::buttonFlags() const {
    return (m_down[0] ? MK_LBUTTON : 0) | (m_down[1] ? MK_RBUTTON : 0) | (m_down[2] ? MK_MBUTTON : 0) |
           (m_control ? MK_CONTROL : 0);
}

void HostSession::sendMouse(HWND target, UINT message) const {
    SendMessageA(target, message, buttonFlags(), clientPoint(target, m_cursor));
}

// While the mouse is captured the cursor belongs to the capturing window, which is asked
// for no cursor shape.
void HostSession::moveTo(int x, int y) {
    POINT point = {x, y};
    ClientToScreen(m_area, &point);
    SetCursorPos(point.x, point.y);
    GetCursorPos(&m_cursor);  // kept on the screen
    if (HWND target = mouseTarget()) {
        if (!GetCapture())
            SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        sendMouse(target, WM_MOUSEMOVE);
    }
    pump();
}

void HostSession::press(Event::Button button) {
    m_down[static_cast<int>(button)] = true;
    HWND target = mouseTarget();
    if (target) {
        const ButtonMessages messages = messagesOf(button);
        const DWORD now = GetTickCount();
        const Click& last = m_lastClick;
        const bool second = last.armed && last.message == messages.down && last.window == target &&
                            now - last.timeMs <= DoubleClickMs && std::abs(m_cursor.x - last.at.x) <= DoubleClickSlop &&
                            std::abs(m_cursor.y - last.at.y) <= DoubleClickSlop;
        // Only a class that asks for double clicks gets them; others see two plain presses.
        if (second && (GetClassLongA(target, GCL_STYLE) & CS_DBLCLKS)) {
            m_lastClick = {};
            sendMouse(target, messages.doubleClick);
        } else {
            m_lastClick = {messages.down, now, m_cursor, target, true};
            sendMouse(target, messages.down);
        }
    }
    pump();
}

void HostSession::release(Event::Button button) {
    m_down[static_cast<int>(button)] = false;
    if (HWND target = mouseTarget()) sendMouse(target, messagesOf(button).up);
    pump();
}

// Keys go to the plug-in area, which has the focus as the browser gave it. Ctrl is held
// down for real, so that the plug-in's GetAsyncKeyState sees it.
void HostSession::sendKey(UINT message, int virtualKey) {
    // Bits 30 and 31 of a key-up's lparam: the key was down and is being released.
    SendMessageA(m_area, message, static_cast<WPARAM>(virtualKey), message == WM_KEYUP ? 0xC0000001 : 1);
    pump();
}

void HostSession::key(int virtualKey, bool control) {
    if (control) {
        keybd_event(VK_CONTROL, 0, 0, 0);
        m_control = true;
        sendKey(WM_KEYDOWN, VK_CONTROL);
    }
    pump();
    sendKey(WM_KEYDOWN, virtualKey);
    sendKey(WM_KEYUP, virtualKey);
    if (control) {
        keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
        m_control = false;
        sendKey(WM_KEYUP, VK_CONTROL);
    }
}

bool HostSession::shot(const std::string& path) {
    RECT client;
    GetClientRect(m_area, &client);
    const int width = client.right, height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDC = GetDC(m_area);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    void* bits = nullptr;
    HBITMAP pixels = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool read = false;
    if (memoryDC && pixels) {
        HGDIOBJ previous = SelectObject(memoryDC, pixels);
        read = BitBlt(memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
        GdiFlush();
        SelectObject(memoryDC, previous);
    }
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    if (read) {
        // Each pixel's 5-6-5 value, its channels widened by repeating their top bits.
        const uint8_t* bgrx = static_cast<const uint8_t*>(bits);
        for (int i = 0; i < width * height; ++i, bgrx += 4) {
            const int r = bgrx[2] >> 3, g = bgrx[1] >> 2, b = bgrx[0] >> 3;
            ppm += static_cast<char>((r << 3) | (r >> 2));
            ppm += static_cast<char>((g << 2) | (g >> 4));
            ppm += static_cast<char>((b << 3) | (b >> 2));
        }
    }
    if (pixels) DeleteObject(pixels);
    if (memoryDC) DeleteDC(memoryDC);
    ReleaseDC(m_area, windowDC);
    std::FILE* file = read ? std::fopen(path.c_str(), "wb") : nullptr;
    bool written = file && std::fwrite(ppm.data(), 1, ppm.size(), file) == ppm.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) std::fprintf(stderr, "kelmira-host: cannot write %s\n", path.c_str());
    return written;
}
