// Where the program finds what it is installed with, from its own folder (bin/), which
// holds for the build tree and for an installed or moved program alike: the plug-in
// module, lib/kelmira/NPKelmira.so unless KELMIRA_MODULE names another, and the web
// edition that `gallery --web` copies, share/kelmira/web unless KELMIRA_WEB_FILES names
// another folder.
#pragma once

#include <string>

// The module's path; empty when KELMIRA_MODULE is unset and the program's own path cannot
// be read.
std::string defaultModulePath();

// The module's path for a program at programPath, when moduleVariable (KELMIRA_MODULE's
// value, or null) does not name one.
std::string modulePathFor(const std::string& programPath, const char* moduleVariable);

// The web edition's folder, found the same way; empty when neither can be had.
std::string defaultWebFilesFolder();
std::string webFilesFolderFor(const std::string& programPath, const char* webFilesVariable);
