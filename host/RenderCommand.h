// `kelmira render`: plays the browser for one page, headless, and writes the plug-in
// area's pixels as a PNG.
//
//   kelmira render TARGET --out FRAME.png [--width W] [--height H] [--events FILE] [--trace]
//
// TARGET is a page, a scene file (.cfg: the host writes the page around it), or an http
// or https URL of either. Page, then module, then desktop, then streams, then events,
// then pictures.
#pragma once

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
};

// Reads the arguments after "render"; false with a one-line reason.
bool parseRenderArguments(int argc, const char* const argv[], RenderOptions& options, std::string& error);

// Runs one render and returns its exit status; every failure has said why on standard error.
int runRender(const RenderOptions& options);

// The subcommand as main calls it: arguments after "render".
int renderCommand(int argc, const char* const argv[]);
