/*
 * Drives the platform's DirectDraw surfaces and GDI drawing calls on a headless desktop and checks
 * the pixels, pitches and error codes that come back. The fixture adds one DirectDraw object to
 * the fresh desktop. A test that depends on a screen size or pixel layout resets the desktop first
 * and makes its surfaces and windows afterwards, since their formats and the expected values
 * follow from that layout. Results are read as raw screen values, as colours through a device
 * context, or in the memory of a locked surface. Each test releases its own surfaces before
 * TearDown releases the DirectDraw object.
 */
#include "DesktopFixture.h"
#include "platform/DirectDraw.h"

#include <cstring>

namespace {

class SurfacesTest : public DesktopTest {
protected:
    // The base sets the backend and desktop up before the DirectDraw object is made. A fatal
    // assertion here skips the test body, so tests use directDraw without checking it.
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw, nullptr), DD_OK);
    }
    // Undoes SetUp in reverse: the DirectDraw object goes while the backend is still installed.
    void TearDown() override {
        directDraw->Release();
        DesktopTest::TearDown();
    }

    // Asks for the screen itself, so only the caps are given and the size comes from the desktop.
    // The caller releases the surface.
    IDirectDrawSurface* primary() {
        DDSURFACEDESC description = {};
        description.dwSize = sizeof(DDSURFACEDESC);
        description.dwFlags = DDSD_CAPS;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), DD_OK);
        return surface;
    }

    // No pixel format is asked for, so the surface takes the desktop's. A test that cares must
    // reset the desktop before calling this: on a 5-6-5 screen the pixels are 16 bits wide. The
    // caller releases the surface.
    IDirectDrawSurface* offscreen(DWORD width, DWORD height) {
        DDSURFACEDESC description = {};
        description.dwSize = sizeof(DDSURFACEDESC);
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        description.dwWidth = width;
        description.dwHeight = height;
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        IDirectDrawSurface* surface = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), DD_OK);
        return surface;
    }

    // Gives the raw value in the screen's own layout, not a COLORREF: white is 0x7FFF on a 5-5-5
    // screen, and red is 0xFF0000 on a 32-bit one, where a COLORREF red is 0x0000FF.
    static uint32_t screenAt(int x, int y) { return desktop::screenPixel(x, y); }

    IDirectDraw* directDraw = nullptr;
};

// Six 16-bit values, 5-5-5 then 5-6-5 red, green and blue, in a bitmap copied onto the
// surface and read back as colours.
std::vector<COLORREF> bitmapCopiedOnto(IDirectDrawSurface* surface) {
    // Read in the wrong layout, red and green do not stay pure: 0x7C00 taken as 5-6-5 is red 15
    // with green 32. Blue is 0x001F in both layouts, so it cannot tell them apart.
    const uint16_t values[6] = {0x7C00, 0x03E0, 0x001F, 0xF800, 0x07E0, 0x001F};
    HDC dc = nullptr;
    EXPECT_EQ(surface->GetDC(&dc), DD_OK);
    HBITMAP bitmap = CreateBitmap(6, 1, 1, 16, values);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 6, 1, memory, 0, 0, SRCCOPY));
    std::vector<COLORREF> colors;
    // GetPixel answers with a COLORREF whatever the depth of the surface, so one list of expected
    // colours serves all the layouts.
    for (int x = 0; x < 6; ++x) colors.push_back(GetPixel(dc, x, 0));
    EXPECT_FALSE(DeleteObject(bitmap));  // still selected
    // Putting the old bitmap back is what lets the second DeleteObject succeed where the first was
    // refused.
    SelectObject(memory, previous);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
    surface->ReleaseDC(dc);
    return colors;
}

