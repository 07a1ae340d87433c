/*
 * Checks how the headless desktop delivers window messages: queue order, painting, timers, mouse
 * and keyboard input, capture, focus, properties and destruction, with a few smaller calls at the
 * end. A typical test makes windows whose procedure logs what it receives, stages input or posts
 * messages, lets desktop::pumpMessages or desktop::runFor deliver them, and compares the log. Sent
 * messages reach the log without a pump, queued ones only through it. Time is the backend's and is
 * moved on by waitUntil or runFor, so timer tests can expect exact times. The log is shared by all
 * windows, so tests clear it between phases.
 */
#include "DesktopFixture.h"

namespace {

using MessagesTest = DesktopTest;

TEST_F(MessagesTest, PaintComesAfterQueuedMessagesAndCoalesces) {
    HWND window = makeWindow("plain", 0, 0, 0, 100, 50);
    RECT first = {10, 10, 20, 20}, second = {30, 5, 40, 15};
    // Invalidated before either post, yet its paint must arrive last: WM_PAINT is produced once no
    // queued message is left.
    InvalidateRect(window, &first, FALSE);
    PostMessageA(window, WM_USER, 1, 0);
    InvalidateRect(window, &second, FALSE);
    PostMessageA(window, WM_USER, 2, 0);

    PAINTSTRUCT painted = {};
    // Captures nothing, so that the unary plus below can turn it into a plain function pointer.
    // That is why it reaches the local PAINTSTRUCT through a window property.
    auto paintingProcedure = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        received().push_back({w, m, wp, lp, 0});
        if (m != WM_PAINT) return 0;
        PAINTSTRUCT* out = reinterpret_cast<PAINTSTRUCT*>(GetPropA(w, "out"));
        BeginPaint(w, out);
        EndPaint(w, out);
        return 0;
    };
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+paintingProcedure));
    // Must be set before the pump runs, because the paint writes through this pointer.
    SetPropA(window, "out", &painted);

    // The pump returns how many messages it delivered: two posted ones and a single paint.
    EXPECT_EQ(desktop::pumpMessages(), 3);
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_USER, WM_USER, WM_PAINT}));
    // One paint covers both invalidated rectangles.
    EXPECT_EQ(painted.rcPaint.left, 10);
    // The box around both rectangles: top is the smaller of 10 and 5, right the larger of 20 and
    // 40, bottom the larger of 20 and 15.
    EXPECT_EQ(painted.rcPaint.top, 5);
    EXPECT_EQ(painted.rcPaint.right, 40);
    EXPECT_EQ(painted.rcPaint.bottom, 20);
    EXPECT_EQ(desktop::pumpMessages(), 0);  // BeginPaint validated
}

TEST_F(MessagesTest, UpdateWindowPaintsAtOnceOnlyWhenInvalid) {
    HWND window = makeWindow("plain", 0, 0, 0, 100, 50);
    // A new window has nothing to repaint, so this call sends no message.
    UpdateWindow(window);
    EXPECT_TRUE(messages().empty());
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(messages(), std::vector<UINT>{WM_PAINT});  // sent, not queued
    EXPECT_EQ(desktop::pumpMessages(), 0);               // DefWindowProcA validated it
}

TEST_F(MessagesTest, WindowThatNeverValidatesDoesNotHangThePump) {
    HWND window = makeWindow("plain", 0, 0, 0, 10, 10);
    // Answers every message with 0 and never calls BeginPaint or DefWindowProcA, so the window
    // stays invalid and another WM_PAINT is always due.
    SetWindowLongPtrA(window, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }));
    InvalidateRect(window, nullptr, FALSE);
    // The pump has to give up by itself; -1 sets that apart from a count of delivered messages.
    EXPECT_EQ(desktop::pumpMessages(), -1);
}

