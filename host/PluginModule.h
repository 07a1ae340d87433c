// A plug-in module loaded by file name and known only by its exported entry points.
#pragma once

#include "host/PluginRun.h"

#include <string>

class PluginModule : public ModuleEntryPoints {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the module and reads what it handles; false with a reason when it cannot.
    bool load(const std::string& path, std::string& reason);

    // From the module's description "type:extension:open name".
    std::string mimeType;
    std::string extension;

private:
    void* m_handle = nullptr;
};
