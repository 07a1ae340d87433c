// Leaps, right-button tilt and swing, left-button walking, and the arrow keys.
#include "viewer/Navigation.h"

#include <cmath>

#include "camera/Projector3D.h"
#include "viewer/ViewerSettings.h"

NavigationState navigation;

namespace {

// Virtual-key codes the viewer acts on.
constexpr int KeyEscape = 27;
constexpr int KeyLeft = 37;
constexpr int KeyUp = 38;
constexpr int KeyRight = 39;
constexpr int KeyDown = 40;
constexpr int KeyF12 = 123;

// Key steps are fixed: the configuration's kbxstep and kbystep do not change them.
constexpr float KeyTurnDegrees = 3.0f;
constexpr float KeyTiltDegrees = 2.0f;
constexpr float KeyWalk = 10.0f;

// Half a degree of tilt or swing per pixel of drag.
constexpr float DragDegreesPerPixel = 0.5f;

float clampTo(float value, float limit) { return value < -limit ? -limit : (value > limit ? limit : value); }

MouseOutcome moved(int result) {
    MouseOutcome outcome;
    outcome.result = result;
    outcome.invalidate = true;
    return outcome;
}

MouseOutcome returning(int result) {
    MouseOutcome outcome;
    outcome.result = result;
    return outcome;
}

void leap(Projector3D& camera, float distance) { camera.moveAlongAxes(Vector3D{0, 0, distance}); }

// With autoLevel on, a drag sets an absolute tilt or swing measured from where it started,
// bounded by the maxima, and the view must come back level on one axis before it moves on
// the other. With autoLevel off, the dominant direction of each move turns the view step
// by step. False when the drag moved nothing (the caller goes on to the left button).
bool rightDrag(Projector3D& camera, int x, int y, MouseOutcome& outcome) {
    NavigationState& n = navigation;
    if (!n.rightAnchor.present()) {
        n.rightAnchor = {x, y};
        outcome = returning(0);
        return true;
    }
    const bool autoLevel = viewerSettings.autoLevel != 0;
    const float ty = (y - n.rightAnchor.y) * DragDegreesPerPixel;
    const float sw = (x - n.rightAnchor.x) * DragDegreesPerPixel;
    if (autoLevel || std::fabs(ty) >= std::fabs(sw)) {
        const float t = autoLevel ? clampTo(ty, viewerSettings.tiltDegMax) : ty;
        if (t != n.currentTilt) {
            if (!autoLevel) {
                camera.rotateAboutRight(t);
                n.rightAnchor.y = y;
                n.currentTilt += t;
                outcome = moved(1);
                return true;
            }
            if (n.currentSwing == 0.0f) {
                camera.rotateAboutRight(t - n.currentTilt);
                n.currentTilt = t;
                outcome = moved(1);
                return true;
            }
        }
    }
    if (autoLevel || std::fabs(sw) >= std::fabs(ty)) {
        const float s = autoLevel ? clampTo(sw, viewerSettings.swingDegMax) : sw;
        if (s != n.currentSwing) {
            if (!autoLevel) {
                camera.rotateAboutForward(s);
                n.rightAnchor.x = x;
                n.currentSwing += s;
                outcome = moved(1);
                return true;
            }
            if (n.currentTilt == 0.0f) {
                camera.rotateAboutForward(s - n.currentSwing);
                n.currentSwing = s;
                outcome = moved(1);
                return true;
            }
        }
    }
    return false;
}

// The anchor stays where the drag started, so every move while the button is held turns
// and walks by an amount proportional to the distance from the start.
MouseOutcome leftDrag(Projector3D& camera, int x, int y) {
    NavigationState& n = navigation;
    if (!n.leftAnchor.present()) {
        n.leftAnchor = {x, y};
        return returning(0);
    }
    MouseOutcome outcome = returning(1);
    if (x != n.leftAnchor.x) {
        camera.rotateAboutUp((n.leftAnchor.x - x) * viewerSettings.mouseXStep);
        outcome.invalidate = true;
    }
    if (y != n.leftAnchor.y) {
        leap(camera, (n.leftAnchor.y - y) * viewerSettings.mouseYStep);
        outcome.invalidate = true;
    }
    return outcome;
}

}  // namespace

MouseOutcome navigateMouse(Projector3D& camera, int x, int y, unsigned buttons) {
    NavigationState& n = navigation;
    const bool left = buttons & LeftButton, right = buttons & RightButton, middle = buttons & MiddleButton;
    // A button's leap is done once per press.
    if (middle && !n.middleLatch) {
        n.middleLatch = true;
        leap(camera, viewerSettings.userLeap);
        return moved(1);
    }
    if (!middle) n.middleLatch = false;

    if (viewerSettings.useMouseButtonLeap) {
        if (left && !n.leftLatch) {
            n.leftLatch = true;
            leap(camera, viewerSettings.userLeap);
            return moved(1);
        }
        if (!left) n.leftLatch = false;
        if (right && !n.rightLatch) {
            n.rightLatch = true;
            leap(camera, -viewerSettings.userLeap);
            return moved(1);
        }
        if (!right) n.rightLatch = false;
        return returning(0);
    }

    MouseOutcome outcome;
    if (right) {
        if (rightDrag(camera, x, y, outcome)) return outcome;
    } else if (n.rightAnchor.present()) {
        n.rightAnchor = {};
    }
    if (left) return leftDrag(camera, x, y);
    if (n.leftAnchor.present()) n.leftAnchor = {};

    if (left || right || middle) return returning(0);
    outcome = returning(0);
    outcome.hover = true;
    return outcome;
}

KeyAction navigateKey(Projector3D& camera, int virtualKey, bool control) {
    switch (virtualKey) {
    case KeyEscape:
    case KeyF12:
        return KeyAction::Close;
    case KeyLeft:
        control ? camera.rotateAboutForward(KeyTurnDegrees) : camera.rotateAboutUp(KeyTurnDegrees);
        return KeyAction::Moved;
    case KeyRight:
        control ? camera.rotateAboutForward(-KeyTurnDegrees) : camera.rotateAboutUp(-KeyTurnDegrees);
        return KeyAction::Moved;
    case KeyUp:
        control ? camera.rotateAboutRight(-KeyTiltDegrees) : leap(camera, KeyWalk);
        return KeyAction::Moved;
    case KeyDown:
        control ? camera.rotateAboutRight(KeyTiltDegrees) : leap(camera, -KeyWalk);
        return KeyAction::Moved;
    default:
        return KeyAction::None;
    }
}
