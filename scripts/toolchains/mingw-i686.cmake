# Cross-compiling for 32-bit Windows with Debian's mingw-w64: i686, with the POSIX thread model,
# whose C++ library has the std::mutex GoogleTest needs (linked statically, like the rest).
# SSE2 arithmetic instead of the x87 unit, so that floating point rounds as on x86-64 and
# the Windows build draws the same frames as the Linux one. 32-bit Windows promises only a
# 4-byte aligned stack to a function it (or a browser built by another compiler) calls, so
# every function that keeps SSE values on its stack aligns its own frame: this compiler does
# so by default when SSE is on, stated here so that it stays so (the code is the same).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
# Every program and library brings its own C and C++ runtime: nothing but system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# KELMIRA_WINDOWS_DEPS: the prefix where the scripts install libjpeg and GoogleTest built for Windows.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 ${KELMIRA_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests run under wine.
find_program(KELMIRA_WINE wine)
if(KELMIRA_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KELMIRA_WINE})
endif()
