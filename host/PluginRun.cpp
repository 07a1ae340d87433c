// Starting and ending the plug-in as a browser does.
#include "host/PluginRun.h"

#include <cstdint>

PluginRun::~PluginRun() {
    m_browser.breakOff();
    if (m_created) m_plugin.destroy(&m_instance, nullptr);
    if (m_initialized) m_module.shutdown();
}

bool PluginRun::start(const Attributes& attributes, const std::string& type, HWND area, int x, int y, int width,
                      int height, std::string& reason) {
    m_plugin.size = sizeof m_plugin;
    NPError error = m_module.getEntryPoints(&m_plugin);
    if (error != NPERR_NO_ERROR) return failed("NP_GetEntryPoints", error, reason);
    if (!m_plugin.newp || !m_plugin.destroy || !m_plugin.setwindow || !m_plugin.newstream ||
        !m_plugin.destroystream || !m_plugin.asfile) {
        reason = "its function table lacks entries";
        return false;
    }
    error = m_module.initialize(m_browser.functions());
    m_initialized = true;
    if (error != NPERR_NO_ERROR) return failed("NP_Initialize", error, reason);
    m_browser.attach(&m_plugin, &m_instance);

    for (const auto& [name, value] : attributes) {
        m_names.push_back(name);
        m_values.push_back(value);
    }
    std::vector<char*> argn, argv;
    for (size_t i = 0; i < m_names.size() && i < INT16_MAX; ++i) {
        argn.push_back(m_names[i].data());
        argv.push_back(m_values[i].data());
    }
    m_type = type;
    error = m_plugin.newp(m_type.data(), &m_instance, NP_EMBED, static_cast<int16>(argn.size()), argn.data(),
                          argv.data(), nullptr);
    if (error != NPERR_NO_ERROR) return failed("NPP_New", error, reason);
    m_created = true;

    m_window.window = area;
    m_window.x = x;
    m_window.y = y;
    m_window.width = static_cast<uint32>(width);
    m_window.height = static_cast<uint32>(height);
    m_window.clipRect = {0, 0, static_cast<uint16>(height), static_cast<uint16>(width)};
    error = m_plugin.setwindow(&m_instance, &m_window);
    if (error != NPERR_NO_ERROR) return failed("NPP_SetWindow", error, reason);
    return true;
}

bool PluginRun::failed(const char* entry, NPError error, std::string& reason) {
    reason = std::string(entry) + " returned error " + std::to_string(error);
    return false;
}