TEST_F(MessagesTest, TimersFireWhenDueWithTheirIdAndPeriod) {
    HWND window = makeWindow("plain", 0, 0, 0, 10, 10);
    SetTimer(window, 1, 500, nullptr);
    SetTimer(window, 2, 50, nullptr);
    ASSERT_TRUE(desktop::runFor(1000));
    std::vector<uint64_t> timer1, timer2;
    for (const Received& r : received())
        if (r.message == WM_TIMER) (r.wParam == 1 ? timer1 : timer2).push_back(r.timeMs);
    // The end of the run is included: the 500 ms timer fires at 500 and at 1000 exactly, and the
    // 50 ms one 1000 / 50 = 20 times.
    EXPECT_EQ(timer1, (std::vector<uint64_t>{500, 1000}));
    ASSERT_EQ(timer2.size(), 20u);
    EXPECT_EQ(timer2.front(), 50u);
    EXPECT_EQ(timer2.back(), 1000u);
    EXPECT_EQ(backend.nowMs(), 1000u);

    KillTimer(window, 2);
    received().clear();
    // The clock stands at 1000, so timer 1 is next due at 1500, the very end of this run. Timer 2
    // would have added ten messages had it not been killed.
    ASSERT_TRUE(desktop::runFor(500));
    EXPECT_EQ(messages(), std::vector<UINT>{WM_TIMER});
    EXPECT_EQ(received()[0].wParam, 1u);
}

TEST_F(MessagesTest, TimerLeftUnservedHasOnePendingMessage) {
    HWND window = makeWindow("plain", 0, 0, 0, 10, 10);
    SetTimer(window, 7, 50, nullptr);
    backend.waitUntil(1000);  // twenty periods pass with nobody looking
    EXPECT_EQ(desktop::pumpMessages(), 1);
    EXPECT_EQ(received()[0].wParam, 7u);
    uint64_t due = 0;
    // Missed periods are not made up: after the one message served at 1000, the next is due a
    // single period later.
    ASSERT_TRUE(desktop::nextTimerDue(due));
    EXPECT_EQ(due, 1050u);

    // Killing a timer takes its pending message away too.
    backend.waitUntil(1100);
    KillTimer(window, 7);
    EXPECT_EQ(desktop::pumpMessages(), 0);
}

