// The SDL2 backend under Xvfb, driven like `kelmira view` drives it: a desktop window
// that records its messages, its area shown in a real window, real input from xdotool.
#include "ViewXvfb.h"

#ifdef KELMIRA_HAVE_SDL2

#include "platform/Desktop.h"
#include "platform/SdlBackend.h"

#include <sys/resource.h>

#include <atomic>

using namespace viewtest;

namespace {

constexpr int AreaLeft = 8, AreaTop = 8, AreaWidth = 32, AreaHeight = 16, Scale = 3;

struct Recorded {
    UINT message;
    WPARAM wParam;
    int x, y;       // client coordinates of mouse messages
    bool control;   // GetAsyncKeyState(VK_CONTROL) while a key message was handled
};

std::vector<Recorded> recorded;
std::atomic<int> timerTicks{0};

// Every pixel of the area differs from every other: red counts columns, green rows, and
// blue alternates like a chessboard, so a shifted, mirrored or blurred picture shows.
uint16_t patternPixel(int x, int y) {
    return static_cast<uint16_t>((x << 11) | ((y * 4) << 5) | ((x + y) % 2 ? 0x1F : 0));
}

void paintPattern(HWND window) {
    std::vector<uint16_t> pixels(AreaWidth * AreaHeight);
    for (int y = 0; y < AreaHeight; ++y)
        for (int x = 0; x < AreaWidth; ++x) pixels[y * AreaWidth + x] = patternPixel(x, y);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateBitmap(AreaWidth, AreaHeight, 1, 16, pixels.data());
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(dc, 0, 0, AreaWidth, AreaHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(window, &paint);
}

// Records what arrives; over the left half of the area the cursor is the up-arrow, as
// over a link.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: paintPattern(window); return 0;
    case WM_TIMER: ++timerTicks; return 0;
    case WM_SETCURSOR: return 0;
    default: break;
    }
    recorded.push_back({message, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                        (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0});
    if (message == WM_MOUSEMOVE)
        SetCursor(LoadCursorA(nullptr, GET_X_LPARAM(lParam) < AreaWidth / 2 ? IDC_UPARROW : IDC_ARROW));
    return 0;
}

class ViewBackendTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string missing = Xvfb::missingTools();
        ASSERT_TRUE(missing.empty()) << missing;
        std::string reason;
        ASSERT_TRUE(xvfb.start(640, 480, reason)) << reason;
        ASSERT_TRUE(backend.start(reason)) << reason;
        desktop::Config config;
        config.width = 200;
        config.height = 100;
        desktop::reset(config);
        desktop::setBackend(&backend);
        recorded.clear();
        timerTicks = 0;
        WNDCLASSA windowClass = {};
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.lpszClassName = "ViewBackendArea";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "ViewBackendArea", "", WS_OVERLAPPEDWINDOW, AreaLeft, AreaTop, AreaWidth,
                                 AreaHeight, nullptr, nullptr, nullptr, nullptr);
        SetFocus(window);
        InvalidateRect(window, nullptr, FALSE);
        ASSERT_TRUE(backend.open("Backend test", {AreaLeft, AreaTop, AreaLeft + AreaWidth, AreaTop + AreaHeight},
                                 Scale, reason))
            << reason;
        ASSERT_TRUE(findWindow("Backend test", shown));
    }

    void TearDown() override {
        desktop::reset();
        desktop::setBackend(nullptr);
    }

    // The driver's loop (messages, picture, sleep until input or a timer) until done() or
    // timeoutMs. It wakes at least every 50 ms, so done() may watch the screen file.
    bool loopUntil(const std::function<bool()>& done, uint64_t timeoutMs = 10000) {
        const uint64_t end = backend.nowMs() + timeoutMs;
        for (;;) {
            desktop::pumpMessages();
            backend.present();
            if (done()) return true;
            const uint64_t now = backend.nowMs();
            if (now >= end) return false;
            uint64_t due = std::min(end, now + 50), timerDue;
            if (desktop::nextTimerDue(timerDue)) due = std::min(due, timerDue);
            backend.waitForInput(SdlBackend::Until::Time, due);
        }
    }

    // The first recorded message of a kind after the first `from` records.
    const Recorded* firstOf(UINT message, size_t from) const {
        for (size_t i = from; i < recorded.size(); ++i)
            if (recorded[i].message == message) return &recorded[i];
        return nullptr;
    }

    std::string describe(size_t from) const {
        std::ostringstream text;
        for (size_t i = from; i < recorded.size(); ++i)
            text << " 0x" << std::hex << recorded[i].message << std::dec << "(" << recorded[i].wParam << ", "
                 << recorded[i].x << ", " << recorded[i].y << (recorded[i].control ? ", ctrl)" : ")");
        return text.str();
    }

    // Where a pixel of the area shows on the X screen, at the middle of its square.
    int screenX(int areaX) const { return shown.x + areaX * Scale + Scale / 2; }
    int screenY(int areaY) const { return shown.y + areaY * Scale + Scale / 2; }

    Xvfb xvfb;  // outlives the backend's connection to it
    SdlBackend backend;
    HWND window = nullptr;
    Geometry shown;
};

