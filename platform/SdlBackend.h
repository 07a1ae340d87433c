// The interactive backend of `kelmira view`: one SDL window shows a rectangle of the
// desktop screen (the plug-in area) enlarged by a whole factor with sharp pixels; the
// real mouse and keyboard become the desktop's input; the real clock drives the timers;
// message boxes are SDL's own dialogs and the desktop's cursor shapes are real cursors.
//
// Its driver runs the loop: pump the desktop's messages, present(), then
// waitForInput() until the next timer is due. The backend never dispatches messages itself.
#pragma once

#include "platform/Backend.h"
#include "platform/Desktop.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
union SDL_Event;

class SdlBackend final : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Starts SDL's video. False, with a one-line reason, when there is no display.
    bool start(std::string& reason);
    // The largest factor from 1 to largest at which a width x height picture fits the
    // usable area of the first display; 1 when even that does not fit.
    int fittingScale(int width, int height, int largest) const;
    // Opens the window: area (desktop screen coordinates, clipped to the screen) shown at
    // scale (from 1), under the title. False with a reason.
    bool open(const std::string& title, const RECT& area, int scale, std::string& reason);

    uint64_t nowMs() override;
    // Sleeps until timeMs; input that arrives meanwhile is handed to the desktop.
    void waitUntil(uint64_t timeMs) override;
    int messageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void screenChanged() override { m_screenChanged = true; }

    // Sleeps until input arrives or until untilMs (never, when forever), then hands every
    // input event that is waiting to the desktop. Uses no processor time while it sleeps.
    enum class Until { Time, Forever };
    void waitForInput(Until until, uint64_t untilMs = 0);
    // Shows the area again when its pixels changed or the window was uncovered, and puts
    // up the cursor shape the desktop last set.
    void present();
    // True once the user closed the window or asked the program to end.
    bool closed() const { return m_closed; }

    // Presses of this key (a virtual-key code) are the driver's: they never reach the
    // desktop, and takeKeptKeyPress tells of them (a held key counts once).
    void keepKey(int virtualKey) { m_keptKey = virtualKey; }
    bool takeKeptKeyPress();
    void setTitle(const std::string& title);
    // Puts text on the system's clipboard; false with a reason.
    bool copyText(const std::string& text, std::string& reason);

private:
    void handle(const SDL_Event& event);
    void moveMouseTo(int windowX, int windowY);
    void releaseHeldKeys();

    std::chrono::steady_clock::time_point m_started;
    bool m_videoStarted = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    SDL_Cursor* m_arrowCursor = nullptr;
    SDL_Cursor* m_upArrowCursor = nullptr;
    desktop::CursorShape m_shownCursor = desktop::CursorShape::Arrow;
    RECT m_area = {};
    int m_scale = 1;
    POINT m_lastMouse = {-1, -1};  // desktop screen position last handed to the desktop
    std::set<int> m_heldKeys;      // virtual keys pressed here and not yet released
    bool m_screenChanged = true;
    bool m_closed = false;
    int m_keptKey = 0;
    bool m_keptKeyPressed = false;
};
