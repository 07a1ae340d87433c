// The browser's services to the plug-in, the delivery of its files and the user's input.
#include "host/web/WebBrowser.h"

#include "host/FileStream.h"
#include "host/PageDesktop.h"

#include <cstdio>
#include <cstdlib>

namespace {

// More requests than any page of scenes makes; past it the plug-in is asking in a loop.
constexpr uint32_t RequestLimit = 10000;
const char* const UserAgent = "Kelmira web";

// The static geturl and geturlnotify callbacks ignore their NPP and find the browser here; the one
// constructed last receives the calls.
WebBrowser* active = nullptr;

void* memAlloc(uint32 size) { return std::malloc(size); }
void memFree(void* pointer) { std::free(pointer); }
void status(NPP, const char*) {}
const char* userAgent(NPP) { return UserAgent; }

}  // namespace

WebBrowser::WebBrowser(PageSide& page, const ModuleEntryPoints& module)
    : m_page(page), m_module(module), m_backend(page), m_requests(RequestLimit) {
    m_functions.size = sizeof m_functions;
    // Major version in the high byte, minor in the low one: 1.2 would be 0x0102.
    m_functions.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    // Only the services a browser of today can give; the plug-in never calls an empty entry.
    m_functions.geturl = getUrl;
    m_functions.geturlnotify = getUrlNotify;
    m_functions.status = status;
    m_functions.uagent = userAgent;
    m_functions.memalloc = memAlloc;
    m_functions.memfree = memFree;
    active = this;
}

WebBrowser::~WebBrowser() {
    // The run ends first, while the backend and the active pointer are still in place for whatever
    // the plug-in does as it closes.
    stop();
    desktop::setBackend(nullptr);
    // A browser constructed later may have taken over the pointer, so it is cleared only while it
    // is still this one.
    if (active == this) active = nullptr;
}

NPError WebBrowser::start(int width, int height, const Attributes& attributes, const std::string& type) {
    // Must precede opening the windows, so that the desktop already has this page's clock and
    // message boxes when it needs them.
    desktop::setBackend(&m_backend);
    const AreaSize size = {width, height};
    const PageWindows windows = openPageWindows(size);
    m_areaWindow = windows.area;
    m_area = windows.areaOnScreen;
    PluginTag tag;
    tag.attributes = attributes;
    m_type = type;
    m_run.emplace(m_module, static_cast<BrowserSide&>(*this));
    const NPError error = m_run->start(tag, m_type, windows, size);
    // Runs after a failed start as well, so messages it left behind are not kept waiting.
    pump();
    return error;
}

// Keeps the function table and instance that file deliveries, notifications and value calls go
// through, until stop sets both back to null.
void WebBrowser::attach(NPPluginFuncs* plugin, NPP instance) {
    m_plugin = plugin;
    m_instance = instance;
}

void WebBrowser::deliverSource(const std::string& url, const std::string& path) {
    if (!instanceCreated()) return;
    // The tag's own file was not asked for by the plug-in, so it bypasses the queue, carries no
    // notify data and is followed by no urlnotify. It has the tag's type, kept by start.
    streamFile(*m_plugin, m_instance, this, url, path, m_type, nullptr);
    pump();
}

// Only records the answer; the plug-in hears of it in deliverAnswered.
bool WebBrowser::arrived(uint32_t requestId, const std::string& url, const std::string& path) {
    return m_requests.arrived(requestId, url, path);
}

bool WebBrowser::failed(uint32_t requestId, const std::string& url) { return m_requests.failed(requestId, url); }

void WebBrowser::deliverAnswered() {
    // A delivery runs the plug-in, which may make the page call back in; the outer loop
    // goes on with whatever was answered meanwhile.
    if (m_delivering || !instanceCreated()) return;
    m_delivering = true;
    RequestQueue::Request request;
    while (m_requests.takeAnswered(request)) {
        deliver(request);
        // Messages caused by one file run before the next file is handed over.
        pump();
    }
    m_delivering = false;
}

void WebBrowser::moveMouse(int x, int y) {
    // From area to screen coordinates: with the area at 10,20 on the screen, 5,7 becomes 15,27.
    desktop::moveMouse(m_area.left + x, m_area.top + y);
    pump();
}

void WebBrowser::button(desktop::Button button, bool down) {
    if (down) desktop::pressButton(button);
    else desktop::releaseButton(button);
    pump();
}

void WebBrowser::key(int virtualKey, bool down) {
    if (down) desktop::pressKey(virtualKey);
    else desktop::releaseKey(virtualKey);
    pump();
}

