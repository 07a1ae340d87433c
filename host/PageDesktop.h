// The stand-in desktop laid out for a page, as `kelmira render`, `kelmira view` and the web
// edition have it, so that the same input makes the same frames everywhere.
#pragma once

#include "host/PageWindows.h"

// Resets the desktop (at least 1280 x 1024, 5-6-5, and large enough for the page) and
// makes the page's windows on it.
PageWindows openPageWindows(const AreaSize& size);
