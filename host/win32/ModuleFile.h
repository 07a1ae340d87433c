// The plug-in DLL as a Windows browser finds it: the content it declares in its version
// resource, then the library loaded and its three entry points looked up by name.
#pragma once

#include "platform/Win32.h"
#include "plugin/NPAPI.h"

#include <string>

class ModuleFile {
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
    NP_GetEntryPointsFunc getEntryPoints = nullptr;
    NP_InitializeFunc initialize = nullptr;
    NP_ShutdownFunc shutdown = nullptr;

private:
    HMODULE m_module = nullptr;
};
