// The desktop of a page.
#include "host/PageDesktop.h"

#include "platform/Desktop.h"

#include <algorithm>

// Enlarges the desktop only where the page needs it: an area 1300 wide asks for 1316. The reset
// comes before the windows are made.
PageWindows openPageWindows(const AreaSize& size) {
    desktop::Config config;
    config.width = std::max(config.width, size.width + 2 * PageMargin);
    config.height = std::max(config.height, size.height + 2 * PageMargin);
    desktop::reset(config);
    return makePageWindows(size);
}
