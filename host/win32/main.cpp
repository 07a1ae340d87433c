// kelmira-host: plays a browser for NPKelmira.dll on Windows (or wine) as `kelmira render`
// does for the Linux module, so that the tests can compare their frames.
//
//   kelmira-host MODULE.dll SCENE.cfg --out FRAME.ppm [--width W] [--height H] [--events FILE]
//                [--picture faithful|enhanced]
//
// Module (its version resource, then its entry points), then windows, then the instance,
// then the scene file and the files it asks for, then events (or settling), then pictures.
#include "host/AreaSize.h"
#include "host/EventScript.h"
#include "host/PageWindows.h"
#include "host/PluginRun.h"
#include "host/WholeNumber.h"
#include "host/win32/FolderBrowser.h"
#include "host/win32/HostSession.h"
#include "host/win32/ModuleFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// How long, in milliseconds, a run without events goes on before its picture is taken.
constexpr DWORD SettleMs = 1200;

// The process's exit codes. BadArguments also covers a script that fails while playing and a
// picture that cannot be written.
enum Status : int { Done = 0, BadArguments = 2, BadTarget = 3, PluginFailed = 4 };

struct Options {
    std::string module, scene, out, events;
    int width = DefaultAreaWidth, height = DefaultAreaHeight;
    // Tells a mode asked for from the default: only when it is set does a plug-in that takes no
    // picture mode end the run.
    bool pictureGiven = false;
    PictureMode picture = PictureMode::Faithful;
};

void say(const std::string& line) { std::fprintf(stderr, "kelmira-host: %s\n", line.c_str()); }

int fail(int status, const std::string& line) {
    say(line);
    return status;
}

// Each failure assigns error and yields false through the comma operator; options may be partly
// filled by then.
bool parseArguments(int argc, char* argv[], Options& options, std::string& error) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" || argument == "--events" || argument == "--width" || argument == "--height" ||
            argument == "--picture") {
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with "--".
            if (i + 1 == argc) return error = argument + " needs a value", false;
            const char* value = argv[++i];
            if (argument == "--picture") {
                if (!parsePictureMode(value, options.picture)) return error = "--picture takes faithful or enhanced", false;
                options.pictureGiven = true;
            } else if (argument == "--out") options.out = value;
            else if (argument == "--events") options.events = value;
            else if (!wholeNumber(value, 1, LargestAreaSide, argument == "--width" ? options.width : options.height))
                return error = argument + " takes a whole number from 1 to " + std::to_string(LargestAreaSide), false;
        } else if (argument.rfind("--", 0) == 0) {
            return error = "unknown option " + argument, false;
        } else {
            positional.push_back(argument);
        }
    }
    // Counted after the loop, so the two names may stand before, between or after the options.
    if (positional.size() != 2) return error = "give the module and one scene file", false;
    options.module = positional[0];
    options.scene = positional[1];
    if (options.out.empty()) return error = "--out FRAME.ppm is needed", false;
    return true;
}

// True when the file name ends in one of the extensions ("cfg" or "a|b"), in any case.
bool hasExtension(const std::string& name, const std::string& extensions) {
    std::stringstream list(extensions);
    for (std::string extension; std::getline(list, extension, '|');) {
        const std::string ending = "." + extension;
        // For "scene.CFG" and "cfg" the last four characters are compared with ".cfg", ignoring
        // case. The name must be longer than the ending, so a bare ".cfg" does not match.
        if (name.size() > ending.size() && lstrcmpiA(name.c_str() + name.size() - ending.size(), ending.c_str()) == 0)
            return true;
    }
    return false;
}

