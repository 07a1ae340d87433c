// The web edition's benchmark module (wasm): the four-wall frame of camera_bench, and the
// conversion of a 640 x 480 area for the canvas. The page host/web/bench/bench.html times
// them in the browser; host/web/bench/run.cjs sets them against camera_bench in one run.
#include "tests/camera/FourWallScene.h"
#include "host/web/CanvasFrame.h"
#include "platform/Desktop.h"
#include "platform/DirectDraw.h"

#include <emscripten/emscripten.h>

#include <cstring>
#include <memory>

namespace {

using namespace fourwalls;

struct Bench {
    Frame frame;
    WallScene scene;
    FourWallCamera camera;
    CanvasFrame canvas;
};

Bench& bench() {
    static Bench* made = new Bench;
    return *made;
}

}  // namespace

extern "C" {

// Draws count frames, moving (the nearest-texel fillers) or at rest (the filtered one).
// 1 when every frame was drawn and covered the view.
EMSCRIPTEN_KEEPALIVE int bench_frames(int count, int atRest) {
    Bench& b = bench();
    const Filter filter = atRest ? Filter::AtRest : Filter::Moving;
    bool drawn = true;
    for (int i = 0; i < count && drawn; ++i) drawn = b.camera.draw(b.scene, filter, Picture::Faithful);
    return drawn && coversView(b.frame.pixels());
}

// Puts the last frame on a desktop screen of the area's size, as a redraw's blit would.
EMSCRIPTEN_KEEPALIVE int bench_show_frame() {
    desktop::reset({Width, Height, desktop::ScreenLayout::Rgb565});
    IDirectDraw* directDraw = nullptr;
    if (DirectDrawCreate(nullptr, &directDraw, nullptr) != DD_OK) return 0;
    DDSURFACEDESC description = {};
    description.dwSize = sizeof(DDSURFACEDESC);
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* screen = nullptr;
    int shown = 0;
    if (directDraw->CreateSurface(&description, &screen, nullptr) == DD_OK) {
        if (screen->Lock(nullptr, &description, DDLOCK_WAIT, nullptr) == DD_OK) {
            for (int y = 0; y < Height; ++y)
                std::memcpy(static_cast<uint8_t*>(description.lpSurface) + y * description.lPitch,
                            bench().frame.pixels() + y * Width, 2 * Width);
            screen->Unlock(nullptr);
            shown = 1;
        }
        screen->Release();
    }
    directDraw->Release();
    return shown;
}

// The area's pixels for the canvas, converted; null when out of memory.
EMSCRIPTEN_KEEPALIVE const uint8_t* bench_convert() { return bench().canvas.convert({0, 0, Width, Height}); }

}  // extern "C"
