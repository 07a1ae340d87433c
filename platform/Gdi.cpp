// GDI on the desktop: device contexts of windows, surfaces and bitmaps; filling, text in
// the built-in font, copies between any two of them (stretched and converted between
// pixel layouts as needed) and reading pixels back as colours.
#include "platform/DirectDrawObjects.h"
#include "platform/Font.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Implements GDI device contexts and 16-bit bitmaps over the desktop's pixels. A drawing call
// first checks its handles against the live sets in state(), then has viewOf turn the context into
// a DeviceView of pixels, origin and clip rectangle. It works on that view in pixel coordinates
// and ends with changed(), which reports the screen if that is what was drawn on. The view is
// built afresh per call, so a moved window or a newly selected bitmap takes effect at once.
constexpr int LargestBitmapSide = 16384;

// What a device context draws on, where its (0, 0) lies on those pixels, and the part
// of the pixels it may touch.
struct DeviceView {
    PixelTarget target;
    int originX = 0;
    int originY = 0;
    // In the target's pixel coordinates, not the context's. It starts empty, so a view left as it
    // is draws nothing.
    RECT clip = {};
};

// Handles are plain pointers, so the set is searched before anything is read through one.
HDC liveDC(HDC dc) { return dc && state().dcs.count(dc) ? dc : nullptr; }
HBITMAP liveBitmap(HGDIOBJ object) {
    HBITMAP bitmap = static_cast<HBITMAP>(object);
    return bitmap && state().bitmaps.count(bitmap) ? bitmap : nullptr;
}

// The caller must have checked dc with liveDC. If a window context's window is gone the clip stays
// empty, so drawing does nothing, though calls such as PatBlt still return TRUE.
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
    case HDC__::Kind::Memory: {
        const HBITMAP bitmap = dc->bitmap;
        view.target = {reinterpret_cast<uint8_t*>(bitmap->pixels.get()), bitmap->width * bytesPerPixel(bitmap->layout),
                       bitmap->width, bitmap->height, bitmap->layout};
        view.clip = {0, 0, view.target.width, view.target.height};
        break;
    }
    }
    return view;
}

bool inside(const RECT& rect, int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

constexpr COLORREF White = 0xFFFFFF;
constexpr COLORREF Black = 0;

// Fills a rectangle given in the context's coordinates, clipped.
void fill(const DeviceView& view, int x, int y, int width, int height, COLORREF color) {
    const RECT area = intersect({view.originX + x, view.originY + y, view.originX + x + width,
                                 view.originY + y + height}, view.clip);
    const uint32_t pixel = pixelOfColor(view.target.layout, color);
    for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px) view.target.set(px, py, pixel);
}

// Comparing pixel addresses covers window contexts and those of a primary surface alike; bitmaps
// and off-screen surfaces have storage of their own.
void changed(const DeviceView& view) {
    if (view.target.bytes == screenTarget().bytes) notifyScreenChanged();
}

HBITMAP newBitmap(int width, int height) {
    HBITMAP bitmap = new (std::nothrow) HBITMAP__;
    if (!bitmap) return nullptr;
    // On a 32-bit desktop the bitmap stays Rgb565: CreateBitmap takes 16-bit pixels and copies
    // them in raw, so a 32-bit layout would not fit them.
    if (state().config.layout == desktop::ScreenLayout::Rgb555) bitmap->layout = desktop::ScreenLayout::Rgb555;
    bitmap->pixels.reset(newPixelStorage(bitmap->layout, width, height));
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

// Registers the context, without which liveDC would reject it. The caller still has to fill in the
// window, surface or bitmap that viewOf reads for this kind.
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
    // y has to move before the sign flips. With y = 10 and height = -4, rows 6 to 9 are filled and
    // row 10 is not.
    if (height < 0) { y += height; height = -height; }
    const DeviceView view = viewOf(dc);
    fill(view, x, y, width, height, rop == WHITENESS ? White : Black);
    changed(view);
    return TRUE;
}

