// A fresh desktop for each test, with helpers to make windows whose procedure records
// every message it receives.
#pragma once

#include "platform/Desktop.h"
#include "platform/HeadlessBackend.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>
#include <vector>

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    uint64_t timeMs;
};

class DesktopTest : public testing::Test {
protected:
    void SetUp() override {
        desktop::setBackend(&backend);
        desktop::reset();
        received().clear();
    }
    void TearDown() override { desktop::setBackend(nullptr); }

    // A top-level window at (left, top) of the screen, of a class registered here.
    HWND makeWindow(const char* className, UINT classStyle, int left, int top, int width, int height,
                    HWND parent = nullptr) {
        WNDCLASSA windowClass = {};
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.lpszClassName = className;
        RegisterClassA(&windowClass);  // a second registration of the same name is refused; fine
        return CreateWindowExA(0, className, "", parent ? WS_CHILD : WS_OVERLAPPEDWINDOW, left, top, width, height,
                               parent, nullptr, nullptr, nullptr);
    }

    // The messages received so far, leaving out those the filter does not want.
    static std::vector<UINT> messages(std::initializer_list<UINT> wanted = {}) {
        std::vector<UINT> result;
        for (const Received& r : received())
            if (wanted.size() == 0 || std::find(wanted.begin(), wanted.end(), r.message) != wanted.end())
                result.push_back(r.message);
        return result;
    }

    static std::vector<Received>& received() {
        static std::vector<Received> log;
        return log;
    }

    static LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        received().push_back({window, message, wParam, lParam, desktop::backend().nowMs()});
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HeadlessBackend backend;
};
