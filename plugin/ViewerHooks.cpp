// The hooks the plug-in functions call the viewer through, and the stand-ins used while
// no viewer is registered.
#include "plugin/ViewerHooks.h"

#include "plugin/Plugin.h"

#include <cstdio>

namespace {

int startNothing(const char*, HWND, NPP) {
    std::fprintf(stderr, "NPKelmira: this module has no viewer; the scene cannot be shown.\n");
    return 0;
}

void shutdownNothing() {}
void ignoreArrival(void*) {}
void noFrame() {}
int noViewpoint(const Viewpoint&) { return 0; }
int noCurrentViewpoint(Viewpoint&) { return 0; }
void noSceneCheck(SceneCheck*) {}
int noSceneCheckStep() { return 0; }
int noPicture(PictureMode) { return 0; }
int noCurrentPicture(PictureMode&) { return 0; }

// Hands every message to the browser's own procedure of the window.
LRESULT CALLBACK browserProcedureOnly(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* record = static_cast<PluginInstance*>(GetPropA(window, InstancePropertyName));
    if (!record) return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(record->previousProcedure, window, message, wParam, lParam);
}

// Constant-initialised, so a viewer registering from its own static initialiser cannot
// run before this is set and then be overwritten.
constexpr ViewerHooks NoViewer = {startNothing, shutdownNothing,    ignoreArrival, noFrame,          browserProcedureOnly,
                                  noViewpoint,  noCurrentViewpoint, noSceneCheck,  noSceneCheckStep, noPicture,
                                  noCurrentPicture};
ViewerHooks registered = NoViewer;

}  // namespace

ViewerHooks noViewerHooks() { return NoViewer; }

void registerViewerHooks(const ViewerHooks& hooks) {
    // A hook left empty keeps its stand-in, so the plug-in functions never call null.
    const ViewerHooks& fallback = NoViewer;
    registered = {hooks.start ? hooks.start : fallback.start, hooks.shutdown ? hooks.shutdown : fallback.shutdown,
                  hooks.objectArrived ? hooks.objectArrived : fallback.objectArrived,
                  hooks.markFirstFrameDue ? hooks.markFirstFrameDue : fallback.markFirstFrameDue,
                  hooks.windowProcedure ? hooks.windowProcedure : fallback.windowProcedure,
                  hooks.goToViewpoint ? hooks.goToViewpoint : fallback.goToViewpoint,
                  hooks.currentViewpoint ? hooks.currentViewpoint : fallback.currentViewpoint,
                  hooks.setSceneCheck ? hooks.setSceneCheck : fallback.setSceneCheck,
                  hooks.sceneCheckStep ? hooks.sceneCheckStep : fallback.sceneCheckStep,
                  hooks.setPicture ? hooks.setPicture : fallback.setPicture,
                  hooks.currentPicture ? hooks.currentPicture : fallback.currentPicture};
}

const ViewerHooks& viewerHooks() { return registered; }
