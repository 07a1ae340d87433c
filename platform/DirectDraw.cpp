// DirectDraw on the desktop: the DirectDraw object, surfaces (the primary is the desktop
// screen, off-screen ones own their pixels, in the desktop's layout or the one asked for)
// and clippers.
#include "platform/DirectDrawObjects.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Implements the DirectDraw object, its surfaces and its clippers as reference-counted objects
// over the in-process desktop. DirectDrawCreate hands out the object, whose CreateSurface and
// CreateClipper make the rest; each starts with one reference, the caller's, and deletes itself
// when Release brings the count to 0. Pixel access goes through Surface::pixels(), which gives
// either the shared screen or the surface's own storage. A surface is held by one Lock or one
// GetDC at a time, and Blt is refused meanwhile. Unlock, Blt and ReleaseDC on a primary surface
// end by reporting the changed screen.
constexpr int LargestSurfaceSide = 16384;

// One row per layout, read in both directions: pixelFormatOf goes from layout to masks, layoutOf
// from masks to layout.
struct RgbFormat {
    desktop::ScreenLayout layout;
    DWORD bitCount, red, green, blue;
};
constexpr RgbFormat RgbFormats[] = {
    {desktop::ScreenLayout::Rgb565, 16, 0xF800, 0x07E0, 0x001F},
    {desktop::ScreenLayout::Rgb555, 16, 0x7C00, 0x03E0, 0x001F},
    {desktop::ScreenLayout::Xrgb8888, 32, 0xFF0000, 0x00FF00, 0x0000FF},
};

DDPIXELFORMAT pixelFormatOf(desktop::ScreenLayout layout) {
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB;
    for (const RgbFormat& rgb : RgbFormats)
        if (rgb.layout == layout) {
            format.dwRGBBitCount = rgb.bitCount;
            format.dwRBitMask = rgb.red;
            format.dwGBitMask = rgb.green;
            format.dwBBitMask = rgb.blue;
        }
    return format;
}

// The layout of an asked-for pixel format; false for one the desktop has no layout for.
bool layoutOf(const DDPIXELFORMAT& format, desktop::ScreenLayout& layout) {
    if (!(format.dwFlags & DDPF_RGB)) return false;
    // Bit count and all three masks must match a row, since the two 16-bit rows share their bit
    // count and blue mask. Without a match, layout keeps the caller's value.
    for (const RgbFormat& rgb : RgbFormats)
        if (format.dwRGBBitCount == rgb.bitCount && format.dwRBitMask == rgb.red &&
            format.dwGBitMask == rgb.green && format.dwBBitMask == rgb.blue) {
            layout = rgb.layout;
            return true;
        }
    return false;
}

class DirectDraw final : public IDirectDraw {
public:
    ULONG AddRef() override { return ++m_references; }
    // The count is copied first, because m_references is gone once the object is deleted.
    ULONG Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

