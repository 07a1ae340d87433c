// `kelmira render`: plays the browser for one page, headless, and writes the plug-in
// area's pixels as a PNG (host/CommandLine.cpp has its usage and help).
//
// TARGET is a page, a scene file (.cfg: the host writes the page around it), or an http
// or https URL of either. Page, then module, then desktop, then streams, then events,
// then pictures.
#pragma once

#include "platform/Win32.h"
#include "plugin/PictureMode.h"
#include "plugin/Viewpoint.h"

#include <optional>
#include <string>

enum RenderStatus : int {
    RenderDone = 0,
    RenderBadArguments = 2,  // or an unreadable events file
    RenderBadTarget = 3,     // the target cannot be read or holds no plug-in
    RenderPluginFailed = 4,  // the plug-in could not start
};

struct RenderOptions {
    std::string target;
    std::string out;
    int width = 0;   // 0: the tag's own (or, for a scene file, 640)
    int height = 0;  // 0: the tag's own (or, for a scene file, 480)
    std::string eventsFile;
    bool trace = false;  // one line on standard output per thing the plug-in shows besides pixels
    std::string modulePath;  // the plug-in module to load
    std::optional<Viewpoint> viewpoint;  // where the plug-in starts, when given
    std::optional<PictureMode> picture;  // the picture it draws, when given
};

// Reads the arguments after "render"; false with a one-line reason.
bool parseRenderArguments(int argc, const char* const argv[], RenderOptions& options, std::string& error);

// Runs one render and returns its exit status; every failure has said why on standard error.
int runRender(const RenderOptions& options);

class Browser;
struct Url;

// A command that runs the page's plug-in its own way, in place of the events and the
// picture (`kelmira view` shows it in a window).
class PageDriver {
public:
    virtual ~PageDriver() = default;
    // Before the plug-in starts: the browser serves the page at pageUrl, whose plug-in area
    // is at area in desktop screen coordinates. A status other than 0 ends the run with it.
    virtual int prepare(Browser& browser, const RECT& area, const Url& pageUrl) = 0;
    // Once the plug-in's instance exists, before its scene file arrives. A status other
    // than 0 ends the run with it.
    virtual int created(Browser&) { return 0; }
    // Once the plug-in has started with its scene file; areaWindow is its area. Returns
    // the exit status; the plug-in is ended after it returns.
    virtual int drive(Browser& browser, HWND areaWindow) = 0;
};

// Runs the target as a render does up to the start of its plug-in, then the driver.
// options.out and options.eventsFile are not used; the caller has set the desktop's backend.
int runPage(const RenderOptions& options, PageDriver& driver);

// The command as main calls it: argv[0] is "render".
int runRenderCommand(int argc, char** argv);
