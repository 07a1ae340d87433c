// The plug-in's instance from creation to destruction, with the module's start and end:
// the order every host here plays it in (`kelmira render` with the Linux module, the
// Windows test host with the DLL), whatever loads the module and serves its files.
#pragma once

#include "platform/Win32.h"
#include "plugin/NPAPI.h"

#include <string>
#include <utility>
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

// The module's three entry points, however they were found.
struct ModuleEntryPoints {
    NP_GetEntryPointsFunc getEntryPoints;
    NP_InitializeFunc initialize;
    NP_ShutdownFunc shutdown;
};

class PluginRun {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    PluginRun(const ModuleEntryPoints& module, BrowserSide& browser) : m_module(module), m_browser(browser) {}
    // Breaks off the pending requests, destroys the instance and shuts the module down,
    // each only as far as the start got.
    ~PluginRun();
    PluginRun(const PluginRun&) = delete;
    PluginRun& operator=(const PluginRun&) = delete;

    // Fills the function table, starts the module, creates the instance of the type with
    // the tag's attributes in their order and gives it the area, a window width x height
    // at (x, y) of the page. False with the reason when the plug-in does not start.
    bool start(const Attributes& attributes, const std::string& type, HWND area, int x, int y, int width, int height,
               std::string& reason);

private:
    bool failed(const char* entry, NPError error, std::string& reason);

    ModuleEntryPoints m_module;
    BrowserSide& m_browser;
    NPPluginFuncs m_plugin = {};
    NPP_t m_instance = {};
    NPWindow m_window = {};
    std::vector<std::string> m_names, m_values;
    std::string m_type;
    bool m_initialized = false;
    bool m_created = false;
};
