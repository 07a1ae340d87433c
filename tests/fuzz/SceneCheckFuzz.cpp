// Fuzz target: a scene check's walk over a scene (see splitInput: the first file is the
// embedded configuration, the others are served by their exact names, every other fetch
// fails): every entry loaded, its pictures decoded and looked at, and every finding's
// texts read, as a browser that checks a site does.
#include <cstdlib>
#include <cstring>
#include <set>

#include "FuzzInput.h"

#include "../viewer/BrowserStandIn.h"
#include "models/ModelLoading.h"

namespace {

// A browser caps what one page may fetch; so does this one.
constexpr int MaxDeliveries = 256;
// One step per entry load and one per look; a scene has few entries with this budget.
constexpr int MaxSteps = 2 * MaxDeliveries + 4;

int serve(BrowserStandIn& browser, const std::set<std::string>& names, int budget) {
    while (budget > 0 && !browser.pending.empty()) {
        const std::string url = browser.pending.front().url;
        if (names.count(url))
            browser.deliverFirst(url);
        else
            browser.failFirst();
        --budget;
    }
    return budget;
}

// Every text a finding carries is a whole string, read to its end.
void readFinding(void*, const SceneFinding* finding) {
    size_t length = 0;
    for (const char* text : {finding->file, finding->text, finding->reference}) length += std::strlen(text);
    if (finding->line < 0 || length > (1u << 20)) std::abort();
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
    SceneCheck check = {};
    check.found = readFinding;
    browser.setSceneCheck(&check);
    browser.embed("scene.cfg");
    int budget = serve(browser, names, MaxDeliveries);
    for (int step = 0; step < MaxSteps && !check.finished; ++step) {
        if (browser.sceneCheckStep(&check) != NPERR_NO_ERROR) break;
        budget = serve(browser, names, budget);
    }
    browser.closeInstance();
    return 0;
}
