// The backend of tests and `kelmira render`: a virtual clock moved only by its driver,
// message boxes printed on one line to standard error and recorded, no real screen.
#pragma once

#include "platform/Backend.h"

#include <string>
#include <vector>

class PLATFORM_API HeadlessBackend : public Backend {
public:
    struct MessageBoxRecord {
        std::string caption;
        std::string text;
    };

    uint64_t nowMs() override { return m_nowMs; }
    void waitUntil(uint64_t timeMs) override;
    int messageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void screenChanged() override {}

    const std::vector<MessageBoxRecord>& messageBoxes() const { return m_messageBoxes; }
    void clearMessageBoxes() { m_messageBoxes.clear(); }

private:
    uint64_t m_nowMs = 0;
    std::vector<MessageBoxRecord> m_messageBoxes;
};
