// The screen: open, close and present over DirectDraw, and the detection of the
// desktop's 16-bit layout.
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
    description.dwSize = DDSURFACEDESC_LegacySize;
    description.dwFlags = flags;
    description.ddsCaps.dwCaps = caps;
    return description;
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

    m_primary = createSurface(m_directDraw, describe(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE));

    setRequestedSize(width, height);
    DDSURFACEDESC back = describe(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH, DDSCAPS_OFFSCREENPLAIN);
    back.dwWidth = static_cast<DWORD>(requestedWidth());
    back.dwHeight = static_cast<DWORD>(requestedHeight());
    m_back = createSurface(m_directDraw, back);
    // Without a back surface the screen still opens; frames then find nothing to lock.
    setBackSurfaceExists(m_back != nullptr);

    // Without a primary surface there is nothing to detect on and nothing to clip.
    if (!m_primary) return 0;
    detectLayout();
    if (m_directDraw->CreateClipper(0, &m_clipper, nullptr) != DD_OK) return 0;
    if (m_clipper->SetHWnd(0, window) != DD_OK) return 0;
    if (m_primary->SetClipper(m_clipper) != DD_OK) return 0;

    m_modeNumber = modeNumber;
    m_bytesPerRow = bytesPerPixel() * requestedWidth();
    resetClipAndClearState();
    selectTarget(ScreenTarget);
    return 1;
}

// Copies six 16-bit values to the top left of the primary surface and reads them back
// as colours: the desktop shows pure red, green and blue only for the three values
// written in its own layout.
void Screen::detectLayout() {
    const uint16_t probe[6] = {0x7C00, 0x03E0, 0x001F, 0xF800, 0x07E0, 0x001F};
    const COLORREF pure[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    COLORREF read[6] = {CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID, CLR_INVALID};
    HDC screenDC = nullptr;
    if (m_primary->GetDC(&screenDC) == DD_OK) {
        HBITMAP bitmap = CreateBitmap(6, 1, 1, 16, probe);
        HDC memoryDC = CreateCompatibleDC(screenDC);
        HGDIOBJ previous = SelectObject(memoryDC, bitmap);
        BitBlt(screenDC, 0, 0, 6, 1, memoryDC, 0, 0, SRCCOPY);
        for (int x = 0; x < 6; ++x) read[x] = GetPixel(screenDC, x, 0);
        SelectObject(memoryDC, previous);
        DeleteDC(memoryDC);
        DeleteObject(bitmap);
        m_primary->ReleaseDC(screenDC);
    }
    auto showsPure = [&](int first) {
        return read[first] == pure[0] && read[first + 1] == pure[1] && read[first + 2] == pure[2];
    };
    setSixteenBitLayout(showsPure(0)   ? SixteenBitLayout::Rgb555
                        : showsPure(3) ? SixteenBitLayout::Rgb565
                                       : SixteenBitLayout::Unrecognised);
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
}

// The full-screen display's two further surfaces are never created: the viewer only
// asks for the windowed display.
void Screen::close() {
    releaseObjects();
    m_modeNumber = -1;
    m_bytesPerRow = 0;
}
