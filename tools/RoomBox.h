// The closed box around one room: floor, ceiling, two long walls and two end walls, with
// the room's pictures set into the long walls, as one set of textured quadrilaterals.
//
// The viewer never clears its frame, so every pixel must be drawn by some polygon each
// frame. Seen from inside, the box covers every direction. It is convex and the pictures
// lie in their walls' planes, so no two of its polygons ever overlap on the screen and
// the order the depth sort picks cannot matter. Neighbouring polygons share whole edges
// (no corner of one lies along the side of another), so both draw the same edge pixels
// and no gap opens between them.
//
// A long wall is cut across at both ends of the wall and at both sides of each slot's
// rectangle: the picture, or a plain panel of the largest picture's size where the slot
// has none. Each cut has corners at the floor, at the bottom and the top of the rectangle
// beside it and at the ceiling; the panels between two cuts join their corners, so a
// panel between two pictures of different heights is a trapezoid. Floor and ceiling are cut at
// the walls' cuts, and the end walls at the height the long walls' end cuts have.
#pragma once

#include "tools/GalleryLayout.h"
#include "tools/Picture.h"

#include <array>

// What a panel shows: one of the room's pictures, or one of the box's surface textures.
enum class Surface { Picture, Wall, EndWall, Floor, Ceiling };

struct Panel {
    Surface surface;
    int picture;  // Surface::Picture: the picture's index over the whole gallery
    // Model-file order as seen from the front, as WallPicture; in room coordinates.
    Point corners[4];
    Point normal;  // into the room
    // Texture coordinates. A picture spans its texture once; a surface repeats its
    // texture at one texel per world unit, continuing from panel to panel.
    int u[4], v[4];
};

// Cuts across each long wall, and the columns of panels between them.
constexpr int WallCuts = 2 + 2 * SlotsPerWall;
constexpr int WallColumns = WallCuts - 1;
constexpr int PanelsPerRoom = 2 * 3 * WallColumns + 2 * WallColumns + 2 * 3;

// Model capacities are counted in walls (the viewer's `objectwallstotal`, w): a model
// holds w polygons, 2w + 2 positions, w + 1 normals and 2w + 2 position-normal pairs.
// Equal corners are shared, so a box of w panels needs fewer than that.
constexpr int WallsPerRoom = PanelsPerRoom;

using RoomPanels = std::array<Panel, PanelsPerRoom>;

// The box of room `room` (1-based), given the texture sizes of all `pictures` pictures.
void buildRoomBox(int room, const TextureSize* sizes, int pictures, RoomPanels& panels);
