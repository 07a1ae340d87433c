// The scene check: findings told to the browser's SceneCheck, and the walk over the entries.
#include "viewer/SceneChecking.h"

#include <cmath>
#include <string>
#include <vector>

#include "display/Screen.h"
#include "models/ModelLoading.h"
#include "pixmap/Pixmap.h"
#include "plugin/Plugin.h"
#include "viewer/DynamicScenery.h"
#include "viewer/HotSpots.h"
#include "viewer/Requests.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerState.h"

namespace {

// Where the configuration placed an entry, as its line wrote it.
struct EntryOrigin {
    std::string name;
    int line = 0;
};

struct Walk {
    SceneCheck* check = nullptr;
    std::vector<EntryOrigin> origins;  // by entry index
    unsigned entry = 0;                // the entry the walk is at; 0 before the first
    bool loaded = false;               // it is loaded, and the next step looks at it
    unsigned tried = 0;                // entries the walk has tried to load
};

Walk walk;

// Message boxes end their texts in line breaks and ring bells around them; a finding is one line.
std::string oneLine(const char* text) {
    std::string line;
    for (const char* c = text ? text : ""; *c; ++c) {
        const unsigned char character = static_cast<unsigned char>(*c);
        if (character >= 0x20) line += *c;
        else if ((character == '\n' || character == '\t') && !line.empty() && line.back() != ' ') line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

const char* kindNoun(int kind) {
    switch (kind) {
    case PolygonModelEntry: return "model";
    case StrokeModelEntry: return "stroke model";
    case BillboardEntry: return "billboard image";
    default: return "file";
    }
}

const EntryOrigin& originOf(unsigned index) {
    static const EntryOrigin unknown;
    return index < walk.origins.size() ? walk.origins[index] : unknown;
}

void tellAboutEntry(SceneFindingKind kind, unsigned index, const std::string& text) {
    const EntryOrigin& origin = originOf(index);
    tellFinding(kind, configurationFilePath(), origin.line, text.c_str(), origin.name.c_str());
}

// Why a load gave 0, in the loaders' own terms (their console lines say more).
const char* loadFailure() {
    switch (loadError) {
    case 1: return "there is no memory for it";
    case 2: return "its file cannot be opened";
    default: return "its file is no model the viewer reads";
    }
}

// Looks at the entry the walk loaded, once every texture it asked for has come: each image
// decoded as drawing it would, each link told, and a model with nothing to draw told.
void lookAt(unsigned index) {
    SceneEntry* entry = viewer.scenery->entry(index);
    if (!entry || !(entry->flags & EntryLoadedFlag)) return;
    ++walk.check->entries;
    const EntryOrigin& origin = originOf(index);
    if (JpegPixmapTable* store = entry->imageStore) {
        for (int id = 1; id <= store->getCount(); ++id) {
            if (!store->isValid(id)) continue;
            tellFinding(SceneImage, entry->name.get(), 0, "", store->getName(id));
            // Other kinds are read whole when added; a JPEG is decoded as drawing it would,
            // and its pixels are dropped again.
            if (store->hasJpegData(id)) {
                if (!store->decodeJpeg(id)) {
                    const std::string text = std::string("a picture is never shown: its texture ") +
                                             store->getName(id) + " cannot be decoded: " + oneLine(store->lastMessage());
                    tellFinding(SceneUnreadable, entry->name.get(), 0, text.c_str(), store->getName(id));
                }
                store->swapOut(id);
            }
            const PixmapEntry* image = store->entry(id);
            char page[WsprintfBufferBytes];
            if (image && image->hasLink && image->link && image->link->text &&
                linkPage(image->link->text, page, sizeof page))
                tellFinding(SceneLink, entry->name.get(), 0, "", page);
        }
    }
    int polygons = 0, vertices = 0, slots = 0, attributes = 0;
    if (entry->model.object) entry->model.object->reportSizes(polygons, vertices, slots, attributes);
    if (polygons == 0)
        tellAboutEntry(SceneEmpty, index, std::string("the ") + kindNoun(entry->kind) + " " + origin.name +
                                  " holds nothing to draw: its sphere shows nothing");
}

// An entry whose place or sphere is no number holds no viewpoint at all.
bool canHoldAViewpoint(const SceneEntry& entry) {
    const Vector3D& at = entry.position;
    return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && !std::isnan(entry.visibleRange);
}

// An entry whose sphere lies wholly inside the sphere of an earlier one is never chosen:
// wherever its sphere holds the viewpoint, the earlier one's does too, and comes first.
void tellHiddenSpheres() {
    DynamicScenery& scenery = *viewer.scenery;
    for (unsigned later = 1; later <= scenery.entryCount(); ++later) {
        const SceneEntry* hidden = scenery.entry(later);
        if (!hidden) continue;
        if (!canHoldAViewpoint(*hidden)) {
            tellAboutEntry(SceneHidden, later, std::string("the ") + kindNoun(hidden->kind) + " " + originOf(later).name +
                                                   " is never shown: its place or its sphere is no number");
            continue;
        }
        for (unsigned earlier = 1; earlier < later; ++earlier) {
            const SceneEntry* first = scenery.entry(earlier);
            if (!first || !canHoldAViewpoint(*first)) continue;
            const Vector3D offset = hidden->position - first->position;
            if (std::sqrt(dot(offset, offset)) + hidden->visibleRange > first->visibleRange) continue;
            tellAboutEntry(SceneHidden, later, std::string("the ") + kindNoun(hidden->kind) + " " + originOf(later).name +
                                      " is never shown: its sphere lies inside that of " + originOf(earlier).name +
                                      " (line " + std::to_string(originOf(earlier).line) + "), which comes first");
            break;
        }
    }
}

}  // namespace

bool sceneCheckRuns() { return walk.check != nullptr; }

void tellFinding(SceneFindingKind kind, const char* file, int line, const char* text, const char* reference) {
    if (!walk.check || !walk.check->found) return;
    const std::string shown = oneLine(text);
    const SceneFinding finding{kind, file ? file : "", line, shown.c_str(), reference ? reference : ""};
    walk.check->found(walk.check->context, &finding);
}

void noteEntryOrigin(unsigned index, const ObjectRequest& request) {
    if (!walk.check) return;
    if (walk.origins.size() <= index) walk.origins.resize(index + 1);
    walk.origins[index] = {request.url, request.line};
}

void tellEntryUnfetched(const ObjectRequest& request) {
    const std::string text = std::string("the ") + kindNoun(request.kind) + " " + request.url +
                             " cannot be fetched: its sphere shows nothing";
    tellFinding(SceneUnfetched, configurationFilePath(), request.line, text.c_str(), request.url);
}

void tellTextureMissed(const SceneEntry& entry, const TextureRequest& request, const char* message) {
    const std::string text = std::string("a picture is never shown: its texture ") + request.textureName +
                             (message ? std::string(" cannot be read: ") + message : std::string(" cannot be fetched"));
    tellFinding(message ? SceneUnreadable : SceneUnfetched, entry.name.get(), 0, text.c_str(), request.textureName);
}

void setSceneCheck(SceneCheck* check) { walk = Walk{check, {}, 0, false, 0}; }

// A step loads the next entry (the browser then delivers the textures it asks for), and
// the step after looks at it; the last step tells what only the whole scene shows.
int sceneCheckStep() {
    if (!walk.check) return 0;
    SceneCheck& check = *walk.check;
    if (!walk.entry && !theScreen().backSurface())
        tellFinding(SceneEmpty, nullptr, 0, "the page gives the plug-in no width and height it can have: it draws nothing",
                    nullptr);
    if (!viewer.scenery) {
        tellFinding(SceneEmpty, configurationFilePath(), 0, "the scene sets no objectstotal: a visitor sees nothing",
                    nullptr);
        check.finished = 1;
        return 1;
    }
    DynamicScenery& scenery = *viewer.scenery;
    if (walk.loaded) {
        check.entryLine = originOf(walk.entry).line;
        lookAt(walk.entry);
        walk.loaded = false;
        return 1;
    }
    for (++walk.entry; walk.entry <= scenery.entryCount(); ++walk.entry) {
        if (!scenery.isValidEntry(walk.entry)) continue;
        ++walk.tried;
        check.entryLine = originOf(walk.entry).line;
        const int kind = scenery.entry(walk.entry)->kind;  // a load that fails frees the entry
        walk.loaded = scenery.loadEntry(walk.entry);
        if (!walk.loaded)
            tellAboutEntry(SceneUnreadable, walk.entry,
                           std::string("the ") + kindNoun(kind) + " " + originOf(walk.entry).name + " cannot be loaded, " +
                               loadFailure() + ": its sphere shows nothing");
        return 1;
    }
    check.entryLine = 0;
    if (!walk.tried)
        tellFinding(SceneEmpty, configurationFilePath(), 0, "the scene places no model: a visitor sees nothing", nullptr);
    tellHiddenSpheres();
    check.finished = 1;
    return 1;
}
