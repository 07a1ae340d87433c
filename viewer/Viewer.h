// What the plug-in module and the host may use of the viewer: start-up when the scene
// configuration has arrived, shutdown with the instance, the arrival of every requested
// file, the window procedure of the plug-in window, the viewpoint, the picture frames are
// drawn in, the scene check, and the registration of them all with the plug-in functions.
#pragma once

#include <cstdint>

#include "platform/Win32.h"
#include "plugin/NPAPI.h"
#include "plugin/PictureMode.h"
#include "plugin/SceneCheck.h"
#include "plugin/Viewpoint.h"

class MemoryManager;

// Creates the screen, memory manager, lights, settings and scene container (through the
// configuration) and the main camera. 1 on success; 0 after showing why it failed
// (whatever was created stays until shutdown).
int startViewer(const char* configPath, HWND window, NPP instance);
// Destroys the scene container, camera, screen, lights and memory manager, in that order.
void shutdownViewer();
// A requested file arrived, or its fetch failed; notifyData is the request's record.
void objectArrived(void* notifyData);
// Takes over the plug-in window's messages.
LRESULT CALLBACK viewerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Once started: the view goes to the viewpoint, within the scene's limits, and is drawn
// again; 0 before the camera exists.
int goToViewpoint(const Viewpoint& viewpoint);
// Once started: where the view is; 0 before the camera exists.
int currentViewpoint(Viewpoint& viewpoint);
// Once started: frames are drawn in that picture from now on (the view is drawn again);
// 0 before the camera exists.
int setPicture(PictureMode mode);
// Once started: the picture frames are drawn in; 0 before the camera exists.
int currentPicture(PictureMode& mode);
// The browser's scene check (plugin/SceneCheck.h), given before start; null for none.
// While one is given no frames are drawn.
void setSceneCheck(SceneCheck* check);
// Once started: looks at the entry the last step loaded and loads the next one; the last
// step tells what only the whole scene shows and marks the check finished. 0 without a check.
int sceneCheckStep();
// Hands these to the plug-in functions (done when the module loads).
void registerViewer();

// The memory manager start-up tries first: the single-block manager. Tests may replace
// it to see the fall-back to the conventional manager.
using MemoryManagerFactory = MemoryManager* (*)(uint32_t capacity);
void setFirstMemoryManagerFactory(MemoryManagerFactory factory);
