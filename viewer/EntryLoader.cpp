// The scene container's loading callback: the entry's image store, then its model (or, for
// a billboard, its image).
#include "viewer/EntryLoader.h"

#include <climits>
#include <new>

#include "display/Target.h"
#include "models/ModelLoading.h"
#include "objects/Pixmap3D.h"
#include "pixmap/Pixmap.h"
#include "plugin/Plugin.h"
#include "viewer/FetchingRequester.h"
#include "viewer/ViewerState.h"

namespace {

// The viewer takes no action on the JPEG decoder's progress.
void ignoreJpegProgress(int, const char*) {}

PixelMode pixelModeOf(int bytes) {
    switch (bytes) {
    case 1: return PixelMode::OneByte;
    case 2: return PixelMode::TwoBytes;
    case 3: return PixelMode::ThreeBytes;
    default: return PixelMode::Keep;
    }
}

// The entry's image as a billboard, the entry's only drawable.
int loadBillboard(SceneEntry& entry) {
    PixmapObjectRecord record;
    if (!loadPixmapObject(entry.name.get(), 0, 0, record, entry.imageStore, true)) return 0;
    entry.model.object = record.object;
    return 1;
}

// Capacity D (the polygons or strokes, which also size the image store and the arrival's
// pass over the polygons) lowered to what the entry's file can hold: the configuration's
// counts are only what its author expected, and a small file must not reserve the
// memory of a huge count.
void boundByFile(SceneEntry& entry) {
    const char* name = entry.name.get();
    if (entry.kind == PolygonModelEntry) entry.capacityD = atMost(entry.capacityD, polygonsFileCanHold(name));
    if (entry.kind == StrokeModelEntry) entry.capacityD = atMost(entry.capacityD, strokesFileCanHold(name));
}

}  // namespace

int loadSceneEntry(SceneEntry& entry) {
    boundByFile(entry);
    // Room for two images per wall; a count that does not fit cannot be loaded.
    if (entry.capacityD < 0 || entry.capacityD > INT_MAX / 2) return 0;
    JpegPixmapTable* store =
        new (std::nothrow) JpegPixmapTable(static_cast<uint32_t>(2 * entry.capacityD), viewer.memory, ignoreJpegProgress);
    if (!store || !store->isConstructed()) {
        delete store;
        return 0;
    }
    entry.imageStore = store;
    const int bytes = bytesPerPixel();
    if (bytes >= 1 && bytes <= 3) store->setMode(pixelModeOf(bytes));
    store->setPalette(paletteTable(), paletteFirstIndex(), paletteCount());

    verboseLoading = 0;
    const int textureDepth = viewer.textureDepth;
    int loaded = 0;
    FetchingRequester fetcher(currentInstance());
    if (entry.kind == PolygonModelEntry)
        loaded = loadPolygonModel(fetcher, entry.name.get(), entry.capacityA, entry.capacityB, entry.capacityC,
                                  entry.capacityD, entry.model, viewer.lights, store, textureDepth, 1);
    else if (entry.kind == StrokeModelEntry)
        loaded = loadStrokeModel(entry.name.get(), entry.capacityD, entry.capacityA, entry.capacityB, entry.model,
                                 store, textureDepth, 1);
    else if (entry.kind == BillboardEntry)
        loaded = loadBillboard(entry);
    else
        return 0;
    if (loaded) {
        entry.flags |= EntryLoadedFlag;
        return 1;
    }
    return loadError == 1 ? -1 : 0;
}
