// The plug-in side functions the browser calls through the plug-in function table.
#pragma once

#include "plugin/NPAPI.h"

NPError NPP_Initialize();
void NPP_Shutdown();
jref NPP_GetJavaClass();
NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16 mode, int16 argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16* stype);
int32 NPP_WriteReady(NPP instance, NPStream* stream);
int32 NPP_Write(NPP instance, NPStream* stream, int32 offset, int32 len, void* buffer);
NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* notifyData);
void NPP_Print(NPP instance, NPPrint* printInfo);
// Only this module's own variables (NPAPI.h) are known; any other is NPERR_GENERIC_ERROR.
NPError NPP_GetValue(NPP instance, NPPVariable variable, void* value);
NPError NPP_SetValue(NPP instance, NPNVariable variable, void* value);

// The bytes a stream may deliver at once: any amount.
constexpr int32 WriteReadySize = 0x0FFFFFFF;
