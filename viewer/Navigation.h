// Navigation: what keys and mouse drags do to the camera, within the configured limits.
// The window procedure turns messages into these calls; nothing here knows of windows.
#pragma once

#include "camera/Vector3D.h"

class Projector3D;

// Buttons held during a mouse move (the MK_ flags of the message).
enum MouseButtons : unsigned {
    LeftButton = 0x0001,
    RightButton = 0x0002,
    MiddleButton = 0x0010,
};

struct MouseOutcome {
    int result = 0;           // the window procedure's return value
    bool invalidate = false;  // the view changed: repaint
    bool hover = false;       // no button is down: test the hot spots
};

enum class KeyAction { None, Moved, Close };

// Tilt and swing accumulate for the life of the module; anchors and latches live while
// the buttons are held.
struct NavigationState {
    // Last camera origin that lay inside some entry's sphere (kept with limitToVisible).
    Vector3D savedViewpoint;
    struct Anchor {
        int x = -1, y = -1;
        bool present() const { return x != -1 || y != -1; }
    };
    Anchor rightAnchor, leftAnchor;
    float currentTilt = 0.0f;   // degrees
    float currentSwing = 0.0f;  // degrees
    bool middleLatch = false, leftLatch = false, rightLatch = false;
};

extern NavigationState navigation;

// A mouse move at client (x, y) with the buttons held, inside the client area.
MouseOutcome navigateMouse(Projector3D& camera, int x, int y, unsigned buttons);

// Virtual-key code; control is whether Ctrl is held.
KeyAction navigateKey(Projector3D& camera, int virtualKey, bool control);
