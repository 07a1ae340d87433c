// The module's exported entry points: the browser finds them by name. The Unix-style
// NP_GetMIMEDescription and NP_GetValue stand in for the Windows version resource, so a
// host can learn what the module handles without starting it.
#pragma once

#include "plugin/NPAPI.h"

#define NP_EXPORT extern "C" __attribute__((visibility("default")))

NP_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browserFuncs);
NP_EXPORT NPError NP_Shutdown();
NP_EXPORT const char* NP_GetMIMEDescription();
NP_EXPORT NPError NP_GetValue(void* future, NPPVariable variable, void* value);
