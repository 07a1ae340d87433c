// `kelmira check`: a report on an old site, what a visitor would miss in each of its scenes
// (host/CommandLine.cpp has its usage and help). TARGET is a page, a scene file, a folder
// (its pages that embed scenes, and the scene files none of them embeds) or an http or
// https URL of a page or a scene file.
#pragma once

#include "host/CommandLine.h"

#include <string>
#include <vector>

// The status is the highest that applies.
enum CheckStatus : int {
    CheckClean = 0,
    CheckProblems = 1,                  // something in a scene is broken
    CheckBadArguments = UsageErrorStatus,
    CheckBadTarget = 3,                 // a target cannot be read or holds no plug-in
    CheckPluginFailed = 4,              // the plug-in module cannot be loaded or cannot check
};

struct CheckOptions {
    std::vector<std::string> targets;
    bool json = false;
    std::string modulePath;
};

// Reads the arguments after "check"; false with a one-line reason.
bool parseCheckArguments(int argc, const char* const argv[], CheckOptions& options, std::string& error);

// Checks every scene of the targets and writes the report on standard output: one line per
// problem, FILE:LINE: MESSAGE, and a summary, or the same as one JSON object. Returns the
// exit status.
int runCheck(const CheckOptions& options);

// The command as main calls it: argv[0] is "check".
int runCheckCommand(int argc, char** argv);