TEST_F(MessagesTest, DoubleClickNeedsTheClassStyle) {
    struct Case { UINT classStyle; uint64_t gapMs; std::vector<UINT> expected; };
    const Case cases[] = {
        {0, 0, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {CS_DBLCLKS, 0, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {CS_DBLCLKS, 600, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},  // too slow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.classStyle << " after " << c.gapMs);
        // Each case needs a new desktop: registering "clicked" a second time would be refused and
        // the first case's class style would stay in force. This also clears the log.
        SetUp();
        makeWindow("clicked", c.classStyle, 0, 0, 100, 100);
        desktop::moveMouse(10, 10);
        desktop::pressButton(desktop::Button::Left);
        desktop::releaseButton(desktop::Button::Left);
        backend.waitUntil(backend.nowMs() + c.gapMs);
        desktop::pressButton(desktop::Button::Left);
        desktop::releaseButton(desktop::Button::Left);
        desktop::pumpMessages();
        // The filter leaves out the messages caused by moving the mouse. A double click takes the
        // place of the second WM_LBUTTONDOWN and is not added to it.
        EXPECT_EQ(messages({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}), c.expected);
    }
}

TEST_F(MessagesTest, ClassStyleChangesEveryWindowOfTheClass) {
    HWND first = makeWindow("shared", 0, 0, 0, 50, 50);
    // The second registration of "shared" is refused, so both windows belong to the one class.
    HWND second = makeWindow("shared", 0, 100, 0, 50, 50);
    // The style is read first and the new bit added to it, so the other class styles are kept.
    SetClassLongA(first, GCL_STYLE, static_cast<LONG>(GetClassLongA(first, GCL_STYLE) | CS_DBLCLKS));
    EXPECT_EQ(GetClassLongA(second, GCL_STYLE) & CS_DBLCLKS, CS_DBLCLKS);
}

TEST_F(MessagesTest, MouseMovesCarryButtonsAndClientCoordinates) {
    HWND top = makeWindow("page", 0, 0, 0, 400, 300);
    HWND child = makeWindow("area", 0, 20, 30, 100, 100, top);
    desktop::moveMouse(25, 40);  // (5, 10) in the child
    desktop::pressButton(desktop::Button::Right);
    desktop::pressKey(VK_CONTROL);
    // Comes after the button and the key went down, so this move should carry both flags.
    desktop::moveMouse(26, 41);
    desktop::pumpMessages();

    std::vector<Received> moves;
    for (const Received& r : received())
        if (r.message == WM_SETCURSOR || r.message == WM_MOUSEMOVE) moves.push_back(r);
    // Two moves at two messages each, WM_SETCURSOR before WM_MOUSEMOVE, which puts the moves
    // themselves at index 1 and 3.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].message, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(moves[0].window, child);
    EXPECT_EQ(LOWORD(moves[0].lParam), HTCLIENT);
    EXPECT_EQ(moves[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    // The flags are those of the moment the mouse moved, not of delivery: the pump ran only after
    // both presses, yet this move shows none.
    EXPECT_EQ(moves[1].wParam, 0u);
    EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), 5);
    EXPECT_EQ(GET_Y_LPARAM(moves[1].lParam), 10);
    EXPECT_EQ(moves[3].wParam, MK_RBUTTON | MK_CONTROL);
    EXPECT_EQ(GET_X_LPARAM(moves[3].lParam), 6);
    // The top bit means the key is down now; Control was pressed and not released.
    EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    POINT cursor;
    GetCursorPos(&cursor);
    // The cursor position is in screen coordinates, unlike the client coordinates in the messages.
    EXPECT_EQ(cursor.x, 26);
    EXPECT_EQ(cursor.y, 41);
}

TEST_F(MessagesTest, CapturedMouseGoesToTheCapturingWindowWithoutSetCursor) {
    HWND top = makeWindow("page", 0, 0, 0, 400, 300);
    HWND child = makeWindow("area", 0, 20, 30, 100, 100, top);
    SetCapture(child);
    EXPECT_EQ(GetCapture(), child);
    desktop::moveMouse(5, 5);  // over the page, outside the child
    desktop::pumpMessages();
    ASSERT_EQ(messages(), std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(received()[0].window, child);
    // Client coordinates may be negative under capture: 5 - 20 = -15 and 5 - 30 = -25. They need
    // the signed macros, as LOWORD would read -15 as 65521.
    EXPECT_EQ(GET_X_LPARAM(received()[0].lParam), -15);
    EXPECT_EQ(GET_Y_LPARAM(received()[0].lParam), -25);

    // From here on the position decides again: (6, 6) is outside the child, so the page gets the
    // move, and WM_SETCURSOR is sent once more.
    ReleaseCapture();
    received().clear();
    desktop::moveMouse(6, 6);
    desktop::pumpMessages();
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
    EXPECT_EQ(received()[0].window, top);
}

TEST_F(MessagesTest, KeysGoToTheFocusWindow) {
    HWND window = makeWindow("plain", 0, 0, 0, 10, 10);
    desktop::pressKey(VK_LEFT);  // no focus yet: nobody hears it
    SetFocus(window);
    desktop::pressKey('A');
    desktop::releaseKey('A');
    desktop::pumpMessages();
    // Exactly these two: the earlier VK_LEFT was dropped and not kept for the window that gained
    // the focus later, and neither SetFocus nor the letter key adds a message to the log.
    ASSERT_EQ(messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(received()[0].wParam, static_cast<WPARAM>('A'));
}

TEST_F(MessagesTest, SubclassingChainsToThePreviousProcedure) {
    HWND window = makeWindow("plain", 0, 0, 0, 10, 10);
    // Static, because the lambda has to become a plain function pointer and so cannot capture
    // locals.
    static WNDPROC previous;
    static int seen;
    // Statics survive a repeated run of the test in one process, so the count is reset by hand.
    seen = 0;
    auto subclass = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        ++seen;
        return CallWindowProcA(previous, w, m, wp, lp);
    };
    // The call returns the procedure it replaces. That must be stored before any message is
    // delivered, since the subclass calls through it.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+subclass)));
    EXPECT_EQ(previous, &DesktopTest::recordingProcedure);
    PostMessageA(window, WM_USER, 0, 0);
    desktop::pumpMessages();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(messages(), std::vector<UINT>{WM_USER});

    SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(previous));
}

TEST_F(MessagesTest, PropertiesAndDestruction) {
    HWND top = makeWindow("page", 0, 0, 0, 100, 100);
    HWND child = makeWindow("area", 0, 10, 10, 50, 50, top);
    int record = 0;
    EXPECT_TRUE(SetPropA(child, "instance->pdata", &record));
    EXPECT_EQ(GetPropA(child, "instance->pdata"), &record);
    EXPECT_EQ(RemovePropA(child, "instance->pdata"), &record);
    EXPECT_EQ(GetPropA(child, "instance->pdata"), nullptr);

    // The timer, the capture and a queued message are left on the child so that its destruction
    // has all three to clear.
    SetTimer(child, 1, 10, nullptr);
    SetCapture(child);
    PostMessageA(child, WM_USER, 0, 0);
    EXPECT_TRUE(DestroyWindow(top));  // takes the child with it
    // Both are sent from within DestroyWindow, with no pump running, and the first one logged is
    // the child's.
    EXPECT_EQ(messages(), (std::vector<UINT>{WM_DESTROY, WM_DESTROY}));
    EXPECT_EQ(received()[0].window, child);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(GetCapture(), nullptr);
    // A destroyed handle is refused by later calls, which report failure.
    EXPECT_FALSE(SetPropA(child, "x", &record));
    EXPECT_FALSE(InvalidateRect(child, nullptr, FALSE));
    // Long enough for ten periods of the 10 ms timer, had it survived.
    EXPECT_TRUE(desktop::runFor(100));
    EXPECT_EQ(messages().size(), 2u);  // neither the queued message nor the timer arrives
}

TEST_F(MessagesTest, CoordinatesOfAChildWindow) {
    HWND top = makeWindow("page", 0, 100, 50, 400, 300);
    HWND child = makeWindow("area", 0, 8, 8, 320, 240, top);
    RECT client;
    ASSERT_TRUE(GetClientRect(child, &client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    POINT point = {1, 2};
    // Adds the origins of the child and its parent: 100 + 8 + 1 = 109 and 50 + 8 + 2 = 60. The
    // top-level window's frame adds no offset.
    ClientToScreen(child, &point);
    EXPECT_EQ(point.x, 109);
    EXPECT_EQ(point.y, 60);
    ScreenToClient(child, &point);
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.y, 2);
}

TEST_F(MessagesTest, CursorShapeIsRecorded) {
    EXPECT_EQ(desktop::cursorShape(), desktop::CursorShape::Arrow);
    SetCursor(LoadCursorA(nullptr, IDC_UPARROW));
    EXPECT_EQ(desktop::cursorShape(), desktop::CursorShape::UpArrow);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(desktop::cursorShape(), desktop::CursorShape::Arrow);
}

TEST_F(MessagesTest, MessageBoxesAreRecordedAndAnsweredOk) {
    // The headless backend writes the box to stderr, so it is captured before the call. The box is
    // answered at once, with nobody to press a button.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Cannot start screen.\n", "ERROR", MB_OK), IDOK);
    // Caption, colon, space and text; the line break is the text's own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Cannot start screen.\n");
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].text, "Cannot start screen.\n");
}

TEST_F(MessagesTest, WsprintfFormatsWithinItsBound) {
    char buffer[2048];
    // The result counts characters without the terminating zero: 22 before the number, 8 for
    // 0.000000 and the line break make 31.
    EXPECT_EQ(wsprintfA(buffer, "Illegal ObjectRadius: %f\n", 0.0), 31);
    EXPECT_STREQ(buffer, "Illegal ObjectRadius: 0.000000\n");
    const std::string longText(3000, 'x');
    // The marks make a write past the bound visible. The buffer is larger than the bound, so such
    // a write would still land inside it.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // The 3000 characters are cut so that the terminating zero fits within the bound, which leaves
    // one fewer for text.
    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), WsprintfBufferBytes - 1);
    EXPECT_EQ(std::string(buffer), longText.substr(0, WsprintfBufferBytes - 1));
    EXPECT_EQ(buffer[WsprintfBufferBytes], '#');  // nothing written past the bound
}

}  // namespace
