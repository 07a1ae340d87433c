#include "display/Screen.h"
#include "display/Target.h"
#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"

#include <gtest/gtest.h>


namespace {

// A page window with a plug-in area of 400 x 300 at (8, 8), in which the embedding tag
// asked for the given size.
class ScreenTest : public testing::Test {
protected:
    void SetUp() override { openDesktop(desktop::ScreenLayout::Rgb565, 320, 240); }

    void TearDown() override {
        screen.close();
        desktop::setBackend(nullptr);
    }

    void openDesktop(desktop::ScreenLayout layout, int tagWidth, int tagHeight) {
        desktop::setBackend(&backend);
        desktop::reset({640, 480, layout});
        m_tagWidth = tagWidth;
        m_tagHeight = tagHeight;

        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "browser";
        RegisterClassA(&windowClass);
        page = CreateWindowExA(0, "browser", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                               nullptr);
        area = CreateWindowExA(0, "browser", "", WS_CHILD, 8, 8, 400, 300, page, nullptr, nullptr, nullptr);
    }

    static DDSURFACEDESC sizeOf(IDirectDrawSurface* surface) {
        DDSURFACEDESC description = {};
        description.dwSize = sizeof(DDSURFACEDESC);
        EXPECT_EQ(surface->GetSurfaceDesc(&description), DD_OK);
        return description;
    }

    int open(int mode) { return screen.open(area, mode, m_tagWidth, m_tagHeight); }

