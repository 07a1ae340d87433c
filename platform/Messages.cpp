// The message loop: the posted queue, paints produced from update regions, timers, and
// dispatching. Retrieval follows the Win32 order: queued messages first, then WM_PAINT
// for a window whose update region is not empty, then WM_TIMER for a timer that fell due.
#include "platform/DesktopState.h"

#include <algorithm>

namespace {

// Far more messages than any real burst; reaching it means the windows keep asking.
constexpr int PumpBound = 100000;
// Win32 raises shorter timer periods to this, so a period of 0 cannot spin.
constexpr uint64_t TimerMinimumMs = 10;

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m = {window, message, wParam, lParam, static_cast<DWORD>(state().backend->nowMs()), state().cursor};
    return m;
}

// Marks every timer whose time has come as pending. A timer that fell due more than once
// since the last look still has one pending message only, and its next time is counted
// from its schedule so that periods do not drift.
void collectDueTimers() {
    const uint64_t now = state().backend->nowMs();
    for (Timer& timer : state().timers) {
        if (timer.dueMs > now) continue;
        timer.pending = true;
        timer.dueMs += timer.periodMs;
        if (timer.dueMs <= now) timer.dueMs = now + timer.periodMs;
    }
}

HWND firstWindowToPaint() {
    for (auto& window : state().windows)
        if (window->hasUpdate) return window.get();
    return nullptr;
}

Timer* firstPendingTimer() {
    Timer* first = nullptr;
    for (Timer& timer : state().timers)
        if (timer.pending && (!first || timer.order < first->order)) first = &timer;
    return first;
}

}  // namespace

LRESULT deliver(const MSG& message) {
    if (message.message == WM_TIMER && message.lParam) {
        reinterpret_cast<TIMERPROC>(message.lParam)(message.hwnd, WM_TIMER, message.wParam, message.time);
        return 0;
    }
    if (!liveWindow(message.hwnd)) return 0;
    return CallWindowProcA(message.hwnd->procedure, message.hwnd, message.message, message.wParam, message.lParam);
}

void forgetWindowMessages(HWND window) {
    DesktopState& s = state();
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == window; }),
                   s.timers.end());
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return m.hwnd == window; }),
                  s.queue.end());
    if (s.capture == window) s.capture = nullptr;
    if (s.focus == window) s.focus = nullptr;
    if (s.lastClick.window == window) s.lastClick = {};
}

extern "C" {

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!liveWindow(window)) return FALSE;
    state().queue.push_back(makeMessage(window, message, wParam, lParam));
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!liveWindow(window)) return 0;
    return CallWindowProcA(window->procedure, window, message, wParam, lParam);
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!message) return FALSE;
    if (window || filterMin || filterMax) {
        logUnsupportedOnce("PeekMessageA with a window or message filter");
        return FALSE;
    }
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    DesktopState& s = state();
    if (!s.queue.empty()) {
        *message = s.queue.front();
        if (remove) s.queue.pop_front();
        return TRUE;
    }
    // WM_PAINT stays until the window validates its update region (BeginPaint does).
    if (HWND toPaint = firstWindowToPaint()) {
        *message = makeMessage(toPaint, WM_PAINT, 0, 0);
        return TRUE;
    }
    collectDueTimers();
    if (Timer* timer = firstPendingTimer()) {
        *message = makeMessage(timer->window, WM_TIMER, timer->id, reinterpret_cast<LPARAM>(timer->callback));
        if (remove) timer->pending = false;
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* message) { return message ? deliver(*message) : 0; }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (!window) {
        logUnsupportedOnce("InvalidateRect of every window");
        return FALSE;
    }
    if (!liveWindow(window)) return FALSE;
    RECT client;
    GetClientRect(window, &client);
    const RECT area = rect ? intersect(*rect, client) : client;
    if (rectEmpty(area)) return TRUE;
    if (window->hasUpdate) {
        RECT& u = window->update;
        u = {std::min(u.left, area.left), std::min(u.top, area.top), std::max(u.right, area.right),
             std::max(u.bottom, area.bottom)};
    } else {
        window->update = area;
        window->hasUpdate = true;
    }
    window->erase = window->erase || erase;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!liveWindow(window)) return FALSE;
    if (window->hasUpdate) SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!liveWindow(window) || !paint) return nullptr;
    paint->rcPaint = window->hasUpdate ? window->update : RECT{0, 0, 0, 0};
    paint->fErase = window->erase;
    window->hasUpdate = false;
    window->erase = false;
    paint->hdc = createWindowDC(window);
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    return DeleteDC(paint->hdc);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
    DesktopState& s = state();
    if (window && !liveWindow(window)) return 0;
    if (!window) {
        // A timer without a window gets an id of its own, never 0.
        id = 1;
        for (const Timer& t : s.timers)
            if (!t.window && t.id >= id) id = t.id + 1;
    }
    const uint64_t period = std::max<uint64_t>(periodMs, TimerMinimumMs);
    const uint64_t due = s.backend->nowMs() + period;
    for (Timer& timer : s.timers) {
        if (timer.window == window && timer.id == id) {  // setting again restarts it
            timer.periodMs = period;
            timer.dueMs = due;
            timer.callback = callback;
            return window ? 1 : id;
        }
    }
    s.timers.push_back({window, id, period, due, callback, false, s.timerOrder++});
    return window ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto& timers = state().timers;
    auto found = std::find_if(timers.begin(), timers.end(),
                              [&](const Timer& t) { return t.window == window && t.id == id; });
    if (found == timers.end()) return FALSE;
    timers.erase(found);  // a pending WM_TIMER goes with it
    return TRUE;
}

}  // extern "C"

namespace desktop {

int pumpMessages() {
    MSG message;
    int count = 0;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (++count > PumpBound) return -1;
        DispatchMessageA(&message);
    }
    return count;
}

bool nextTimerDue(uint64_t& dueMs) {
    const auto& timers = state().timers;
    if (timers.empty()) return false;
    dueMs = std::min_element(timers.begin(), timers.end(),
                             [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; })
                ->dueMs;
    return true;
}

bool runFor(uint64_t durationMs, const std::function<void()>& beforePump) {
    Backend& clock = *state().backend;
    const uint64_t end = clock.nowMs() + durationMs;
    bool settled = true;
    for (;;) {
        if (beforePump) beforePump();
        settled = pumpMessages() >= 0 && settled;
        uint64_t due;
        if (!nextTimerDue(due) || due > end) break;
        clock.waitUntil(due);
    }
    clock.waitUntil(end);
    if (beforePump) beforePump();
    return pumpMessages() >= 0 && settled;
}

}  // namespace desktop
