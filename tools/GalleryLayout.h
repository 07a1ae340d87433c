// Where the pictures hang. The viewer starts at the origin looking along +y with z up
// and its eye at z = 0, and walking forward moves along +y; so the rooms follow one
// another along +y as a corridor, room 1 beginning at the origin. Each room hangs its
// pictures on its two long walls, alternately left (x < 0) and right, centred at eye
// height and facing the corridor's middle. All coordinates are whole world units.
#pragma once

// Longest side of a texture, in texels; larger pictures are shrunk to it.
constexpr int MaxTexels = 256;
// Pictures per room: four on each long wall.
constexpr int PicturesPerRoom = 8;
// Length of the wall given to one picture, room for the widest picture plus a gap.
constexpr int SlotLength = MaxTexels + 64;
// Free floor at each end of a room, before the first and after the last slot.
constexpr int EndSpace = SlotLength / 2;
constexpr int RoomLength = 2 * EndSpace + PicturesPerRoom / 2 * SlotLength;
// Distance of each long wall from the corridor's middle line: turned to face a wall
// from there, the largest picture fits the view across and up (about 44 degrees each
// way, against 60 across and 47 up on the page's 640 x 480 area).
constexpr int WallDistance = 320;
// Field of view the scene asks for, in degrees: wide enough to see down both walls.
constexpr int ViewDegrees = 60;

struct Point {
    int x, y, z;
};

// One picture as a vertical rectangle of width x height world units (one per texel).
// Corners in model-file order: 0 top left, 1 bottom left, 2 bottom right, 3 top right,
// as seen from the front; the normal points out of the front.
struct WallPicture {
    int room;  // 1-based
    Point corners[4];
    Point normal;
};

int roomCount(int pictures);

// Where room `room` (1-based) is placed, and the radius of the sphere around it within
// which the viewer shows it: the sphere holds the room's whole floor, so neighbouring
// spheres overlap along the corridor and walking forward passes from one to the next.
Point roomCentre(int room);
int roomSphereRadius();

// Picture `index` (0-based over the whole gallery) in the coordinates of its room, whose
// origin is the room's centre.
WallPicture placePicture(int index, int width, int height);

// Model capacities are counted in walls (the viewer's `objectwallstotal`); this many
// hold a room's pictures, since separate rectangles share no corners: four positions
// and four position-normal pairs each need two walls' worth.
constexpr int WallsPerRoom = 2 * PicturesPerRoom;
