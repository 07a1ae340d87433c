// The browser services: one thin wrapper per entry of the browser table, with the
// version guards of the services that older browsers lack.
#include "plugin/BrowserTable.h"
#include "plugin/Plugin.h"

namespace {

// Forwards plug-in calls to the function table the browser supplied through setBrowserTable. Apart
// from NPN_Version, a wrapper looks up its entry with entry(), calls it when present, and
// otherwise reports failure in its own return type: an error code, -1, null or, for void services,
// nothing. Notification and stream-output services first compare browserMinor() with the version
// that introduced them. The table pointer is the sole state, so it must be set before a wrapper
// can reach the browser.
NPNetscapeFuncs* browser = nullptr;

// The browser's minor API version, 0 when there is no browser table.
int browserMinor() { return browser ? (browser->version & 0xFF) : 0; }

// The entry of the browser table, or null when there is no table or the browser left
// the entry empty; a null entry is never called.
template <typename Entry>
Entry entry(Entry NPNetscapeFuncs::*member) {
    // The member pointer lets one function fetch any entry while keeping its exact function type
    // for the caller.
    return browser ? browser->*member : nullptr;
}

}  // namespace

// Keeps the pointer, not a copy, so the table must outlive the calls made through it; null returns
// the wrappers to their no-browser results.
void setBrowserTable(NPNetscapeFuncs* table) { browser = table; }

// The browser's version holds major above the low byte and minor in it, so 0x010B gives 1 and 11.
// All four pointers are written unconditionally and must be valid. The browserMinor parameter
// hides the helper of that name, so the low byte is taken directly.
void NPN_Version(int* pluginMajor, int* pluginMinor, int* browserMajor, int* browserMinor) {
    *pluginMajor = NP_VERSION_MAJOR;
    *pluginMinor = NP_VERSION_MINOR;
    *browserMajor = browser ? browser->version >> 8 : 0;
    *browserMinor = browser ? browser->version & 0xFF : 0;
}

NPError NPN_GetURL(NPP instance, const char* url, const char* target) {
    auto call = entry(&NPNetscapeFuncs::geturl);
    return call ? call(instance, url, target) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_PostURL(NPP instance, const char* url, const char* target, uint32 len, const char* buf, NPBool file) {
    auto call = entry(&NPNetscapeFuncs::posturl);
    return call ? call(instance, url, target, len, buf, file) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_RequestRead(NPStream* stream, NPByteRange* rangeList) {
    auto call = entry(&NPNetscapeFuncs::requestread);
    return call ? call(stream, rangeList) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_GetURLNotify(NPP instance, const char* url, const char* target, void* notifyData) {
    // With no table browserMinor() is 0, so this guard answers first and the result is the version
    // error rather than the function-table one.
    if (browserMinor() < NPVERS_HAS_NOTIFICATION) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto call = entry(&NPNetscapeFuncs::geturlnotify);
    return call ? call(instance, url, target, notifyData) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_PostURLNotify(NPP instance, const char* url, const char* target, uint32 len, const char* buf,
                          NPBool file, void* notifyData) {
    if (browserMinor() < NPVERS_HAS_NOTIFICATION) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto call = entry(&NPNetscapeFuncs::posturlnotify);
    return call ? call(instance, url, target, len, buf, file, notifyData) : NPERR_INVALID_FUNCTABLE_ERROR;
}

NPError NPN_NewStream(NPP instance, NPMIMEType type, const char* target, NPStream** stream) {
    if (browserMinor() < NPVERS_HAS_STREAMOUTPUT) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto call = entry(&NPNetscapeFuncs::newstream);
    return call ? call(instance, type, target, stream) : NPERR_INVALID_FUNCTABLE_ERROR;
}

int32 NPN_Write(NPP instance, NPStream* stream, int32 len, void* buffer) {
    // A negative count marks failure, since 0 could be a real number of bytes written.
    if (browserMinor() < NPVERS_HAS_STREAMOUTPUT) return -1;
    auto call = entry(&NPNetscapeFuncs::write);
    return call ? call(instance, stream, len, buffer) : -1;
}

NPError NPN_DestroyStream(NPP instance, NPStream* stream, NPReason reason) {
    if (browserMinor() < NPVERS_HAS_STREAMOUTPUT) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    auto call = entry(&NPNetscapeFuncs::destroystream);
    return call ? call(instance, stream, reason) : NPERR_INVALID_FUNCTABLE_ERROR;
}

void NPN_Status(NPP instance, const char* message) {
    if (auto call = entry(&NPNetscapeFuncs::status)) call(instance, message);
}

const char* NPN_UserAgent(NPP instance) {
    auto call = entry(&NPNetscapeFuncs::uagent);
    return call ? call(instance) : nullptr;
}

void* NPN_MemAlloc(uint32 size) {
    auto call = entry(&NPNetscapeFuncs::memalloc);
    return call ? call(size) : nullptr;
}

void NPN_MemFree(void* pointer) {
    // Give back here what NPN_MemAlloc returned, as that memory is the browser's; with no entry
    // the call does nothing.
    if (auto call = entry(&NPNetscapeFuncs::memfree)) call(pointer);
}

void NPN_ReloadPlugins(NPBool reloadPages) {
    if (auto call = entry(&NPNetscapeFuncs::reloadplugins)) call(reloadPages);
}

JRIEnv* NPN_GetJavaEnv() {
    auto call = entry(&NPNetscapeFuncs::getJavaEnv);
    return call ? call() : nullptr;
}

jref NPN_GetJavaPeer(NPP instance) {
    auto call = entry(&NPNetscapeFuncs::getJavaPeer);
    return call ? call(instance) : nullptr;
}
