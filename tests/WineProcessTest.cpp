// The Windows test programs run on one thread. wine kills a process with SIGSEGV when it
// ends while one of its threads is still starting, which a short test program on a
// loaded machine does now and then; GoogleTest's thread support would start one in every
// program (a watcher for the first thread that keeps per-thread results).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

namespace {

// The threads of this process, or -1 when the system cannot list them.
int threadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int threads = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
    CloseHandle(snapshot);
    return threads;
}

}  // namespace

// A failure recorded and a trace pushed from this thread: with thread support, GoogleTest
// keeps both per thread and has started its watcher by now.
TEST(WineProcess, TestsRunOnTheOnlyThread) {
    SCOPED_TRACE("a per-thread trace");
    EXPECT_NONFATAL_FAILURE(ADD_FAILURE() << "recorded for this thread", "recorded for this thread");
    EXPECT_EQ(threadsOfThisProcess(), 1);
}
