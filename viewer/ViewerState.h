// The viewer's module-wide objects and values: one set per loaded module, owned by
// start-up and shutdown, serving one plug-in instance at a time.
#pragma once

#include "camera/Vector3D.h"
#include "platform/Win32.h"
#include "raster/EnhancedRaster.h"

class DynamicScenery;
class Lights3D;
class MainProjector;
class MemoryManager;

struct ViewerState {
    HWND window = nullptr;              // the plug-in window the viewer was started for
    DynamicScenery* scenery = nullptr;  // made by the configuration's objectstotal
    MainProjector* camera = nullptr;
    MemoryManager* memory = nullptr;
    Lights3D* lights = nullptr;
    // Bytes per pixel of the textures: 1 until a screen of more than one byte per pixel
    // has been opened, 2 from then on.
    int textureDepth = 1;
    int centreX = 0, centreY = 0;
    float projectionScaleX = 1.0f, projectionScaleY = 1.0f;
};

// What the frame redraw and the window procedure share.
struct FrameState {
    bool firstFrame = true;  // the "Waiting...." frame is still due (once per module)
    bool started = false;    // set once start-up succeeded; cleared when buffers fail
    bool viewAtRest = false;
    Picture picture = Picture::Faithful;  // faithful at every start; the browser or the key changes it
    unsigned entryAtViewpoint = 0;
};

extern ViewerState viewer;
extern FrameState frame;

// Shows text in the "ERROR" box owned by the plug-in window, OK button only; a scene check
// is told it too, as being about that line of the (local) file when one is given.
void showError(HWND window, const char* text, const char* file = nullptr, int line = 0);
