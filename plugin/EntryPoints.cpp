// The exported entry points: the plug-in function table handed to the browser and the
// saved browser table.
#include "plugin/EntryPoints.h"

#include "plugin/BrowserTable.h"
#include "plugin/Instance.h"
#include "plugin/Plugin.h"

#include <cstddef>

namespace {

NPPluginFuncs* pluginTable = nullptr;

constexpr uint16 ModuleVersion = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;

// A Java class for the browser: this plug-in has none, so the step yields null. With a
// class it would be handed over as a new global reference of the Java runtime.
jref javaClassStep() {
    jref javaClass = NPP_GetJavaClass();
    if (!javaClass) return nullptr;
    JRIEnv* environment = NPN_GetJavaEnv();
    if (!environment || !*environment) return nullptr;
    auto newGlobalRef = reinterpret_cast<jref (*)(JRIEnv*, int32, jref)>((*environment)[JRI_NewGlobalRef_op]);
    return newGlobalRef ? newGlobalRef(environment, JRI_NewGlobalRef_op, javaClass) : nullptr;
}

}  // namespace

NPError NP_ENTRY_CALL NP_GetEntryPoints(NPPluginFuncs* pluginFuncs) {
    if (!pluginFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
    // `size` is the browser's to set; `urlnotify` and `javaClass` wait for NP_Initialize,
    // which knows the browser's version.
    pluginFuncs->version = ModuleVersion;
    pluginFuncs->newp = NPP_New;
    pluginFuncs->destroy = NPP_Destroy;
    pluginFuncs->setwindow = NPP_SetWindow;
    pluginFuncs->newstream = NPP_NewStream;
    pluginFuncs->destroystream = NPP_DestroyStream;
    pluginFuncs->asfile = NPP_StreamAsFile;
    pluginFuncs->writeready = NPP_WriteReady;
    pluginFuncs->write = NPP_Write;
    pluginFuncs->print = NPP_Print;
    pluginFuncs->event = nullptr;
    if (pluginFuncs->size >= offsetof(NPPluginFuncs, setvalue) + sizeof pluginFuncs->setvalue) {
        pluginFuncs->getvalue = NPP_GetValue;
        pluginFuncs->setvalue = NPP_SetValue;
    }
    pluginTable = pluginFuncs;
    return NPERR_NO_ERROR;
}

NPError NP_ENTRY_CALL NP_Initialize(NPNetscapeFuncs* browserFuncs) {
    if (!browserFuncs) return NPERR_INVALID_FUNCTABLE_ERROR;
    setBrowserTable(browserFuncs);
    if ((browserFuncs->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if ((browserFuncs->version & 0xFF) >= NPVERS_HAS_NOTIFICATION && pluginTable) {
        pluginTable->urlnotify = NPP_URLNotify;
        pluginTable->javaClass = javaClassStep();
    }
    return NPP_Initialize();
}

NPError NP_ENTRY_CALL NP_Shutdown() {
    NPP_Shutdown();
    setBrowserTable(nullptr);
    return NPERR_NO_ERROR;
}
