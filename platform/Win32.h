// The Win32 user-interface and GDI calls that plugin/, viewer/, display/ and host/ make,
// under Win32's own names and meanings, over the in-process desktop (Desktop.h).
// A Windows build takes the system's own headers instead.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the system's macros
#endif
#include <windows.h>
#include <windowsx.h>  // GET_X_LPARAM, GET_Y_LPARAM
#else

#include "platform/Export.h"

#include <cstdint>

// Gives non-Windows builds enough of Win32 to compile window code: integer types of the system's
// widths, opaque handles, message numbers, packing macros and C-linkage calls. A program registers
// a class with its procedure, creates windows from it, then takes messages with PeekMessageA and
// hands them to DispatchMessageA. The procedure unpacks wParam and lParam with the macros here and
// passes what it does not handle to DefWindowProcA. Numeric values are Windows' own, so code
// comparing raw numbers works with either header.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// A fixed 32 bits, as on Windows; plain long is 64 bits on common 64-bit Unix systems, which would
// change the size of RECT and POINT and the result of MAKELONG.
typedef int32_t LONG;
typedef unsigned int UINT;
typedef int16_t SHORT;
// Wide enough for a pointer, since SetWindowLongPtrA and GetWindowLongPtrA carry a window
// procedure in it; a 32-bit type would cut the address on a 64-bit build.
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;
typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef void* LPVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;

// A separate tag per handle kind makes HWND, HDC and HBITMAP distinct pointer types, so passing
// one for another fails to compile. Callers need no definition of the tags, as they hold pointers
// alone.
struct HWND__;
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HCURSOR__;
typedef HCURSOR__* HCURSOR;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef void* HMENU;
typedef void* HICON;
typedef void* HBRUSH;

#define WINAPI
#define CALLBACK

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// right and bottom are exclusive: {10, 20, 30, 25} is 20 wide and 5 high, and a rectangle with
// right equal to left is empty.
struct RECT { LONG left, top, right, bottom; };
struct POINT { LONG x, y; };

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xFFFF))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xFFFF))
// Both halves are cut to 16 bits, so a negative value stays in its own half: MAKELONG(-5, 10) is
// 0x000AFFFB. Without the mask, the sign bits of low would overwrite high.
#define MAKELONG(low, high) ((LONG)(((WORD)((uintptr_t)(low) & 0xFFFF)) | ((DWORD)((WORD)((uintptr_t)(high) & 0xFFFF))) << 16))
// The step through DWORD makes the widening to a 64-bit LPARAM fill with zeros; from a LONG with
// bit 31 set it would fill the upper half with ones.
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))
// SHORT restores the sign that LOWORD drops: 0xFFFB becomes -5 rather than 65531. Mouse positions
// left of or above the client area, as seen during capture, depend on this.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))
#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))
// Red sits in the lowest byte, so RGB(0x12, 0x34, 0x56) is 0x00563412. Each component is cut to a
// byte first: 256 becomes 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

// Messages.
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
// The button messages run in threes, down, up and double click, with left, right and middle
// starting at 0x0201, 0x0204 and 0x0207.
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_USER = 0x0400;

// Button and modifier flags in the wparam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr WORD HTCLIENT = 1;

// Virtual-key codes; letters and digits are their upper-case ASCII codes.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F1 = 0x70;
constexpr int VK_F12 = 0x7B;

// Class styles and class/window long indices.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr int GCL_STYLE = -26;
constexpr int GWLP_WNDPROC = -4;
constexpr int GWL_WNDPROC = GWLP_WNDPROC;  // a window procedure needs the pointer-sized call

constexpr DWORD WS_POPUP = 0x80000000;
// The one style bit CreateWindowExA acts on here: it ties the window to a live parent and makes
// its position relative to that parent.
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Message boxes.
constexpr UINT MB_OK = 0x0000;
constexpr int IDOK = 1;

// Cursors.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_UPARROW MAKEINTRESOURCEA(32516)

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// No RGB() result equals this, because their top byte is 0, so a failed GetPixel cannot be
// mistaken for white, 0x00FFFFFF.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr int COLORONCOLOR = 3;  // stretching keeps whole source pixels

constexpr UINT PM_REMOVE = 0x0001;

extern "C" {

// Window classes and windows.
PLATFORM_API WORD RegisterClassA(const WNDCLASSA* windowClass);
PLATFORM_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
PLATFORM_API BOOL DestroyWindow(HWND window);
PLATFORM_API BOOL IsWindow(HWND window);
PLATFORM_API DWORD GetClassLongA(HWND window, int index);
PLATFORM_API DWORD SetClassLongA(HWND window, int index, LONG value);
PLATFORM_API LONG_PTR GetWindowLongPtrA(HWND window, int index);
// Installs a window procedure and returns the one it replaces; keep that value and pass unhandled
// messages to it through CallWindowProcA.
PLATFORM_API LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
PLATFORM_API LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API BOOL SetPropA(HWND window, LPCSTR name, HANDLE data);
PLATFORM_API HANDLE GetPropA(HWND window, LPCSTR name);
PLATFORM_API HANDLE RemovePropA(HWND window, LPCSTR name);

// Coordinates.
PLATFORM_API BOOL GetClientRect(HWND window, RECT* rect);
PLATFORM_API BOOL ClientToScreen(HWND window, POINT* point);
PLATFORM_API BOOL ScreenToClient(HWND window, POINT* point);

// Messages, painting and timers.
PLATFORM_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
PLATFORM_API LRESULT DispatchMessageA(const MSG* message);
PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
PLATFORM_API BOOL UpdateWindow(HWND window);
PLATFORM_API HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
PLATFORM_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback);
PLATFORM_API BOOL KillTimer(HWND window, UINT_PTR id);

// Input state, capture, focus and cursors.
PLATFORM_API SHORT GetAsyncKeyState(int virtualKey);
PLATFORM_API BOOL GetCursorPos(POINT* point);
PLATFORM_API HWND SetCapture(HWND window);
PLATFORM_API BOOL ReleaseCapture();
PLATFORM_API HWND GetCapture();
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus();
PLATFORM_API HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);

// Message boxes, debug messages and formatting.
PLATFORM_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
PLATFORM_API void OutputDebugStringA(LPCSTR text);
// The attribute has the compiler check the arguments from the third on against the format in the
// second.
PLATFORM_API int wsprintfA(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

// GDI.
PLATFORM_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
PLATFORM_API BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
PLATFORM_API HDC CreateCompatibleDC(HDC dc);
// Returns the object it replaces; select that one back before deleting the new object or the DC.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
PLATFORM_API BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                         DWORD rop);
PLATFORM_API BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                             int sourceY, int sourceWidth, int sourceHeight, DWORD rop);
PLATFORM_API int SetStretchBltMode(HDC dc, int mode);
PLATFORM_API HDC GetDC(HWND window);
PLATFORM_API int ReleaseDC(HWND window, HDC dc);
PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
PLATFORM_API BOOL DeleteDC(HDC dc);

}  // extern "C"

#endif  // _WIN32

// wsprintfA's bound: it never writes more than this many bytes, terminator included.
constexpr int WsprintfBufferBytes = 1024;
