// A private X display for the window tests: Xvfb on a display number it picks itself, its
// screen kept in a file, so a test reads the pixels a person would see (the pointer too:
// Xvfb draws it into the screen). Input comes from xdotool, like a person's. Every wait
// has a time limit, so a missing window fails a test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace viewtest {

// Leaks of the window system's libraries, theirs and not ours, as LeakSanitizer
// suppressions: the session bus connection SDL makes at its start.
inline const char* const WindowSystemLeaks = "leak:libdbus-1.so\n";

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// Waits for a child, killing it once timeoutMs have passed. Its exit status, or -1 when it
// had to be killed or did not end normally.
inline int reap(pid_t child, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program found on the PATH with every signal unblocked and at its default, its
// standard output on outputFd (or /dev/null when -1), its standard error on errorFd (or
// the test's own when -1). Descriptors without close-on-exec stay open in the child.
inline pid_t spawn(const std::vector<std::string>& arguments, int outputFd = -1, int errorFd = -1) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errorFd >= 0) posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Runs a program to its end (at most timeoutMs); its exit status, or -1. Its standard
// output goes to output when given.
inline int run(const std::vector<std::string>& arguments, std::string* output = nullptr, int timeoutMs = 10000) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t child = spawn(arguments, out[1]);
    close(out[1]);
    if (child < 0) {
        close(out[0]);
        return -1;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string read;
    for (;;) {
        pollfd ready = {out[0], POLLIN, 0};
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0 || poll(&ready, 1, left) <= 0) break;
        char buffer[4096];
        const ssize_t count = ::read(out[0], buffer, sizeof buffer);
        if (count <= 0) break;
        read.append(buffer, static_cast<size_t>(count));
    }
    close(out[0]);
    if (output) *output = read;
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    return reap(child, std::max(left, 0));
}

// Polls until done() holds or timeoutMs pass; returns done()'s last answer.
inline bool eventually(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The screen's pixels as 0xRRGGBB, rows top first.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<size_t>(y) * width + x] : 0;
    }
};

// Two colours alike within a few steps per channel: a renderer may round 5- and 6-bit
// channels to 8 bits a step off the exact widening.
inline bool near(uint32_t a, uint32_t b, int steps = 8) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > steps) return false;
    return true;
}

// The up-arrow as the backend draws it: 'X' black, '.' white, ' ' clear; hot spot (7, 0).
const char* const UpArrow[] = {
    "       X        ", "      X.X       ", "     X...X      ", "    X.....X     ", "   X.......X    ",
    "  X.........X   ", " X...........X  ", "XXXXXX...XXXXXX ", "     X...X      ", "     X...X      ",
    "     X...X      ", "     X...X      ", "     X...X      ", "     X...X      ", "     X...X      ",
    "     X...X      ", "     X...X      ", "     X...X      ", "     X...X      ", "     XXXXX      ",
};

// How many pixels around the pointer differ from the up-arrow's black and white ones.
inline int upArrowMisses(const Screen& screen, int pointerX, int pointerY) {
    int misses = 0;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 16; ++column) {
            const char pixel = UpArrow[row][column];
            if (pixel == ' ') continue;
            const uint32_t expected = pixel == 'X' ? 0x000000 : 0xFFFFFF;
            misses += !near(screen.at(pointerX - 7 + column, pointerY + row), expected);
        }
    return misses;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class Xvfb {
public:
    // Why the window tests cannot run here; empty when they can.
    static std::string missingTools() {
        if (!onPath("Xvfb")) return "Xvfb is not installed (./scripts/test installs it: package xvfb)";
        if (!onPath("xdotool")) return "xdotool is not installed (./scripts/test installs it: package xdotool)";
        if (!onPath("xclip")) return "xclip is not installed (./scripts/test installs it: package xclip)";
        return "";
    }

    // Starts a width x height screen with a black root window. DISPLAY is set to it for the
    // test and every program the test starts; WAYLAND_DISPLAY is cleared.
    bool start(int width, int height, std::string& reason) {
        m_folder = fs::path(testing::TempDir()) / ("xvfb-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            reason = "no pipe";
            return false;
        }
        // Xvfb writes its display number on this descriptor once it takes clients.
        const int childEnd = fcntl(ready[1], F_DUPFD, 10);
        close(ready[1]);
        m_pid = spawn({"Xvfb", "-displayfd", std::to_string(childEnd), "-screen", "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x24", "-fbdir", m_folder.string(),
                       "-nolisten", "tcp", "-br", "-noreset"});
        close(childEnd);
        std::string number;
        const auto end = Clock::now() + std::chrono::seconds(15);
        while (m_pid > 0 && number.find('\n') == std::string::npos && Clock::now() < end) {
            pollfd readable = {ready[0], POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char c;
            if (::read(ready[0], &c, 1) != 1) break;
            number += c;
        }
        close(ready[0]);
        if (number.find('\n') == std::string::npos) {
            reason = "Xvfb did not start";
            return false;
        }
        m_display = ":" + number.substr(0, number.find('\n'));
        setenv("DISPLAY", m_display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        return true;
    }

    ~Xvfb() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            reap(m_pid, 5000);
        }
        unsetenv("DISPLAY");
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Reads the screen file: an XWD picture, big-endian header words, 32-bit pixels.
    bool read(Screen& screen) const {
        std::ifstream file(m_folder / "Xvfb_screen0", std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto word = [&](size_t index) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + index * 4;
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        };
        if (data.size() < 100) return false;
        const uint32_t headerBytes = word(0), width = word(4), height = word(5), byteOrder = word(7);
        const uint32_t bitsPerPixel = word(11), rowBytes = word(12), colours = word(19);
        const size_t start = headerBytes + size_t(colours) * 12;
        if (bitsPerPixel != 32 || start + size_t(rowBytes) * height > data.size()) return false;
        screen.width = static_cast<int>(width);
        screen.height = static_cast<int>(height);
        screen.pixels.resize(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + start + size_t(y) * rowBytes + x * 4;
                const uint32_t value = byteOrder == 0 ? (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]
                                                      : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
                screen.pixels[size_t(y) * width + x] = value & 0xFFFFFF;
            }
        }
        return true;
    }

    // Reads the screen until check() accepts it; false after timeoutMs.
    bool waitForScreen(const std::function<bool(const Screen&)>& check, Screen& screen, int timeoutMs = 10000) const {
        return eventually([&] { return read(screen) && check(screen); }, timeoutMs);
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
    fs::path m_folder;
};

// xdotool on the test's display; true when it succeeded.
inline bool xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command, output) == 0;
}

// Waits for the top-level window with exactly this title and reads where it is.
inline bool findWindow(const std::string& title, Geometry& geometry, std::string* id = nullptr, int timeoutMs = 10000) {
    std::string found;
    std::string pattern = "^";
    for (char c : title) pattern += std::string(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' ? "" : "\\") + c;
    pattern += "$";
    if (!eventually([&] { return xdotool({"search", "--name", pattern}, &found) && !found.empty(); }, timeoutMs))
        return false;
    const std::string window = found.substr(0, found.find('\n'));
    std::string shell;
    if (!xdotool({"getwindowgeometry", "--shell", window}, &shell)) return false;
    std::stringstream lines(shell);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") geometry.x = value;
        else if (name == "Y") geometry.y = value;
        else if (name == "WIDTH") geometry.width = value;
        else if (name == "HEIGHT") geometry.height = value;
    }
    if (id) *id = window;
    return true;
}

inline bool movePointer(int x, int y) { return xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

}  // namespace viewtest
