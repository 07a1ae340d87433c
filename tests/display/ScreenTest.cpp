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
        description.dwSize = DDSURFACEDESC_LegacySize;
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

TEST_F(ScreenTest, DetectsTheDesktopsLayout) {
    struct Case { desktop::ScreenLayout desktopLayout; SixteenBitLayout detected; };
    const Case cases[] = {{desktop::ScreenLayout::Rgb565, SixteenBitLayout::Rgb565},
                          {desktop::ScreenLayout::Rgb555, SixteenBitLayout::Rgb555}};
    for (const Case& c : cases) {
        openDesktop(c.desktopLayout, 320, 240);
        setSixteenBitLayout(SixteenBitLayout::Unrecognised);
        ASSERT_EQ(open(7), 1);
        EXPECT_EQ(sixteenBitLayout(), c.detected);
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

TEST_F(ScreenTest, BlitsToThePrimaryStayInsideThePluginWindow) {
    ASSERT_EQ(open(7), 1);
    DDSURFACEDESC locked = {};
    locked.dwSize = DDSURFACEDESC_LegacySize;
    ASSERT_EQ(screen.backSurface()->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            static_cast<uint16_t*>(locked.lpSurface)[y * locked.lPitch / 2 + x] = 0xFFFF;
    screen.backSurface()->Unlock(nullptr);
    RECT destination = {0, 0, 640, 480};  // the whole screen, stretched
    ASSERT_EQ(screen.primarySurface()->Blt(&destination, screen.backSurface(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const uint16_t* pixels = desktop::screenPixels();
    EXPECT_EQ(pixels[8 * 640 + 8], 0xFFFF);
    EXPECT_EQ(pixels[307 * 640 + 407], 0xFFFF);
    EXPECT_EQ(pixels[7 * 640 + 8], 0);
    EXPECT_EQ(pixels[308 * 640 + 407], 0);
    EXPECT_EQ(pixels[8 * 640 + 408], 0);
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
