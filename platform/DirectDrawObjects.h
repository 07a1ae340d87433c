// The DirectDraw objects behind the interfaces of DirectDraw.h, private to platform/.
#pragma once

#include "platform/DesktopState.h"
#include "platform/DirectDraw.h"

class Clipper final : public IDirectDrawClipper {
public:
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;

    // The window whose client area blits are clipped to; null when none is bound.
    HWND window() const { return liveWindow(m_window); }

private:
    ULONG m_references = 1;
    HWND m_window = nullptr;
};

class Surface final : public IDirectDrawSurface {
public:
    // A primary surface shows the desktop screen; any other owns width x height pixels.
    static Surface* createPrimary();
    static Surface* createOffscreen(int width, int height, desktop::ScreenLayout layout);

    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC* description, DWORD flags, HANDLE event) override;
    HRESULT Unlock(LPVOID surface) override;
    HRESULT Blt(RECT* destination, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                DDBLTFX* effects) override;
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT IsLost() override { return m_lost ? DDERR_SURFACELOST : DD_OK; }
    HRESULT Restore() override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC* description) override;

    PixelTarget pixels();
    void lose() { m_lost = true; }
    bool isPrimary() const { return m_primary; }

private:
    Surface() = default;
    ~Surface();
    bool busy() const { return m_locked || m_dc; }
    void describe(DDSURFACEDESC& description);

    ULONG m_references = 1;
    bool m_primary = false;
    bool m_lost = false;
    bool m_locked = false;
    HDC m_dc = nullptr;
    Clipper* m_clipper = nullptr;
    // Off-screen surfaces only:
    desktop::ScreenLayout m_layout = desktop::ScreenLayout::Rgb565;
    int m_width = 0;
    int m_height = 0;
    uint32_t* m_pixels = nullptr;  // from newPixelStorage
};

// Device contexts on a surface (Surface::GetDC) and their end (Surface::ReleaseDC).
HDC createSurfaceDC(Surface* surface);
void destroySurfaceDC(HDC dc);
