// The browser's side of the plug-in interface inside the page's wasm module: the function
// table the plug-in calls, its requests (fetched by the page, handed over in request
// order: NPP_NewStream, NPP_StreamAsFile, NPP_DestroyStream, then NPP_URLNotify), the
// desktop with the page window and the plug-in area, and the user's input. Each embed
// gets a module instance of its own, so there is one WebBrowser per instance.
#pragma once

#include "host/web/PageSide.h"
#include "host/web/RequestQueue.h"
#include "host/web/WebBackend.h"
#include "platform/Desktop.h"
#include "plugin/NPAPI.h"
#include "plugin/Viewpoint.h"

#include <string>
#include <utility>
#include <vector>

// A plug-in module as a browser knows it: by its exported entry points.
struct PluginEntryPoints {
    NP_GetEntryPointsFunc getEntryPoints;
    NP_InitializeFunc initialize;
    NP_ShutdownFunc shutdown;
};

class WebBrowser {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    WebBrowser(PageSide& page, const PluginEntryPoints& module);
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // Lays out the desktop with a plug-in area of width x height and starts the plug-in in
    // it as a browser does: entry points, NP_Initialize, NPP_New with the tag's attributes
    // (names and values in the tag's order), NPP_SetWindow, and runs the messages that
    // follow. NPERR_NO_ERROR, or the first error; stop ends whatever was started.
    NPError start(int width, int height, const Attributes& attributes, const std::string& type);
    // The tag's own file, fetched by the page into path: one stream, no notification.
    void deliverSource(const std::string& url, const std::string& path);

    // The page's answers to fetch; false for an id that is not waiting for one.
    bool arrived(uint32_t requestId, const std::string& url, const std::string& path);
    bool failed(uint32_t requestId, const std::string& url);
    // Hands the plug-in every answered request from the oldest on, up to the first still
    // being fetched, pumping the desktop's messages after each.
    void deliverAnswered();
    // True when no request is being fetched.
    bool allAnswered() const { return m_requests.allAnswered(); }

    // The page's clock, set before every call that may run messages.
    void setNow(uint64_t nowMs) { m_backend.setNow(nowMs); }
    // Input in client coordinates of the plug-in area; each runs the messages it causes.
    void moveMouse(int x, int y);
    void button(desktop::Button button, bool down);
    void key(int virtualKey, bool down);
    // Runs every message that is due now (timers included).
    void pump();

    // The instance's viewpoint: where it starts (given before its scene file) or, once
    // started, goes now (running the messages that causes), and where it is. False when
    // the plug-in takes or tells none.
    bool setViewpoint(const Viewpoint& viewpoint);
    bool viewpoint(Viewpoint& viewpoint);

    // False once the plug-in has destroyed its window (it could not start, or was closed).
    bool areaAlive() const;
    const RECT& area() const { return m_area; }

    // Leaving the page: every pending request ends with NPRES_USER_BREAK, then the
    // instance is destroyed and the module shut down.
    void stop();

private:
    static NPError getUrl(NPP instance, const char* url, const char* target);
    static NPError getUrlNotify(NPP instance, const char* url, const char* target, void* notifyData);

    NPError request(const char* reference, const char* target, void* notifyData, bool notify);
    void deliver(const RequestQueue::Request& request);
    bool stream(const std::string& url, const std::string& path, const std::string& type, void* notifyData);

    PageSide& m_page;
    PluginEntryPoints m_module;
    WebBackend m_backend;
    RequestQueue m_requests;
    NPNetscapeFuncs m_functions = {};
    NPPluginFuncs m_plugin = {};
    NPP_t m_instance = {};
    NPWindow m_window = {};
    Attributes m_attributes;
    std::string m_type;
    HWND m_areaWindow = nullptr;
    RECT m_area = {};
    bool m_initialized = false;
    bool m_created = false;
    bool m_delivering = false;
    bool m_warnedUnsettled = false;
    bool m_warnedLimit = false;
};
