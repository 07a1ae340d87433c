// The browser side of the Windows test host: the function table the plug-in calls and
// the queue of its requests, served from the scene file's folder. Deliveries happen only
// when the host asks (from its message loop), one request at a time, in request order:
// NPP_NewStream, NPP_StreamAsFile, NPP_DestroyStream, then NPP_URLNotify.
#pragma once

#include "host/PluginRun.h"
#include "plugin/NPAPI.h"
#include "plugin/PictureMode.h"

#include <deque>
#include <string>

class FolderBrowser final : public BrowserSide {
public:
    explicit FolderBrowser(const std::string& folder);
    ~FolderBrowser();
    FolderBrowser(const FolderBrowser&) = delete;
    FolderBrowser& operator=(const FolderBrowser&) = delete;

    NPNetscapeFuncs* functions() override { return &m_functions; }
    void attach(NPPluginFuncs* plugin, NPP instance) override;

    // Delivers the scene file without notification; false when it cannot be read.
    bool deliverSource(const std::string& name, const std::string& type);
    // Delivers the oldest pending request; false when none is pending.
    bool deliverNext();
    // Leaving the page: every request still pending ends with NPRES_USER_BREAK.
    void breakOff() override;
    // The picture the instance draws; false when the plug-in takes none.
    bool setPluginPicture(PictureMode picture);

private:
    struct Request {
        std::string reference;
        void* notifyData;
        bool notify;  // NPP_URLNotify follows
        bool opened;  // a page opened in a window: only the notification is left
    };

    static NPError getUrl(NPP instance, const char* url, const char* target);
    static NPError getUrlNotify(NPP instance, const char* url, const char* target, void* notifyData);
    bool localPath(const std::string& reference, std::string& path) const;

    std::string m_folder;
    NPNetscapeFuncs m_functions = {};
    NPPluginFuncs* m_plugin = nullptr;
    NPP m_instance = nullptr;
    std::deque<Request> m_pending;
};
