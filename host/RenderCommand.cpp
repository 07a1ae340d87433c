// `kelmira render`: page, then plug-in module, then desktop, then streams, then events
// (or settling), then pictures; each step is a unit of its own.
#include "host/RenderCommand.h"

#include "host/AreaSize.h"
#include "host/Browser.h"
#include "host/CommandLine.h"
#include "host/EventPlayer.h"
#include "host/Fetcher.h"
#include "host/ModuleLocation.h"
#include "host/Page.h"
#include "host/PageDesktop.h"
#include "host/PluginModule.h"
#include "host/PictureOption.h"
#include "host/PluginRun.h"
#include "host/TargetPage.h"
#include "host/TempFolder.h"
#include "host/ViewpointOption.h"
#include "host/Trace.h"
#include "platform/Desktop.h"

#include <cstdio>
#include <vector>

namespace {

constexpr size_t LargestEventsBytes = 16 << 20;
// Passed to the event player when a render has neither events nor a driver, so that the plug-in
// can run on before its picture is taken.
constexpr uint64_t SettleMs = 1200;

void say(const std::string& line) { std::fprintf(stderr, "kelmira: %s\n", line.c_str()); }

// Without a driver: the events (or settling), then the picture.
int render(const RenderOptions& options, const std::vector<Event>& events, PageDriver* driver) {
    // Locals are destroyed in reverse order, so the module outlives the browser and the run, whose
    // destructor still calls the module's entry points.
    PluginModule module;
    std::string reason;
    if (!module.load(options.modulePath, reason)) {
        say("the plug-in could not start: cannot load " + options.modulePath + ": " + reason +
            " (KELMIRA_MODULE names the module)");
        return RenderPluginFailed;
    }
    TempFolder folder;
    if (!folder.ok()) {
        say("cannot make a private temporary folder");
        return RenderBadTarget;
    }
    Fetcher fetcher(folder);
    TargetPage page;
    // These defaults serve only the page written around a scene file. negotiateAreaSize below gets
    // the options as given, where 0 leaves the size to the tag.
    const int sceneWidth = options.width ? options.width : DefaultAreaWidth;
    const int sceneHeight = options.height ? options.height : DefaultAreaHeight;
    // readTargetPage has already said why it failed, so nothing is printed here.
    if (!readTargetPage(options.target, module.extension, sceneWidth, sceneHeight, fetcher, page))
        return RenderBadTarget;
    PluginTag tag;
    if (!findPluginTag(page.html, module.mimeType, module.extension, tag)) {
        say(page.url.text + " holds no plug-in tag for " + module.mimeType + " or ." + module.extension + " files");
        return RenderBadTarget;
    }
    if (tag.source.empty()) {
        say("the plug-in tag of " + page.url.text + " names no file");
        return RenderBadTarget;
    }

    const AreaSize size = negotiateAreaSize(options.width, options.height, tag);
    const PageWindows windows = openPageWindows(size);
    Browser browser(fetcher, page.url);
    // Any nonzero status ends the command here, before an instance of the plug-in exists.
    if (driver)
        if (const int status = driver->prepare(browser, windows.areaOnScreen, page.url)) return status;
    EventPlayer player(browser, windows.areaOnScreen);
    int status = RenderDone;
    {
        // The run has a block of its own, so that on every way out the plug-in is ended while the
        // browser, the player and the fetched files are still there.
        PluginRun run(module, browser);
        // A tag may name no type; the module's own then stands in for it, both for NPP_New and for
        // the delivery of the source.
        const std::string type = tag.type.empty() ? module.mimeType : tag.type;
        if (run.start(tag, type, windows, size) != NPERR_NO_ERROR) return RenderPluginFailed;
        if (driver)
            if (const int refused = driver->created(browser)) return refused;
        // The viewpoint and the picture are set once the instance exists and before its source is
        // delivered, so the scene arrives with both already chosen. A plug-in that takes neither
        // still runs as long as neither option is given.
        if (options.viewpoint && !browser.setPluginViewpoint(*options.viewpoint)) {
            say("the plug-in could not start at the viewpoint: it takes none");
            return RenderPluginFailed;
        }
        if (options.picture && !browser.setPluginPicture(*options.picture)) {
            say(std::string("the plug-in cannot draw the ") + pictureModeName(*options.picture) + " picture: it takes none");
            return RenderPluginFailed;
        }
        player.pump();
        if (!browser.deliverSource(tag.source, type)) {
            status = RenderBadTarget;
        } else {
            player.pump();
            // A plug-in that cannot start destroys its window (its message box said why).
            if (!IsWindow(windows.area)) {
                say(driver ? "the plug-in could not start"
                           : "the plug-in could not start; " + options.out + " shows its area as it was left");
                // Without a driver this still goes on to the picture below, which shows the area
                // as it was left.
                status = RenderPluginFailed;
            } else if (driver) {
                status = driver->drive(browser, windows.area);
            } else if (!events.empty()) {
                // Only a run without a driver gets here: runPage passes no events, and a driver
                // takes the branch above.
                if (!player.play(events)) status = RenderBadArguments;
            } else {
                player.advance(0);
                player.advance(SettleMs);
            }
        }
        // The picture is taken inside the block, before the plug-in is destroyed. shot runs
        // whatever the status is, but its failure counts only when nothing failed earlier: after
        // RenderPluginFailed the exit status stays 4 even if the PNG cannot be written.
        if (!driver && !player.shot(options.out) && status == RenderDone) status = RenderBadArguments;
    }
    return status;
}

}  // namespace

