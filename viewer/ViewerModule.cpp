// Hands the viewer to the plug-in functions when the module is loaded.
#include "plugin/Plugin.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerState.h"

namespace {

// Painting starts once start-up has succeeded; the timers follow.
void markStarted() { frame.started = true; }

struct Registration {
    Registration() { registerViewer(); }
} registration;

}  // namespace

void registerViewer() {
    registerViewerHooks(ViewerHooks{startViewer, shutdownViewer, objectArrived, markStarted, viewerWindowProcedure,
                                    goToViewpoint, currentViewpoint, setSceneCheck, sceneCheckStep, setPicture,
                                    currentPicture});
}
