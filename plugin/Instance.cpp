// The instance functions: creating and destroying the instance, taking over its window,
// receiving files as streams, notifications and printing.
#include "plugin/Instance.h"

#include "plugin/Plugin.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

NPP current = nullptr;
int requestedWidth = 0;
int requestedHeight = 0;
char configurationPath[FilePathCapacity] = "";
char lastReceivedPath[FilePathCapacity] = "";
NPReason lastReason = NPRES_DONE;

PluginInstance* recordOf(NPP instance) { return static_cast<PluginInstance*>(instance->pdata); }

// Decimal text to int the way atoi reads it (leading blanks, sign, digits; anything else
// ends the number, no digits give 0), but saturating instead of overflowing.
int textToInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A side of the drawing area, or 0 when the value is no side a surface can hold.
int areaSide(const char* text) {
    const int side = textToInt(text);
    return side >= 1 && side <= MaxPluginAreaSide ? side : 0;
}

// An attribute name against a lower-case name, in any letter case.
bool isAttribute(const char* attribute, const char* name) {
    for (; *name; ++attribute, ++name)
        if (std::tolower(static_cast<unsigned char>(*attribute)) != *name) return false;
    return *attribute == '\0';
}

// The value of the tag attribute of that name, or null.
const char* namedValue(int16 argc, char* argn[], char* argv[], const char* name) {
    if (!argn || !argv) return nullptr;
    for (int i = 0; i < argc; ++i)
        if (argn[i] && isAttribute(argn[i], name)) return argv[i];
    return nullptr;
}

// Copies a path into a module buffer. A path that does not fit is refused whole: the
// buffer is emptied and the user is told, so no truncated path is ever opened.
bool storePath(char (&buffer)[FilePathCapacity], const char* path, HWND owner) {
    const size_t length = std::strlen(path);
    if (length < sizeof buffer) {
        std::memcpy(buffer, path, length + 1);
        return true;
    }
    buffer[0] = '\0';
    char message[WsprintfBufferBytes];
    wsprintfA(message, "Cannot take the file %.120s...: its path has %lu characters, more than %d.\n", path,
              static_cast<unsigned long>(length), FilePathCapacity - 1);
    MessageBoxA(owner, message, "ERROR", MB_OK);
    return false;
}

// The extension of a path's last component, dot included; empty when it has none.
const char* extensionOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':') name = c + 1;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : name + std::strlen(name);
}

void repaint(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// Takes the window over for the viewer: double clicks for its class, the viewer's
// procedure in front of the browser's, and the record reachable from the window.
void subclass(PluginInstance* record, HWND window) {
    SetClassLongA(window, GCL_STYLE, static_cast<LONG>(GetClassLongA(window, GCL_STYLE) | CS_DBLCLKS));
    record->previousProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(viewerHooks().windowProcedure)));
    record->hwnd = window;
    SetPropA(window, InstancePropertyName, record);
    repaint(window);
}

// Gives the window back to the browser. The property goes too: the record it names may
// be freed while the window lives on.
void release(PluginInstance* record) {
    SetWindowLongPtrA(record->hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(record->previousProcedure));
    RemovePropA(record->hwnd, InstancePropertyName);
    record->hwnd = nullptr;
    record->previousProcedure = nullptr;
}

// The viewer serves one instance at a time: the one it was last started for.
bool viewerRunsFor(NPP instance, const PluginInstance* record) {
    return record->viewerStarted && instance == current;
}

bool isFiniteViewpoint(const Viewpoint& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.headingDegrees) &&
           std::isfinite(v.tiltDegrees);
}