bool parseRenderArguments(int argc, const char* const argv[], RenderOptions& options, std::string& error) {
    std::vector<std::string> operands;
    if (!parseCommandLine(argc, argv,
                          {CommandOption::text("--out", options.out),
                           CommandOption::text("--events", options.eventsFile),
                           CommandOption::number("--width", options.width, 1, LargestAreaSide),
                           CommandOption::number("--height", options.height, 1, LargestAreaSide),
                           CommandOption::flag("--trace", options.trace), viewpointOption(options.viewpoint),
                           pictureOption(options.picture)},
                          operands, error) ||
        !singleOperand(operands, "target", options.target, error))
        return false;
    // This check comes after the parsing so that a parsing error is reported first. The result is
    // read off error, so the caller must pass it in empty, as runRenderCommand does.
    if (options.out.empty()) error = "--out FRAME.png is needed";
    return error.empty();
}

int runRender(const RenderOptions& options) {
    // The events are read and parsed before the module is loaded, so a bad events file ends the
    // command early. Without a file the list stays empty and render lets the plug-in settle
    // instead.
    std::vector<Event> events;
    if (!options.eventsFile.empty()) {
        std::string text, error;
        if (!readWholeFile(options.eventsFile, text, LargestEventsBytes)) {
            say("cannot read the events file " + options.eventsFile);
            return RenderBadArguments;
        }
        if (!parseEvents(text, events, error)) {
            say("events file " + options.eventsFile + ", " + error);
            return RenderBadArguments;
        }
    }
    // The desktop holds a pointer to this local, so it must be taken back with setBackend(nullptr)
    // before the function returns. Tracing goes off before the desktop is reset, which keeps the
    // clean-up out of the trace.
    TracingBackend backend;
    desktop::setBackend(&backend);
    setTracing(options.trace);
    const int status = render(options, events, nullptr);
    setTracing(false);
    desktop::reset();
    desktop::setBackend(nullptr);
    return status;
}

// Leaves backend and tracing alone, unlike runRender; the caller sets up and resets the desktop
// around this call.
int runPage(const RenderOptions& options, PageDriver& driver) { return render(options, {}, &driver); }

int runRenderCommand(int argc, char** argv) {
    RenderOptions options;
    // No option names the module, so this default is what render loads.
    options.modulePath = defaultModulePath();
    std::string error;
    // Skips the command's own name: for "render page.html --out a.png" argc is 4 and the parser
    // sees the 3 arguments after it.
    if (!parseRenderArguments(argc - 1, argv + 1, options, error)) return usageError("render", error);
    return runRender(options);
}