TEST_F(ViewBackendTest, ShowsTheAreaEnlargedWithSharpPixels) {
    EXPECT_EQ(shown.width, AreaWidth * Scale);
    EXPECT_EQ(shown.height, AreaHeight * Scale);
    movePointer(0, 0);  // keep the cursor off the picture
    // Every screen pixel of the area is a Scale x Scale square of its own colour.
    std::string wrong;
    auto sharp = [&](const Screen& screen) {
        for (int y = 0; y < AreaHeight * Scale; ++y)
            for (int x = 0; x < AreaWidth * Scale; ++x) {
                const COLORREF colour = desktop::pixelToColor(patternPixel(x / Scale, y / Scale));
                const uint32_t expected = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
                const uint32_t seen = screen.at(shown.x + x, shown.y + y);
                if (near(seen, expected)) continue;
                std::ostringstream where;
                where << "window pixel (" << x << ", " << y << ") is " << std::hex << seen << ", not " << expected;
                wrong = where.str();
                return false;
            }
        return true;
    };
    Screen screen;
    EXPECT_TRUE(loopUntil([&] { return xvfb.read(screen) && sharp(screen); })) << wrong;
}

TEST_F(ViewBackendTest, FittingScaleIsTheLargestThatFitsUpToTheLimit) {
    struct Case { int width, height, largest, scale; };
    const Case cases[] = {{200, 150, 3, 3}, {300, 200, 3, 2}, {100, 100, 8, 4}, {100, 100, 3, 3}, {700, 100, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " on 640 x 480");
        EXPECT_EQ(backend.fittingScale(c.width, c.height, c.largest), c.scale);
    }
}

TEST_F(ViewBackendTest, MouseAndKeysBecomeTheDesktopsMessages) {
    ASSERT_TRUE(loopUntil([] { return true; }));
    struct Step {
        std::vector<std::string> xdotool;
        UINT message;
        WPARAM wParam;
        int x, y;
        bool control;
    };
    // Window pixels map to area pixels by dividing by the scale.
    const Step steps[] = {
        {{"mousemove", std::to_string(shown.x + 10 * Scale + 2), std::to_string(shown.y + 5 * Scale)}, WM_MOUSEMOVE, 0, 10, 5, false},
        {{"mousedown", "1"}, WM_LBUTTONDOWN, MK_LBUTTON, 10, 5, false},
        {{"mousemove", std::to_string(screenX(20)), std::to_string(screenY(8))}, WM_MOUSEMOVE, MK_LBUTTON, 20, 8, false},
        {{"mouseup", "1"}, WM_LBUTTONUP, 0, 20, 8, false},
        {{"mousedown", "3"}, WM_RBUTTONDOWN, MK_RBUTTON, 20, 8, false},
        {{"mousemove", std::to_string(screenX(21)), std::to_string(screenY(9))}, WM_MOUSEMOVE, MK_RBUTTON, 21, 9, false},
        {{"mouseup", "3"}, WM_RBUTTONUP, 0, 21, 9, false},
        {{"mousedown", "2"}, WM_MBUTTONDOWN, MK_MBUTTON, 21, 9, false},
        {{"mouseup", "2"}, WM_MBUTTONUP, 0, 21, 9, false},
        {{"key", "Escape"}, WM_KEYDOWN, VK_ESCAPE, 0, 0, false},
        {{"key", "F12"}, WM_KEYDOWN, VK_F12, 0, 0, false},
        {{"key", "a"}, WM_KEYDOWN, 'A', 0, 0, false},
        {{"key", "Up"}, WM_KEYDOWN, VK_UP, 0, 0, false},
        {{"keydown", "ctrl"}, WM_KEYDOWN, VK_CONTROL, 0, 0, true},
        {{"key", "Left"}, WM_KEYDOWN, VK_LEFT, 0, 0, true},
        {{"keyup", "ctrl"}, WM_KEYUP, VK_CONTROL, 0, 0, false},
        {{"key", "Right"}, WM_KEYDOWN, VK_RIGHT, 0, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.xdotool[0] + " " + step.xdotool[1]);
        const size_t before = recorded.size();
        const bool mouse = step.message != WM_KEYDOWN && step.message != WM_KEYUP;
        auto arrived = [&] {
            for (size_t i = before; i < recorded.size(); ++i) {
                const Recorded& r = recorded[i];
                if (r.message == step.message && r.wParam == step.wParam && r.control == step.control &&
                    (!mouse || (r.x == step.x && r.y == step.y)))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(xdotool(step.xdotool));
        EXPECT_TRUE(loopUntil(arrived, 5000)) << "arrived instead:" << describe(before);
    }
    // Leaving the window leaves the area too: the desktop's cursor goes to the page around it.
    ASSERT_TRUE(movePointer(0, 0));
    POINT cursor = {};
    EXPECT_TRUE(loopUntil([&] { return GetCursorPos(&cursor) && cursor.x == AreaLeft - 1 && cursor.y == AreaTop - 1; }))
        << "cursor at " << cursor.x << ", " << cursor.y;
}

TEST_F(ViewBackendTest, DoubleClicksFollowTheDesktopsRuleAndTheClassStyle) {
    struct Case { UINT style; std::vector<UINT> messages; int x; };
    const Case cases[] = {
        {CS_DBLCLKS, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, 5},
        {0, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style ? "with CS_DBLCLKS" : "without CS_DBLCLKS");
        SetClassLongA(window, GCL_STYLE, static_cast<LONG>(c.style));
        ASSERT_TRUE(movePointer(screenX(c.x), screenY(8)));
        ASSERT_TRUE(loopUntil([&] { return firstOf(WM_MOUSEMOVE, 0) && recorded.back().x == c.x; }));
        recorded.clear();
        ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}));
        std::vector<UINT> buttons;
        loopUntil([&] {
            buttons.clear();
            for (const Recorded& r : recorded)
                if (r.message != WM_MOUSEMOVE) buttons.push_back(r.message);
            return buttons.size() >= c.messages.size();
        });
        EXPECT_EQ(buttons, c.messages);
    }
}