// A 16-bit bitmap holds the desktop's 16-bit layout (5-6-5 on a 32-bit desktop); copied
// onto a screen of another depth its pixels keep their colours.
TEST_F(SurfacesTest, BitmapsHoldTheDesktopsSixteenBitLayout) {
    const std::vector<COLORREF> pure = {0x0000FF, 0x00FF00, 0xFF0000};  // red, green, blue
    for (desktop::ScreenLayout layout :
         {desktop::ScreenLayout::Rgb565, desktop::ScreenLayout::Rgb555, desktop::ScreenLayout::Xrgb8888}) {
        // The primary is made after the reset and released within the same pass, so each surface
        // belongs to the layout under test.
        desktop::reset({64, 32, layout});
        IDirectDrawSurface* surface = primary();
        const std::vector<COLORREF> colors = bitmapCopiedOnto(surface);
        surface->Release();
        const bool is555 = layout == desktop::ScreenLayout::Rgb555;
        SCOPED_TRACE(static_cast<int>(layout));
        // Splits the six colours into the 5-5-5 half and the 5-6-5 half. Just one half may come
        // out pure; the other is checked to differ, so a conversion that accepted both layouts
        // would fail too.
        const std::vector<COLORREF> first(colors.begin(), colors.begin() + 3), last(colors.begin() + 3, colors.end());
        EXPECT_EQ(is555 ? first : last, pure);
        EXPECT_NE(is555 ? last : first, pure);
    }
}

// Off-screen surfaces take the desktop's format, or the one asked for; a blit copies
// only between surfaces of one format.
TEST_F(SurfacesTest, SurfacesDescribeTheirPixelFormats) {
    desktop::reset({64, 32, desktop::ScreenLayout::Xrgb8888});
    // ask decides whether the format is passed at all, created is the expected result of
    // CreateSurface, and madeBits is the expected depth, 0 where no surface is made.
    struct Case { bool ask; DWORD bits, red, green, blue; HRESULT created; DWORD madeBits; };
    const Case cases[] = {
        {false, 0, 0, 0, 0, DD_OK, 32},                            // the desktop's: 32 bits
        {true, 16, 0xF800, 0x07E0, 0x001F, DD_OK, 16},             // 5-6-5
        {true, 16, 0x7C00, 0x03E0, 0x001F, DD_OK, 16},             // 5-5-5
        {true, 32, 0xFF0000, 0x00FF00, 0x0000FF, DD_OK, 32},
        {true, 24, 0xFF0000, 0x00FF00, 0x0000FF, DDERR_INVALIDPIXELFORMAT, 0},
        {true, 16, 0x001F, 0x07E0, 0xF800, DDERR_INVALIDPIXELFORMAT, 0},  // blue on top
    };
    IDirectDrawSurface* screen = primary();
    for (const Case& c : cases) {
        // Labels a failure by depth and request: 16 bits asked for gives 1601, the desktop's
        // default gives 0. The three 16-bit rows share a label.
        SCOPED_TRACE(c.bits * 100 + c.ask);
        DDSURFACEDESC description = {};
        description.dwSize = sizeof(DDSURFACEDESC);
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (c.ask ? DDSD_PIXELFORMAT : 0);
        description.dwWidth = 8;
        description.dwHeight = 4;
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        // Filled in for every row, but the flag above decides whether it counts: the first row
        // passes zeros without the flag and must still get 32 bits.
        description.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, c.bits, c.red, c.green, c.blue, 0};
        IDirectDrawSurface* surface = nullptr;
        ASSERT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), c.created);
        // A refused format leaves no surface to describe, blit or release.
        if (c.created != DD_OK) continue;
        DDSURFACEDESC read = {};
        read.dwSize = sizeof read;
        ASSERT_EQ(surface->GetSurfaceDesc(&read), DD_OK);
        EXPECT_TRUE(read.dwFlags & DDSD_PIXELFORMAT);
        EXPECT_EQ(read.ddpfPixelFormat.dwRGBBitCount, c.madeBits);
        EXPECT_EQ(read.lPitch, static_cast<LONG>(c.madeBits));  // 8 pixels of madeBits / 8 bytes
        // A 16-bit surface must be refused by Blt, not converted. Conversion between depths is
        // left to the device context route, as in the StretchBlt test.
        const bool desktopsFormat = c.madeBits == 32;
        EXPECT_EQ(screen->Blt(nullptr, surface, nullptr, DDBLT_WAIT, nullptr),
                  desktopsFormat ? DD_OK : DDERR_INVALIDPIXELFORMAT);
        surface->Release();
    }
    // The primary must describe the desktop itself: red in the top colour byte, and 64 pixels of 4
    // bytes for a pitch of 256.
    DDSURFACEDESC read = {};
    read.dwSize = sizeof read;
    ASSERT_EQ(screen->GetSurfaceDesc(&read), DD_OK);
    EXPECT_EQ(read.ddpfPixelFormat.dwRBitMask, 0xFF0000u);
    EXPECT_EQ(read.lPitch, 64 * 4);
    screen->Release();
}

