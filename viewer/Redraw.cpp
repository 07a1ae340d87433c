// One frame: lock, report, size the buffers, draw, render, unlock, blit.
#include "viewer/Redraw.h"

#include "camera/MainProjector.h"
#include "display/Screen.h"
#include "display/Target.h"
#include "plugin/Plugin.h"
#include "raster/EnhancedRaster.h"
#include "raster/Raster.h"
#include "viewer/DynamicScenery.h"
#include "viewer/SceneChecking.h"
#include "viewer/ViewerState.h"

namespace {

// The client rectangle in screen coordinates, moved one pixel left and one pixel up.
RECT destinationRectangle(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return RECT{client.left + origin.x - 1, client.top + origin.y - 1, client.right + origin.x - 1,
                client.bottom + origin.y - 1};
}

void showWaiting(IDirectDrawSurface* back, const RECT& destination) {
    HDC dc = nullptr;
    if (back->GetDC(&dc) == DD_OK) {
        PatBlt(dc, 0, 0, destination.right - destination.left, destination.bottom - destination.top, WHITENESS);
        TextOutA(dc, 0, 0, "Waiting....", 11);
        back->ReleaseDC(dc);
    }
    frame.firstFrame = false;
    theScreen().showBackSurface(destination);
}

// Without a back surface (the page gave no size a surface can hold) no frame can be
// drawn: the area says why instead, in the place of the "Waiting...." frame.
void showCannotDraw(IDirectDrawSurface* primary, const RECT& destination) {
    char text[WsprintfBufferBytes];
    const int length = wsprintfA(text, "Cannot draw: the page must give this plug-in a width and height of 1 to %d.",
                                 MaxPluginAreaSide);
    HDC dc = nullptr;
    if (primary->GetDC(&dc) != DD_OK) return;
    PatBlt(dc, destination.left, destination.top, destination.right - destination.left,
           destination.bottom - destination.top, WHITENESS);
    TextOutA(dc, destination.left, destination.top, text, length);
    primary->ReleaseDC(dc);
}

// The enhanced picture at rest is drawn at this multiple of the area's resolution and
// filtered down: the largest up to LargestResolutionMultiple whose frame holds at most
// InternalFramePixels (about 1920 x 1080), so that small areas (160 x 120 and 400 x 300
// take 3, 640 x 480 and 800 x 600 take 2) gain the most and big ones (1024 x 768 and up
// take 1) stay quick. Moving frames are drawn at the area's own resolution.
constexpr int64_t InternalFramePixels = int64_t{1} << 21;

int internalMultiple(int width, int height) {
    int multiple = LargestResolutionMultiple;
    while (multiple > 1 && int64_t{multiple} * multiple * width * height > InternalFramePixels) --multiple;
    return multiple;
}

// The frame is drawn straight into the locked surface through the current target's rows,
// or into the camera's internal frame, which it then filters down into them. False when
// the camera's buffers could not be had: painting stops for good.
bool renderScene(MainProjector& camera) {
    Transform3D scratch;
    scratch.reset();
    int polygons = 0, vertices = 0, slots = 0, attributes = 0;
    if (viewer.scenery) {
        viewer.scenery->setReportViewpoint(&camera, &scratch);
        viewer.scenery->reportSizes(polygons, vertices, slots, attributes);
        // The scratch transform lives for this frame only.
        viewer.scenery->setReportViewpoint(nullptr, nullptr);
        frame.entryAtViewpoint = viewer.scenery->currentEntry();
    }
    if (!camera.allocateBuffers(polygons, vertices, slots, attributes)) {
        frame.started = false;
        return false;
    }
    const Filter filter = frame.viewAtRest ? Filter::AtRest : Filter::Moving;
    const bool internal = frame.picture == Picture::Enhanced && filter == Filter::AtRest &&
                          camera.openInternalFrame(internalMultiple(targetWidth(), targetHeight()));
    // Every frame starts from black: where the entry's polygons leave part of the view
    // uncovered, the previous frame (or the placeholder) must not show through.
    clearTarget();
    if (viewer.scenery) viewer.scenery->draw(camera, scratch);
    camera.render(FarthestByCutMeanZ, filter, frame.picture);
    camera.freeBuffers();
    if (internal) camera.closeInternalFrame();
    return true;
}

}  // namespace

void redraw(HWND window) {
    IDirectDrawSurface* primary = theScreen().primarySurface();
    IDirectDrawSurface* back = theScreen().backSurface();
    // A frame would load the entry around the viewpoint in the middle of a scene check's walk.
    if (!primary || !viewer.camera || sceneCheckRuns()) return;
    const RECT destination = destinationRectangle(window);
    if (!back) {
        showCannotDraw(primary, destination);
        return;
    }
    if (primary->IsLost() == DDERR_SURFACELOST) primary->Restore();
    if (frame.firstFrame) {
        showWaiting(back, destination);
        return;
    }
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_ALL;
    if (FAILED(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr))) return;
    const DrawingTargetId target = isOffscreenTargetSelected() ? BackSurfaceTarget : ScreenTarget;
    setTargetSurface(target, static_cast<uint8_t*>(description.lpSurface), description.lPitch);
    const bool drawn = renderScene(*viewer.camera);
    setTargetSurface(target, nullptr, 0);
    back->Unlock(description.lpSurface);
    if (drawn) theScreen().showBackSurface(destination);
}
