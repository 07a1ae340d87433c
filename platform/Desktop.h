// What the host and the tests see of the in-process desktop beyond the Win32 calls:
// its screen, its backend, input as a user would give it, and running the message loop.
// There is one desktop per process, held by the platform library.
#pragma once

#include "platform/Backend.h"
#include "platform/Win32.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace desktop {

// The layouts of the screen's pixels: the two 16-bit ones, and the 32-bit one of today's
// desktops (blue in the low byte, then green, then red, the top byte unused). Off-screen
// surfaces and bitmaps use them too.
enum class ScreenLayout { Rgb565, Rgb555, Xrgb8888 };

struct Config {
    int width = 1280;
    int height = 1024;
    ScreenLayout layout = ScreenLayout::Rgb565;
};

// Starts an empty desktop: every window, class, timer, queued message, capture and key
// state is gone, the screen is black, the cursor is at (0, 0) with the arrow shape.
// Surfaces and device contexts that callers still hold keep working on the new screen.
PLATFORM_API void reset(const Config& config = Config());

// The backend in use; null installs the built-in headless backend. Not owned.
PLATFORM_API void setBackend(Backend* backend);
PLATFORM_API Backend& backend();

// The screen: width x height pixels in the desktop's layout, rows top first, each row
// screenPitchBytes() long (width pixels).
PLATFORM_API int screenWidth();
PLATFORM_API int screenHeight();
PLATFORM_API ScreenLayout screenLayout();
PLATFORM_API const uint8_t* screenPixels();
PLATFORM_API int screenPitchBytes();
// The screen pixel at (x, y), which must lie on the screen.
PLATFORM_API uint32_t screenPixel(int x, int y);
// A pixel of the desktop's layout as red, green and blue of 0..255 (narrow channels'
// low bits filled by bit replication).
PLATFORM_API COLORREF pixelToColor(uint32_t pixel);
// The pixels of a screen rectangle as 8-bit red, green, blue triples, rows top first.
// Parts of the rectangle outside the screen come out black.
PLATFORM_API std::vector<uint8_t> readScreenRgb(const RECT& area);

// Input, in screen coordinates. Each call queues the messages a real desktop would.
enum class Button { Left, Right, Middle };
PLATFORM_API void moveMouse(int x, int y);
PLATFORM_API void pressButton(Button button);
PLATFORM_API void releaseButton(Button button);
PLATFORM_API void pressKey(int virtualKey);
PLATFORM_API void releaseKey(int virtualKey);

// Dispatches every message that is due now: queued messages, then paints, then timers,
// until none is left. Returns the number dispatched, or -1 when the windows kept producing
// messages past a generous bound (a window that never validates, say).
PLATFORM_API int pumpMessages();
// The earliest time a timer falls due; false when no timer is set.
PLATFORM_API bool nextTimerDue(uint64_t& dueMs);
// Moves time forward by durationMs, dispatching every timer at the moment it falls due.
// beforePump, when given, runs before each pump (the host delivers pending files there).
// Returns false when a pump did not settle.
PLATFORM_API bool runFor(uint64_t durationMs, const std::function<void()>& beforePump = {});

// The cursor shape last set with SetCursor.
enum class CursorShape { Arrow, UpArrow };
PLATFORM_API CursorShape cursorShape();

// Makes every primary surface lost, as a display mode change would.
PLATFORM_API void loseSurfaces();

}  // namespace desktop
