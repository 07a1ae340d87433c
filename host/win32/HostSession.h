// The Windows test host's side of the desktop: its message loop and waits, the input of
// an events script sent the way the headless desktop of `kelmira render` sends it,
// answers to message boxes, and pictures of the plug-in area.
#pragma once

#include "host/EventScript.h"
#include "host/win32/FolderBrowser.h"
#include "platform/Win32.h"

#include <string>

class HostSession final : public ScriptInput {
public:
    HostSession(FolderBrowser& browser, HWND area);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Dispatches every message that is due now. Input in the queue is dropped: the script
    // is the only user, and its messages are sent straight to their windows.
    void pump();
    // Lets durationMs pass, delivering pending files and dispatching what falls due.
    void advance(uint64_t durationMs) override;
    // Input as the headless desktop gives it, sent straight to the windows it is for.
    void moveTo(int x, int y) override;
    void press(Event::Button button) override;
    void release(Event::Button button) override;
    void key(int virtualKey, bool control) override;
    // Writes the plug-in area as a binary PPM in the viewer's 5-6-5 precision, each
    // channel widened as `kelmira render` writes it, whatever the desktop's depth.
    bool shot(const std::string& path) override;

private:
    void sendKey(UINT message, int virtualKey);
    HWND mouseTarget() const;
    WPARAM buttonFlags() const;
    void sendMouse(HWND target, UINT message) const;

    FolderBrowser& m_browser;
    HWND m_area;
    HHOOK m_boxHook = nullptr;
    POINT m_cursor = {0, 0};
    bool m_down[3] = {};   // by Event::Button
    bool m_control = false;
    struct Click { UINT message = 0; DWORD timeMs = 0; POINT at = {}; HWND window = nullptr; bool armed = false; } m_lastClick;
};
