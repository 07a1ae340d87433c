// The viewer's settings: one module-wide record, filled by the configuration parse and
// read directly by start-up, the arrival path and navigation.
//
// Three lifetimes: the placement fields and objectWallsTotal get their defaults at the
// start of every parse; swingDegMax and tiltDegMax at the start of every viewer start;
// everything else once, when the module is loaded, so that a value one configuration
// sets carries over to the next viewer started in the same loaded module.
#pragma once

struct ViewerSettings {
    // Placement of the objects that follow in the file (reset at each parse).
    float objectRadius = 400.0f;
    float objectVisibleRangeRadius = 300.0f;
    float objectScaling = 1.0f;
    float objectRotateBias = 0.0f;  // degrees
    float objectRotateX = 0.0f;     // degrees
    float objectRotateY = 0.0f;     // degrees
    int objectWallsTotal = 30;

    int shadingMethod = 0;
    float shadingParameters[5] = {0.2f, 1.3f, 0.9f, 1.0f, 10.0f};
    float userInitRotateBias = 0.0f;  // degrees
    float userLeap = 100.0f;
    int limitToVisible = 0;
    float mouseXStep = 0.01f;
    float mouseYStep = 1.0f;
    int useMouseButtonLeap = 0;
    float fullScreenViewDeg = 26.0f;
    float swingDegMax = 20.0f;  // reset at each start
    float tiltDegMax = 7.0f;    // reset at each start
    int autoLevel = 1;

    // Read and kept, used by nothing in the windowed viewer.
    struct Accepted {
        float textureOptimizeConst = 0.0f;
        float kbXStep = 0.0f;
        float kbYStep = 0.0f;
        int remarkOn = 0;
        float radarShrink = 0.0f;
        float polhemusMoveGate = 0.0f;
        float polhemusRotateGate = 0.0f;
        float polhemusMoveScale = 0.0f;
        float polhemusRotateScale = 0.0f;
        float polhemusXAxis[3] = {0.0f, 0.0f, 0.0f};
        float polhemusYAxis[3] = {0.0f, 0.0f, 0.0f};
        float polhemusZAxis[3] = {0.0f, 0.0f, 0.0f};
        float shaftEncoderMoveScale = 0.0f;
        long shaftEncoderCountGate = 0;
        float shaftEncoderMoveDirection[3] = {0.0f, 0.0f, 0.0f};
        float generalViewDeg = 0.0f;
    } accepted;
};

extern ViewerSettings viewerSettings;

// Defaults of the fields reset at the start of every parse.
void resetSettingsForParse();
// Defaults of the fields reset at the start of every viewer start.
void resetSettingsForStart();
