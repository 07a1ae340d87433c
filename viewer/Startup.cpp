// Viewer start-up and shutdown: the module-wide objects in their fixed order.
#include <cmath>
#include <new>

#include "camera/MainProjector.h"
#include "display/Screen.h"
#include "display/Target.h"
#include "lighting/Lights3D.h"
#include "memory/MemoryManager.h"
#include "plugin/Plugin.h"
#include "viewer/Configuration.h"
#include "viewer/DynamicScenery.h"
#include "models/ModelLoading.h"
#include "viewer/Requests.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"
#include "viewer/Viewpoints.h"

namespace {

// Builds the viewer in a fixed order: the screen first, since its depth and size feed the texture
// depth and the camera, then memory, lights, the configuration parse and last the camera. A step
// that fails returns 0 and leaves what was built in place; destroyViewerObjects clears it at the
// next start or at shutdown. The objects are shared through the viewer and frame globals.
constexpr int ViewerDisplayMode = 7;  // 320 x 200 x 16: the windowed display uses only its depth
constexpr uint32_t MemoryHandles = 900;
constexpr float ProjectionDistance = 10.0f;
// Degrees to radians as the field of view has always been computed (pi as 3.14159).
constexpr double FieldOfViewRadiansPerDegree = 3.14159 / 180.0;
const Vector3D DefaultLightPosition{10000.0f, -1000.0f, 10000.0f};
const uint8_t DefaultLightColour[3] = {127, 127, 127};

MemoryManager* makeSingleBlockManager(uint32_t capacity) {
    return new (std::nothrow) SingleBlockMemoryManager(capacity);
}

MemoryManagerFactory firstMemoryManager = makeSingleBlockManager;

int fail(HWND window, const char* text) {
    showError(window, text);
    return 0;
}

// Tries the replaceable factory first, then a plain MemoryManager with the same number of handles.
// A manager that was allocated but is not usable is deleted before moving on; null means that
// neither worked.
MemoryManager* makeMemoryManager() {
    MemoryManager* memory = firstMemoryManager(MemoryHandles);
    if (memory && memory->isUsable()) return memory;
    delete memory;
    memory = new (std::nothrow) MemoryManager(MemoryHandles);
    if (memory && memory->isUsable()) return memory;
    delete memory;
    return nullptr;
}

// Also works on a viewer that is absent or only partly built: each pointer is nulled after its
// delete, so a repeated call deletes nothing twice.
void destroyViewerObjects() {
    delete viewer.scenery;
    viewer.scenery = nullptr;
    delete viewer.camera;
    viewer.camera = nullptr;
    theScreen().close();
    delete viewer.lights;
    viewer.lights = nullptr;
    delete viewer.memory;
    viewer.memory = nullptr;
    frame.started = false;
}

}  // namespace

void setFirstMemoryManagerFactory(MemoryManagerFactory factory) {
    // Null puts the single-block manager back.
    firstMemoryManager = factory ? factory : makeSingleBlockManager;
}

int startViewer(const char* configPath, HWND window, NPP instance) {
    // A second configuration for the same instance replaces the first viewer rather than
    // leaking it; the files the first one asked for may still arrive.
    destroyViewerObjects();
    retireObjectRequests();
    viewer.window = window;
    frame.viewAtRest = false;
    frame.picture = Picture::Faithful;
    frame.entryAtViewpoint = 0;
    viewer.projectionScaleX = viewer.projectionScaleY = 1.0f;
    resetSettingsForStart();

    if (!theScreen().open(window, ViewerDisplayMode, requestedScreenWidth(), requestedScreenHeight())) return fail(window, "Cannot start screen.\n");
    if (bytesPerPixel() > 1) viewer.textureDepth = 2;
    const int width = largestX() + 1;
    const int height = largestY() + 1;

    viewer.memory = makeMemoryManager();
    if (!viewer.memory) return fail(window, "Cannot even start convential memory manager.\n");

    viewer.lights = new (std::nothrow) Lights3D(1);
    if (!viewer.lights || !viewer.lights->isUsable())
        return fail(window, "Cannot create Lights3D (may be out of memory).\n");
    viewer.lights->addLight(DefaultLightPosition, DefaultLightColour);

    // Has to come before the camera steps, which read fullScreenViewDeg and userInitRotateBias
    // from the settings the parse fills.
    if (!parseConfiguration(configPath, window, instance)) return 0;

    // The screen's largest coordinate plus one, halved.
    viewer.centreX = (width - 1 + 1) / 2;
    viewer.centreY = (height - 1 + 1) / 2;
    // For a 640 x 480 screen the centre is (320, 240), the half extents are 319 and 239, and the
    // two scaled projector arguments come to about 127.6 and 132.8.
    const float hx = static_cast<float>(viewer.centreX - 1);
    const float vy = static_cast<float>(viewer.centreY - 1);
    const int halfExtentX = static_cast<int>(hx);
    const int halfExtentY = static_cast<int>(vy);
    viewer.camera = new (std::nothrow)
        MainProjector(StartRight, StartUp, StartForward, Vector3D{0, 0, 0}, ProjectionDistance,
                      static_cast<float>(halfExtentX * 0.4),
                      static_cast<float>(halfExtentY * 0.5555555555555556), nullptr, viewer.centreX, viewer.centreY,
                      halfExtentX, halfExtentY);
    if (!viewer.camera) return fail(window, "Error Initializing Main Projector.\n");

    const double fov = viewerSettings.fullScreenViewDeg;
    // Divides hx by the half-width the field of view covers at ProjectionDistance. With the
    // default 26 degrees and hx 319, the tangent of 13 degrees is about 0.2309, so the scale is
    // about 138.2; a wider angle gives a smaller one. Both axes share it.
    const float scale = static_cast<float>(hx / (ProjectionDistance * std::tan(fov * 0.5 * FieldOfViewRadiansPerDegree)));
    viewer.projectionScaleX = viewer.projectionScaleY = scale;
    viewer.camera->setScale(scale, scale);
    viewer.camera->rotateAboutUp(viewerSettings.userInitRotateBias);
    return 1;
}

// A restart only retires the object requests, whereas here their records are freed.
void shutdownViewer() {
    destroyViewerObjects();
    freeObjectRequests();
    freeTextureRequests();
}
