// The viewer as the plug-in functions see it: start when the scene configuration has
// arrived, shut down with the instance, the arrival of each requested file, the window
// procedure that takes over the plug-in window, and the mark that a first frame is due.
// The viewer registers its own; until it does (and in tests that replace it), the default
// starts nothing: it says there is no viewer and reports failure.
#pragma once

#include "platform/Win32.h"
#include "plugin/NPAPI.h"

struct ViewerHooks {
    // 1 when the viewer started for the configuration file at configPath.
    int (*start)(const char* configPath, HWND window, NPP instance);
    void (*shutdown)();
    // A requested file arrived (or failed); notifyData is what the request carried.
    void (*objectArrived)(void* notifyData);
    // Called once start succeeded, before the timers run.
    void (*markFirstFrameDue)();
    WNDPROC windowProcedure;
};

void registerViewerHooks(const ViewerHooks& hooks);
const ViewerHooks& viewerHooks();
// The hooks of a module without a viewer.
ViewerHooks noViewerHooks();
