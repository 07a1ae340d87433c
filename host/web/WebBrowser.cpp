// The browser's services to the plug-in, the delivery of its files and the user's input.
#include "host/web/WebBrowser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The layout `kelmira render` gives the page (a page window with the plug-in area at a
// margin, on a desktop at least 1280 x 1024), so that the same input makes the same frames.
constexpr int PageMargin = 8;
constexpr int SmallestScreenWidth = 1280;
constexpr int SmallestScreenHeight = 1024;
// More requests than any page of scenes makes; past it the plug-in is asking in a loop.
constexpr uint32_t RequestLimit = 10000;
const char* const UserAgent = "Kelmira web";

WebBrowser* active = nullptr;

void* memAlloc(uint32 size) { return std::malloc(size); }
void memFree(void* pointer) { std::free(pointer); }
void status(NPP, const char*) {}
const char* userAgent(NPP) { return UserAgent; }

// The page's own drawing of itself and of the plug-in area before (or without) the plug-in: white.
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
    HWND window = CreateWindowExA(0, className, "", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, x, y, width,
                                  height, parent, nullptr, nullptr, nullptr);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    return window;
}

}  // namespace

WebBrowser::WebBrowser(PageSide& page, const PluginEntryPoints& module)
    : m_page(page), m_module(module), m_backend(page), m_requests(RequestLimit) {
    m_functions.size = sizeof m_functions;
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
    stop();
    desktop::setBackend(nullptr);
    if (active == this) active = nullptr;
}

NPError WebBrowser::start(int width, int height, const Attributes& attributes, const std::string& type) {
    desktop::setBackend(&m_backend);
    desktop::Config config;
    config.layout = desktop::ScreenLayout::Rgb565;  // as `kelmira render` has it
    config.width = std::max(SmallestScreenWidth, width + 2 * PageMargin);
    config.height = std::max(SmallestScreenHeight, height + 2 * PageMargin);
    desktop::reset(config);
    HWND page = makeWindow("KelmiraPage", nullptr, 0, 0, width + 2 * PageMargin, height + 2 * PageMargin);
    m_areaWindow = makeWindow("KelmiraPluginArea", page, PageMargin, PageMargin, width, height);
    SetFocus(m_areaWindow);
    m_area = {PageMargin, PageMargin, PageMargin + width, PageMargin + height};

    m_plugin.size = sizeof m_plugin;
    NPError error = m_module.getEntryPoints(&m_plugin);
    if (error != NPERR_NO_ERROR) return error;
    error = m_module.initialize(&m_functions);
    m_initialized = true;
    if (error != NPERR_NO_ERROR) return error;

    m_attributes = attributes;
    m_type = type;
    std::vector<char*> names, values;
    for (auto& [name, value] : m_attributes) {
        if (names.size() == INT16_MAX) break;
        names.push_back(name.data());
        values.push_back(value.data());
    }
    error = m_plugin.newp(m_type.data(), &m_instance, NP_EMBED, static_cast<int16>(names.size()), names.data(),
                          values.data(), nullptr);
    if (error != NPERR_NO_ERROR) return error;
    m_created = true;

    m_window.window = m_areaWindow;
    m_window.x = PageMargin;
    m_window.y = PageMargin;
    m_window.width = static_cast<uint32>(width);
    m_window.height = static_cast<uint32>(height);
    m_window.clipRect = {0, 0, static_cast<uint16>(height), static_cast<uint16>(width)};
    error = m_plugin.setwindow(&m_instance, &m_window);
    pump();
    return error;
}

void WebBrowser::deliverSource(const std::string& url, const std::string& path) {
    if (!m_created) return;
    stream(url, path, m_type, nullptr);
    pump();
}

bool WebBrowser::arrived(uint32_t requestId, const std::string& url, const std::string& path) {
    return m_requests.arrived(requestId, url, path);
}

