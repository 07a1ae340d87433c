// The user of `kelmira render`: plays an events script on the desktop, in plug-in area
// coordinates, with the browser delivering files between the steps and pictures taken
// where the script says.
#pragma once

#include "host/EventScript.h"
#include "platform/Win32.h"

#include <cstdint>
#include <string>
#include <vector>

class Browser;

// Runs the messages waiting on the desktop; the first time they do not settle, says so on
// standard error (warned remembers it).
void pumpDesktopMessages(bool& warned);

class EventPlayer final : public ScriptInput {
public:
    // area: the plug-in area in desktop screen coordinates.
    EventPlayer(Browser& browser, const RECT& area) : m_browser(browser), m_area(area) {}

    // Runs the messages waiting on the desktop.
    void pump();
    // Moves time on, delivering pending files first and every timer at the moment it falls
    // due, with the files each of them asks for.
    void advance(uint64_t durationMs) override;
    // Writes the area as a PNG; false after a line on standard error.
    bool shot(const std::string& path) override;
    // Plays the script; false when a picture could not be written.
    bool play(const std::vector<Event>& events);

private:
    void moveTo(int x, int y) override;
    void press(Event::Button button) override;
    void release(Event::Button button) override;
    void key(int virtualKey, bool control) override;

    Browser& m_browser;
    RECT m_area;
    bool m_warned = false;
};
