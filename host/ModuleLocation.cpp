// Finding the plug-in module relative to the program.
#include "host/ModuleLocation.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string modulePathFor(const std::string& programPath, const char* moduleVariable) {
    if (moduleVariable && *moduleVariable) return moduleVariable;
    if (programPath.empty()) return "";
    // KELMIRA_MODULE_BESIDE_BIN: the module's path from the folder above bin/, as the build
    // lays it out and installs it.
    const std::filesystem::path binFolder = std::filesystem::path(programPath).parent_path();
    return (binFolder.parent_path() / KELMIRA_MODULE_BESIDE_BIN).string();
}

std::string defaultModulePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return modulePathFor(error ? "" : program.string(), std::getenv("KELMIRA_MODULE"));
}
