// The plain textures of the rooms' walls, floors and ceilings: a calm colour each, with
// a faint mottle that repeats seamlessly, so the texture can tile a whole face.
#pragma once

#include "tools/Picture.h"
#include "tools/RoomBox.h"

// Every surface but Surface::Picture, in the order the model files use them.
constexpr Surface BoxSurfaces[] = {Surface::Wall, Surface::EndWall, Surface::Floor, Surface::Ceiling};

// Side of each surface texture, in texels.
constexpr int SurfaceTexels = 64;

// "wall.jpg" and the like; none for Surface::Picture.
const char* surfaceTextureName(Surface surface);

// The texels of a surface texture; false when out of memory.
bool makeSurfaceTexture(Surface surface, RgbImage& out);
