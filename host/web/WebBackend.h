// The desktop's backend in a browser: the clock is the page's (set before every call into
// the module, so a page can run on a virtual clock), message boxes and screen changes go
// to the page. Nothing here waits: the page's event loop calls back when a timer is due.
#pragma once

#include "host/web/PageSide.h"
#include "platform/Backend.h"

class WebBackend : public Backend {
public:
    explicit WebBackend(PageSide& page) : m_page(page) {}

    // The page's clock; never moves backwards, so a clock that does is held where it was.
    void setNow(uint64_t nowMs) { m_nowMs = nowMs > m_nowMs ? nowMs : m_nowMs; }

    uint64_t nowMs() override { return m_nowMs; }
    void waitUntil(uint64_t timeMs) override { setNow(timeMs); }
    int messageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void screenChanged() override { m_page.screenChanged(); }

private:
    PageSide& m_page;
    uint64_t m_nowMs = 0;
};
