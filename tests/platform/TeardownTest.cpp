// The desktop outlives every caller: objects with static storage made before the first
// platform call (a host's browser stand-in, say) are destroyed after everything made later,
// and their destructors still stop timers and remove properties.
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

#if GTEST_HAS_DEATH_TEST
LRESULT CALLBACK quietProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}
#endif

// Tidies its window up at exit, as a plug-in's NPP_Destroy does.
struct LateCaller {
    HWND window = nullptr;
    ~LateCaller() {
        if (!window) return;
        KillTimer(window, 1);
        RemovePropA(window, "instance->pdata");
        DestroyWindow(window);
    }
};

}  // namespace

TEST(PlatformTeardown, CallsFromStaticDestructorsAtExitFindTheDesktop) {
#if !GTEST_HAS_DEATH_TEST
    GTEST_SKIP() << "needs a fresh process, which this target cannot start";
#else
    // A fresh process, so that the caller exists before the desktop does.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static LateCaller caller;
            WNDCLASSA windowClass = {};
            windowClass.lpfnWndProc = quietProcedure;
            windowClass.lpszClassName = "late";
            RegisterClassA(&windowClass);
            caller.window = CreateWindowExA(0, "late", "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                            nullptr, nullptr);
            SetTimer(caller.window, 1, 50, nullptr);
            SetPropA(caller.window, "instance->pdata", &caller);
            std::exit(caller.window ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
#endif
}
