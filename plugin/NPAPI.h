// The browser plug-in interface as this module and its host use it: the types, codes and
// function tables that pass between a browser and a plug-in at API version 0.9.
#pragma once

#include <cstdint>

typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;
typedef unsigned char NPBool;
typedef int16 NPError;
typedef int16 NPReason;
typedef char* NPMIMEType;

// The plug-in API version this module is written for.
constexpr int NP_VERSION_MAJOR = 0;
constexpr int NP_VERSION_MINOR = 9;
// Browser minor versions from which services exist.
constexpr int NPVERS_HAS_STREAMOUTPUT = 8;
constexpr int NPVERS_HAS_NOTIFICATION = 9;

constexpr NPError NPERR_NO_ERROR = 0;
constexpr NPError NPERR_GENERIC_ERROR = 1;
constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;
constexpr NPError NPERR_INVALID_PARAM = 9;
constexpr NPError NPERR_INVALID_URL = 10;

constexpr NPReason NPRES_DONE = 0;
constexpr NPReason NPRES_NETWORK_ERR = 1;
constexpr NPReason NPRES_USER_BREAK = 2;

// Stream types a plug-in may ask for in NPP_NewStream.
constexpr uint16 NP_NORMAL = 1;
constexpr uint16 NP_SEEK = 2;
constexpr uint16 NP_ASFILE = 3;
constexpr uint16 NP_ASFILEONLY = 4;

// Embedding and printing modes.
constexpr uint16 NP_EMBED = 1;
constexpr uint16 NP_FULL = 2;

struct NPP_t {
    void* pdata;  // the plug-in's instance record
    void* ndata;  // the browser's
};
typedef NPP_t* NPP;

struct NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    uint32 end;           // length in bytes, 0 when unknown
    uint32 lastmodified;
    void* notifyData;     // what the plug-in handed to NPN_GetURLNotify
};

struct NPByteRange {
    int32 offset;
    uint32 length;
    NPByteRange* next;
};

struct NPSavedData {
    int32 len;
    void* buf;
};

struct NPRect {
    uint16 top, left, bottom, right;
};

// The window the browser gives a plug-in: on this platform `window` is an HWND.
struct NPWindow {
    void* window;
    int32 x, y;
    uint32 width, height;
    NPRect clipRect;
};

struct NPFullPrint {
    NPBool pluginPrinted;  // false: the browser prints the page itself
    NPBool printOne;
    void* platformPrint;
};

struct NPEmbedPrint {
    NPWindow window;
    void* platformPrint;
};

struct NPPrint {
    uint16 mode;  // NP_FULL or NP_EMBED
    union {
        NPFullPrint fullPrint;
        NPEmbedPrint embedPrint;
    } print;
};

// The Java runtime interface: an environment points to its table of operations; each
// operation is called with the environment and its own number first.
typedef void* jref;
typedef void* const* JRIEnv;
constexpr int JRI_NewGlobalRef_op = 10;

// What a browser may ask of a module before starting it (NP_GetValue), and what it may
// read of an instance (NPP_GetValue). The kelmira variables are this module's own: no
// other browser asks for them, so a page's plug-in never meets them.
enum NPPVariable {
    NPPVpluginNameString = 1,
    NPPVpluginDescriptionString = 2,
    NPPVkelmiraViewpoint = 0x4B4C0001,  // value: Viewpoint* (plugin/Viewpoint.h), filled in
    NPPVkelmiraPicture = 0x4B4C0002,    // value: PictureMode* (plugin/PictureMode.h), filled in
};
// What a browser may tell an instance (NPP_SetValue).
enum NPNVariable {
    NPNVkelmiraViewpoint = 0x4B4C0001,  // value: const Viewpoint*, where the view goes
    // value: SceneCheck* (plugin/SceneCheck.h), to tell findings to; null for none
    NPNVkelmiraSceneCheck = 0x4B4C0002,
    NPNVkelmiraSceneCheckStep = 0x4B4C0003,  // value: the SceneCheck given; one step of its walk
    NPNVkelmiraPicture = 0x4B4C0004,         // value: const PictureMode*, the picture to draw
};

// The plug-in side, filled in by NP_GetEntryPoints and NP_Initialize.
struct NPPluginFuncs {
    uint16 size;
    uint16 version;
    NPError (*newp)(NPMIMEType pluginType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[],
                    NPSavedData* saved);
    NPError (*destroy)(NPP instance, NPSavedData** save);
    NPError (*setwindow)(NPP instance, NPWindow* window);
    NPError (*newstream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16* stype);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*asfile)(NPP instance, NPStream* stream, const char* fname);
    int32 (*writeready)(NPP instance, NPStream* stream);
    int32 (*write)(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
    void (*print)(NPP instance, NPPrint* printInfo);
    int16 (*event)(NPP instance, void* event);
    void (*urlnotify)(NPP instance, const char* url, NPReason reason, void* notifyData);
    jref javaClass;
    // Later browsers' tables go on with these two; a module fills them in only when the
    // table's size, which the browser sets, has room for them.
    NPError (*getvalue)(NPP instance, NPPVariable variable, void* value);
    NPError (*setvalue)(NPP instance, NPNVariable variable, void* value);
};

// The browser side, handed to NP_Initialize. `version` is (major << 8) | minor.
struct NPNetscapeFuncs {
    uint16 size;
    uint16 version;
    NPError (*geturl)(NPP instance, const char* url, const char* target);
    NPError (*posturl)(NPP instance, const char* url, const char* target, uint32 len, const char* buf, NPBool file);
    NPError (*requestread)(NPStream* stream, NPByteRange* rangeList);
    NPError (*newstream)(NPP instance, NPMIMEType type, const char* target, NPStream** stream);
    int32 (*write)(NPP instance, NPStream* stream, int32 len, void* buffer);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*status)(NPP instance, const char* message);
    const char* (*uagent)(NPP instance);
    void* (*memalloc)(uint32 size);
    void (*memfree)(void* pointer);
    uint32 (*memflush)(uint32 size);
    void (*reloadplugins)(NPBool reloadPages);
    JRIEnv* (*getJavaEnv)();
    jref (*getJavaPeer)(NPP instance);
    NPError (*geturlnotify)(NPP instance, const char* url, const char* target, void* notifyData);
    NPError (*posturlnotify)(NPP instance, const char* url, const char* target, uint32 len, const char* buf,
                             NPBool file, void* notifyData);
};

// The module's exported entry points, as a host looks them up by name. They alone use the
// system's standard calling convention on Windows; the tables' functions use the C one.
#ifdef _WIN32
#define NP_ENTRY_CALL __stdcall
#else
#define NP_ENTRY_CALL
#endif
typedef NPError(NP_ENTRY_CALL* NP_GetEntryPointsFunc)(NPPluginFuncs* pluginFuncs);
typedef NPError(NP_ENTRY_CALL* NP_InitializeFunc)(NPNetscapeFuncs* browserFuncs);
typedef NPError(NP_ENTRY_CALL* NP_ShutdownFunc)();
typedef const char* (*NP_GetMIMEDescriptionFunc)();
typedef NPError (*NP_GetValueFunc)(void* future, NPPVariable variable, void* value);
