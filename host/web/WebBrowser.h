// The browser's side of the plug-in interface inside the page's wasm module: the function
// table the plug-in calls, its requests (fetched by the page, handed over in request
// order: NPP_NewStream, NPP_StreamAsFile, NPP_DestroyStream, then NPP_URLNotify), the
// desktop with the page window and the plug-in area, and the user's input. Each embed
// gets a module instance of its own, so there is one WebBrowser per instance.
#pragma once

#include "host/PluginRun.h"
#include "host/web/PageSide.h"
#include "host/web/RequestQueue.h"
#include "host/web/WebBackend.h"
#include "platform/Desktop.h"
#include "plugin/NPAPI.h"
#include "plugin/PictureMode.h"
#include "plugin/Viewpoint.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class WebBrowser final : private BrowserSide {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    WebBrowser(PageSide& page, const ModuleEntryPoints& module);
    ~WebBrowser();
    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // Lays out the desktop with a plug-in area of width x height as `kelmira render` does
    // and starts the plug-in in it as every host does (PluginRun), then runs the messages
    // that follow. NPERR_NO_ERROR, or the first error; stop ends whatever was started.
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
    // The picture the instance draws, the same way.
    bool setPicture(PictureMode picture);

    // False once the plug-in has destroyed its window (it could not start, or was closed).
    bool areaAlive() const;
    const RECT& area() const { return m_area; }

    // Leaving the page: every pending request ends with NPRES_USER_BREAK, then the
    // instance is destroyed and the module shut down.
    void stop();

private:
    NPNetscapeFuncs* functions() override { return &m_functions; }
    void attach(NPPluginFuncs* plugin, NPP instance) override;
    void breakOff() override;
    bool instanceCreated() const { return m_run && m_run->instanceCreated(); }

    static NPError getUrl(NPP instance, const char* url, const char* target);
    static NPError getUrlNotify(NPP instance, const char* url, const char* target, void* notifyData);

    NPError request(const char* reference, const char* target, void* notifyData, bool notify);
    void deliver(const RequestQueue::Request& request);

    PageSide& m_page;
    ModuleEntryPoints m_module;
    WebBackend m_backend;
    RequestQueue m_requests;
    NPNetscapeFuncs m_functions = {};
    std::optional<PluginRun> m_run;
    NPPluginFuncs* m_plugin = nullptr;  // the run's, from NP_Initialize on
    NPP m_instance = nullptr;
    std::string m_type;
    HWND m_areaWindow = nullptr;
    RECT m_area = {};
    bool m_delivering = false;
    bool m_warnedUnsettled = false;
    bool m_warnedLimit = false;
};
