// The scene configuration file: settings, the scene container, and a fetch of every
// model file it names.
#pragma once

#include "plugin/NPAPI.h"
#include "platform/Win32.h"

// Largest scene table a configuration may ask for; more fails like a table that cannot
// be allocated.
constexpr int MaxObjectsTotal = 65536;

// Parses the file at path: resets the per-parse settings, reads every keyword, creates the
// scene container at objectstotal and requests each object and stroke file from the
// browser. Messages go to boxes owned by window. 1 on success; 0 when the file cannot be
// opened or the scene container cannot be made (the message has been shown).
int parseConfiguration(const char* path, HWND window, NPP instance);
