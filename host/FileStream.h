// A fetched file handed to the plug-in as every host hands one: NPP_NewStream,
// NPP_StreamAsFile with the file's local path, NPP_DestroyStream.
#pragma once

#include "plugin/NPAPI.h"

#include <string>

// browser is the stream's ndata. False when the plug-in refused the stream or wanted it in
// a form other than a file (said on standard error); the stream is destroyed either way.
bool streamFile(NPPluginFuncs& plugin, NPP instance, void* browser, const std::string& url, const std::string& path,
                const std::string& type, void* notifyData);
