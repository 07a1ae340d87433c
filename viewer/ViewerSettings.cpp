// The module-wide settings record and its two partial resets.
#include "viewer/ViewerSettings.h"

// Holds the shared settings record. Both resets copy chosen fields from a freshly built
// ViewerSettings, so the default values are written only in the member initialisers.
ViewerSettings viewerSettings;

void resetSettingsForParse() {
    // A new placement field must be copied below too, or its value carries over from the previous
    // parse.
    const ViewerSettings defaults;
    viewerSettings.objectRadius = defaults.objectRadius;
    viewerSettings.objectVisibleRangeRadius = defaults.objectVisibleRangeRadius;
    viewerSettings.objectScaling = defaults.objectScaling;
    viewerSettings.objectRotateBias = defaults.objectRotateBias;
    viewerSettings.objectRotateX = defaults.objectRotateX;
    viewerSettings.objectRotateY = defaults.objectRotateY;
    viewerSettings.objectWallsTotal = defaults.objectWallsTotal;
}

void resetSettingsForStart() {
    const ViewerSettings defaults;
    viewerSettings.swingDegMax = defaults.swingDegMax;
    viewerSettings.tiltDegMax = defaults.tiltDegMax;
}
