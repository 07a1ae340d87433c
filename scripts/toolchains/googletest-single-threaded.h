// Included first into every file of GoogleTest when scripts/windows-common.sh builds it for
// Windows without thread support (GTEST_IS_THREADSAFE=0; with it, every test program would
// start a thread of GoogleTest's, which wine may catch still starting when the program ends,
// and then kills the process with SIGSEGV). Its Windows death tests keep their process and
// pipe handles in AutoHandle, a class GoogleTest declares only with thread support: this is
// that handle owner for such a build.
#pragma once

#include <windows.h>

namespace testing {
namespace internal {

class AutoHandle {
public:
    typedef void* Handle;
    AutoHandle() = default;
    explicit AutoHandle(Handle handle) : m_handle(handle) {}
    ~AutoHandle() { Reset(); }
    AutoHandle(const AutoHandle&) = delete;
    AutoHandle& operator=(const AutoHandle&) = delete;

    Handle Get() const { return m_handle; }
    void Reset() { Reset(INVALID_HANDLE_VALUE); }
    // Closes the handle held before, unless it is the new one or no handle at all (Windows
    // calls spell "none" either way).
    void Reset(Handle handle) {
        if (handle == m_handle) return;
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    Handle m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace internal
}  // namespace testing
