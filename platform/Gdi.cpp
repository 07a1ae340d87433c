// GDI on the desktop: device contexts of windows, surfaces and bitmaps; filling, text in
// the built-in font, bitmap copies and reading pixels back as colours.
#include "platform/DirectDrawObjects.h"
#include "platform/Font.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int LargestBitmapSide = 16384;

// What a device context draws on, where its (0, 0) lies on those pixels, and the part
// of the pixels it may touch.
struct DeviceView {
    PixelTarget target;
    int originX = 0;
    int originY = 0;
    RECT clip = {};
};

HDC liveDC(HDC dc) { return dc && state().dcs.count(dc) ? dc : nullptr; }
HBITMAP liveBitmap(HGDIOBJ object) {
    HBITMAP bitmap = static_cast<HBITMAP>(object);
    return bitmap && state().bitmaps.count(bitmap) ? bitmap : nullptr;
}

DeviceView viewOf(HDC dc) {
    DeviceView view;
    switch (dc->kind) {
    case HDC__::Kind::Window:
        if (liveWindow(dc->window)) {
            view.target = screenTarget();
            const RECT client = clientRectOnScreen(dc->window);
            view.originX = client.left;
            view.originY = client.top;
            view.clip = visibleClientOnScreen(dc->window);
        }
        break;
    case HDC__::Kind::Surface:
        view.target = dc->surface->pixels();
        view.clip = {0, 0, view.target.width, view.target.height};
        break;
    case HDC__::Kind::Memory:
        view.target = {dc->bitmap->pixels.get(), dc->bitmap->width, dc->bitmap->width, dc->bitmap->height};
        view.clip = {0, 0, view.target.width, view.target.height};
        break;
    }
    return view;
}

bool inside(const RECT& rect, int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

uint16_t& pixelAt(const PixelTarget& target, int x, int y) {
    return target.pixels[static_cast<size_t>(y) * target.pitchPixels + x];
}

uint16_t whitePixel() { return state().config.layout == desktop::ScreenLayout::Rgb555 ? 0x7FFF : 0xFFFF; }

// Fills a rectangle given in the context's coordinates, clipped.
void fill(const DeviceView& view, int x, int y, int width, int height, uint16_t value) {
    const RECT area = intersect({view.originX + x, view.originY + y, view.originX + x + width,
                                 view.originY + y + height}, view.clip);
    for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px) pixelAt(view.target, px, py) = value;
}

void changed(const DeviceView& view) {
    if (view.target.pixels == state().screen.data()) notifyScreenChanged();
}

HBITMAP newBitmap(int width, int height) {
    HBITMAP bitmap = new (std::nothrow) HBITMAP__;
    if (!bitmap) return nullptr;
    bitmap->pixels.reset(new (std::nothrow) uint16_t[static_cast<size_t>(width) * height]());
    if (!bitmap->pixels) {
        delete bitmap;
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    state().bitmaps.insert(bitmap);
    return bitmap;
}

void freeBitmap(HBITMAP bitmap) {
    state().bitmaps.erase(bitmap);
    delete bitmap;
}

HDC newDC(HDC__::Kind kind) {
    HDC dc = new (std::nothrow) HDC__;
    if (!dc) return nullptr;
    dc->kind = kind;
    state().dcs.insert(dc);
    return dc;
}

void freeDC(HDC dc) {
    state().dcs.erase(dc);
    delete dc;
}

}  // namespace

HDC createWindowDC(HWND window) {
    HDC dc = newDC(HDC__::Kind::Window);
    if (dc) dc->window = window;
    return dc;
}

HDC createSurfaceDC(Surface* surface) {
    HDC dc = newDC(HDC__::Kind::Surface);
    if (dc) dc->surface = surface;
    return dc;
}

void destroySurfaceDC(HDC dc) {
    if (liveDC(dc)) freeDC(dc);
}

extern "C" {

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (!liveDC(dc)) return FALSE;
    if (rop != WHITENESS && rop != BLACKNESS) {
        logUnsupportedOnce("PatBlt with a raster operation other than WHITENESS and BLACKNESS");
        return FALSE;
    }
    // A negative extent reaches left of (or above) the given corner.
    if (width < 0) { x += width; width = -width; }
    if (height < 0) { y += height; height = -height; }
    const DeviceView view = viewOf(dc);
    fill(view, x, y, width, height, rop == WHITENESS ? whitePixel() : 0);
    changed(view);
    return TRUE;
}

