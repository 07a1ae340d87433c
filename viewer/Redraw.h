// The frame redraw: renders the scene around the viewpoint into the locked back surface
// and copies it onto the plug-in window's place on the primary surface.
#pragma once

#include "platform/Win32.h"

// The first redraw of the loaded module shows "Waiting...." on white instead. A frame
// drawn while the view is at rest (timer 1) uses the bilinear filler; in the enhanced
// picture it is also drawn at a multiple of the area's resolution and filtered down. While a scene check
// runs nothing is drawn.
void redraw(HWND window);
