// Fuzz target: a viewpoint's text form as `--at` and a page address give it, read, written
// back, and the camera put there within the scene's limits, which the input's last byte
// picks (autoLevel, and tiltDegMax from a table of the awkward values).
#include "FuzzInput.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "camera/Projector3D.h"
#include "plugin/Viewpoint.h"
#include "viewer/Navigation.h"
#include "viewer/ViewerSettings.h"
#include "viewer/Viewpoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ChoiceAndFile input = splitChoice(data, size);
    if (input.empty()) return 0;
    const std::string text(reinterpret_cast<const char*>(input.data), input.size);
    Viewpoint viewpoint;
    if (!parseViewpoint(text.c_str(), viewpoint)) return 0;
    // What is written reads back, and is written the same again.
    const std::string written = viewpointText(viewpoint);
    Viewpoint again;
    if (!parseViewpoint(written.c_str(), again) || viewpointText(again) != written) std::abort();

    const float limits[] = {7.0f, 0.0f, -30.0f, 90.0f, 1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 1e-30f};
    viewerSettings = ViewerSettings();
    viewerSettings.autoLevel = input.choice & 1;
    viewerSettings.tiltDegMax = limits[(input.choice >> 1) % (sizeof limits / sizeof limits[0])];
    navigation = NavigationState();
    Projector3D camera{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10.0f, 5.0f, 5.0f, nullptr};
    placeCamera(camera, viewpoint);
    Viewpoint read;
    // The tilt never goes past straight up or down, nor the heading past half a turn.
    if (cameraViewpoint(camera, read) &&
        (std::fabs(read.tiltDegrees) > 90.01f || std::fabs(read.headingDegrees) > 180.01f))
        std::abort();
    return 0;
}
