// The viewer as the plug-in functions see it: start when the scene configuration has
// arrived, shut down with the instance, the arrival of each requested file, the window
// procedure that takes over the plug-in window, the mark that a first frame is due, the
// viewpoint and the picture a browser may set and read, and the scene check a browser may
// ask for. The viewer registers its own; until it does
// (and in tests that replace it), the default starts nothing: it says there is no viewer
// and reports failure.
#pragma once

#include "platform/Win32.h"
#include "plugin/NPAPI.h"
#include "plugin/PictureMode.h"
#include "plugin/SceneCheck.h"
#include "plugin/Viewpoint.h"

struct ViewerHooks {
    // 1 when the viewer started for the configuration file at configPath.
    int (*start)(const char* configPath, HWND window, NPP instance);
    void (*shutdown)();
    // A requested file arrived (or failed); notifyData is what the request carried.
    void (*objectArrived)(void* notifyData);
    // Called once start succeeded, before the timers run.
    void (*markFirstFrameDue)();
    WNDPROC windowProcedure;
    // Once started: puts the view at the viewpoint, within the scene's limits; 0 when the
    // viewer is not running.
    int (*goToViewpoint)(const Viewpoint& viewpoint);
    // Once started: where the view is; 0 when the viewer is not running.
    int (*currentViewpoint)(Viewpoint& viewpoint);
    // Before start and after: the check findings go to (null: none, as at shutdown).
    void (*setSceneCheck)(SceneCheck* check);
    // Once started: the next step of the check's walk; 0 when the viewer is not running.
    int (*sceneCheckStep)();
    // Once started: draws in that picture from now on; 0 when the viewer is not running.
    int (*setPicture)(PictureMode mode);
    // Once started: the picture being drawn; 0 when the viewer is not running.
    int (*currentPicture)(PictureMode& mode);
};

void registerViewerHooks(const ViewerHooks& hooks);
const ViewerHooks& viewerHooks();
// The hooks of a module without a viewer.
ViewerHooks noViewerHooks();
