// The viewer's module-wide state and its error boxes.
#include "viewer/ViewerState.h"

#include "viewer/SceneChecking.h"

ViewerState viewer;
FrameState frame;

void showError(HWND window, const char* text, const char* file, int line) {
    tellFinding(SceneMessage, file, line, text, nullptr);
    MessageBoxA(window, text, "ERROR", MB_OK);
}
