// The browser side of the plug-in interface: the function table the plug-in calls, the
// queue of its file requests, and the delivery of files as streams. Deliveries happen
// only when the driver asks (from its message loop), one request at a time, in request
// order: NPP_NewStream, NPP_StreamAsFile, NPP_DestroyStream, then NPP_URLNotify.
#pragma once

#include "host/Fetcher.h"
#include "host/PluginRun.h"
#include "host/Url.h"
#include "plugin/NPAPI.h"
#include "plugin/SceneCheck.h"
#include "plugin/PictureMode.h"
#include "plugin/Viewpoint.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

class Browser final : public BrowserSide {
public:
    Browser(Fetcher& fetcher, const Url& page);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    NPNetscapeFuncs* functions() override { return &m_functions; }
    void attach(NPPluginFuncs* plugin, NPP instance) override;

    // Opens pages the plug-in asks to show in a window of the browser (NPN_GetURL with a
    // target), given as an http, https or file URL. False when it could not; without an
    // opener, or when it fails, the request is written on standard output.
    using PageOpener = std::function<bool(const Url& url)>;
    void setPageOpener(PageOpener opener) { m_opener = std::move(opener); }

    // Fetches the embedding tag's source and delivers it without notification. False
    // (with a line on standard error) when it cannot be fetched.
    bool deliverSource(const std::string& reference, const std::string& type);
    // Delivers every pending request, and those they lead to, pumping the desktop's
    // messages after each. False when the plug-in asked for more files than a page may.
    bool deliverPending();
    // Leaving the page: every request still pending ends with NPRES_USER_BREAK, so the
    // plug-in gets back each record it handed over before its instance goes.
    void breakOff() override;

    // The instance's viewpoint: where it starts (or, once started, goes now) and where it
    // is. False when the plug-in takes or tells none.
    bool setPluginViewpoint(const Viewpoint& viewpoint);
    bool pluginViewpoint(Viewpoint& viewpoint);
    // The picture the instance draws. False when the plug-in takes or tells none.
    bool setPluginPicture(PictureMode picture);
    bool pluginPicture(PictureMode& picture);
    // A scene check (plugin/SceneCheck.h): the one to tell findings to, given before the
    // scene file, then one step of its walk. False when the plug-in takes none.
    bool setPluginSceneCheck(SceneCheck* check);
    bool pluginSceneCheckStep(SceneCheck* check);

    // Fetches that fail go to the listener, with the reference as the plug-in (or the
    // page's tag) wrote it, instead of standard error.
    using FetchFailureListener = std::function<void(const std::string& reference, const std::string& reason)>;
    void setFetchFailureListener(FetchFailureListener listener) { m_fetchFailures = std::move(listener); }
    // Every file offered to the plug-in: its local path and the URL it came from.
    const std::map<std::string, std::string>& deliveredFiles() const { return m_delivered; }
    // The URL of the tag's own file, once deliverSource was asked for it (the reference as
    // written when it is no URL).
    const std::string& source() const { return m_source; }

    // The callbacks of the function table; they reach the one active browser.
    static NPError getUrl(NPP instance, const char* url, const char* target);
    static NPError getUrlNotify(NPP instance, const char* url, const char* target, void* notifyData);

private:
    struct Request {
        std::string reference;   // as the plug-in wrote it
        void* notifyData;
        bool notify;             // NPP_URLNotify follows
        bool opened;             // a page opened in a window: only the notification is left
        NPReason openReason;
    };

    void deliver(const Request& request);
    void fetchFailed(const std::string& reference, const std::string& shown, const std::string& reason);
    bool handOver(const std::string& url, const std::string& path, const std::string& type, void* notifyData);
    NPError open(const char* reference, const char* target);
    bool resolve(const std::string& reference, Url& url) const { return resolveUrl(m_page.text, reference, url); }

    Fetcher& m_fetcher;
    Url m_page;
    PageOpener m_opener;
    NPNetscapeFuncs m_functions = {};
    NPPluginFuncs* m_plugin = nullptr;
    NPP m_instance = nullptr;
    std::deque<Request> m_pending;
    int m_deliveries = 0;
    FetchFailureListener m_fetchFailures;
    std::map<std::string, std::string> m_delivered;
    std::string m_source;
};
