// Reading the plug-in's version resource and loading it.
#include "host/win32/ModuleFile.h"

#include <cstdio>
#include <vector>

namespace {

// The value of a string of the version resource, from the first language and code page
// its translation table names, as browsers read it. Empty when there is none.
std::string versionString(const std::vector<char>& info, const char* name) {
    // Laid out as the table's entries are: two 16-bit words, language first.
    struct Translation { WORD language, codePage; };
    Translation* translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
        length < sizeof(Translation))
        return "";
    char key[96];
    // The pair names the string block as eight hex digits: language 0x0409 with code page 0x04E4
    // gives \StringFileInfo\040904E4\MIMEType.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04X%04X\\%s", translations[0].language,
                  translations[0].codePage, name);
    char* value = nullptr;
    if (!VerQueryValueA(info.data(), key, reinterpret_cast<void**>(&value), &length) || !value) return "";
    // The value points into info, so it is copied out; the copy ends at the terminator or at
    // length, whichever comes first.
    return std::string(value, strnlen(value, length));
}

// Function is deduced from the field passed in, so each entry point keeps its own signature. The
// field is null when the name is not exported.
template <typename Function>
bool lookUp(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace

// The entry points are addresses inside the library, so this object must outlive every use of
// them.
ModuleFile::~ModuleFile() {
    if (m_module) FreeLibrary(m_module);
}

// The declaration is read before LoadLibrary, so a file without one is turned down before its code
// runs. When a later step fails, the module stays in m_module and the destructor unloads it.
bool ModuleFile::load(const std::string& path, std::string& reason) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, info.data())) {
        reason = "it has no version resource";
        return false;
    }
    mimeType = versionString(info, "MIMEType");
    fileExtents = versionString(info, "FileExtents");
    if (mimeType.empty() || fileExtents.empty()) {
        reason = "its version resource declares no MIMEType and FileExtents";
        return false;
    }
    m_module = LoadLibraryA(path.c_str());
    if (!m_module) {
        reason = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    if (!lookUp(m_module, "NP_GetEntryPoints", getEntryPoints) || !lookUp(m_module, "NP_Initialize", initialize) ||
        !lookUp(m_module, "NP_Shutdown", shutdown)) {
        reason = "it lacks the plug-in entry points";
        return false;
    }
    return true;
}