void startViewer(NPP instance, PluginInstance* record) {
    record->viewerStarted = false;
    viewerHooks().setSceneCheck(record->sceneCheck);
    if (!viewerHooks().start(configurationPath, record->hwnd, instance)) {
        char message[WsprintfBufferBytes];
        wsprintfA(message, "Error, cannot start Kelmira 95.\n");
        MessageBoxA(record->hwnd, message, "ERROR", MB_OK);
        DestroyWindow(record->hwnd);
        return;
    }
    record->viewerStarted = true;
    if (record->hasStartViewpoint) viewerHooks().goToViewpoint(record->startViewpoint);
    viewerHooks().setPicture(record->picture);
    viewerHooks().markFirstFrameDue();
    SetTimer(record->hwnd, 1, 500, nullptr);
    SetTimer(record->hwnd, 2, 50, nullptr);
    repaint(record->hwnd);
}

}  // namespace

NPP currentInstance() { return current; }
int requestedScreenWidth() { return requestedWidth; }
int requestedScreenHeight() { return requestedHeight; }
const char* configurationFilePath() { return configurationPath; }
const char* lastReceivedFilePath() { return lastReceivedPath; }
NPReason lastNotifyReason() { return lastReason; }

NPError NPP_Initialize() { return NPERR_NO_ERROR; }

void NPP_Shutdown() {}

jref NPP_GetJavaClass() { return nullptr; }

NPError NPP_New(NPMIMEType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[], NPSavedData*) {
    current = instance;
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    auto* record = static_cast<PluginInstance*>(NPN_MemAlloc(sizeof(PluginInstance)));
    if (!record) return NPERR_OUT_OF_MEMORY_ERROR;
    *record = {nullptr, mode, nullptr, nullptr, false, false, Viewpoint{}, nullptr, PictureMode::Faithful};
    instance->pdata = record;
    // Old pages write the tag as source, width, height: the second and third values. A
    // tag that names its width or height is read by the names wherever they stand (other
    // attributes first, another order); a missing side is then no size.
    const char* width = namedValue(argc, argn, argv, "width");
    const char* height = namedValue(argc, argn, argv, "height");
    if (!width && !height) {
        width = argv && argc > 1 ? argv[1] : nullptr;
        height = argv && argc > 2 ? argv[2] : nullptr;
    }
    requestedWidth = areaSide(width);
    requestedHeight = areaSide(height);
    return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData** save) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (save) *save = nullptr;  // nothing is kept for a later instance
    PluginInstance* record = recordOf(instance);
    if (!record) return NPERR_NO_ERROR;
    if (record->hwnd) {
        KillTimer(record->hwnd, 1);
        KillTimer(record->hwnd, 2);
    }
    if (record->window && record->hwnd) release(record);
    viewerHooks().shutdown();
    if (record->sceneCheck) viewerHooks().setSceneCheck(nullptr);
    record->viewerStarted = false;
    NPN_MemFree(record);
    instance->pdata = nullptr;
    if (current == instance) current = nullptr;
    return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = recordOf(instance);
    if (!record) return NPERR_INVALID_INSTANCE_ERROR;
    HWND handle = window ? static_cast<HWND>(window->window) : nullptr;
    if (record->window) {
        if (handle && handle == record->hwnd) {  // the same window again: only repaint it
            repaint(handle);
            record->window = window;
            return NPERR_NO_ERROR;
        }
        if (record->hwnd) release(record);
        if (!handle) {
            record->window = window;
            return NPERR_NO_ERROR;
        }
    } else if (!handle) {
        record->window = window;
        return NPERR_NO_ERROR;
    }
    if (!IsWindow(handle)) return NPERR_INVALID_PARAM;  // nothing to take over
    subclass(record, handle);
    record->window = window;
    return NPERR_NO_ERROR;
}

NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream*, NPBool, uint16* stype) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (stype) *stype = NP_ASFILEONLY;
    return NPERR_NO_ERROR;
}

int32 NPP_WriteReady(NPP, NPStream*) { return WriteReadySize; }

int32 NPP_Write(NPP, NPStream*, int32, int32 len, void*) { return len; }

