// The SDL2 backend: the window, input translation, presenting, cursors and dialogs.
#include "platform/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Larger windows than this fail on common displays and drivers.
constexpr int LargestWindowSide = 16384;

// No system has an up-arrow among SDL's cursors, so it is drawn here: 'X' black, '.'
// white, ' ' clear. The hot spot is the tip.
constexpr int UpArrowWidth = 16;
constexpr int UpArrowHotX = 7;
constexpr int UpArrowHotY = 0;
const char* const UpArrowRows[] = {
    "       X        ",
    "      X.X       ",
    "     X...X      ",
    "    X.....X     ",
    "   X.......X    ",
    "  X.........X   ",
    " X...........X  ",
    "XXXXXX...XXXXXX ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     X...X      ",
    "     XXXXX      ",
};
constexpr int UpArrowHeight = sizeof UpArrowRows / sizeof UpArrowRows[0];

SDL_Cursor* createUpArrowCursor() {
    constexpr int rowBytes = UpArrowWidth / 8;
    Uint8 data[rowBytes * UpArrowHeight] = {};
    Uint8 mask[rowBytes * UpArrowHeight] = {};
    for (int y = 0; y < UpArrowHeight; ++y) {
        for (int x = 0; x < UpArrowWidth; ++x) {
            const char pixel = UpArrowRows[y][x];
            const Uint8 bit = static_cast<Uint8>(0x80 >> (x % 8));  // leftmost pixel in the top bit
            if (pixel == 'X') data[y * rowBytes + x / 8] |= bit;
            if (pixel != ' ') mask[y * rowBytes + x / 8] |= bit;
        }
    }
    return SDL_CreateCursor(data, mask, UpArrowWidth, UpArrowHeight, UpArrowHotX, UpArrowHotY);
}

// The virtual-key code of a key; 0 for keys the desktop has no code for.
int virtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LCTRL: return VK_CONTROL;
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LSHIFT: return VK_SHIFT;
    case SDLK_RSHIFT: return VK_SHIFT;
    default: return 0;
    }
}

bool buttonOf(Uint8 sdlButton, desktop::Button& button) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: button = desktop::Button::Left; return true;
    case SDL_BUTTON_RIGHT: button = desktop::Button::Right; return true;
    case SDL_BUTTON_MIDDLE: button = desktop::Button::Middle; return true;
    default: return false;
    }
}

// Rounds toward minus infinity, so a window pixel left of the window maps left of the area.
int floorDiv(int value, int divisor) { return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor); }

// A dialog shows lines; the other control characters (carriage returns, bells) would
// show as boxes.
std::string dialogText(const char* text) {
    std::string shown;
    for (const char* c = text; *c; ++c)
        if (*c == '\n' || *c == '\t' || static_cast<unsigned char>(*c) >= 0x20) shown += *c;
    return shown;
}

}  // namespace

SdlBackend::SdlBackend() : m_started(std::chrono::steady_clock::now()) {}

SdlBackend::~SdlBackend() {
    if (m_upArrowCursor) SDL_FreeCursor(m_upArrowCursor);
    if (m_arrowCursor) SDL_FreeCursor(m_arrowCursor);
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_videoStarted) SDL_Quit();
}

bool SdlBackend::start(std::string& reason) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
    if (!hasX11 && !hasWayland) {
        reason = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // Only the window system named is tried, never a console of its own; SDL_VIDEODRIVER
    // in the environment still chooses otherwise.
    if (hasX11 != hasWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 ? "x11" : "wayland");
    // A press that brings the window the keyboard is a press like any other: the first
    // drag into a window that was not in front turns the view at once.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reason = std::string("no display: cannot open a window on ") + (hasX11 ? x11 : wayland) + " (" +
                 SDL_GetError() + ")";
        return false;
    }
    m_videoStarted = true;
    return true;
}

int SdlBackend::fittingScale(int width, int height, int largest) const {
    SDL_Rect usable;
    if (width < 1 || height < 1 || SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return std::clamp(std::min(usable.w / width, usable.h / height), 1, std::max(largest, 1));
}

bool SdlBackend::open(const std::string& title, const RECT& area, int scale, std::string& reason) {
    m_area = {std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
              std::min<LONG>(area.right, desktop::screenWidth()), std::min<LONG>(area.bottom, desktop::screenHeight())};
    m_scale = std::max(scale, 1);
    const int width = m_area.right - m_area.left, height = m_area.bottom - m_area.top;
    if (width < 1 || height < 1) {
        reason = "the plug-in area is not on the screen";
        return false;
    }
    if (std::max(width, height) > LargestWindowSide / m_scale) {
        reason = "a window of " + std::to_string(width) + " x " + std::to_string(height) + " pixels at scale " +
                 std::to_string(m_scale) + " is too large";
        return false;
    }
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * m_scale,
                                height * m_scale, SDL_WINDOW_SHOWN);
    // The frame is drawn already; showing it is one enlarging copy into the window's own
    // pixels, which needs no graphics driver (and loads none).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (m_window) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    const desktop::ScreenLayout layout = desktop::screenLayout();
    const Uint32 format = layout == desktop::ScreenLayout::Rgb555     ? SDL_PIXELFORMAT_RGB555
                          : layout == desktop::ScreenLayout::Xrgb8888 ? SDL_PIXELFORMAT_RGB888
                                                                      : SDL_PIXELFORMAT_RGB565;
    if (m_renderer) m_texture = SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        reason = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Whole-factor enlargement with every screen pixel a sharp square.
    SDL_SetTextureScaleMode(m_texture, SDL_ScaleModeNearest);
    m_arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    m_upArrowCursor = createUpArrowCursor();
    if (m_arrowCursor) SDL_SetCursor(m_arrowCursor);
    m_shownCursor = desktop::CursorShape::Arrow;
    m_screenChanged = true;
    return true;
}

