// The hover test over link rectangles, and the page names of links.
#include "viewer/HotSpots.h"

#include <cstdio>
#include <cstring>

#include "pixmap/Pixmap.h"
#include "platform/Win32.h"
#include "viewer/DynamicScenery.h"
#include "viewer/ViewerState.h"

HotSpotState hotSpots;

JpegPixmapTable* hotSpotStore() {
    return viewer.scenery ? viewer.scenery->findImageStore(hotSpots.storeHandle) : nullptr;
}

// Ids are tried in ascending order and the first hit ends the search, so the lowest id wins where
// rectangles overlap.
int hotSpotTest(JpegPixmapTable* store, int x, int y) {
    if (!store) return 0;
    for (int id = 1; id <= store->getCount(); ++id) {
        PixmapEntry* image = store->entry(id);
        if (!image || !image->drawn || !image->hasLink || !image->link) continue;
        LinkRecord& link = *image->link;
        // The projected corners P0, P1, P2 span the rectangle; the edges are outside.
        const Vector3D* p = link.extent;
        // With P0 at (10, 20), P1.y 60 and P2.x 110, x from 11 to 109 and y from 21 to 59 hit. A
        // rectangle projected mirrored, with P2.x below P0.x, matches nothing.
        if (p[0].x < x && x < p[2].x && p[0].y < y && y < p[1].y) {
            link.hover = 1;
            SetCursor(LoadCursorA(nullptr, IDC_UPARROW));
            return id;
        }
        link.hover = 0;
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return 0;
}

void clearDrawnMarks(JpegPixmapTable* store) {
    if (!store) return;
    for (int id = 1; id <= store->getCount(); ++id)
        if (PixmapEntry* image = store->entry(id)) image->drawn = 0;
}

bool linkPage(const char* linkText, char* page, int capacity) {
    const char* dot = std::strchr(linkText, '.');
    // "rooms.v2.wrl" gives a stem of 5 and so "rooms.html".
    const int stem = dot ? static_cast<int>(dot - linkText) : static_cast<int>(std::strlen(linkText));
    const int written = std::snprintf(page, capacity, "%.*s%s", stem, linkText, ".html");
    // snprintf returns the full length without the terminator, so "rooms.html" (10) needs a
    // capacity of 11; on false, page may hold a cut name.
    return written >= 0 && written < capacity;
}
