// Playing events on the desktop, one message loop run after each.
#include "host/EventPlayer.h"

#include "host/Browser.h"
#include "host/Shot.h"
#include "host/Trace.h"
#include "platform/Desktop.h"

#include <cstdio>

namespace {

// Turns script steps into mouse, key and time changes on the desktop, and runs the waiting
// messages after each input before the next is sent. play hands the list to playEvents, which
// calls back into the overrides here. When messages do not settle, playing goes on, and m_warned
// keeps the warning to a single line.
desktop::Button desktopButton(Event::Button button) {
    switch (button) {
    case Event::Button::Left: return desktop::Button::Left;
    case Event::Button::Right: return desktop::Button::Right;
    case Event::Button::Middle: return desktop::Button::Middle;
    }
    return desktop::Button::Left;
}

void warnUnsettled(bool& warned) {
    if (!warned) std::fprintf(stderr, "kelmira: the plug-in's window keeps asking for messages; going on\n");
    warned = true;
}

}  // namespace

void pumpDesktopMessages(bool& warned) {
    if (desktop::pumpMessages() < 0) warnUnsettled(warned);
}

void EventPlayer::pump() {
    pumpDesktopMessages(m_warned);
    traceCursor();
}

void EventPlayer::advance(uint64_t durationMs) {
    if (!desktop::runFor(durationMs, [this] { m_browser.deliverPending(); })) warnUnsettled(m_warned);
    traceCursor();
}

bool EventPlayer::shot(const std::string& path) {
    std::string reason;
    if (writeShot(path, m_area, reason)) return true;
    std::fprintf(stderr, "kelmira: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

bool EventPlayer::play(const std::vector<Event>& events) { return playEvents(events, *this); }

// Script coordinates count from the area's top left corner: with the area at 100,50 a move to
// 10,20 goes to 110,70.
void EventPlayer::moveTo(int x, int y) {
    desktop::moveMouse(m_area.left + x, m_area.top + y);
    pump();
}

void EventPlayer::press(Event::Button button) {
    desktop::pressButton(desktopButton(button));
    pump();
}

void EventPlayer::release(Event::Button button) {
    desktop::releaseButton(desktopButton(button));
    pump();
}

// Control goes down before the key and comes up after it, so that the key is handled while Control
// is held.
void EventPlayer::key(int virtualKey, bool control) {
    if (control) desktop::pressKey(VK_CONTROL);
    pump();
    desktop::pressKey(virtualKey);
    pump();
    desktop::releaseKey(virtualKey);
    pump();
    if (control) desktop::releaseKey(VK_CONTROL);
    pump();
}