// Black glyphs on white cells, as a fresh device context draws text.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    if (!liveDC(dc) || !text || count < 0) return FALSE;
    const DeviceView view = viewOf(dc);
    const uint16_t white = whitePixel();
    for (int i = 0; i < count; ++i) {
        const char* const* rows = glyphRows(text[i]);
        const int cellX = view.originX + x + i * FontCellWidth;
        for (int row = 0; row < FontCellHeight; ++row) {
            const int py = view.originY + y + row;
            for (int column = 0; column < FontCellWidth; ++column) {
                const int px = cellX + column;
                if (!inside(view.clip, px, py)) continue;
                const bool ink = row < FontGlyphRows && column < FontGlyphColumns && rows[row][column] == '#';
                pixelAt(view.target, px, py) = ink ? 0 : white;
            }
        }
    }
    changed(view);
    return TRUE;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || bitsPerPixel != 16) {
        logUnsupportedOnce("CreateBitmap other than one plane of 16 bits per pixel");
        return nullptr;
    }
    if (width < 1 || height < 1 || width > LargestBitmapSide || height > LargestBitmapSide) return nullptr;
    HBITMAP bitmap = newBitmap(width, height);
    if (bitmap && bits) std::memcpy(bitmap->pixels.get(), bits, static_cast<size_t>(width) * height * sizeof(uint16_t));
    return bitmap;
}

HDC CreateCompatibleDC(HDC dc) {
    if (dc && !liveDC(dc)) return nullptr;
    HDC memory = newDC(HDC__::Kind::Memory);
    if (!memory) return nullptr;
    // A new memory context holds a 1 x 1 bitmap of its own until another is selected.
    memory->defaultBitmap = newBitmap(1, 1);
    if (!memory->defaultBitmap) {
        freeDC(memory);
        return nullptr;
    }
    memory->bitmap = memory->defaultBitmap;
    memory->bitmap->selectedInto = memory;
    return memory;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    HBITMAP bitmap = liveBitmap(object);
    if (!liveDC(dc) || !bitmap || dc->kind != HDC__::Kind::Memory) return nullptr;
    if (bitmap->selectedInto && bitmap->selectedInto != dc) return nullptr;  // one context at a time
    HBITMAP previous = dc->bitmap;
    previous->selectedInto = nullptr;
    dc->bitmap = bitmap;
    bitmap->selectedInto = dc;
    return previous;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    if (!liveDC(destination) || !liveDC(source) || width < 0 || height < 0) return FALSE;
    if (rop != SRCCOPY) {
        logUnsupportedOnce("BitBlt with a raster operation other than SRCCOPY");
        return FALSE;
    }
    const DeviceView to = viewOf(destination);
    const DeviceView from = viewOf(source);
    // Only the part of the destination that may be written is visited.
    const RECT area = intersect({to.originX + x, to.originY + y, to.originX + x + width, to.originY + y + height},
                                to.clip);
    const int areaWidth = area.right - area.left;
    // Read the source first, so that a copy within one set of pixels cannot smear.
    std::unique_ptr<int32_t[]> copied(new (std::nothrow) int32_t[static_cast<size_t>(areaWidth) *
                                                                 (area.bottom - area.top) + 1]);
    if (!copied) return FALSE;
    constexpr int32_t Absent = -1;  // source pixel outside the source's pixels
    for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px) {
            const int sx = from.originX + sourceX + (px - to.originX - x);
            const int sy = from.originY + sourceY + (py - to.originY - y);
            copied[static_cast<size_t>(py - area.top) * areaWidth + (px - area.left)] =
                inside(from.clip, sx, sy) ? pixelAt(from.target, sx, sy) : Absent;
        }
    for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px) {
            const int32_t value = copied[static_cast<size_t>(py - area.top) * areaWidth + (px - area.left)];
            if (value != Absent) pixelAt(to.target, px, py) = static_cast<uint16_t>(value);
        }
    changed(to);
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!liveDC(dc)) return CLR_INVALID;
    const DeviceView view = viewOf(dc);
    const int px = view.originX + x, py = view.originY + y;
    if (!inside(view.clip, px, py)) return CLR_INVALID;
    return desktop::pixelToColor(pixelAt(view.target, px, py));
}

BOOL DeleteObject(HGDIOBJ object) {
    HBITMAP bitmap = liveBitmap(object);
    if (!bitmap || bitmap->selectedInto) return FALSE;  // a selected bitmap stays until deselected
    freeBitmap(bitmap);
    return TRUE;
}

BOOL DeleteDC(HDC dc) {
    if (!liveDC(dc) || dc->kind == HDC__::Kind::Surface) return FALSE;  // a surface's goes back with ReleaseDC
    if (dc->kind == HDC__::Kind::Memory) {
        dc->bitmap->selectedInto = nullptr;
        freeBitmap(dc->defaultBitmap);
    }
    freeDC(dc);
    return TRUE;
}

}  // extern "C"
