// The browser's windows for the page: the page window at the screen's corner and,
// PageMargin pixels into it, the plug-in area as its child. Both paint themselves white
// until the plug-in draws. The same on every host: the stand-in desktop, the web page's
// desktop and Windows itself.
#pragma once

#include "host/AreaSize.h"
#include "platform/Win32.h"

constexpr int PageMargin = 8;

struct PageWindows {
    HWND page;
    HWND area;
    RECT areaOnScreen;  // in screen coordinates
};

// Makes both windows, the area with the focus. The page has no frame, so that its client
// area starts at its corner.
PageWindows makePageWindows(const AreaSize& size);
