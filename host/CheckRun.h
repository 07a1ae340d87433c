// One scene of `kelmira check`: its page played as `kelmira render` plays it, without a
// window, with the plug-in's scene check (plugin/SceneCheck.h) walking every entry, and
// what a visitor would miss put in words, with the file and line where it is.
#pragma once

#include <string>
#include <vector>

struct CheckProblem {
    std::string kind;  // missing, unreadable, broken-link, message, loader, empty, hidden, not-started
    std::string file;  // where, as a local path or a URL; the page's when nothing closer is known
    int line = 0;      // from 1; 0 when not known
    std::string message;
};

struct SceneReport {
    std::string target;  // as the check was given it
    std::string page;    // the page's URL; empty when the target could not be read
    std::string scene;   // the scene file's URL, once it was fetched
    // 0 when the scene was looked at, else the status `kelmira render` gives: 3 a target
    // that cannot be read or holds no plug-in, 4 a plug-in module that cannot check.
    int status = 0;
    int entries = 0;            // looked at
    int pictures = 0, links = 0;  // distinct files and pages looked at
    std::vector<CheckProblem> problems;
};

// Checks the first scene the target embeds (or the scene file it is) with the module.
SceneReport checkScene(const std::string& target, const std::string& modulePath);

// A local file's URL as a person reads it: its path, relative to the current folder when
// it lies inside it; other URLs as they are.
std::string shownLocation(const std::string& url);
