// The plug-in's instance from creation to destruction, with the module's start and end:
// NP_GetEntryPoints, NP_Initialize, NPP_New with the tag's attributes in their order and
// NPP_SetWindow on the area; at the end every pending fetch is broken off, then NPP_Destroy
// and NP_Shutdown, each only when its counterpart ran.
#pragma once

#include "host/Page.h"
#include "host/PageWindows.h"
#include "plugin/NPAPI.h"

#include <string>
#include <vector>

// The browser's side as a run uses it: its function table, the plug-in it serves, and the
// end of the page, where every request still pending ends with NPRES_USER_BREAK.
class BrowserSide {
public:
    virtual NPNetscapeFuncs* functions() = 0;
    virtual void attach(NPPluginFuncs* plugin, NPP instance) = 0;
    virtual void breakOff() = 0;

protected:
    ~BrowserSide() = default;
};

// The module's three entry points, however the host found them.
struct ModuleEntryPoints {
    NP_GetEntryPointsFunc getEntryPoints = nullptr;
    NP_InitializeFunc initialize = nullptr;
    NP_ShutdownFunc shutdown = nullptr;
};

class PluginRun {
public:
    PluginRun(const ModuleEntryPoints& module, BrowserSide& browser) : m_module(module), m_browser(browser) {}
    ~PluginRun();
    PluginRun(const PluginRun&) = delete;
    PluginRun& operator=(const PluginRun&) = delete;

    // Starts the plug-in for the tag, of the given type, in the page's area. NPERR_NO_ERROR,
    // or the first error, after a line on standard error naming the entry point that failed.
    NPError start(const PluginTag& tag, const std::string& type, const PageWindows& windows, const AreaSize& size);
    // True from a successful NPP_New until the end of the run.
    bool instanceCreated() const { return m_created; }

private:
    NPError failed(const char* entry, NPError error);

    ModuleEntryPoints m_module;
    BrowserSide& m_browser;
    NPPluginFuncs m_plugin = {};
    NPP_t m_instance = {};
    NPWindow m_window = {};
    std::vector<std::string> m_names, m_values;  // the tag's attributes, lent to NPP_New
    std::string m_type;
    bool m_initialized = false;
    bool m_created = false;
};
