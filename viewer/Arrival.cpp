// The arrival of requested files: configured model files are registered in the scene
// container; textures are added to their model's image store and their polygons to the
// model, and when the last outstanding texture is in the model's shading is set up.
#include <cstdio>
#include <memory>

#include "camera/TextureSources.h"
#include "models/ModelLoading.h"
#include "objects/TexturePolygons3D.h"
#include "pixmap/Pixmap.h"
#include "plugin/Plugin.h"
#include "viewer/Arrival.h"
#include "viewer/DynamicScenery.h"
#include "viewer/FetchingRequester.h"
#include "viewer/Requests.h"
#include "viewer/SceneChecking.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"

int texturesArrived = 0;

namespace {

void repaint() { InvalidateRect(viewer.window, nullptr, FALSE); }

void configuredFileArrived(std::unique_ptr<ObjectRequest> request, const char* path) {
    // Broken off because the page is being left: nothing went wrong to report.
    if (request->retired || lastNotifyReason() == NPRES_USER_BREAK) return;
    if (!path[0]) {
        std::printf("\a[%s]: FETCH ERROR\a\n\r", request->url);
        std::fflush(stdout);
        tellEntryUnfetched(*request);
        return;
    }
    unsigned index = 0;
    if (viewer.scenery)
        index = viewer.scenery->registerEntry(path, request->kind, request->position, request->visibleRange,
                                              request->capacityA, request->capacityB, request->capacityC,
                                              request->capacityD, &request->placement);
    if (!index) {
        showError(viewer.window, "Object registation error: ObjectsTotal too small or out of memory\n",
                  configurationFilePath(), request->line);
        return;
    }
    noteEntryOrigin(index, *request);
    repaint();
}

// The loaded entry and drawable a texture request was made for, or null when the entry
// has been unloaded (and perhaps loaded again) since.
SceneEntry* liveModelOf(const TextureRequest& request) {
    if (!viewer.scenery) return nullptr;
    SceneEntry* entry = viewer.scenery->findEntryByImageStore(request.pixmapTableHandle);
    if (!entry || &entry->model != request.modelTables || !entry->model.object) return nullptr;
    if (!entry->model.object->isA("TexturePolygons3D")) return nullptr;
    auto* drawable = static_cast<TexturePolygons3D*>(entry->model.object);
    if (resolvePolygonOwner(request.objectHandle) != static_cast<TextureRecordSource*>(drawable)) return nullptr;
    return entry;
}

// Adds the image and its polygon; the rectangle kind says which sides get the image and
// which coordinates.
void attachTexture(SceneEntry& entry, TextureRequest& request, const char* path) {
    auto& drawable = static_cast<TexturePolygons3D&>(*entry.model.object);
    const int image = entry.imageStore->addFile(path, request.hasLink ? request.linkText : nullptr,
                                                request.hasLink ? request.linkCorners : nullptr, PixmapKind::None,
                                                false, false);
    if (verboseLoading) {
        std::printf("[%s]%s%s\n\r", request.textureName, image ? "" : ": ", image ? "" : entry.imageStore->lastMessage());
        std::fflush(stdout);
    }
    if (!image) tellTextureMissed(entry, request, entry.imageStore->lastMessage());
    request.frontId = request.backId = image;
    request.polygon = drawable.addPolygonByVertices(request.positions, request.normals, 4, request.frontColour,
                                                    request.backColour, 0, 1);
    if (!request.polygon) {
        char text[WsprintfBufferBytes];
        wsprintfA(text, "\a[%s]: Table Full\a", request.textureName);
        showError(viewer.window, text, entry.name.get());
        return;
    }
    const int flags = request.stateBits;
    switch (request.rectangleKind) {
    case TexturedBothSides:
        drawable.setPolygonTexture(request.polygon, 4, image, image, request.frontCoordinates,
                                   request.frontCoordinates, flags, BackFlagsAsFront);
        break;
    case TexturedFront:
        drawable.setPolygonTexture(request.polygon, 4, image, 0, request.frontCoordinates, request.frontCoordinates,
                                   flags, BackFlagsAsFront);
        break;
    case TexturedBack:
        drawable.setPolygonTexture(request.polygon, 4, 0, image, request.backCoordinates, request.backCoordinates,
                                   flags, BackFlagsAsFront);
        break;
    case TexturedTwice:
        drawable.setPolygonTexture(request.polygon, 4, image, image, request.frontCoordinates,
                                   request.backCoordinates, flags, BackFlagsAsFront);
        break;
    default:
        break;
    }
}

// Every outstanding texture is in: the model's shading, and where each image is used.
// Capacity D of the entry is the polygon capacity its loader was given.
void finishModel(SceneEntry& entry) {
    auto& drawable = static_cast<TexturePolygons3D&>(*entry.model.object);
    drawable.setShadingMethod(viewerSettings.shadingMethod);
    const float* p = viewerSettings.shadingParameters;
    drawable.setMaterial(p[0], p[1], p[2], p[3], p[4]);
    drawable.setTextureReady(1);
    for (int polygon = 1; polygon <= entry.capacityD; ++polygon) {
        Vector3D centre;
        int front = 0, back = 0;
        if (drawable.polygonCentroid(polygon, centre) && drawable.getPolygonTexture(polygon, front, back, nullptr, nullptr))
            entry.imageStore->setOrientation(front, centre, false);
    }
    repaint();
}

// The model to finish when the last texture to come in was stale: the shown entry, when it
// is a loaded polygon model, still waits for it.
SceneEntry* shownPolygonModel() {
    if (!viewer.scenery) return nullptr;
    SceneEntry* entry = viewer.scenery->entry(viewer.scenery->currentEntry());
    if (!entry || !(entry->flags & EntryLoadedFlag) || !entry->model.object) return nullptr;
    return entry->model.object->isA("TexturePolygons3D") ? entry : nullptr;
}

void textureArrived(std::unique_ptr<TextureRequest> request, const char* path) {
    SceneEntry* entry = liveModelOf(*request);
    // A failed fetch leaves its polygon out, as a texture that never arrives does.
    if (entry && path[0]) attachTexture(*entry, *request, path);
    else if (entry && lastNotifyReason() != NPRES_USER_BREAK) tellTextureMissed(*entry, *request, nullptr);
    ++texturesArrived;
    if (texturesArrived != texturesRequested) return;
    if (!entry) entry = shownPolygonModel();
    if (entry) finishModel(*entry);
}

}  // namespace

void objectArrived(void* notifyData) {
    if (!notifyData) return;
    // The plug-in empties the path when the fetch failed.
    const char* path = lastReceivedFilePath();
    if (std::unique_ptr<ObjectRequest> request = takeObjectRequest(notifyData)) {
        configuredFileArrived(std::move(request), path);
        return;
    }
    // Every other record the viewer's fetches carry is a texture request; one neither list
    // knows (already taken back, or freed at shutdown) is not read.
    if (std::unique_ptr<TextureRequest> texture = takeTextureRequest(notifyData))
        textureArrived(std::move(texture), path);
}
