// A stand-in plug-in for the host's tests. It writes on standard output what the browser
// gives it, asks for what its scene file lists, and paints its area: white, with the left
// half black once its scene says "black".
#include "platform/Win32.h"
#include "plugin/NPAPI.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// C linkage keeps each name unmangled and default visibility keeps it exported, so the entry
// points can be looked up by name in the loaded library.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Kept from NP_Initialize to NP_Shutdown; asFile calls through it, so streams belong between those
// two calls.
NPNetscapeFuncs* browser = nullptr;
HWND window = nullptr;
WNDPROC previous = nullptr;
bool black = false;

// Flushes after each line, because output to a pipe or file would otherwise sit in a buffer and be
// lost if the process were killed.
void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

LRESULT CALLBACK procedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(w, &paint);
        RECT client;
        GetClientRect(w, &client);
        // White covers the whole area first, so the black half goes on top: a width of 41 gives 20
        // black columns.
        PatBlt(dc, 0, 0, client.right, client.bottom, WHITENESS);
        if (black) PatBlt(dc, 0, 0, client.right / 2, client.bottom, BLACKNESS);
        EndPaint(w, &paint);
        return 0;
    }
    case WM_KEYDOWN:
        say("key %d ctrl=%d", static_cast<int>(wParam), (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0);
        return 0;
    // Arrives only because setWindow adds CS_DBLCLKS; without that style the second press would be
    // another WM_LBUTTONDOWN.
    case WM_LBUTTONDBLCLK: say("dblclick %d %d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_LBUTTONDOWN: say("down %d %d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_MOUSEMOVE:
        say("move %d %d flags %d", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), static_cast<int>(wParam));
        return 0;
    case WM_TIMER: say("timer %d", static_cast<int>(wParam)); return 0;
    default: return CallWindowProcA(previous, w, message, wParam, lParam);
    }
}

NPError newInstance(NPMIMEType type, NPP, uint16, int16 argc, char* argn[], char* argv[], NPSavedData*) {
    std::string line = std::string("new ") + type;
    for (int i = 0; i < argc; ++i) line += std::string(" ") + argn[i] + "=" + argv[i];
    // Passed through "%s" so that a percent sign in a page's argument isn't taken as a format
    // directive.
    say("%s", line.c_str());
    return NPERR_NO_ERROR;
}

NPError destroy(NPP, NPSavedData**) {
    say("destroy");
    // The window may be gone already, as after a scene's "refuse". If it still exists, it gets its
    // old procedure back, so no later message reaches this plug-in.
    if (IsWindow(window)) SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    window = nullptr;
    black = false;
    return NPERR_NO_ERROR;
}

NPError setWindow(NPP, NPWindow* given) {
    window = static_cast<HWND>(given->window);
    // The style belongs to the window class, so it applies to every window of that class.
    SetClassLongA(window, GCL_STYLE, static_cast<LONG>(GetClassLongA(window, GCL_STYLE) | CS_DBLCLKS));
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    say("setwindow %ux%u at %d,%d", given->width, given->height, given->x, given->y);
    InvalidateRect(window, nullptr, FALSE);
    // Sends the pending WM_PAINT at once rather than leaving it to the message loop.
    UpdateWindow(window);
    return NPERR_NO_ERROR;
}

NPError newStream(NPP, NPMIMEType type, NPStream* stream, NPBool, uint16* streamType) {
    say("newstream %s %s", type, stream->url);
    *streamType = NP_ASFILEONLY;
    return NPERR_NO_ERROR;
}

void asFile(NPP instance, NPStream* stream, const char* path) {
    const char* name = std::strrchr(path, '/');
    say("asfile %s as %s", stream->url, name ? name + 1 : path);
    const size_t length = std::strlen(path);
    // The length check comes first, so the pointer never falls before the start of a short path.
    if (length < 4 || std::strcmp(path + length - 4, ".cfg") != 0) return;
    std::ifstream scene(path);
    for (std::string line; std::getline(scene, line);) {
        // Without a space, find gives npos, and adding 1 wraps to 0, so the argument is the whole
        // line; "open pages/next.html" gives "pages/next.html".
        const std::string argument = line.substr(line.find(' ') + 1);
        // The copy outlives this loop's string as the notify data, and urlNotify frees it.
        if (line.rfind("fetch ", 0) == 0) browser->geturlnotify(instance, argument.c_str(), nullptr, strdup(argument.c_str()));
        else if (line.rfind("open ", 0) == 0) browser->geturl(instance, argument.c_str(), "ObjectViewer");
        else if (line == "timer") SetTimer(window, 1, 500, nullptr);
        else if (line == "black") black = true;
        else if (line == "refuse") {
            // Later scene lines are skipped, and so is the final repaint, since the window no
            // longer exists.
            MessageBoxA(window, "cannot start\n", "ERROR", MB_OK);
            DestroyWindow(window);
            return;
        }
    }
    InvalidateRect(window, nullptr, FALSE);
}

NPError destroyStream(NPP, NPStream*, NPReason reason) {
    say("destroystream %d", reason);
    return NPERR_NO_ERROR;
}

void urlNotify(NPP, const char* url, NPReason reason, void* notifyData) {
    say("notify %s %d (%s)", url, reason, static_cast<char*>(notifyData));
    std::free(notifyData);
}

int32 writeReady(NPP, NPStream*) { return 0x0FFFFFFF; }
// Reports all bytes as consumed, though the data is ignored: newStream asks for a file, which
// asFile reads.
int32 write(NPP, NPStream*, int32, int32 len, void*) { return len; }
void print(NPP, NPPrint*) {}

}  // namespace

EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* table) {
    table->version = 9;
    table->newp = newInstance;
    table->destroy = destroy;
    table->setwindow = setWindow;
    table->newstream = newStream;
    table->destroystream = destroyStream;
    table->asfile = asFile;
    table->writeready = writeReady;
    table->write = write;
    table->print = print;
    table->urlnotify = urlNotify;
    return NPERR_NO_ERROR;
}

EXPORT NPError NP_Initialize(NPNetscapeFuncs* table) {
    // Keeps the pointer, not a copy, so the table must stay valid until NP_Shutdown.
    browser = table;
    return NPERR_NO_ERROR;
}

EXPORT NPError NP_Shutdown() {
    say("shutdown");
    browser = nullptr;
    return NPERR_NO_ERROR;
}

EXPORT const char* NP_GetMIMEDescription() { return "application/x-Kelmira:cfg:Test scenes"; }
