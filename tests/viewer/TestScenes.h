// Small scenes for the viewer's whole-system tests and benchmark: rooms of textured walls
// in the polygon model format, seen from inside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera/Vector3D.h"

// One textured rectangle. Corners in model-file order as seen from the room's inside:
// top left, bottom left, bottom right, top right; the normal points into the room.
struct TestWall {
    Vector3D corners[4];
    Vector3D normal;
    std::string texture;  // file name of its image
    int textureSize = 64;  // texels across and down
    std::string link;      // link text, or empty for none (the link covers the whole wall)
};

enum WallSide { FrontWall, LeftWall, RightWall, BackWall };

// The four walls of a box around (0, centreY, 0), halfWidth to either side (x), halfDepth
// ahead and behind (y), halfHeight up and down (z), with textures named by side.
std::vector<TestWall> boxRoom(float centreY, float halfWidth, float halfDepth, float halfHeight,
                              const std::string (&textures)[4]);

// The polygon model file of the walls: texture-only rectangles, each with its image.
std::string roomModel(const std::vector<TestWall>& walls);

// A JPEG file of width x height pixels of one colour (0xRRGGBB).
bool writeJpegFile(const std::string& path, int width, int height, uint32_t rgb);
