// Fuzz target: a whole plug-in instance fed a scene. The input is the scene's files (see
// ServedScene). The view is then painted, left at rest and moved about for a few virtual
// seconds, in the faithful picture and, after the picture key, the enhanced one.
#include "ServedScene.h"

#include "platform/Desktop.h"
#include "viewer/Pictures.h"

namespace {

void press(BrowserStandIn& browser, int key) {
    desktop::pressKey(key);
    desktop::releaseKey(key);
    browser.pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServedScene scene(data, size);
    if (!scene.ready()) return 0;
    BrowserStandIn& browser = scene.browser();
    browser.embed("scene.cfg");
    scene.serve();
    browser.wait(600);
    // Forward into the scene, a turn, and back: other entries load and unload.
    for (int key : {VK_UP, PictureKey, VK_UP, VK_LEFT, VK_DOWN}) {
        for (int step = 0; step < (key == PictureKey ? 1 : 8); ++step) press(browser, key);
        scene.serve();
        browser.wait(600);
    }
    browser.closeInstance();
    return 0;
}
