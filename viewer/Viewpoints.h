// Viewpoints: the camera put at one as a visitor could have reached it, and read back.
#pragma once

#include "camera/Vector3D.h"
#include "plugin/Viewpoint.h"

class Projector3D;

// The camera frame every view starts from, before the configuration's initial turn:
// right along x, up along z, looking along y.
const Vector3D StartRight{1, 0, 0};
const Vector3D StartUp{0, 0, 1};
const Vector3D StartForward{0, 1, 0};

// Puts the camera at the viewpoint within the scene's limits: level (no lean), turned by
// the heading from the start frame (taken into -180..180), tilted no further than a drag
// can tilt it (tiltDegMax while autoLevel is on, else straight up or down). Navigation
// goes on from there: the drag's tilt is the viewpoint's, the swing 0, drags start
// afresh, and with limitToVisible a move that leaves every sphere comes back here.
void placeCamera(Projector3D& camera, const Viewpoint& viewpoint);

// Where the camera is and looks; a lean does not change the heading or tilt. False when
// the camera's frame gives no finite viewpoint.
bool cameraViewpoint(const Projector3D& camera, Viewpoint& viewpoint);