    // Nothing is stored in the object. A null window is accepted, but a handle that is no live
    // window is refused.
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        if (flags != DDSCL_NORMAL) {
            logUnsupportedOnce("SetCooperativeLevel other than DDSCL_NORMAL (the full-screen display)");
            return DDERR_UNSUPPORTED;
        }
        return !window || liveWindow(window) ? DD_OK : DDERR_INVALIDPARAMS;
    }

    // *surface is nulled before the other checks, so a failed call leaves no stale pointer. The
    // primary case is tested first and ignores any size or format in the description.
    HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, IUnknown*) override {
        if (!surface) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (!description || !validSize(description->dwSize) || !(description->dwFlags & DDSD_CAPS))
            return DDERR_INVALIDPARAMS;
        const DWORD caps = description->ddsCaps.dwCaps;
        Surface* created = nullptr;
        if (caps & DDSCAPS_PRIMARYSURFACE) {
            created = Surface::createPrimary();
        } else if (caps & DDSCAPS_OFFSCREENPLAIN) {
            const DWORD sized = DDSD_WIDTH | DDSD_HEIGHT;
            if ((description->dwFlags & sized) != sized) return DDERR_INVALIDPARAMS;
            // The fields are unsigned, so a negative number stored there is huge and fails the
            // upper bound before the casts to int. At 16384 x 16384 with 4 bytes per pixel the
            // surface takes 1073741824 bytes, which still fits an int.
            if (description->dwWidth < 1 || description->dwHeight < 1 || description->dwWidth > LargestSurfaceSide ||
                description->dwHeight > LargestSurfaceSide)
                return DDERR_INVALIDPARAMS;
            // Without a pixel format the surface takes the desktop's.
            desktop::ScreenLayout layout = state().config.layout;
            if ((description->dwFlags & DDSD_PIXELFORMAT) && !layoutOf(description->ddpfPixelFormat, layout))
                return DDERR_INVALIDPIXELFORMAT;
            created = Surface::createOffscreen(static_cast<int>(description->dwWidth),
                                               static_cast<int>(description->dwHeight), layout);
        } else {
            logUnsupportedOnce("CreateSurface of a kind other than primary and off-screen plain");
            return DDERR_UNSUPPORTED;
        }
        if (!created) return DDERR_OUTOFMEMORY;
        *surface = created;
        return DD_OK;
    }

    HRESULT CreateClipper(DWORD, IDirectDrawClipper** clipper, IUnknown*) override {
        if (!clipper) return DDERR_INVALIDPARAMS;
        *clipper = new (std::nothrow) Clipper;
        return *clipper ? DD_OK : DDERR_OUTOFMEMORY;
    }

    // The caller must set dwSize beforehand. Surface::Lock and GetSurfaceDesc apply the same test
    // before they write to a description.
    static bool validSize(DWORD size) { return size == sizeof(DDSURFACEDESC); }

private:
    ~DirectDraw() = default;
    ULONG m_references = 1;
};

}  // namespace

extern "C" HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown*) {
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (driver) {
        logUnsupportedOnce("DirectDrawCreate with a driver other than the default one");
        return DDERR_INVALIDPARAMS;
    }
    *directDraw = new (std::nothrow) DirectDraw;
    return *directDraw ? DD_OK : DDERR_OUTOFMEMORY;
}

