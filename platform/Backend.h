// The seam between the desktop and the machine it runs on. The desktop (windows,
// messages, GDI, DirectDraw) is the same everywhere; a backend supplies the clock, the
// place message boxes go, and the showing of the screen. The headless backend runs on a
// virtual clock for deterministic runs; an interactive backend shows a real window.
#pragma once

#include "platform/Win32.h"

#include <cstdint>

class PLATFORM_API Backend {
public:
    virtual ~Backend();

    // Milliseconds since the desktop started; never goes backwards.
    virtual uint64_t nowMs() = 0;
    // Returns once the clock has reached timeMs (a virtual clock simply moves there).
    virtual void waitUntil(uint64_t timeMs) = 0;
    // Shows a message box and returns the button pressed (always IDOK: only OK boxes exist).
    virtual int messageBox(HWND owner, const char* text, const char* caption, UINT type) = 0;
    // Called after pixels of the desktop screen changed, so an interactive backend can show them.
    virtual void screenChanged() = 0;
    // A debug message, as a debugger would show it; most backends let it go.
    virtual void debugOutput(const char* text) { (void)text; }
};
