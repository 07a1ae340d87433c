// Starting and ending the plug-in.
#include "host/PluginRun.h"

#include <cstdint>
#include <cstdio>

// Takes a plug-in through its NPAPI life. start fills the function table, initializes the module,
// attaches the browser's side, creates the instance and gives it its window; the destructor undoes
// as much of that as happened. m_initialized and m_created record how far start came, so a run
// that failed half way is still ended in order. Pending requests are broken off first, while the
// instance they belong to still exists, and the module is shut down last.
PluginRun::~PluginRun() {
    m_browser.breakOff();
    if (m_created) m_plugin.destroy(&m_instance, nullptr);
    if (m_initialized) m_module.shutdown();
}

NPError PluginRun::start(const PluginTag& tag, const std::string& type, const PageWindows& windows, const AreaSize& size) {
    // The module reads the size to learn how large a table it may fill, so it is set before the
    // call.
    m_plugin.size = sizeof m_plugin;
    NPError error = m_module.getEntryPoints(&m_plugin);
    if (error != NPERR_NO_ERROR) return failed("NP_GetEntryPoints", error);
    if (!m_plugin.newp || !m_plugin.destroy || !m_plugin.setwindow || !m_plugin.newstream ||
        !m_plugin.destroystream || !m_plugin.asfile) {
        std::fprintf(stderr, "kelmira: the plug-in could not start: its function table lacks entries\n");
        return NPERR_INVALID_FUNCTABLE_ERROR;
    }
    error = m_module.initialize(m_browser.functions());
    // Set before the error is looked at, so NP_Shutdown also follows an NP_Initialize that
    // returned an error.
    m_initialized = true;
    if (error != NPERR_NO_ERROR) return failed("NP_Initialize", error);
    // Attached before NPP_New, since a plug-in may call browser functions while its instance is
    // being created.
    m_browser.attach(&m_plugin, &m_instance);

    for (const auto& [name, value] : tag.attributes) {
        m_names.push_back(name);
        m_values.push_back(value);
    }
    // The pointers are taken only once both vectors are complete, because a growing vector moves
    // its strings. The count goes to NPP_New as an int16, hence the INT16_MAX limit.
    std::vector<char*> argn, argv;
    for (size_t i = 0; i < m_names.size() && i < INT16_MAX; ++i) {
        argn.push_back(m_names[i].data());
        argv.push_back(m_values[i].data());
    }
    m_type = type;
    error = m_plugin.newp(m_type.data(), &m_instance, NP_EMBED, static_cast<int16>(argn.size()), argn.data(),
                          argv.data(), nullptr);
    if (error != NPERR_NO_ERROR) return failed("NPP_New", error);
    m_created = true;

    m_window.window = windows.area;
    m_window.x = PageMargin;  // in the page
    m_window.y = PageMargin;
    m_window.width = static_cast<uint32>(size.width);
    m_window.height = static_cast<uint32>(size.height);
    // NPRect runs top, left, bottom, right, so the height comes first: a 640 x 480 area gives {0,
    // 0, 480, 640}.
    m_window.clipRect = {0, 0, static_cast<uint16>(size.height), static_cast<uint16>(size.width)};
    error = m_plugin.setwindow(&m_instance, &m_window);
    if (error != NPERR_NO_ERROR) return failed("NPP_SetWindow", error);
    return NPERR_NO_ERROR;
}

NPError PluginRun::failed(const char* entry, NPError error) {
    std::fprintf(stderr, "kelmira: the plug-in could not start: %s returned error %d\n", entry, error);
    return error;
}
