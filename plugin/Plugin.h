// What the rest of the module may use of the plug-in host interface: the browser
// services, the instance record, and the module-wide values that the instance functions
// set (current instance, requested screen size, received file paths).
#pragma once

#include "platform/Win32.h"
#include "plugin/BrowserServices.h"
#include "plugin/NPAPI.h"
#include "plugin/ViewerHooks.h"

// The record of one plug-in instance, in the instance's pdata and, while a window is
// subclassed, in that window's property InstancePropertyName.
struct PluginInstance {
    NPWindow* window;           // as last given by NPP_SetWindow; null before
    uint16 mode;                // the embedding mode given to NPP_New
    HWND hwnd;                  // the subclassed window, or null
    WNDPROC previousProcedure;  // the browser's procedure of hwnd, given back on release
    bool viewerStarted;         // the viewer runs for this instance
    bool hasStartViewpoint;     // the browser gave a viewpoint: the viewer starts there
    Viewpoint startViewpoint;
    SceneCheck* sceneCheck;     // the browser's, while it checks the scene; else null
    PictureMode picture;        // what the browser asked for (faithful until it asks)
};

constexpr const char* InstancePropertyName = "instance->pdata";

// The instance most recently passed to NPP_New (null after a null one, or once it is destroyed).
NPP currentInstance();
// The largest width or height of the drawing area: every pixel size and pitch of a
// surface of that side fits comfortably in 32 bits.
constexpr int MaxPluginAreaSide = 8192;
// The drawing area's size from the embedding tag: its width and height attributes, or,
// where it names none, its second and third values, as integers. 0 when absent, not a
// number, or outside 1..MaxPluginAreaSide: then the viewer cannot draw, and says so.
int requestedScreenWidth();
int requestedScreenHeight();
// The local path of the received scene configuration file, and of the last other file.
// Empty when none was received (or the last fetch failed, or its path did not fit).
const char* configurationFilePath();
const char* lastReceivedFilePath();
// The reason NPP_URLNotify gave for the notification being handled (NPRES_DONE before any).
NPReason lastNotifyReason();
// Every local path the browser gives must be shorter than this; longer ones are refused.
constexpr int FilePathCapacity = 4096;
