// The hand-over of one file.
#include "host/FileStream.h"

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

// Runs the whole life of one stream in a single call: it announces the file, lets the plug-in
// choose a form, gives it the path and destroys the stream. The stream and its URL are borrowed
// from this call, so the plug-in cannot use them afterwards.
bool streamFile(NPPluginFuncs& plugin, NPP instance, void* browser, const std::string& url, const std::string& path,
                const std::string& type, void* notifyData) {
    struct stat status;
    // The stream's length field has 32 bits, so a larger file is announced as of unknown length.
    const bool measured = stat(path.c_str(), &status) == 0 && status.st_size >= 0 &&
                          static_cast<uint64_t>(status.st_size) <= UINT32_MAX;
    NPStream stream = {};
    stream.ndata = browser;
    stream.url = url.c_str();
    stream.end = measured ? static_cast<uint32>(status.st_size) : 0;  // 0: the length is not known
    stream.notifyData = notifyData;
    // A plug-in that leaves this untouched has not asked for a file and ends in the error branch.
    uint16 streamType = NP_NORMAL;
    if (plugin.newstream(instance, const_cast<char*>(type.c_str()), &stream, false, &streamType) != NPERR_NO_ERROR)
        return false;
    NPReason reason = NPRES_DONE;
    if (streamType == NP_ASFILEONLY) {
        plugin.asfile(instance, &stream, path.c_str());
    } else {
        std::fprintf(stderr, "kelmira: the plug-in asked for %s as stream type %u; this host gives files only\n",
                     url.c_str(), streamType);
        reason = NPRES_NETWORK_ERR;
    }
    plugin.destroystream(instance, &stream, reason);
    return reason == NPRES_DONE;
}
