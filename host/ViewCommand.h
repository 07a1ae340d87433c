// `kelmira view`: plays the browser for one page in a real window (host/CommandLine.cpp
// has its usage and help).
//
// TARGET as for `kelmira render`. The plug-in area is shown enlarged by a whole factor
// (default: the largest up to 3 that fits the display) with sharp pixels, under a title
// that names the page; the mouse and keys reach the plug-in, links it opens go to the
// user's browser through xdg-open. Closing the window, or the plug-in closing its own
// (Escape, F12), ends the plug-in in order and the program with 0.
#pragma once

#include "host/RenderCommand.h"

#include <string>

enum ViewStatus : int {
    ViewDone = RenderDone,
    ViewBadArguments = RenderBadArguments,
    ViewNoDisplay = 3,  // also RenderBadTarget: the target cannot be read or holds no plug-in
    ViewPluginFailed = RenderPluginFailed,
};

struct ViewOptions {
    RenderOptions page;  // target, width, height and module; no picture, no events
    int scale = 0;       // 0: the largest factor up to 3 that fits the display
};

// Reads the arguments after "view"; false with a one-line reason.
bool parseViewArguments(int argc, const char* const argv[], ViewOptions& options, std::string& error);

// Shows the page until the user or the plug-in closes it; returns the exit status. Every
// failure has said why on standard error, in one line.
int runView(const ViewOptions& options);

// The command as main calls it: argv[0] is "view".
int runViewCommand(int argc, char** argv);
