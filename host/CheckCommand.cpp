// `kelmira check`: the targets' scenes one after another, then the report.
#include "host/CheckCommand.h"

#include "host/CheckReport.h"
#include "host/CheckRun.h"
#include "host/ModuleLocation.h"
#include "host/PluginModule.h"
#include "host/SiteTargets.h"

#include <algorithm>
#include <cstdio>

namespace {

void say(const std::string& line) { std::fprintf(stderr, "kelmira check: %s\n", line.c_str()); }

}  // namespace

bool parseCheckArguments(int argc, const char* const argv[], CheckOptions& options, std::string& error) {
    // The parser writes straight into options.json and options.targets, so a failed parse may
    // leave them partly filled.
    if (!parseCommandLine(argc, argv, {CommandOption::flag("--json", options.json)}, options.targets, error))
        return false;
    // The result is simply whether error is still empty, so the caller must pass in an empty
    // string.
    if (options.targets.empty()) error = "no target given";
    return error.empty();
}

int runCheck(const CheckOptions& options) {
    // What the module handles says which files of a folder are scenes. It is let go again,
    // so that each scene gets the module freshly loaded, as a visitor's first page does.
    std::string mimeType, extension, reason;
    {
        PluginModule module;
        if (!module.load(options.modulePath, reason)) {
            say("cannot load the plug-in module " + options.modulePath + ": " + reason +
                " (KELMIRA_MODULE names the module)");
            return CheckPluginFailed;
        }
        // Copied out because the module is gone at the end of this block, while siteTargets needs
        // both for every target.
        mimeType = module.mimeType;
        extension = module.extension;
    }
    int status = CheckClean;
    std::vector<SceneReport> scenes;
    for (const std::string& target : options.targets) {
        std::vector<std::string> found;
        // A target that cannot be read raises the status but does not stop the run; the remaining
        // ones are still checked.
        if (!siteTargets(target, mimeType, extension, found, reason)) {
            say(reason);
            status = std::max<int>(status, CheckBadTarget);
            continue;
        }
        if (found.empty()) {
            say(target + " holds no page with a scene and no scene file");
            status = std::max<int>(status, CheckBadTarget);
        }
        for (const std::string& scene : found) {
            scenes.push_back(checkScene(scene, options.modulePath));
            const SceneReport& report = scenes.back();
            // A scene's own failure status goes before its problems, and the maximum keeps the
            // worst seen: a scene with problems (1) followed by an unreadable target (3) ends in
            // 3.
            status = std::max(status, report.status ? report.status : report.problems.empty() ? 0 : +CheckProblems);
        }
    }
    const std::string report = options.json ? reportJson(scenes, status) : reportText(scenes);
    // The report alone goes to standard output; say writes to standard error, so JSON can be piped
    // on.
    std::fputs(report.c_str(), stdout);
    return status;
}

int runCheckCommand(int argc, char** argv) {
    CheckOptions options;
    // Set before parsing, as no argument names the module.
    options.modulePath = defaultModulePath();
    std::string error;
    if (!parseCheckArguments(argc - 1, argv + 1, options, error)) return usageError("check", error);
    return runCheck(options);
}
