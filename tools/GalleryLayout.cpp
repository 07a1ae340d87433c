// Placing pictures along the corridor of rooms.
#include "tools/GalleryLayout.h"

int roomCount(int pictures) { return (pictures + PicturesPerRoom - 1) / PicturesPerRoom; }

// Room 1's stretch of corridor begins at the origin, where the viewer stands at start.
Point roomCentre(int room) { return {0, (room - 1) * RoomLength + RoomLength / 2, 0}; }

Point entryOffset(int entry) { return {0, -RoomLength / 2 + EndSpace + entry * SlotLength, 0}; }

WallPicture placePicture(int index, int width, int height) {
    WallPicture picture;
    picture.room = index / PicturesPerRoom + 1;
    const int inRoom = index % PicturesPerRoom;
    const bool left = inRoom % 2 == 0;
    const int slotStart = -RoomLength / 2 + EndSpace + inRoom / 2 * SlotLength;
    const int near = slotStart + (SlotLength - width) / 2;  // the end nearer the room's start
    const int far = near + width;
    const int top = (height + 1) / 2;
    const int bottom = top - height;
    // Seen from the corridor, the left wall runs left to right along +y and the right
    // wall along -y.
    const int x = left ? -WallDistance : WallDistance;
    const int first = left ? near : far;
    const int last = left ? far : near;
    picture.corners[0] = {x, first, top};
    picture.corners[1] = {x, first, bottom};
    picture.corners[2] = {x, last, bottom};
    picture.corners[3] = {x, last, top};
    picture.normal = {left ? 1 : -1, 0, 0};
    return picture;
}
