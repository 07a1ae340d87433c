// The screen: the DirectDraw object, the primary surface (the desktop), the off-screen
// back surface of the plug-in area's size into which frames are rendered, and the clipper
// that keeps blits to the primary inside the plug-in window. One module-wide screen,
// opened by the viewer's start-up and closed at its shutdown.
#pragma once

#include "platform/DirectDraw.h"

// Display mode numbers: 0-6 are 8-bit modes, 7-13 the same sizes in 16 bits.
struct DisplayMode {
    int width;
    int height;
    int bitsPerPixel;
};
// The mode of a number; false for a number that names no mode.
bool displayMode(int modeNumber, DisplayMode& mode);

class Screen {
public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    // No destructor closes the screen: its owner does (the viewer's shutdown), while the
    // desktop it releases into surely exists.

    // Opens the windowed display for the plug-in window: 1 on success, 0 when DirectDraw,
    // the cooperative level, the primary surface or the clipper cannot be set up. Only
    // the mode's depth is used; the back surface takes the size the embedding tag asked
    // for, width x height (none when either is 0 or less), and a 16-bit format of its own
    // (the desktop's where that is 5-5-5 or 5-6-5, else 5-6-5), whose layout the fillers
    // write.
    int open(HWND window, int modeNumber, int width, int height);
    void close();
    // Shows a frame drawn into the back-surface target. The windowed primary cannot flip,
    // so frames reach the window by showBackSurface; this restores a lost primary.
    void present();
    // Copies the whole back surface onto destination (screen coordinates, stretched to
    // it), clipped to the plug-in window: by a DirectDraw blit to the primary when both
    // surfaces have one pixel format, else through GDI, which converts between formats
    // where a blit need not. DD_OK, or the failure of the blit or of the surface's DC.
    HRESULT showBackSurface(const RECT& destination);

    IDirectDrawSurface* primarySurface() const { return m_primary; }
    IDirectDrawSurface* backSurface() const { return m_back; }
    int modeNumber() const { return m_modeNumber; }
    int bytesPerRow() const { return m_bytesPerRow; }

private:
    void releaseObjects();

    HWND m_window = nullptr;
    IDirectDraw* m_directDraw = nullptr;
    IDirectDrawSurface* m_primary = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
    bool m_showThroughGdi = false;  // the back surface's pixel format is not the desktop's
    int m_modeNumber = -1;
    int m_bytesPerRow = 0;
};

// The module-wide screen.
Screen& theScreen();
