// Fuzz target: the scene configuration parse, with the fetches it asks for refused.
#include "FuzzInput.h"

#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"
#include "plugin/EntryPoints.h"
#include "viewer/Configuration.h"
#include "viewer/DynamicScenery.h"
#include "viewer/Requests.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"

namespace {

// Failing at once means no fetch is left pending when the parse returns.
NPError refuseFetch(NPP, const char*, const char*, void*) { return NPERR_GENERIC_ERROR; }

HeadlessBackend& backend() {
    // Both statics are set up by the first input and kept for the process, because the desktop
    // layer is given the backend's address. The lambda's result only serves to run the setup once.
    static HeadlessBackend headless;
    static bool ready = [] {
        desktop::setBackend(&headless);
        static NPNetscapeFuncs browser{};
        browser.size = sizeof browser;
        browser.version = NPVERS_HAS_NOTIFICATION;
        browser.geturlnotify = refuseFetch;
        NP_Initialize(&browser);
        return true;
    }();
    (void)ready;
    return headless;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeadlessBackend& headless = backend();
    const std::string path = writeInputFile(data, size, "scene.cfg");
    // Settings are global, so they are reset lest one input's values leak into the next and make a
    // failure hard to reproduce.
    viewerSettings = ViewerSettings();
    NPP_t instance{};
    parseConfiguration(path.c_str(), nullptr, &instance);
    delete viewer.scenery;
    // Cleared so that the next input does not delete the same scenery again.
    viewer.scenery = nullptr;
    freeObjectRequests();
    headless.clearMessageBoxes();
    return 0;
}