void WebBrowser::pump() {
    // A negative result means the messages did not settle. The warning is printed once per
    // browser, since each input or delivery comes through here.
    if (desktop::pumpMessages() < 0 && !m_warnedUnsettled) {
        std::fprintf(stderr, "kelmira: the plug-in's window keeps asking for messages; going on\n");
        m_warnedUnsettled = true;
    }
}

bool WebBrowser::setViewpoint(const Viewpoint& viewpoint) {
    // setvalue takes a pointer to non-const data, so the plug-in gets a copy and the caller's
    // viewpoint cannot change.
    Viewpoint value = viewpoint;
    if (!instanceCreated() || !m_plugin->setvalue ||
        m_plugin->setvalue(m_instance, NPNVkelmiraViewpoint, &value) != NPERR_NO_ERROR)
        return false;
    pump();
    return true;
}

bool WebBrowser::setPicture(PictureMode picture) {
    if (!instanceCreated() || !m_plugin->setvalue ||
        m_plugin->setvalue(m_instance, NPNVkelmiraPicture, &picture) != NPERR_NO_ERROR)
        return false;
    pump();
    return true;
}

bool WebBrowser::viewpoint(Viewpoint& viewpoint) {
    return instanceCreated() && m_plugin->getvalue &&
           m_plugin->getvalue(m_instance, NPPVkelmiraViewpoint, &viewpoint) == NPERR_NO_ERROR;
}

// The handle is kept after the plug-in destroys its window, so the desktop is asked whether it
// still exists.
bool WebBrowser::areaAlive() const { return m_areaWindow && IsWindow(m_areaWindow); }

void WebBrowser::stop() {
    // Reset before the pointers are cleared, because breakOff needs them to notify the plug-in. A
    // second stop finds no run and changes nothing.
    m_run.reset();
    m_plugin = nullptr;
    m_instance = nullptr;
}

void WebBrowser::breakOff() {
    RequestQueue::Request request;
    // Takes requests whatever their state, so a file that arrived but was not yet delivered is
    // broken off too. Each is off the queue before its notification, and one added during a
    // notification is also taken. The plug-in's own reference is passed because an unanswered
    // request has no resolved URL.
    while (m_requests.takeOldest(request))
        if (request.notify && m_plugin && m_plugin->urlnotify)
            m_plugin->urlnotify(m_instance, request.reference.c_str(), NPRES_USER_BREAK, request.notifyData);
}

NPError WebBrowser::getUrl(NPP, const char* url, const char* target) {
    return active && url ? active->request(url, target, nullptr, false) : NPERR_INVALID_PARAM;
}

NPError WebBrowser::getUrlNotify(NPP, const char* url, const char* target, void* notifyData) {
    return active && url ? active->request(url, target, notifyData, true) : NPERR_INVALID_PARAM;
}

// A request with a target shows a page in a window of the browser (the page's link
// policy decides); without one it fetches a file for the plug-in.
NPError WebBrowser::request(const char* reference, const char* target, void* notifyData, bool notify) {
    if (target) {
        const bool opened = m_page.open(reference, target);
        // The outcome is known at once, yet the notification goes through the queue: it keeps its
        // place behind earlier fetches and does not reach the plug-in inside its own call. Without
        // notify nothing is queued and no id is used.
        if (notify) {
            const uint32_t id = m_requests.add(reference, notifyData, true);
            if (opened) m_requests.opened(id, reference);
            else m_requests.failed(id, reference);
        }
        return opened ? NPERR_NO_ERROR : NPERR_INVALID_URL;
    }
    const uint32_t id = m_requests.add(reference, notifyData, notify);
    if (!id) {
        if (!m_warnedLimit)
            std::fprintf(stderr, "kelmira: the plug-in asked for more than %u files; the rest are not fetched\n",
                         RequestLimit);
        m_warnedLimit = true;
        return NPERR_GENERIC_ERROR;
    }
    // The request is queued before the page hears of it, so an answer given from within fetch
    // already finds its id.
    m_page.fetch(id, reference);
    return NPERR_NO_ERROR;
}

void WebBrowser::deliver(const RequestQueue::Request& request) {
    // Stands for a Failed request; an arrived file whose stream does not complete ends with the
    // same reason.
    NPReason reason = NPRES_NETWORK_ERR;
    if (request.state == RequestQueue::State::Arrived)
        reason = streamFile(*m_plugin, m_instance, this, request.url, request.path, "application/octet-stream",
                            request.notifyData)
                     ? NPRES_DONE
                     : NPRES_NETWORK_ERR;
    else if (request.state == RequestQueue::State::Opened)
        reason = NPRES_DONE;
    // Comes after the stream has ended, and also for failed and opened requests, which have no
    // stream.
    if (request.notify && m_plugin->urlnotify)
        m_plugin->urlnotify(m_instance, request.url.c_str(), reason, request.notifyData);
}
