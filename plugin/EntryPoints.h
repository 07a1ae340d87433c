// The module's exported entry points: the browser finds them by name. On Windows they use
// the system's standard calling convention and the version resource tells what the
// module handles; elsewhere NP_GetMIMEDescription and NP_GetValue stand in for that
// resource, so a host can learn what the module handles without starting it.
#pragma once

#include "plugin/NPAPI.h"

#ifdef _WIN32
#define NP_EXPORT extern "C"  // exported by name through NPKelmira.def
#else
#define NP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

NP_EXPORT NPError NP_ENTRY_CALL NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
NP_EXPORT NPError NP_ENTRY_CALL NP_Initialize(NPNetscapeFuncs* browserFuncs);
NP_EXPORT NPError NP_ENTRY_CALL NP_Shutdown();
#ifndef _WIN32
NP_EXPORT const char* NP_GetMIMEDescription();
NP_EXPORT NPError NP_GetValue(void* future, NPPVariable variable, void* value);
#endif
