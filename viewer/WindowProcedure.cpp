// The viewer's window procedure: one handler per message it takes over; every other
// message goes to the browser's own procedure of the window.
#include "camera/MainProjector.h"
#include "pixmap/Pixmap.h"
#include "plugin/Plugin.h"
#include "viewer/DynamicScenery.h"
#include "viewer/HotSpots.h"
#include "viewer/Navigation.h"
#include "viewer/Pictures.h"
#include "viewer/Redraw.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"

namespace {

constexpr UINT_PTR RedrawTimer = 1;  // every 500 ms: the filtered frame once the mouse is still
constexpr UINT_PTR SwapInTimer = 2;  // every 50 ms: one swapped-out image back into memory
const char* const LinkWindowName = "ObjectViewer";

// Screen position at the previous RedrawTimer tick. onTimer takes the mouse as still only when two
// ticks in a row find the same position.
POINT previousTimerCursor{-1, -1};

// FALSE leaves the old background unerased, as the next frame is painted over it. Several calls
// before the next WM_PAINT merge into one repaint.
void invalidate(HWND window) { InvalidateRect(window, nullptr, FALSE); }

POINT cursorInClient(HWND window) {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    return cursor;
}

// With limitToVisible the viewpoint cannot leave every sphere: a move that left them all
// is taken back.
void keepViewpointVisible() {
    static Transform3D identity;
    identity.reset();
    frame.entryAtViewpoint = viewer.scenery->findEntryAt(*viewer.camera, identity);
    // Entry 0 means that no sphere holds the camera. While one does, its position becomes the one
    // to return to, so savedViewpoint holds the last accepted place.
    if (frame.entryAtViewpoint)
        viewer.camera->getOrigin(navigation.savedViewpoint);
    else
        viewer.camera->setOrigin(navigation.savedViewpoint);
}

// BeginPaint and EndPaint run even when there is nothing to draw: they validate the window, and
// without them Windows would keep sending WM_PAINT.
LRESULT onPaint(HWND window) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    if (frame.started && viewer.camera) {
        // Must come before redraw, so that a frame is not drawn from a position that is about to
        // be taken back.
        if (viewerSettings.limitToVisible && viewer.scenery) keepViewpointVisible();
        frame.viewAtRest = false;
        redraw(window);
    }
    EndPaint(window, &paint);
    return 0;
}

// Takes the mouse as soon as the cursor is over the window, so that onMouseMove also hears of the
// move that leaves it and can let go. Windows sends no WM_SETCURSOR during a capture, so this runs
// again after the release.
LRESULT onSetCursor(HWND window) {
    if (GetCapture() != window) SetCapture(window);
    return 0;
}

LRESULT onKeyDown(HWND window, WPARAM key) {
    // A box in front of every arrow-key step would stop all keyboard navigation; a debug
    // message (a trace line of `kelmira render --trace`) says the same.
    OutputDebugStringA("Keyboard Down\n");
    // The pick is renewed and the marks cleared for every key, even one that navigation ignores. A
    // key message carries no mouse position, so the cursor is asked for.
    JpegPixmapTable* store = hotSpotStore();
    const POINT cursor = cursorInClient(window);
    hotSpots.picked = hotSpotTest(store, cursor.x, cursor.y);
    clearDrawnMarks(store);
    if (!viewer.camera) return 0;
    if (static_cast<int>(key) == PictureKey) {
        turnPicture();
        return 0;
    }
    // The top bit tells whether the key is down now; the low bit is masked off.
    const bool control = GetAsyncKeyState(VK_CONTROL) & 0x8000;
    switch (navigateKey(*viewer.camera, static_cast<int>(key), control)) {
    case KeyAction::Close:
        // Posted rather than sent, so this handler has returned before the window starts to close.
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case KeyAction::Moved:
        invalidate(window);
        break;
    case KeyAction::None:
        break;
    }
    return 0;
}

LRESULT onTimer(HWND window, WPARAM timer) {
    if (timer == RedrawTimer) {
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        if (cursor.x == previousTimerCursor.x && cursor.y == previousTimerCursor.y) {
            frame.viewAtRest = true;
            // Drawn directly, not through invalidate: onPaint would set viewAtRest back to false
            // and draw the moving view instead.
            redraw(window);
        }
        previousTimerCursor = cursor;
    } else if (timer == SwapInTimer && viewer.scenery) {
        frame.entryAtViewpoint = viewer.scenery->currentEntry();
        if (JpegPixmapTable* store = viewer.scenery->entryImageStore(frame.entryAtViewpoint)) store->swapInBest();
    }
    return 0;
}

// During a capture, moves outside the window arrive here too, so the real cursor is compared with
// the client area in screen coordinates. For a 640 by 480 client area at (100, 50) the corner is
// (740, 530): x = 740 still navigates, x = 741 releases the mouse.
LRESULT onMouseMove(HWND window, WPARAM buttons, LPARAM position) {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    RECT client{};
    GetClientRect(window, &client);
    POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
    ClientToScreen(window, &topLeft);
    ClientToScreen(window, &bottomRight);
    // The edges count as inside.
    if (cursor.x < topLeft.x || cursor.x > bottomRight.x || cursor.y < topLeft.y || cursor.y > bottomRight.y) {
        ReleaseCapture();
        return 0;
    }
    if (!viewer.camera) return 0;
    const int x = GET_X_LPARAM(position), y = GET_Y_LPARAM(position);
    MouseOutcome outcome = navigateMouse(*viewer.camera, x, y, static_cast<unsigned>(buttons));
    if (outcome.invalidate) invalidate(window);
    if (outcome.hover) {
        JpegPixmapTable* store = viewer.scenery ? viewer.scenery->entryImageStore(frame.entryAtViewpoint) : nullptr;
        // The handle is stored along with the pick, since a picked number only has meaning within
        // its own store; 0 stands for no store.
        hotSpots.storeHandle = store ? store->handle() : 0;
        hotSpots.picked = hotSpotTest(store, x, y);
    }
    return outcome.result;
}

// Follows the link of the image picked by the last hover or key press; the click's own position is
// not tested. Without a pick or a link text it returns early and the capture stays.
LRESULT onDoubleClick() {
    JpegPixmapTable* store = hotSpotStore();
    PixmapEntry* image = (store && hotSpots.picked) ? store->entry(hotSpots.picked) : nullptr;
    if (!image || !image->hasLink || !image->link || !image->link->text) return 0;
    ReleaseCapture();
    char page[WsprintfBufferBytes];
    if (linkPage(image->link->text, page, sizeof page)) NPN_GetURL(currentInstance(), page, LinkWindowName);
    return 0;
}

}  // namespace

// A message with a case of its own ends here and is not passed on to the previous procedure, so
// each handler must do all that its message requires.
LRESULT CALLBACK viewerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return onPaint(window);
    case WM_SETCURSOR:
        return onSetCursor(window);
    case WM_KEYDOWN:
        return onKeyDown(window, wParam);
    case WM_TIMER:
        return onTimer(window, wParam);
    case WM_MOUSEMOVE:
        return onMouseMove(window, wParam, lParam);
    case WM_LBUTTONDBLCLK:
        return onDoubleClick();
    default:
        if (auto* record = static_cast<PluginInstance*>(GetPropA(window, InstancePropertyName)))
            if (record->previousProcedure)
                CallWindowProcA(record->previousProcedure, window, message, wParam, lParam);
        return 0;
    }
}