ULONG Clipper::Release() {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

// Keeps the bare handle. Clipper::window() checks it again at each use, so a window destroyed
// after binding counts as none.
HRESULT Clipper::SetHWnd(DWORD, HWND window) {
    if (window && !liveWindow(window)) return DDERR_INVALIDPARAMS;
    m_window = window;
    return DD_OK;
}

// A primary surface owns no pixels and its m_width and m_height stay 0, so its size has to come
// from pixels().
Surface* Surface::createPrimary() {
    Surface* surface = new (std::nothrow) Surface;
    if (!surface) return nullptr;
    surface->m_primary = true;
    state().surfaces.insert(surface);
    return surface;
}

// The surface is registered last, once it has storage. If that fails the destructor still runs,
// where erasing an unregistered surface and deleting null pixels do nothing.
Surface* Surface::createOffscreen(int width, int height, desktop::ScreenLayout layout) {
    Surface* surface = new (std::nothrow) Surface;
    if (!surface) return nullptr;
    surface->m_pixels = newPixelStorage(layout, width, height);
    if (!surface->m_pixels) {
        delete surface;
        return nullptr;
    }
    surface->m_layout = layout;
    surface->m_width = width;
    surface->m_height = height;
    state().surfaces.insert(surface);
    return surface;
}

// A device context still handed out must end here, because it holds a bare pointer to this surface
// that drawing would follow.
Surface::~Surface() {
    state().surfaces.erase(this);
    if (m_dc) destroySurfaceDC(m_dc);
    if (m_clipper) m_clipper->Release();
    delete[] m_pixels;
}

ULONG Surface::Release() {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

// Built anew at each call, so a primary surface follows the screen when it is replaced. Rows are
// packed: 100 pixels of 16 bits give a pitch of 200 bytes.
PixelTarget Surface::pixels() {
    if (m_primary) return screenTarget();
    return {reinterpret_cast<uint8_t*>(m_pixels), m_width * bytesPerPixel(m_layout), m_width, m_height, m_layout};
}

// Leaves dwSize as the caller set it. lpSurface is null and its flag unset, since an address is
// handed out by Lock alone, which adds both afterwards.
void Surface::describe(DDSURFACEDESC& description) {
    const PixelTarget target = pixels();
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    description.dwWidth = static_cast<DWORD>(target.width);
    description.dwHeight = static_cast<DWORD>(target.height);
    description.lPitch = target.pitchBytes;
    description.lpSurface = nullptr;
    description.ddpfPixelFormat = pixelFormatOf(target.layout);
    description.ddsCaps.dwCaps = m_primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_OFFSCREENPLAIN;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC* description) {
    if (!description || !DirectDraw::validSize(description->dwSize)) return DDERR_INVALIDPARAMS;
    describe(*description);
    return DD_OK;
}

// Locks the surface as a whole: rect just chooses the pixel lpSurface points at, and a second Lock
// is refused even for a separate rectangle. Size and pitch stay those of the full surface, so a
// caller steps down by lPitch, not by the rectangle's width.
HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC* description, DWORD, HANDLE) {
    if (!description || !DirectDraw::validSize(description->dwSize)) return DDERR_INVALIDPARAMS;
    if (m_lost) return DDERR_SURFACELOST;
    if (busy()) return DDERR_SURFACEBUSY;
    const PixelTarget target = pixels();
    RECT area = {0, 0, target.width, target.height};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > target.width || rect->bottom > target.height ||
            rectEmpty(*rect))
            return DDERR_INVALIDRECT;
        area = *rect;
    }
    describe(*description);
    description->dwFlags |= DDSD_LPSURFACE;
    description->lpSurface = target.at(area.left, area.top);
    m_locked = true;
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
    if (!m_locked) return DDERR_NOTLOCKED;
    m_locked = false;
    if (m_primary) notifyScreenChanged();
    return DD_OK;
}

