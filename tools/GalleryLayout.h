// Where the pictures hang and where the viewer may stand. The viewer starts at the origin
// looking along +y with z up and its eye at z = 0, and walking forward moves along +y; so
// the rooms follow one another along +y as a corridor, room 1's stretch of it beginning
// at the origin. Each room hangs its pictures on its two long walls, alternately left
// (x < 0) and right, centred at eye height and set into the wall. All coordinates are
// whole world units.
//
// Each room is a closed box (see RoomBox.h), and the viewer sees into it only from inside
// the spheres around the scene entries that show it: every sphere lies wholly inside its
// box, so no viewpoint the viewer allows ever looks out of a box. A sphere that fits
// between the long walls is far shorter than a room, so a room is shown by a chain of
// entries along the corridor's middle line, each with the same box around it.
#pragma once

// Longest side of a texture, in texels; larger pictures are shrunk to it.
constexpr int MaxTexels = 256;
// Pictures per room: four on each long wall.
constexpr int PicturesPerRoom = 8;
constexpr int SlotsPerWall = PicturesPerRoom / 2;
// Length of the wall given to one picture, room for the widest picture plus a gap.
constexpr int SlotLength = MaxTexels + 64;
// Free floor at each end of a room, before the first and after the last slot.
constexpr int EndSpace = SlotLength / 2;
constexpr int RoomLength = 2 * EndSpace + SlotsPerWall * SlotLength;
// Distance of each long wall from the corridor's middle line: turned to face a wall
// from there, the largest picture fits the view across and up (about 44 degrees each
// way, against 60 across and 47 up on the page's 640 x 480 area).
constexpr int WallDistance = 320;
// Floor and ceiling, below and above eye height.
constexpr int FloorLevel = -320;
constexpr int CeilingLevel = 320;
// A room's box reaches this far past the room's own stretch of corridor at each end, over
// the free floor of its neighbour, so that the entries nearest a room's ends still lie
// inside its box.
constexpr int RoomOverhang = EndSpace;
constexpr int BoxHalfLength = RoomLength / 2 + RoomOverhang;
// Field of view the scene asks for, in degrees: wide enough to see down both walls.
constexpr int ViewDegrees = 60;

// The viewer draws nothing nearer than its view window, which lies at the viewpoint and
// reaches about 7.3 units from it (10 units from the eye, 60 by 47 degrees); so a
// viewpoint this far from every wall never has a wall cut away in front of it.
constexpr int NearMargin = 20;
// Radius of each entry's sphere: the largest that keeps NearMargin to every wall.
constexpr int ViewRadius = WallDistance - NearMargin;
// Entries per room, one at each slot boundary along the middle line, from the first
// slot's start to the last slot's end, so neighbouring spheres (also across a room's end)
// lie SlotLength apart.
constexpr int EntriesPerRoom = SlotsPerWall + 1;

static_assert(ViewRadius + NearMargin <= -FloorLevel && ViewRadius + NearMargin <= CeilingLevel,
              "the spheres keep clear of floor and ceiling");
static_assert(RoomLength / 2 - EndSpace + ViewRadius + NearMargin <= BoxHalfLength,
              "the spheres at a room's ends keep clear of its end walls");
static_assert(2 * EndSpace == SlotLength, "entries across a room's end lie as far apart as within it");
static_assert(SlotLength < 2 * ViewRadius, "neighbouring spheres overlap, so the viewer can walk on");
static_assert(MaxTexels / 2 < CeilingLevel && -MaxTexels / 2 > FloorLevel, "pictures fit between floor and ceiling");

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

// Where room `room` (1-based) is placed.
Point roomCentre(int room);

// The centre of entry `entry` (0-based, below EntriesPerRoom) of a room, in the room's
// coordinates, whose origin is the room's centre.
Point entryOffset(int entry);

// Picture `index` (0-based over the whole gallery) in the coordinates of its room.
WallPicture placePicture(int index, int width, int height);
