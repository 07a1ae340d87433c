// The screen: open, close and present over DirectDraw, the choice of the back surface's
// pixel format, and the way frames reach the window.
#include "display/Screen.h"

#include "display/Target.h"

namespace {

constexpr DisplayMode Modes[] = {
    {320, 200, 8}, {640, 350, 8}, {640, 400, 8}, {640, 480, 8}, {800, 600, 8}, {1024, 768, 8}, {1280, 1024, 8},
    {320, 200, 16}, {640, 350, 16}, {640, 400, 16}, {640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {1280, 1024, 16},
};
constexpr int ModeCount = sizeof Modes / sizeof Modes[0];

DDSURFACEDESC describe(DWORD flags, DWORD caps) {
    DDSURFACEDESC description = {};
    description.dwSize = sizeof description;
    description.dwFlags = flags;
    description.ddsCaps.dwCaps = caps;
    return description;
}

DDPIXELFORMAT rgbFormat(DWORD bitCount, DWORD red, DWORD green, DWORD blue) {
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = bitCount;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    return format;
}

// A surface's pixel format; all zeros when it cannot be read.
DDPIXELFORMAT pixelFormatOf(IDirectDrawSurface* surface) {
    DDSURFACEDESC description = describe(0, 0);
    if (surface->GetSurfaceDesc(&description) != DD_OK || !(description.dwFlags & DDSD_PIXELFORMAT)) return {};
    return description.ddpfPixelFormat;
}

// The 16-bit layout the span fillers write for a pixel format: 5-5-5, 5-6-5 or neither.
SixteenBitLayout layoutOf(const DDPIXELFORMAT& format) {
    if (!(format.dwFlags & DDPF_RGB) || format.dwRGBBitCount != 16 || format.dwBBitMask != BlueMask565)
        return SixteenBitLayout::Unrecognised;
    if (format.dwRBitMask == RedMask555 && format.dwGBitMask == GreenMask555) return SixteenBitLayout::Rgb555;
    if (format.dwRBitMask == RedMask565 && format.dwGBitMask == GreenMask565) return SixteenBitLayout::Rgb565;
    return SixteenBitLayout::Unrecognised;
}

bool sameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    return (a.dwFlags & DDPF_RGB) && (b.dwFlags & DDPF_RGB) && a.dwRGBBitCount == b.dwRGBBitCount &&
           a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask;
}

// The back surface's format: the desktop's own where it is a 16-bit layout the fillers
// write, so that frames reach it by a plain blit; on any other desktop (8, 24 or 32 bits)
// 5-6-5, which GDI converts on the way to the window.
DDPIXELFORMAT backFormatFor(const DDPIXELFORMAT& desktop) {
    if (layoutOf(desktop) != SixteenBitLayout::Unrecognised) return desktop;
    return rgbFormat(16, RedMask565, GreenMask565, BlueMask565);
}

// Creates a surface; when that fails, tries once more without asking for video memory.
IDirectDrawSurface* createSurface(IDirectDraw* directDraw, DDSURFACEDESC description) {
    IDirectDrawSurface* surface = nullptr;
    if (directDraw->CreateSurface(&description, &surface, nullptr) == DD_OK) return surface;
    description.ddsCaps.dwCaps &= ~DDSCAPS_VIDEOMEMORY;
    return directDraw->CreateSurface(&description, &surface, nullptr) == DD_OK ? surface : nullptr;
}

template <typename Object>
void releaseAndClear(Object*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

bool displayMode(int modeNumber, DisplayMode& mode) {
    if (modeNumber < 0 || modeNumber >= ModeCount) return false;
    mode = Modes[modeNumber];
    return true;
}

Screen& theScreen() {
    static Screen screen;
    return screen;
}

int Screen::open(HWND window, int modeNumber, int width, int height) {
    DisplayMode mode;
    if (displayMode(modeNumber, mode)) installPixelFunctions(mode.bitsPerPixel / 8);

    // Whatever a previous open left goes first, the DirectDraw object included.
    releaseObjects();
    if (DirectDrawCreate(nullptr, &m_directDraw, nullptr) != DD_OK) return 0;
    if (m_directDraw->SetCooperativeLevel(window, DDSCL_NORMAL) != DD_OK) return 0;

    m_window = window;
    m_primary = createSurface(m_directDraw, describe(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE));
    // Without a primary surface there is no desktop to draw on and nothing to clip.
    if (!m_primary) return 0;
    const DDPIXELFORMAT desktopFormat = pixelFormatOf(m_primary);

    setRequestedSize(width, height);
    DDSURFACEDESC back =
        describe(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT, DDSCAPS_OFFSCREENPLAIN);
    back.dwWidth = static_cast<DWORD>(requestedWidth());
    back.dwHeight = static_cast<DWORD>(requestedHeight());
    back.ddpfPixelFormat = backFormatFor(desktopFormat);
    m_back = createSurface(m_directDraw, back);
    // Without a back surface the screen still opens; frames then find nothing to lock.
    setBackSurfaceExists(m_back != nullptr);
    // The fillers write what the back surface holds, whatever the desktop shows.
    const DDPIXELFORMAT backFormat = m_back ? pixelFormatOf(m_back) : DDPIXELFORMAT{};
    setSixteenBitLayout(layoutOf(backFormat));
    m_showThroughGdi = !sameFormat(backFormat, desktopFormat);

    if (m_directDraw->CreateClipper(0, &m_clipper, nullptr) != DD_OK) return 0;
    if (m_clipper->SetHWnd(0, window) != DD_OK) return 0;
    if (m_primary->SetClipper(m_clipper) != DD_OK) return 0;

    m_modeNumber = modeNumber;
    m_bytesPerRow = bytesPerPixel() * requestedWidth();
    resetClipAndClearState();
    selectTarget(ScreenTarget);
    return 1;
}

HRESULT Screen::showBackSurface(const RECT& destination) {
    if (!m_back || !m_primary) return DDERR_SURFACELOST;
    RECT area = destination;
    if (!m_showThroughGdi) return m_primary->Blt(&area, m_back, nullptr, DDBLT_WAIT, nullptr);
    HDC surfaceDC = nullptr;
    const HRESULT result = m_back->GetDC(&surfaceDC);
    if (result != DD_OK) return result;
    // The window's own device context clips to its client area, as the clipper does.
    if (HDC windowDC = GetDC(m_window)) {
        POINT origin{0, 0};
        ClientToScreen(m_window, &origin);
        SetStretchBltMode(windowDC, COLORONCOLOR);
        StretchBlt(windowDC, area.left - origin.x, area.top - origin.y, area.right - area.left,
                   area.bottom - area.top, surfaceDC, 0, 0, requestedWidth(), requestedHeight(), SRCCOPY);
        ReleaseDC(m_window, windowDC);
    }
    m_back->ReleaseDC(surfaceDC);
    return DD_OK;
}

void Screen::present() {
    if (!m_back || !m_primary) return;
    const int remembered = isOffscreenTargetSelected() ? BackSurfaceTarget : ScreenTarget;
    selectTarget(BackSurfaceTarget);
    HRESULT result = m_primary->Flip(nullptr, DDFLIP_WAIT);
    if (result == DDERR_SURFACELOST) result = m_primary->Restore();
    if (result != DDERR_WASSTILLDRAWING) selectTarget(remembered);
}

void Screen::releaseObjects() {
    setTargetSurface(BackSurfaceTarget, nullptr, 0);
    setTargetSurface(ScreenTarget, nullptr, 0);
    setBackSurfaceExists(false);
    releaseAndClear(m_back);
    releaseAndClear(m_primary);
    releaseAndClear(m_clipper);
    releaseAndClear(m_directDraw);
    m_window = nullptr;
    m_showThroughGdi = false;
}

// The full-screen display's two further surfaces are never created: the viewer only
// asks for the windowed display.
void Screen::close() {
    releaseObjects();
    m_modeNumber = -1;
    m_bytesPerRow = 0;
}
