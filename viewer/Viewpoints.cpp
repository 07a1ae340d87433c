// Viewpoints: placing the camera at one within the navigation's limits, and reading it.
#include "viewer/Viewpoints.h"

#include <cmath>

#include "camera/MainProjector.h"
#include "viewer/Navigation.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerSettings.h"
#include "viewer/ViewerState.h"

namespace {

constexpr double DegreesPerRadian = 180.0 / 3.14159265358979323846;
// Beyond straight up or down the view would be upside down.
constexpr float SteepestTiltDegrees = 90.0f;

// In (-180, 180]: the same direction.
float normalHeading(float degrees) {
    float heading = std::fmod(degrees, 360.0f);
    if (heading > 180.0f) heading -= 360.0f;
    if (heading <= -180.0f) heading += 360.0f;
    return heading;
}

// How far a drag can tilt the view. With autoLevel a drag's tilt is clamped to
// tiltDegMax (read as a magnitude; a limit a drag does not hold, such as NaN, is none);
// without it the view turns step by step, so only straight up or down bounds it.
float tiltLimitDegrees() {
    const float limit = std::fabs(viewerSettings.tiltDegMax);
    if (!viewerSettings.autoLevel || !(limit < SteepestTiltDegrees)) return SteepestTiltDegrees;
    return limit;
}

float clampTilt(float degrees) {
    const float limit = tiltLimitDegrees();
    return degrees < -limit ? -limit : (degrees > limit ? limit : degrees);
}

}  // namespace

void placeCamera(Projector3D& camera, const Viewpoint& viewpoint) {
    const float tilt = clampTilt(viewpoint.tiltDegrees);
    const Vector3D position{viewpoint.x, viewpoint.y, viewpoint.z};
    camera.setAxes(StartRight, StartUp, StartForward);
    camera.rotateAboutUp(normalHeading(viewpoint.headingDegrees));
    camera.rotateAboutRight(tilt);
    camera.setOrigin(position);
    navigation.currentTilt = tilt;
    navigation.currentSwing = 0.0f;
    navigation.rightAnchor = {};
    navigation.leftAnchor = {};
    navigation.savedViewpoint = position;
}

bool cameraViewpoint(const Projector3D& camera, Viewpoint& viewpoint) {
    Vector3D right, up, forward, origin;
    camera.getAxes(right, up, forward);
    camera.getOrigin(origin);
    const double level = std::hypot(forward.x, forward.y);
    // Looking straight up or down the forward axis has no heading; the right axis keeps it.
    const double heading = level > 1e-6 ? std::atan2(-forward.x, forward.y) : std::atan2(right.y, right.x);
    const Viewpoint read{origin.x, origin.y, origin.z, normalHeading(static_cast<float>(heading * DegreesPerRadian)),
                         static_cast<float>(std::atan2(forward.z, level) * DegreesPerRadian)};
    for (float value : {read.x, read.y, read.z, read.headingDegrees, read.tiltDegrees})
        if (!std::isfinite(value)) return false;
    viewpoint = read;
    return true;
}

int goToViewpoint(const Viewpoint& viewpoint) {
    if (!viewer.camera) return 0;
    placeCamera(*viewer.camera, viewpoint);
    InvalidateRect(viewer.window, nullptr, FALSE);
    return 1;
}

int currentViewpoint(Viewpoint& viewpoint) { return viewer.camera && cameraViewpoint(*viewer.camera, viewpoint); }