// A 5-6-5 surface stretched onto a window of a 32-bit desktop through their device
// contexts: each source pixel covers a 2 x 2 block in its own colour, inside the client area.
TEST_F(SurfacesTest, StretchBltConvertsAndStretchesOntoAWindow) {
    desktop::reset({64, 48, desktop::ScreenLayout::Xrgb8888});
    HWND top = makeWindow("page", 0, 0, 0, 64, 48);
    // Only 3 pixels wide, so the 4 x 4 picture drawn below runs one column over the right edge.
    HWND area = makeWindow("area", 0, 10, 10, 3, 4, top);
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    description.dwWidth = 2;
    description.dwHeight = 2;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    description.ddpfPixelFormat = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(directDraw->CreateSurface(&description, &back, nullptr), DD_OK);
    // Lock fills the same description in with the address and pitch of the surface's memory. Its
    // dwSize is still set from the creation above.
    ASSERT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
    const uint16_t pixels[4] = {0xF800, 0x07E0, 0x001F, 0x8410};  // red, green, blue, grey
    // Goes row by row because the pitch may exceed the 4 bytes that two pixels take. Row 1 starts
    // at pixels + 2.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(description.lpSurface) + y * description.lPitch, pixels + 2 * y, 4);
    back->Unlock(nullptr);

    HDC surfaceDC = nullptr, windowDC = GetDC(area);
    ASSERT_EQ(back->GetDC(&surfaceDC), DD_OK);
    ASSERT_NE(windowDC, nullptr);
    EXPECT_EQ(SetStretchBltMode(windowDC, COLORONCOLOR), COLORONCOLOR);
    // Coordinates are relative to the client area at (10, 10), so red covers screen pixels (10,
    // 10) to (11, 11), green begins at x = 12 and blue at y = 12.
    EXPECT_TRUE(StretchBlt(windowDC, 0, 0, 4, 4, surfaceDC, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(ReleaseDC(area, windowDC), 1);
    EXPECT_EQ(ReleaseDC(area, windowDC), 0);  // given back once
    back->ReleaseDC(surfaceDC);
    back->Release();
    EXPECT_EQ(screenAt(10, 10), 0xFF0000u);
    EXPECT_EQ(screenAt(11, 11), 0xFF0000u);
    EXPECT_EQ(screenAt(12, 10), 0x00FF00u);
    EXPECT_EQ(screenAt(10, 13), 0x0000FFu);
    // 0x8410 is red 16, green 32 and blue 16. Filling the low bits from the top ones gives 16 * 8
    // + 4 = 0x84 for red and blue, and 32 * 4 + 2 = 0x82 for green.
    EXPECT_EQ(screenAt(12, 13), 0x848284u);  // 5-6-5 grey, its channels widened
    EXPECT_EQ(screenAt(13, 10), 0u);         // the window is 3 wide
}

TEST_F(SurfacesTest, PrimaryLockShowsTheScreenAndOffscreenHasItsOwnSize) {
    desktop::reset({320, 200, desktop::ScreenLayout::Rgb565});
    IDirectDrawSurface* screen = primary();
    // Taller than the 200 lines of the screen, so the height of 240 read back below can only come
    // from the request.
    IDirectDrawSurface* back = offscreen(320, 240);
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    ASSERT_EQ(screen->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
    // The lock hands out the screen's own memory and not a copy, so writes through lpSurface land
    // on the screen directly.
    EXPECT_EQ(static_cast<const uint8_t*>(description.lpSurface), desktop::screenPixels());
    EXPECT_EQ(description.dwWidth, 320u);
    EXPECT_EQ(description.lPitch, 640);
    // A surface takes one lock at a time, and the refused attempt adds nothing to undo: one Unlock
    // frees it and the next has nothing to release.
    EXPECT_EQ(screen->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(screen->Unlock(nullptr), DD_OK);
    EXPECT_EQ(screen->Unlock(nullptr), DDERR_NOTLOCKED);

    // dwSize tells the callee which structure it was given. The refused call must leave the
    // surface unlocked, or the Lock that follows with the right size would find it busy.
    description.dwSize = 12;  // not a surface description
    EXPECT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    description.dwSize = sizeof(DDSURFACEDESC);
    ASSERT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(description.dwWidth, 320u);
    EXPECT_EQ(description.dwHeight, 240u);
    EXPECT_EQ(description.lPitch, 640);
    back->Unlock(nullptr);
    back->Release();
    screen->Release();
}

TEST_F(SurfacesTest, OffscreenOfNoSizeIsRefused) {
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    // Both size flags are set while width and height stay zero, so it is the size that is refused
    // and not a missing flag.
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // Starts as a non-null pointer that is never followed, to show that the failing call itself
    // sets it to null.
    IDirectDrawSurface* surface = reinterpret_cast<IDirectDrawSurface*>(&description);
    EXPECT_EQ(directDraw->CreateSurface(&description, &surface, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(surface, nullptr);
}

TEST_F(SurfacesTest, BlitToThePrimaryIsClippedToTheClipperWindow) {
    desktop::reset({64, 48, desktop::ScreenLayout::Rgb565});
    HWND top = makeWindow("page", 0, 0, 0, 64, 48);
    HWND area = makeWindow("area", 0, 10, 10, 8, 4, top);
    IDirectDrawSurface* screen = primary();
    IDirectDrawSurface* back = offscreen(8, 4);
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    ASSERT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
    uint16_t* pixels = static_cast<uint16_t*>(description.lpSurface);
    // Each value names its source position, 100 + 8 * y + x, and 0 on the screen means nothing was
    // drawn. One index can run through all rows because 8 pixels of 2 bytes fill the pitch
    // exactly.
    for (int i = 0; i < 32; ++i) pixels[i] = static_cast<uint16_t>(100 + i);
    back->Unlock(nullptr);

    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(directDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, area), DD_OK);
    ASSERT_EQ(screen->SetClipper(clipper), DD_OK);
    clipper->Release();  // the surface holds it now

    // One pixel up and left of the client area: its first row and column fall outside.
    RECT destination = {9, 9, 17, 13};
    // Source and destination are both 8 x 4, so nothing is stretched. Clipping must cut the edges
    // off without moving the rest.
    ASSERT_EQ(screen->Blt(&destination, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(screenAt(9, 9), 0);
    EXPECT_EQ(screenAt(10, 10), 100 + 8 + 1);  // source (1, 1)
    // Screen (16, 12) less the corner (9, 9) is source (7, 3), the last pixel of the surface.
    EXPECT_EQ(screenAt(16, 12), 100 + 3 * 8 + 7);
    EXPECT_EQ(screenAt(17, 12), 0);              // last client column, nothing reached it
    EXPECT_EQ(screenAt(10, 13), 0);              // below the client area

    // Stretched to twice the size: each source pixel covers a 2 x 2 block.
    DestroyWindow(area);
    EXPECT_EQ(screen->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);  // no window left: nothing drawn
    EXPECT_EQ(screenAt(0, 0), 0);
    // Without a clipper the whole screen may be drawn on, but nothing trims the destination any
    // more: the rectangle reaching x = 70 on a 64-pixel screen is refused below, not cut.
    screen->SetClipper(nullptr);
    destination = {20, 20, 36, 28};
    ASSERT_EQ(screen->Blt(&destination, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(screenAt(20, 20), 100);
    EXPECT_EQ(screenAt(21, 21), 100);
    EXPECT_EQ(screenAt(22, 20), 101);
    // (35 - 20) / 2 is 7 and (27 - 20) / 2 is 3 in whole numbers, so this is source (7, 3), index
    // 31.
    EXPECT_EQ(screenAt(35, 27), 100 + 31);
    destination = {60, 0, 70, 4};  // off the screen without a clipper
    EXPECT_EQ(screen->Blt(&destination, back, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    back->Release();
    screen->Release();
}

TEST_F(SurfacesTest, LostPrimaryFailsUntilRestoredAndNeverFlips) {
    IDirectDrawSurface* screen = primary();
    IDirectDrawSurface* back = offscreen(4, 4);
    // The primary was made without a back buffer, so there is nothing to flip to. Once the surface
    // is lost, that error takes precedence over this one.
    EXPECT_EQ(screen->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    // Takes away the primary only; the off-screen surface stays usable, so the failing Blt below
    // is due to its destination.
    desktop::loseSurfaces();
    EXPECT_EQ(screen->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->IsLost(), DD_OK);
    EXPECT_EQ(screen->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(screen->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    HDC dc;
    EXPECT_EQ(screen->GetDC(&dc), DDERR_SURFACELOST);
    // Restores the surface in place: the same pointer goes on being used and no new surface is
    // made.
    EXPECT_EQ(screen->Restore(), DD_OK);
    EXPECT_EQ(screen->IsLost(), DD_OK);
    back->Release();
    screen->Release();
}

TEST_F(SurfacesTest, WhitenessAndTextOnASurface) {
    IDirectDrawSurface* back = offscreen(80, 12);
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    EXPECT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);  // the DC holds it
    EXPECT_TRUE(PatBlt(dc, 0, 0, 80, 12, WHITENESS));
    EXPECT_TRUE(TextOutA(dc, 0, 0, "Waiting....", 11));
    EXPECT_EQ(GetPixel(dc, 0, 0), 0u);          // the W's left stem
    EXPECT_EQ(GetPixel(dc, 2, 0), 0xFFFFFFu);   // between its stems
    EXPECT_EQ(GetPixel(dc, 79, 11), 0xFFFFFFu); // past the text: white from PatBlt
    // One past the last column: an error value, not a colour.
    EXPECT_EQ(GetPixel(dc, 80, 0), CLR_INVALID);
    // The box of 66 x 9 gives each of the eleven characters 6 columns. A lower limit on black
    // pixels proves that text was drawn without fixing the shape of every glyph.
    int ink = 0;
    for (int x = 0; x < 66; ++x)
        for (int y = 0; y < 9; ++y) ink += GetPixel(dc, x, y) == 0;
    EXPECT_GT(ink, 60);  // eleven glyphs' worth of black
    EXPECT_EQ(back->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(back->ReleaseDC(dc), DDERR_NODC);
    back->Release();
}

TEST_F(SurfacesTest, PaintingAWindowStaysInsideItsClientArea) {
    desktop::reset({64, 48, desktop::ScreenLayout::Rgb555});
    HWND top = makeWindow("page", 0, 0, 0, 64, 48);
    HWND area = makeWindow("area", 0, 10, 10, 8, 4, top);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(area, &paint);
    // From the client corner at (10, 10) this would cover the screen from (5, 5) on, so the black
    // pixels checked around the window stay black only because of clipping.
    EXPECT_TRUE(PatBlt(dc, -5, -5, 100, 100, WHITENESS));
    EndPaint(area, &paint);
    EXPECT_EQ(screenAt(10, 10), 0x7FFF);  // white in 5-5-5
    EXPECT_EQ(screenAt(17, 13), 0x7FFF);
    EXPECT_EQ(screenAt(9, 10), 0);
    EXPECT_EQ(screenAt(18, 13), 0);
    EXPECT_EQ(screenAt(10, 14), 0);
    // Right and bottom are exclusive, so this is one row of two pixels at 3 bytes each: the black
    // one just left of the window, then a white one whose 5-bit channels of 31 widen to 255.
    const std::vector<uint8_t> rgb = desktop::readScreenRgb({9, 10, 11, 11});
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
}

}  // namespace
