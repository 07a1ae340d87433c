// The browser's windows on a fresh desktop: the page window and, PageMargin pixels into
// it, the plug-in area as its child. Both paint themselves white until the plug-in draws.
#pragma once

#include "host/AreaSize.h"
#include "platform/Win32.h"

constexpr int PageMargin = 8;

struct PageWindows {
    HWND page;
    HWND area;
    RECT areaOnScreen;  // in desktop screen coordinates
};

// Resets the desktop to hold the page and makes both windows, the area with the focus.
PageWindows openPageWindows(const AreaSize& size);