uint64_t SdlBackend::nowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count());
}

void SdlBackend::waitUntil(uint64_t timeMs) {
    while (nowMs() < timeMs && !m_closed) waitForInput(Until::Time, timeMs);
}

void SdlBackend::waitForInput(Until until, uint64_t untilMs) {
    if (!m_videoStarted) {  // no input can come: only time passes
        const uint64_t now = nowMs();
        if (until == Until::Time && untilMs > now) std::this_thread::sleep_for(std::chrono::milliseconds(untilMs - now));
        return;
    }
    SDL_Event event;
    int arrived;
    if (until == Until::Forever) {
        arrived = SDL_WaitEvent(&event);
    } else {
        const uint64_t now = nowMs();
        const uint64_t waitMs = untilMs > now ? untilMs - now : 0;
        arrived = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<uint64_t>(waitMs, INT_MAX)));
    }
    if (!arrived) return;
    // A burst of motion becomes a burst of messages, which the desktop answers with one paint.
    do handle(event);
    while (SDL_PollEvent(&event));
}

void SdlBackend::moveMouseTo(int windowX, int windowY) {
    const POINT at = {m_area.left + floorDiv(windowX, m_scale), m_area.top + floorDiv(windowY, m_scale)};
    if (at.x == m_lastMouse.x && at.y == m_lastMouse.y) return;  // still on the same screen pixel
    m_lastMouse = at;
    desktop::moveMouse(at.x, at.y);
}

void SdlBackend::releaseHeldKeys() {
    for (int key : m_heldKeys) desktop::releaseKey(key);
    m_heldKeys.clear();
}

void SdlBackend::handle(const SDL_Event& event) {
    desktop::Button button;
    switch (event.type) {
    case SDL_QUIT:
        m_closed = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: m_closed = true; break;
        case SDL_WINDOWEVENT_EXPOSED: m_screenChanged = true; break;
        // Keys held when the window lost the keyboard are released elsewhere.
        case SDL_WINDOWEVENT_FOCUS_LOST: releaseHeldKeys(); break;
        // The pointer went to another window: for the desktop it left the plug-in area,
        // to the page around it.
        case SDL_WINDOWEVENT_LEAVE: moveMouseTo(-1, -1); break;
        }
        break;
    case SDL_MOUSEMOTION:
        moveMouseTo(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (!buttonOf(event.button.button, button)) break;
        moveMouseTo(event.button.x, event.button.y);
        // Each press goes to the desktop as a press: its own double-click rule (time,
        // place and the window class's CS_DBLCLKS) decides what a second one means.
        desktop::pressButton(button);
        break;
    case SDL_MOUSEBUTTONUP:
        if (!buttonOf(event.button.button, button)) break;
        moveMouseTo(event.button.x, event.button.y);
        desktop::releaseButton(button);
        break;
    case SDL_KEYDOWN:
        if (m_keptKey && virtualKeyOf(event.key.keysym.sym) == m_keptKey) {
            m_keptKeyPressed = m_keptKeyPressed || !event.key.repeat;
            break;
        }
        if (const int key = virtualKeyOf(event.key.keysym.sym)) {
            m_heldKeys.insert(key);
            desktop::pressKey(key);  // held keys repeat, as WM_KEYDOWN does
        }
        break;
    case SDL_KEYUP:
        if (m_keptKey && virtualKeyOf(event.key.keysym.sym) == m_keptKey) break;
        if (const int key = virtualKeyOf(event.key.keysym.sym)) {
            m_heldKeys.erase(key);
            desktop::releaseKey(key);
        }
        break;
    }
}

void SdlBackend::present() {
    if (!m_texture) return;
    const desktop::CursorShape shape = desktop::cursorShape();
    if (shape != m_shownCursor) {
        SDL_Cursor* cursor = shape == desktop::CursorShape::UpArrow ? m_upArrowCursor : m_arrowCursor;
        if (cursor) SDL_SetCursor(cursor);
        m_shownCursor = shape;
    }
    if (!m_screenChanged) return;
    m_screenChanged = false;
    const int pitchBytes = desktop::screenPitchBytes();
    const uint8_t* topLeft = desktop::screenPixels() + static_cast<size_t>(m_area.top) * pitchBytes +
                             static_cast<size_t>(m_area.left) * (pitchBytes / desktop::screenWidth());
    SDL_UpdateTexture(m_texture, nullptr, topLeft, pitchBytes);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}

bool SdlBackend::takeKeptKeyPress() {
    const bool pressed = m_keptKeyPressed;
    m_keptKeyPressed = false;
    return pressed;
}

void SdlBackend::setTitle(const std::string& title) {
    if (m_window) SDL_SetWindowTitle(m_window, title.c_str());
}

bool SdlBackend::copyText(const std::string& text, std::string& reason) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    reason = SDL_GetError();
    return false;
}

int SdlBackend::messageBox(HWND, const char* text, const char* caption, UINT) {
    const std::string shown = dialogText(text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, shown.c_str(), m_window) != 0) {
        std::string line = shown;  // no dialog: one line on standard error instead
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::fprintf(stderr, "%s: %s\n", caption, line.c_str());
    }
    m_screenChanged = true;  // the dialog may have covered the window
    return IDOK;
}
