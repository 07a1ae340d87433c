// The module's C interface to the page's script (kelmira.js), and the page side it calls
// back: one browser per module instance, made by kelmira_start. Strings cross as UTF-8;
// times are the page clock's milliseconds, given with every call that may run messages.
#include "host/web/CanvasFrame.h"
#include "host/web/WebBrowser.h"
#include "plugin/EntryPoints.h"
#include "plugin/PictureMode.h"
#include "plugin/Viewpoint.h"
#include "viewer/Viewer.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int LargestSide = 4096;  // as kelmira.js and `kelmira render` allow

// The script sets Module.kelmiraPage before it starts the module; each call below reaches
// that instance's page object.
EM_JS(void, pageFetch, (uint32_t id, const char* reference), {
    Module.kelmiraPage.fetch(id, UTF8ToString(reference));
});
EM_JS(int, pageOpen, (const char* reference, const char* target), {
    return Module.kelmiraPage.open(UTF8ToString(reference), UTF8ToString(target)) ? 1 : 0;
});
EM_JS(void, pageShowMessage, (const char* caption, const char* text), {
    Module.kelmiraPage.showMessage(UTF8ToString(caption), UTF8ToString(text));
});
EM_JS(void, pageScreenChanged, (), { Module.kelmiraPage.screenChanged(); });

class ScriptPage : public PageSide {
public:
    void fetch(uint32_t requestId, const char* reference) override { pageFetch(requestId, reference); }
    bool open(const char* reference, const char* target) override { return pageOpen(reference, target) != 0; }
    void showMessage(const char* caption, const char* text) override { pageShowMessage(caption, text); }
    void screenChanged() override { pageScreenChanged(); }
};

ScriptPage page;
std::unique_ptr<WebBrowser> browser;
CanvasFrame frame;

// The browser with its clock set to the page's time (a time that is no number counts as
// 0, one past the largest whole double as that, and the clock never goes back); null
// before kelmira_start.
WebBrowser* at(double nowMs) {
    if (browser) browser->setNow(nowMs > 0 ? static_cast<uint64_t>(std::min(nowMs, 9007199254740992.0)) : 0);
    return browser.get();
}

}  // namespace

extern "C" {

// Starts the plug-in for a tag with count attributes (names and values in the tag's
// order) in an area of width x height. 0, or the NPError that stopped it.
EMSCRIPTEN_KEEPALIVE int kelmira_start(double nowMs, int width, int height, int count, const char* const* names,
                                       const char* const* values, const char* type) {
    if (browser || width < 1 || height < 1 || width > LargestSide || height > LargestSide || count < 0)
        return NPERR_INVALID_PARAM;
    registerViewer();
    browser = std::make_unique<WebBrowser>(page, ModuleEntryPoints{NP_GetEntryPoints, NP_Initialize, NP_Shutdown});
    WebBrowser::Attributes attributes;
    for (int i = 0; i < count; ++i) attributes.emplace_back(names[i], values[i]);
    return at(nowMs)->start(width, height, attributes, type);
}

// The tag's own file has been fetched into path.
EMSCRIPTEN_KEEPALIVE void kelmira_deliver_source(double nowMs, const char* url, const char* path) {
    if (WebBrowser* b = at(nowMs)) b->deliverSource(url, path);
}

// The answer to fetch(id): the file is at path (arrived), or it could not be had. 1 when
// the request was waiting for it. Nothing is handed over until kelmira_deliver.
EMSCRIPTEN_KEEPALIVE int kelmira_arrived(uint32_t id, const char* url, const char* path) {
    return browser && browser->arrived(id, url, path);
}
EMSCRIPTEN_KEEPALIVE int kelmira_failed(uint32_t id, const char* url) { return browser && browser->failed(id, url); }

// Hands over the answered files in request order. Returns 1 when no fetch is left open.
EMSCRIPTEN_KEEPALIVE int kelmira_deliver(double nowMs) {
    WebBrowser* b = at(nowMs);
    if (!b) return 1;
    b->deliverAnswered();
    return b->allAnswered();
}

// Input in client coordinates of the area. button: 0 left, 1 middle, 2 right (the DOM's numbers).
EMSCRIPTEN_KEEPALIVE void kelmira_mouse_move(double nowMs, int x, int y) {
    if (WebBrowser* b = at(nowMs)) b->moveMouse(x, y);
}
EMSCRIPTEN_KEEPALIVE void kelmira_button(double nowMs, int button, int down) {
    static const desktop::Button buttons[] = {desktop::Button::Left, desktop::Button::Middle, desktop::Button::Right};
    if (button < 0 || button > 2) return;
    if (WebBrowser* b = at(nowMs)) b->button(buttons[button], down != 0);
}
EMSCRIPTEN_KEEPALIVE void kelmira_key(double nowMs, int virtualKey, int down) {
    if (WebBrowser* b = at(nowMs)) b->key(virtualKey, down != 0);
}

// The time the next timer falls due, or -1 for none.
EMSCRIPTEN_KEEPALIVE double kelmira_next_timer() {
    uint64_t dueMs = 0;
    return browser && desktop::nextTimerDue(dueMs) ? static_cast<double>(dueMs) : -1;
}

// Runs what is due at nowMs, timers included.
EMSCRIPTEN_KEEPALIVE void kelmira_pump(double nowMs) {
    if (WebBrowser* b = at(nowMs)) b->pump();
}

// The area's pixels for the canvas (width x height x 4 bytes), or 0 when out of memory.
EMSCRIPTEN_KEEPALIVE const uint8_t* kelmira_frame() { return browser ? frame.convert(browser->area()) : nullptr; }

// The viewpoint as text, X,Y,Z,HEADING,TILT: where the plug-in starts when given before
// its scene file, else where it goes now. 1 when taken; 0 for text that is no viewpoint.
EMSCRIPTEN_KEEPALIVE int kelmira_set_viewpoint(double nowMs, const char* text) {
    Viewpoint viewpoint;
    WebBrowser* b = at(nowMs);
    return b && parseViewpoint(text, viewpoint) && b->setViewpoint(viewpoint);
}

// The picture by its name, "faithful" or "enhanced": the one the plug-in draws from its
// first frame when given before its scene file, else from now on. 1 when taken; 0 for any
// other text.
EMSCRIPTEN_KEEPALIVE int kelmira_set_picture(double nowMs, const char* name) {
    PictureMode picture;
    WebBrowser* b = at(nowMs);
    return b && parsePictureMode(name, picture) && b->setPicture(picture);
}

// Where the view is, as that text; empty while the plug-in has not started. Valid until
// the next call.
EMSCRIPTEN_KEEPALIVE const char* kelmira_viewpoint() {
    static std::string text;
    Viewpoint viewpoint;
    text = browser && browser->viewpoint(viewpoint) ? viewpointText(viewpoint) : "";
    return text.c_str();
}

// 1 while the cursor over the area is the link cursor.
EMSCRIPTEN_KEEPALIVE int kelmira_link_cursor() { return desktop::cursorShape() == desktop::CursorShape::UpArrow; }

// 0 once the plug-in has destroyed its window: it could not start, or was closed.
EMSCRIPTEN_KEEPALIVE int kelmira_running() { return browser && browser->areaAlive(); }

// The element left the page: pending fetches are broken off, the instance destroyed.
EMSCRIPTEN_KEEPALIVE void kelmira_stop() {
    if (browser) browser->stop();
}

}  // extern "C"
