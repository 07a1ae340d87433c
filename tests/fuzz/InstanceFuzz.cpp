// Fuzz target: a whole plug-in instance fed a scene. The input is the scene's files (see
// splitInput): the first is the embedded configuration, the others are served when the
// plug-in asks for them by their exact names; every other fetch fails, as one that finds
// nothing. The view is then painted, left at rest and moved about for a few virtual seconds.
#include <set>

#include "FuzzInput.h"

#include "../viewer/BrowserStandIn.h"
#include "models/ModelLoading.h"
#include "platform/Desktop.h"

namespace {

// A browser caps what one page may fetch; so does this one.
constexpr int MaxDeliveries = 256;

// Serves what is pending, then lets the viewer run for periodMs.
int serve(BrowserStandIn& browser, const std::set<std::string>& names, int budget, uint64_t periodMs) {
    while (budget > 0 && !browser.pending.empty()) {
        const std::string url = browser.pending.front().url;
        if (names.count(url))
            browser.deliverFirst(url);
        else
            browser.failFirst();
        --budget;
    }
    browser.wait(periodMs);
    return budget;
}

void press(BrowserStandIn& browser, int key) {
    desktop::pressKey(key);
    desktop::releaseKey(key);
    browser.pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<InputFile> files = splitInput(data, size, "scene.cfg");
    std::set<std::string> names;
    for (const InputFile& file : files) names.insert(file.name);
    if (!names.count("scene.cfg")) return 0;
    verboseLoading = 0;
    BrowserStandIn browser(96, 72);
    for (const InputFile& file : files) browser.writeFile(file.name, file.contents);
    if (!browser.open()) return 0;
    browser.embed("scene.cfg");
    int budget = serve(browser, names, MaxDeliveries, 600);
    // Forward into the scene, a turn, and back: other entries load and unload.
    for (int key : {VK_UP, VK_UP, VK_LEFT, VK_DOWN}) {
        for (int step = 0; step < 8; ++step) press(browser, key);
        budget = serve(browser, names, budget, 600);
    }
    browser.closeInstance();
    return 0;
}
