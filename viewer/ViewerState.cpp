// The viewer's module-wide state and its error boxes.
#include "viewer/ViewerState.h"

ViewerState viewer;
FrameState frame;

void showError(HWND window, const char* text) { MessageBoxA(window, text, "ERROR", MB_OK); }