TEST_F(ViewBackendTest, CursorShapesAreRealCursors) {
    Screen screen;
    // Over the left half the window asks for the up-arrow, which the screen then shows.
    ASSERT_TRUE(movePointer(screenX(4), screenY(2)));
    EXPECT_TRUE(loopUntil([&] { return xvfb.read(screen) && upArrowMisses(screen, screenX(4), screenY(2)) == 0; }))
        << upArrowMisses(screen, screenX(4), screenY(2)) << " pixels differ from the up-arrow";
    EXPECT_EQ(desktop::cursorShape(), desktop::CursorShape::UpArrow);
    // Over the right half it asks for the arrow: the up-arrow goes.
    ASSERT_TRUE(movePointer(screenX(24), screenY(2)));
    EXPECT_TRUE(loopUntil([&] {
        return desktop::cursorShape() == desktop::CursorShape::Arrow && xvfb.read(screen) &&
               upArrowMisses(screen, screenX(24), screenY(2)) > 50;
    }));
}

TEST_F(ViewBackendTest, RealClockDrivesTimersAndWaitingTakesNoProcessorTime) {
    SetTimer(window, 7, 50, nullptr);
    auto processorMs = [] {
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const double before = processorMs();
    const uint64_t start = backend.nowMs();
    loopUntil([&] { return backend.nowMs() - start >= 1000; }, 2000);
    const double used = processorMs() - before;
    // 1000 ms of a 50 ms timer; the loop also wakes every 50 ms for its checks.
    EXPECT_GE(timerTicks, 15);
    EXPECT_LE(timerTicks, 21);
    // A loop that spun while waiting would burn most of the second.
    EXPECT_LT(used, 250.0) << "ms of processor time while idle";
}

TEST_F(ViewBackendTest, MessageBoxIsADialogWithTheTitle) {
    ASSERT_TRUE(loopUntil([] { return true; }));
    std::string title;
    std::atomic<bool> answered{false};
    // The dialog blocks this thread until it is answered, so a helper finds it on the
    // screen (anything drawn outside the viewer's window on the black root), reads its
    // title, and answers it with Return.
    std::thread person([&] {
        Screen screen;
        int left = 0, top = 0, right = -1, bottom = -1;
        auto dialogShown = [&](const Screen& s) {
            left = s.width, top = s.height, right = -1, bottom = -1;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const bool inViewer = x >= shown.x && x < shown.x + shown.width && y >= shown.y &&
                                          y < shown.y + shown.height;
                    if (inViewer || s.at(x, y) == 0) continue;
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
            return right - left > 50 && bottom - top > 30;
        };
        if (!xvfb.waitForScreen(dialogShown, screen, 15000)) {
            std::fprintf(stderr, "the dialog never showed; ending the test rather than waiting forever\n");
            std::_Exit(1);
        }
        movePointer((left + right) / 2, (top + bottom) / 2);
        std::string location, dialog;
        xdotool({"getmouselocation", "--shell"}, &location);
        const size_t at = location.find("WINDOW=");
        if (at != std::string::npos) dialog = location.substr(at + 7, location.find('\n', at) - at - 7);
        xdotool({"getwindowname", dialog}, &title);
        if (!title.empty() && title.back() == '\n') title.pop_back();
        xdotool({"windowfocus", dialog});
        xdotool({"key", "Return"});
        if (!eventually([&] { return answered.load(); })) {
            std::fprintf(stderr, "Return did not answer the dialog; ending the test rather than waiting forever\n");
            std::_Exit(1);
        }
    });
    EXPECT_EQ(backend.messageBox(window, "Error, cannot start Kelmira 95.\n", "ERROR", MB_OK), IDOK);
    answered = true;
    person.join();
    EXPECT_EQ(title, "ERROR");
}

}  // namespace

#endif