// Objects are declared in the order they depend on each other, since C++ destroys them in reverse:
// the module and the browser outlast the plug-in run that uses them.
int run(const Options& options, const std::vector<Event>& events) {
    ModuleFile module;
    std::string reason;
    if (!module.load(options.module, reason))
        return fail(PluginFailed, "the plug-in could not start: cannot load " + options.module + ": " + reason);
    if (!hasExtension(options.scene, module.fileExtents))
        return fail(BadTarget, options.scene + " is no ." + module.fileExtents + " file");
    char full[MAX_PATH];
    char* name = nullptr;
    // On success name points at the file part inside full; it is null when the path ends in a
    // separator and so names no file.
    if (!GetFullPathNameA(options.scene.c_str(), sizeof full, full, &name) || !name)
        return fail(BadTarget, "cannot read " + options.scene);
    const std::string source = name;
    // Drops the separator before the name, as localPath puts its own before each segment: for
    // C:\s\a.cfg, name is 5 characters in and the folder is the first 4, C:\s.
    FolderBrowser browser(std::string(full, name - full - 1));

    const AreaSize size = {options.width, options.height};
    const PageWindows windows = makePageWindows(size);
    HWND area = windows.area;
    // Made before the plug-in starts, so that its hook already answers message boxes shown during
    // the start.
    HostSession session(browser, area);
    int status = Done;
    {
        PluginRun plugin(module, browser);
        // The tag a page of old would hold: <embed src="..." width="..." height="...">.
        PluginTag tag;
        // The same bare name serves as the src attribute, as the tag's source and, below, as the
        // name deliverSource resolves against the folder.
        tag.attributes = {{"src", source}, {"width", std::to_string(size.width)}, {"height", std::to_string(size.height)}};
        tag.source = source;
        if (plugin.start(tag, module.mimeType, windows, size) != NPERR_NO_ERROR) return PluginFailed;
        // Set before the scene file is delivered, so the scene is loaded with the mode already
        // chosen.
        if (options.pictureGiven && !browser.setPluginPicture(options.picture))
            return fail(PluginFailed, std::string("the plug-in cannot draw the ") + pictureModeName(options.picture) +
                                          " picture: it takes none");
        session.pump();
        if (!browser.deliverSource(source, module.mimeType)) {
            status = BadTarget;
        } else {
            session.pump();
            // A plug-in that cannot start destroys its window (its message box said why),
            // which leaves no area to picture.
            if (!IsWindow(area)) {
                say("the plug-in could not start; no picture is written");
                status = PluginFailed;
            } else if (!events.empty()) {
                if (!playEvents(events, session)) status = BadArguments;
            } else {
                // With no time to pass, this delivers the queued files, and those they lead to,
                // then returns. The settling time is counted only from there, so slow loading does
                // not use it up.
                session.advance(0);
                session.advance(SettleMs);
            }
        }
        // Taken while the plug-in is still running, and also after a failed script or an
        // unreadable scene, as long as the area exists. An earlier failure keeps its status even
        // if the picture fails too.
        if (IsWindow(area) && !session.shot(options.out) && status == Done) status = BadArguments;
    }
    // Comes after the inner block, so the PluginRun is gone before its windows are.
    DestroyWindow(windows.page);
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "kelmira-host: %s\nusage: kelmira-host MODULE.dll SCENE.cfg --out FRAME.ppm "
                             "[--width W] [--height H] [--events FILE] [--picture faithful|enhanced]\n",
                     error.c_str());
        return BadArguments;
    }
    // Read and parsed before the plug-in is loaded, so a bad script ends the run early. When the
    // list stays empty, run settles instead of playing.
    std::vector<Event> events;
    if (!options.events.empty()) {
        std::ifstream file(options.events, std::ios::binary);
        std::ostringstream text;
        // A file that did not open leaves its own stream failed, which the next check sees. An
        // empty file fails only the text stream, so it passes on to parseEvents.
        text << file.rdbuf();
        if (!file) return fail(BadArguments, "cannot read the events file " + options.events);
        if (!parseEvents(text.str(), events, error))
            return fail(BadArguments, "events file " + options.events + ", " + error);
    }
    return run(options, events);
}
