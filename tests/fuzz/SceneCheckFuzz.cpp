// Fuzz target: a scene check's walk over a scene (the input is the scene's files, see
// ServedScene): every entry loaded, its pictures decoded and looked at, and every
// finding's texts read, as a browser that checks a site does.
#include <cstdlib>
#include <cstring>

#include "ServedScene.h"

namespace {

// One step per entry load and one per look; the page's budget holds few entries.
constexpr int MaxSteps = 2 * 256 + 4;

// Every text a finding carries is a whole string, read to its end.
void readFinding(void*, const SceneFinding* finding) {
    size_t length = 0;
    for (const char* text : {finding->file, finding->text, finding->reference}) length += std::strlen(text);
    if (finding->line < 0 || length > (1u << 20)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServedScene scene(data, size);
    if (!scene.ready()) return 0;
    BrowserStandIn& browser = scene.browser();
    SceneCheck check = {};
    check.found = readFinding;
    browser.setSceneCheck(&check);
    browser.embed("scene.cfg");
    scene.serve();
    for (int step = 0; step < MaxSteps && !check.finished; ++step) {
        if (browser.sceneCheckStep(&check) != NPERR_NO_ERROR) break;
        scene.serve();
    }
    browser.closeInstance();
    return 0;
}
