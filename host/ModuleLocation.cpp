// Finding the plug-in module and the web edition relative to the program.
#include "host/ModuleLocation.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// variable when it names something, else relative (a path from the folder above bin/, as
// the build lays it out and installs it) beside the program at programPath.
std::string besideProgram(const std::string& programPath, const char* variable, const char* relative) {
    if (variable && *variable) return variable;
    if (programPath.empty()) return "";
    const std::filesystem::path binFolder = std::filesystem::path(programPath).parent_path();
    return (binFolder.parent_path() / relative).string();
}

std::string programPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "" : program.string();
}

}  // namespace

std::string modulePathFor(const std::string& programPath, const char* moduleVariable) {
    return besideProgram(programPath, moduleVariable, KELMIRA_MODULE_BESIDE_BIN);
}

std::string defaultModulePath() { return modulePathFor(programPath(), std::getenv("KELMIRA_MODULE")); }

std::string webFilesFolderFor(const std::string& programPath, const char* webFilesVariable) {
    return besideProgram(programPath, webFilesVariable, KELMIRA_WEB_FILES_BESIDE_BIN);
}

std::string defaultWebFilesFolder() { return webFilesFolderFor(programPath(), std::getenv("KELMIRA_WEB_FILES")); }