    HeadlessBackend backend;
    int m_tagWidth = 0, m_tagHeight = 0;
    HWND page = nullptr, area = nullptr;
    Screen screen;
};

TEST_F(ScreenTest, ModeNumberSetsTheBytesPerPixel) {
    struct Case { int mode; int bytesPerPixel; };
    // 14 names no mode: what the previous open installed stays.
    const Case cases[] = {{7, 2}, {3, 1}, {14, 1}, {13, 2}, {14, 2}, {0, 1}, {-1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(open(c.mode), 1);
        EXPECT_EQ(bytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(screen.bytesPerRow(), c.bytesPerPixel * 320);
    }
    installPixelFunctions(2);
}

// The back surface is in the desktop's own format where that is a 16-bit layout the
// fillers write, else 5-6-5; the layout the fillers use is read from it.
TEST_F(ScreenTest, TheLayoutIsTheBackSurfacesOwn) {
    struct Case { desktop::ScreenLayout desktopLayout; SixteenBitLayout detected; DWORD redMask; };
    const Case cases[] = {{desktop::ScreenLayout::Rgb565, SixteenBitLayout::Rgb565, 0xF800},
                          {desktop::ScreenLayout::Rgb555, SixteenBitLayout::Rgb555, 0x7C00},
                          {desktop::ScreenLayout::Xrgb8888, SixteenBitLayout::Rgb565, 0xF800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.desktopLayout));
        openDesktop(c.desktopLayout, 320, 240);
        setSixteenBitLayout(SixteenBitLayout::Unrecognised);
        ASSERT_EQ(open(7), 1);
        EXPECT_EQ(sixteenBitLayout(), c.detected);
        const DDPIXELFORMAT back = sizeOf(screen.backSurface()).ddpfPixelFormat;
        EXPECT_EQ(back.dwRGBBitCount, 16u);
        EXPECT_EQ(back.dwRBitMask, c.redMask);
    }
}

// A frame reaches the window in the right colours on every desktop: by a blit where the
// back surface has the desktop's format, through GDI where it has not.
TEST_F(ScreenTest, TheBackSurfaceShowsInItsColoursOnEveryDesktop) {
    for (desktop::ScreenLayout layout :
         {desktop::ScreenLayout::Rgb565, desktop::ScreenLayout::Rgb555, desktop::ScreenLayout::Xrgb8888}) {
        SCOPED_TRACE(static_cast<int>(layout));
        openDesktop(layout, 400, 300);
        ASSERT_EQ(open(7), 1);
        const bool is555 = sixteenBitLayout() == SixteenBitLayout::Rgb555;
        const uint16_t red = is555 ? 0x7C00 : 0xF800, blue = 0x001F, white = is555 ? 0x7FFF : 0xFFFF;
        DDSURFACEDESC locked = {};
        locked.dwSize = sizeof locked;
        ASSERT_EQ(screen.backSurface()->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 300; ++y) {
            uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch);
            for (int x = 0; x < 400; ++x) row[x] = x < 200 ? red : (y < 150 ? blue : white);
        }
        screen.backSurface()->Unlock(nullptr);
        // One pixel up and left of the area, as the redraw blits: its first row and column fall outside.
        ASSERT_EQ(screen.showBackSurface({7, 7, 407, 307}), DD_OK);
        auto colourAt = [](int x, int y) {
            const std::vector<uint8_t> rgb = desktop::readScreenRgb({x, y, x + 1, y + 1});
            return (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        };
        EXPECT_EQ(colourAt(8, 8), 0xFF0000);      // back (1, 1)
        EXPECT_EQ(colourAt(300, 8), 0x0000FF);
        EXPECT_EQ(colourAt(406, 306), 0xFFFFFF);  // back (399, 299)
        EXPECT_EQ(colourAt(407, 307), 0x000000);  // the area's last pixel: nothing reaches it
        EXPECT_EQ(colourAt(7, 7), 0x000000);      // outside the plug-in window
        EXPECT_EQ(colourAt(408, 200), 0x000000);
    }
}

TEST_F(ScreenTest, BackSurfaceHasTheTagsSizeNotTheWindows) {
    ASSERT_EQ(open(7), 1);
    ASSERT_NE(screen.backSurface(), nullptr);
    const DDSURFACEDESC back = sizeOf(screen.backSurface());
    EXPECT_EQ(back.dwWidth, 320u);
    EXPECT_EQ(back.dwHeight, 240u);
    EXPECT_EQ(sizeOf(screen.primarySurface()).dwWidth, 640u);
    EXPECT_EQ(targetWidth(), 320);
    EXPECT_EQ(largestY(), 239);
    EXPECT_FALSE(isOffscreenTargetSelected());
    int left, right, top, bottom;
    getClipRectangle(left, right, top, bottom);
    EXPECT_EQ(right, 319);
    EXPECT_EQ(bottom, 239);
}

TEST_F(ScreenTest, TagWithoutSizeOpensWithoutABackSurface) {
    openDesktop(desktop::ScreenLayout::Rgb565, 0, 0);
    ASSERT_EQ(open(7), 1);
    EXPECT_EQ(screen.backSurface(), nullptr);
    selectTarget(BackSurfaceTarget);
    EXPECT_FALSE(isOffscreenTargetSelected());
}

TEST_F(ScreenTest, OpenFailsWhenTheWindowIsGone) {
    DestroyWindow(page);
    EXPECT_EQ(open(7), 0);
}

TEST_F(ScreenTest, PresentRestoresALostPrimaryAndKeepsTheTarget) {
    ASSERT_EQ(open(7), 1);
    desktop::loseSurfaces();
    screen.present();
    EXPECT_EQ(screen.primarySurface()->IsLost(), DD_OK);
    EXPECT_FALSE(isOffscreenTargetSelected());
    selectTarget(BackSurfaceTarget);
    screen.present();
    EXPECT_TRUE(isOffscreenTargetSelected());
    selectTarget(ScreenTarget);
}

TEST_F(ScreenTest, CloseReleasesEverything) {
    ASSERT_EQ(open(7), 1);
    screen.close();
    EXPECT_EQ(screen.primarySurface(), nullptr);
    EXPECT_EQ(screen.backSurface(), nullptr);
    selectTarget(BackSurfaceTarget);
    EXPECT_FALSE(isOffscreenTargetSelected());
    ASSERT_EQ(open(7), 1);  // and it opens again
}

}  // namespace