// Black glyphs on white cells, as a fresh device context draws text.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    if (!liveDC(dc) || !text || count < 0) return FALSE;
    const DeviceView view = viewOf(dc);
    const uint32_t white = pixelOfColor(view.target.layout, White), black = pixelOfColor(view.target.layout, Black);
    for (int i = 0; i < count; ++i) {
        const char* const* rows = glyphRows(text[i]);
        // Cells are 6 pixels apart: with x = 10 the third character starts at 22 in the context's
        // coordinates.
        const int cellX = view.originX + x + i * FontCellWidth;
        for (int row = 0; row < FontCellHeight; ++row) {
            const int py = view.originY + y + row;
            for (int column = 0; column < FontCellWidth; ++column) {
                const int px = cellX + column;
                if (!inside(view.clip, px, py)) continue;
                // Row 8 and column 5 of the cell are spacing and come out white. The size tests
                // stand first so that the glyph is not read past its 8 rows of 5 marks.
                const bool ink = row < FontGlyphRows && column < FontGlyphColumns && rows[row][column] == '#';
                view.target.set(px, py, ink ? black : white);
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
    // The source rows are taken as packed and already in the bitmap's layout: a 3 x 2 bitmap reads
    // 12 bytes. With null bits the pixels stay as newPixelStorage left them.
    if (bitmap && bits) std::memcpy(bitmap->pixels.get(), bits, static_cast<size_t>(width) * height * sizeof(uint16_t));
    return bitmap;
}

HDC CreateCompatibleDC(HDC dc) {
    // The given context is checked but not otherwise used; the new bitmap takes its layout from
    // the desktop.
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

// Returns the bitmap selected before, so that the caller can put it back. Memory contexts hold one
// from their creation, so there is always a previous one.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    HBITMAP bitmap = liveBitmap(object);
    if (!liveDC(dc) || !bitmap || dc->kind != HDC__::Kind::Memory) return nullptr;
    if (bitmap->selectedInto && bitmap->selectedInto != dc) return nullptr;  // one context at a time
    HBITMAP previous = dc->bitmap;
    // Cleared before the new mark is set: when a bitmap is selected again into its own context,
    // previous and bitmap are the same, and the other order would leave it marked as free.
    previous->selectedInto = nullptr;
    dc->bitmap = bitmap;
    bitmap->selectedInto = dc;
    return previous;
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
    if (!liveDC(destination) || !liveDC(source)) return FALSE;
    if (rop != SRCCOPY) {
        logUnsupportedOnce("BitBlt or StretchBlt with a raster operation other than SRCCOPY");
        return FALSE;
    }
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0) {
        logUnsupportedOnce("BitBlt or StretchBlt with a negative extent (a mirrored copy)");
        return FALSE;
    }
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
    const DeviceView to = viewOf(destination);
    const DeviceView from = viewOf(source);
    // Only the part of the destination that may be written is visited.
    const RECT area = intersect({to.originX + x, to.originY + y, to.originX + x + width, to.originY + y + height},
                                to.clip);
    const int areaWidth = area.right - area.left;
    // Read the source first, so that a copy within one set of pixels cannot smear.
    std::unique_ptr<int64_t[]> copied(new (std::nothrow) int64_t[static_cast<size_t>(areaWidth) *
                                                                 (area.bottom - area.top) + 1]);
    if (!copied) return FALSE;
    // Held in 64 bits, -1 cannot equal a real pixel: 0xFFFFFFFF is stored as 4294967295.
    constexpr int64_t Absent = -1;  // source pixel outside the source's pixels
    // Pixels of equal layouts pass unchanged; others go through a COLORREF.
    const bool convert = from.target.layout != to.target.layout;
    for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px) {
            // The nearest source pixel: the destination's offset scaled by the size ratio.
            const int sx = from.originX + sourceX + static_cast<int>(int64_t{px - to.originX - x} * sourceWidth / width);
            // The offset counts from y, not from the clipped area, so clipping does not shift the
            // picture. Copying 2 source rows to 4 reads the offsets 0, 0, 1, 1.
            const int sy = from.originY + sourceY + static_cast<int>(int64_t{py - to.originY - y} * sourceHeight / height);
            int64_t value = Absent;
            if (inside(from.clip, sx, sy)) {
                const uint32_t pixel = from.target.get(sx, sy);
                value = convert ? pixelOfColor(to.target.layout, colorOfPixel(from.target.layout, pixel)) : pixel;
            }
            copied[static_cast<size_t>(py - area.top) * areaWidth + (px - area.left)] = value;
        }
    for (int py = area.top; py < area.bottom; ++py)
        for (int px = area.left; px < area.right; ++px) {
            const int64_t value = copied[static_cast<size_t>(py - area.top) * areaWidth + (px - area.left)];
            // Where the source had no pixel, outside its bitmap or in a clipped part of its
            // window, the destination keeps what it had.
            if (value != Absent) to.target.set(px, py, static_cast<uint32_t>(value));
        }
    changed(to);
    return TRUE;
}

// Stretching always keeps whole source pixels, so that is the one mode there is.
int SetStretchBltMode(HDC dc, int mode) {
    if (!liveDC(dc)) return 0;
    if (mode != COLORONCOLOR) {
        logUnsupportedOnce("SetStretchBltMode other than COLORONCOLOR");
        return 0;
    }
    // No mode is stored. The mode before the call was this one too, so it serves as the previous
    // mode to return.
    return COLORONCOLOR;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    // With equal sizes the scaling cancels out, which leaves a one-to-one copy.
    return StretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!liveDC(dc)) return CLR_INVALID;
    const DeviceView view = viewOf(dc);
    const int px = view.originX + x, py = view.originY + y;
    // This also refuses a point inside the client area that an ancestor or the screen's edge cuts
    // off.
    if (!inside(view.clip, px, py)) return CLR_INVALID;
    return colorOfPixel(view.target.layout, view.target.get(px, py));
}

HDC GetDC(HWND window) {
    if (!window) {
        logUnsupportedOnce("GetDC of the whole screen");
        return nullptr;
    }
    return liveWindow(window) ? createWindowDC(window) : nullptr;
}

// The window argument is ignored, as the context knows its own. Memory contexts end with DeleteDC
// instead.
int ReleaseDC(HWND, HDC dc) {
    if (!liveDC(dc) || dc->kind != HDC__::Kind::Window) return 0;
    freeDC(dc);
    return 1;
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
        // The selected bitmap is unmarked first, because it may be the default one freed next. A
        // bitmap the caller selected survives, and DeleteObject accepts it from now on.
        dc->bitmap->selectedInto = nullptr;
        freeBitmap(dc->defaultBitmap);
    }
    freeDC(dc);
    return TRUE;
}

}  // extern "C"