// Copies the whole source rectangle onto the destination rectangle, stretching by
// nearest pixels when their sizes differ. A blit to a surface with a clipper touches only
// the clipper window's client area; without one, the rectangle must lie on the surface.
// Like a display driver's blitter, it copies between surfaces of one pixel layout only.
HRESULT Surface::Blt(RECT* destination, IDirectDrawSurface* sourceInterface, RECT* sourceRect, DWORD flags,
                     DDBLTFX* effects) {
    Surface* source = static_cast<Surface*>(sourceInterface);
    if (!source || effects || (flags & ~DDBLT_WAIT)) {
        logUnsupportedOnce("Blt other than a plain copy from a surface");
        return DDERR_UNSUPPORTED;
    }
    if (m_lost || source->m_lost) return DDERR_SURFACELOST;
    if (busy() || source->busy()) return DDERR_SURFACEBUSY;
    const PixelTarget to = pixels();
    const PixelTarget from = source->pixels();
    if (to.layout != from.layout) return DDERR_INVALIDPIXELFORMAT;
    const RECT toBounds = {0, 0, to.width, to.height};
    const RECT fromBounds = {0, 0, from.width, from.height};
    const RECT toRect = destination ? *destination : toBounds;
    const RECT fromRect = sourceRect ? *sourceRect : fromBounds;
    // Nothing clips the source side, so its rectangle must lie fully on the surface; the source
    // positions computed below then stay inside it.
    if (rectEmpty(toRect) || rectEmpty(fromRect) || fromRect.left < 0 || fromRect.top < 0 ||
        fromRect.right > from.width || fromRect.bottom > from.height)
        return DDERR_INVALIDRECT;

    RECT visible = toBounds;
    if (m_clipper) {
        // With a clipper the destination may hang over the edges, and the part outside is left
        // out. The client area comes in screen coordinates, which are the primary surface's own.
        // Without a live window the area is empty: nothing is copied, yet the result is DD_OK.
        HWND window = m_clipper->window();
        visible = window ? intersect(toBounds, visibleClientOnScreen(window)) : RECT{0, 0, 0, 0};
    } else if (toRect.left < 0 || toRect.top < 0 || toRect.right > to.width || toRect.bottom > to.height) {
        return DDERR_INVALIDRECT;
    }
    const RECT area = intersect(toRect, visible);
    // 64 bits, because a clipped destination can start far outside: from left = -200000, the
    // offset 200000 times a source width of 16384 is 3276800000, too large for an int.
    const int64_t toWidth = toRect.right - toRect.left, toHeight = toRect.bottom - toRect.top;
    const int64_t fromWidth = fromRect.right - fromRect.left, fromHeight = fromRect.bottom - fromRect.top;
    PixelTarget reading = from;
    std::unique_ptr<uint8_t[]> copy;
    if (source == this) {  // read from a copy, so that an overlapping blit cannot smear
        const size_t bytes = static_cast<size_t>(from.pitchBytes) * from.height;
        copy.reset(new (std::nothrow) uint8_t[bytes]);
        if (!copy) return DDERR_OUTOFMEMORY;
        std::copy(from.bytes, from.bytes + bytes, copy.get());
        reading.bytes = copy.get();
    }
    // Rectangles of one size copy row by row; only a stretch picks pixels one by one.
    const bool stretched = toWidth != fromWidth || toHeight != fromHeight;
    const size_t rowBytes = static_cast<size_t>(area.right - area.left) * bytesPerPixel(to.layout);
    for (int y = area.top; y < area.bottom; ++y) {
        // The offset counts from toRect, not from the clipped area, so clipping does not shift the
        // picture. Stretching 2 rows to 4 takes the source rows 0, 0, 1, 1.
        const int sy = static_cast<int>(fromRect.top + (y - toRect.top) * fromHeight / toHeight);
        if (!stretched) {
            std::memcpy(to.at(area.left, y), reading.at(static_cast<int>(fromRect.left + area.left - toRect.left), sy),
                        rowBytes);
            continue;
        }
        for (int x = area.left; x < area.right; ++x)
            to.set(x, y, reading.get(static_cast<int>(fromRect.left + (x - toRect.left) * fromWidth / toWidth), sy));
    }
    if (m_primary) notifyScreenChanged();
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface*, DWORD) {
    if (m_lost) return DDERR_SURFACELOST;
    // The desktop is windowed: no surface has a flipping chain.
    return DDERR_NOTFLIPPABLE;
}

HRESULT Surface::Restore() {
    m_lost = false;
    return DD_OK;
}

// m_dc doubles as the busy mark: until ReleaseDC, calls to Lock, Blt and GetDC return
// DDERR_SURFACEBUSY.
HRESULT Surface::GetDC(HDC* dc) {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (m_lost) return DDERR_SURFACELOST;
    if (busy()) return DDERR_SURFACEBUSY;
    m_dc = createSurfaceDC(this);
    if (!m_dc) return DDERR_OUTOFMEMORY;
    *dc = m_dc;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    if (!m_dc || dc != m_dc) return DDERR_NODC;
    destroySurfaceDC(m_dc);
    m_dc = nullptr;
    if (m_primary) notifyScreenChanged();
    return DD_OK;
}

// The new clipper gains its reference before the old one loses its own; otherwise setting the same
// clipper again could delete it in between. Null detaches the clipper.
HRESULT Surface::SetClipper(IDirectDrawClipper* clipper) {
    if (clipper) clipper->AddRef();  // the surface keeps the clipper it holds
    if (m_clipper) m_clipper->Release();
    m_clipper = static_cast<Clipper*>(clipper);
    return DD_OK;
}

namespace desktop {

// Marks the surfaces without touching pixels. Lock, Blt, Flip and GetDC then return
// DDERR_SURFACELOST until Restore clears the mark, and so does a Blt that reads from a lost
// surface.
void loseSurfaces() {
    for (Surface* surface : state().surfaces)
        if (surface->isPrimary()) surface->lose();
}

}  // namespace desktop
