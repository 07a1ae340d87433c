// The kelmira program: one command per use, each in the host library or the tools; the
// program itself answers --help and --version.
#include "host/CheckCommand.h"
#include "host/CommandLine.h"
#include "host/ImageCommand.h"
#include "host/ModuleLocation.h"
#include "host/RenderCommand.h"
#include "host/ViewCommand.h"
#include "tools/Gallery.h"

#include <cstdio>
#include <string>

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);  // argv[0] is the command's name
};

// The gallery copies the web edition installed with the program, unless told otherwise.
int runGallery(int argc, char** argv) {
    const std::string webFiles = defaultWebFilesFolder();
    return runGalleryCommand(argc, argv, webFiles.empty() ? nullptr : webFiles.c_str());
}

constexpr Command Commands[] = {
    {"render", runRenderCommand},
    {"view", runViewCommand},
    {"check", runCheckCommand},
    {"image", runImageCommand},
    {"gallery", runGallery},
};

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc >= 2 ? argv[1] : "";
    if (first == "--help") {
        printHelp("");
        return 0;
    }
    if (first == "--version") {
        std::printf("%s\n", versionLine().c_str());
        return 0;
    }
    for (const Command& command : Commands) {
        if (first != command.name) continue;
        if (asksForHelp(argc - 2, argv + 2)) {
            printHelp(first);
            return 0;
        }
        return command.run(argc - 1, argv + 1);
    }
    return usageError("", first.empty() ? "no command given" : "unknown command " + first);
}
