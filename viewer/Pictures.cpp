// The picture frames are drawn in: the one the browser asks for, and the one the picture
// key turns to.
#include "viewer/Pictures.h"

#include "viewer/Viewer.h"
#include "viewer/ViewerState.h"

namespace {

Picture pictureOf(PictureMode mode) { return mode == PictureMode::Enhanced ? Picture::Enhanced : Picture::Faithful; }

}  // namespace

int setPicture(PictureMode mode) {
    if (!viewer.camera) return 0;
    frame.picture = pictureOf(mode);
    if (viewer.window) InvalidateRect(viewer.window, nullptr, FALSE);
    return 1;
}

int currentPicture(PictureMode& mode) {
    if (!viewer.camera) return 0;
    mode = frame.picture == Picture::Enhanced ? PictureMode::Enhanced : PictureMode::Faithful;
    return 1;
}

void turnPicture() {
    setPicture(frame.picture == Picture::Enhanced ? PictureMode::Faithful : PictureMode::Enhanced);
}
