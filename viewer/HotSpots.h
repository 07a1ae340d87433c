// Link areas (hot spots): which image of the displayed entry has its link rectangle under
// the cursor, the cursor shape that shows it, and the page a double click opens.
#pragma once

#include <cstdint>

class JpegPixmapTable;

// The image store of the hover test is remembered by its 32-bit handle and looked up
// again before use, so a store unloaded since then counts as none.
struct HotSpotState {
    uint32_t storeHandle = 0;
    int picked = 0;  // id of the image whose link rectangle is under the cursor; 0: none
};

extern HotSpotState hotSpots;

// The remembered store while its entry is still loaded, else null.
JpegPixmapTable* hotSpotStore();
// Tests the cursor (client coordinates) against the drawn images' projected link
// rectangles, strictly inside; sets each link's hover flag and the cursor shape (none
// changed without a store). Returns the id under the cursor, 0 for none.
int hotSpotTest(JpegPixmapTable* store, int x, int y);
// Clears every image's drawn mark, so only images drawn again can be picked.
void clearDrawnMarks(JpegPixmapTable* store);
// The page of a link text: cut at its first "." when it has one, then ".html". False when
// the result does not fit.
bool linkPage(const char* linkText, char* page, int capacity);