bool WebBrowser::failed(uint32_t requestId, const std::string& url) { return m_requests.failed(requestId, url); }

void WebBrowser::deliverAnswered() {
    // A delivery runs the plug-in, which may make the page call back in; the outer loop
    // goes on with whatever was answered meanwhile.
    if (m_delivering || !m_created) return;
    m_delivering = true;
    RequestQueue::Request request;
    while (m_requests.takeAnswered(request)) {
        deliver(request);
        pump();
    }
    m_delivering = false;
}

void WebBrowser::moveMouse(int x, int y) {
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
    if (desktop::pumpMessages() < 0 && !m_warnedUnsettled) {
        std::fprintf(stderr, "kelmira: the plug-in's window keeps asking for messages; going on\n");
        m_warnedUnsettled = true;
    }
}

bool WebBrowser::setViewpoint(const Viewpoint& viewpoint) {
    Viewpoint value = viewpoint;
    if (!m_created || !m_plugin.setvalue || m_plugin.setvalue(&m_instance, NPNVkelmiraViewpoint, &value) != NPERR_NO_ERROR)
        return false;
    pump();
    return true;
}

bool WebBrowser::viewpoint(Viewpoint& viewpoint) {
    return m_created && m_plugin.getvalue &&
           m_plugin.getvalue(&m_instance, NPPVkelmiraViewpoint, &viewpoint) == NPERR_NO_ERROR;
}

bool WebBrowser::areaAlive() const { return m_areaWindow && IsWindow(m_areaWindow); }

void WebBrowser::stop() {
    RequestQueue::Request request;
    while (m_requests.takeOldest(request))
        if (request.notify && m_plugin.urlnotify)
            m_plugin.urlnotify(&m_instance, request.reference.c_str(), NPRES_USER_BREAK, request.notifyData);
    if (m_created) m_plugin.destroy(&m_instance, nullptr);
    if (m_initialized) m_module.shutdown();
    m_created = m_initialized = false;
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
    m_page.fetch(id, reference);
    return NPERR_NO_ERROR;
}

void WebBrowser::deliver(const RequestQueue::Request& request) {
    NPReason reason = NPRES_NETWORK_ERR;
    if (request.state == RequestQueue::State::Arrived)
        reason = stream(request.url, request.path, "application/octet-stream", request.notifyData) ? NPRES_DONE
                                                                                                  : NPRES_NETWORK_ERR;
    else if (request.state == RequestQueue::State::Opened)
        reason = NPRES_DONE;
    if (request.notify && m_plugin.urlnotify)
        m_plugin.urlnotify(&m_instance, request.url.c_str(), reason, request.notifyData);
}

// One stream, handed over as a file. False when the plug-in refused it or wanted it in a
// form other than a file.
bool WebBrowser::stream(const std::string& url, const std::string& path, const std::string& type,
                        void* notifyData) {
    struct stat status;
    NPStream npStream = {};
    npStream.ndata = this;
    npStream.url = url.c_str();
    npStream.end = stat(path.c_str(), &status) == 0 && status.st_size <= 0xFFFFFFFF ? static_cast<uint32>(status.st_size)
                                                                                    : 0;
    npStream.notifyData = notifyData;
    uint16 streamType = NP_NORMAL;
    if (m_plugin.newstream(&m_instance, const_cast<char*>(type.c_str()), &npStream, false, &streamType) !=
        NPERR_NO_ERROR)
        return false;
    NPReason reason = NPRES_DONE;
    if (streamType == NP_ASFILEONLY) {
        m_plugin.asfile(&m_instance, &npStream, path.c_str());
    } else {
        std::fprintf(stderr, "kelmira: the plug-in asked for %s as stream type %u; only files are given\n",
                     url.c_str(), streamType);
        reason = NPRES_NETWORK_ERR;
    }
    m_plugin.destroystream(&m_instance, &npStream, reason);
    return reason == NPRES_DONE;
}