NPError NPP_DestroyStream(NPP instance, NPStream*, NPReason) {
    return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname) {
    if (!instance || !recordOf(instance) || !fname) return;
    PluginInstance* record = recordOf(instance);
    const char* extension = extensionOf(fname);
    // Only these two spellings name a scene configuration; .Cfg and the like are
    // ordinary files. So is a file the viewer asked for (its stream carries the request):
    // a scene that named its own configuration as a model or a texture would otherwise
    // restart the viewer, which asks for it again, without end.
    const bool requested = stream && stream->notifyData;
    if (!requested && (std::strcmp(extension, ".CFG") == 0 || std::strcmp(extension, ".cfg") == 0)) {
        if (storePath(configurationPath, fname, record->hwnd)) startViewer(instance, record);
        return;
    }
    storePath(lastReceivedPath, fname, record->hwnd);
}

void NPP_URLNotify(NPP, const char*, NPReason reason, void* notifyData) {
    // A failed fetch delivered no file: the path of the previous one must not pass for it.
    if (reason != NPRES_DONE) lastReceivedPath[0] = '\0';
    lastReason = reason;
    viewerHooks().objectArrived(notifyData);
}

void NPP_Print(NPP instance, NPPrint* printInfo) {
    if (instance && printInfo && printInfo->mode == NP_FULL) printInfo->print.fullPrint.pluginPrinted = false;
}

NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value) {
    if (!instance || !recordOf(instance)) return NPERR_INVALID_INSTANCE_ERROR;
    if (variable != NPPVkelmiraViewpoint && variable != NPPVkelmiraPicture) return NPERR_GENERIC_ERROR;
    if (!value) return NPERR_INVALID_PARAM;
    if (!viewerRunsFor(instance, recordOf(instance))) return NPERR_GENERIC_ERROR;
    const int told = variable == NPPVkelmiraViewpoint ? viewerHooks().currentViewpoint(*static_cast<Viewpoint*>(value))
                                                      : viewerHooks().currentPicture(*static_cast<PictureMode*>(value));
    return told ? NPERR_NO_ERROR : NPERR_GENERIC_ERROR;
}

// The viewpoint is where the instance's viewer starts, and where a running one goes now;
// likewise the picture it draws.
NPError NPP_SetValue(NPP instance, NPNVariable variable, void* value) {
    if (!instance || !recordOf(instance)) return NPERR_INVALID_INSTANCE_ERROR;
    PluginInstance* record = recordOf(instance);
    switch (variable) {
    case NPNVkelmiraViewpoint:
        if (!value || !isFiniteViewpoint(*static_cast<const Viewpoint*>(value))) return NPERR_INVALID_PARAM;
        record->startViewpoint = *static_cast<const Viewpoint*>(value);
        record->hasStartViewpoint = true;
        if (viewerRunsFor(instance, record)) viewerHooks().goToViewpoint(record->startViewpoint);
        return NPERR_NO_ERROR;
    case NPNVkelmiraSceneCheck:
        record->sceneCheck = static_cast<SceneCheck*>(value);
        if (viewerRunsFor(instance, record)) viewerHooks().setSceneCheck(record->sceneCheck);
        return NPERR_NO_ERROR;
    case NPNVkelmiraPicture: {  // the value is read as a whole number: a browser may hand over any
        int32_t asked = 0;
        if (!value) return NPERR_INVALID_PARAM;
        std::memcpy(&asked, value, sizeof asked);
        if (!isPictureMode(asked)) return NPERR_INVALID_PARAM;
        record->picture = static_cast<PictureMode>(asked);
        if (viewerRunsFor(instance, record)) viewerHooks().setPicture(record->picture);
        return NPERR_NO_ERROR;
    }
    case NPNVkelmiraSceneCheckStep:
        if (!value || value != record->sceneCheck) return NPERR_INVALID_PARAM;
        return viewerRunsFor(instance, record) && viewerHooks().sceneCheckStep() ? NPERR_NO_ERROR
                                                                                 : NPERR_GENERIC_ERROR;
    default:
        return NPERR_GENERIC_ERROR;
    }
}
