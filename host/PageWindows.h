// The windows a browser gives a page with a plug-in: the page's own window at the
// screen's corner, without a frame, and the plug-in area in it, both painted white as a
// browser paints them before (or without) the plug-in. Used by every host here.
#pragma once

#include "platform/Win32.h"

// Where the plug-in area sits in the page window, from its left and top edges.
constexpr int PageMargin = 8;

struct PageWindows {
    HWND page;
    HWND area;  // width x height at (PageMargin, PageMargin) of the page
};

PageWindows openPageWindows(int width, int height);
