// Loading the plug-in module.
#include "host/PluginModule.h"

#include <dlfcn.h>

namespace {

// Opens the module, looks up its entry points and splits its MIME description into the type and
// extension that the host matches tags against. The function pointers lead into the loaded module,
// so they hold only while this object lives, as its destructor closes the module.
template <typename Function>
bool lookUp(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

}  // namespace

PluginModule::~PluginModule() {
    if (m_handle) dlclose(m_handle);
}

bool PluginModule::load(const std::string& path, std::string& reason) {
    // RTLD_NOW makes unresolved functions fail here, with a message, rather than at their first
    // call.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* error = dlerror();
        reason = error ? error : "cannot load it";
        return false;
    }
    NP_GetMIMEDescriptionFunc describe = nullptr;
    if (!lookUp(m_handle, "NP_GetEntryPoints", getEntryPoints) || !lookUp(m_handle, "NP_Initialize", initialize) ||
        !lookUp(m_handle, "NP_Shutdown", shutdown) || !lookUp(m_handle, "NP_GetMIMEDescription", describe)) {
        reason = "it lacks the plug-in entry points";
        return false;
    }
    const char* description = describe();
    const std::string text = description ? description : "";
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    // Type and extension must not be empty, though the name may be. For "a/b:xyz:Name" the colons
    // are at 3 and 7, giving "a/b" and "xyz".
    if (first == 0 || second == std::string::npos || second == first + 1) {
        reason = "its MIME description \"" + text + "\" is not type:extension:name";
        return false;
    }
    mimeType = text.substr(0, first);
    extension = text.substr(first + 1, second - first - 1);
    return true;
}
