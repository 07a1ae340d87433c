// What the page's script does for the browser side of the module: fetch the plug-in's
// files, open links in windows of the browser, show message boxes and the changed screen.
// The script bridge implements it in the browser; tests implement it to watch the traffic.
#pragma once

#include <cstdint>

class PageSide {
public:
    virtual ~PageSide() = default;

    // Starts fetching a file the plug-in asked for; the answer comes back through
    // WebBrowser::arrived or WebBrowser::failed with the same id, in any order.
    virtual void fetch(uint32_t requestId, const char* reference) = 0;
    // Opens a page in the named window if the page's link policy allows it; false when not.
    virtual bool open(const char* reference, const char* target) = 0;
    // Shows a message box without waiting for it to be closed.
    virtual void showMessage(const char* caption, const char* text) = 0;
    // Pixels of the screen changed: the page should show the area at its next frame.
    virtual void screenChanged() = 0;
};
