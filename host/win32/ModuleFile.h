// The plug-in DLL as a Windows browser finds it: the content it declares in its version
// resource, then the library loaded and its three entry points looked up by name.
#pragma once

#include "host/PluginRun.h"
#include "platform/Win32.h"

#include <string>

class ModuleFile : public ModuleEntryPoints {
public:
    ModuleFile() = default;
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // Reads the version resource and loads the module; false with a reason when either fails.
    bool load(const std::string& path, std::string& reason);

    // The version resource's MIMEType and FileExtents ("cfg", or "a|b" for several).
    std::string mimeType;
    std::string fileExtents;

private:
    HMODULE m_module = nullptr;
};
