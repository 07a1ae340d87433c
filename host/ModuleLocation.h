// Where the program finds the plug-in module: KELMIRA_MODULE when set, else
// lib/kelmira/NPKelmira.so beside the folder the program itself is in (bin/), which holds
// for the build tree and for an installed or moved program alike.
#pragma once

#include <string>

// The module's path; empty when KELMIRA_MODULE is unset and the program's own path cannot
// be read.
std::string defaultModulePath();

// The module's path for a program at programPath, when moduleVariable (KELMIRA_MODULE's
// value, or null) does not name one.
std::string modulePathFor(const std::string& programPath, const char* moduleVariable);
