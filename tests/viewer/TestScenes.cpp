// Rooms of textured walls in the polygon model format.
#include "TestScenes.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "tools/JpegCodec.h"

namespace {

// Builds test rooms as two kinds of output that meet only in file names: model text and
// flat-coloured JPEG images. boxRoom supplies wall rectangles, roomModel turns such rectangles
// into model text, and writeJpegFile makes an image for a texture name. Nothing here compares a
// wall's textureSize with the image written for it, so the caller must keep the two in step.
float vectorDistance(const Vector3D& a, const Vector3D& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

std::vector<TestWall> boxRoom(float centreY, float halfWidth, float halfDepth, float halfHeight,
                              const std::string (&textures)[4]) {
    const float w = halfWidth, d = halfDepth, h = halfHeight, c = centreY;
    // Walls and textures are both indexed in WallSide order: front, left, right, back.
    std::vector<TestWall> walls(4);
    // Seen from inside, looking at each wall: its top-left corner first.
    walls[FrontWall] = {{{-w, c + d, h}, {-w, c + d, -h}, {w, c + d, -h}, {w, c + d, h}}, {0, -1, 0}, textures[0], 64, ""};
    // Someone facing -x has the back of the room at their left hand, so this wall starts at y = c
    // - d. The right wall is faced the other way and starts at c + d.
    walls[LeftWall] = {{{-w, c - d, h}, {-w, c - d, -h}, {-w, c + d, -h}, {-w, c + d, h}}, {1, 0, 0}, textures[1], 64, ""};
    walls[RightWall] = {{{w, c + d, h}, {w, c + d, -h}, {w, c - d, -h}, {w, c - d, h}}, {-1, 0, 0}, textures[2], 64, ""};
    walls[BackWall] = {{{w, c - d, h}, {w, c - d, -h}, {-w, c - d, -h}, {-w, c - d, h}}, {0, 1, 0}, textures[3], 64, ""};
    return walls;
}

std::string roomModel(const std::vector<TestWall>& walls) {
    std::string text = "// a test room\nnoshading\n";
    char line[256];
    for (const TestWall& wall : walls) {
        const float width = vectorDistance(wall.corners[0], wall.corners[3]);
        // Taken from z alone, so a wall must stand upright, while the width holds for a wall
        // turned to any heading.
        const float height = wall.corners[0].z - wall.corners[1].z;
        if (wall.link.empty())
            std::snprintf(line, sizeof line, "texture %s noobject\n", wall.texture.c_str());
        else
            std::snprintf(line, sizeof line, "texture %s object %s 0 0 %d %d\n", wall.texture.c_str(),
                          wall.link.c_str(), static_cast<int>(width), static_cast<int>(height));
        text += line;
        text += "texturerectangle 128 128 128 128 128 128\n";
        // Corner 0 takes the first texel, the far corners the last ones.
        const int last = wall.textureSize - 1;
        // For 64 texels last is 63, and the corners get (0,0), (0,63), (63,63) and (63,0).
        const int u[4] = {0, 0, last, last}, v[4] = {0, last, last, 0};
        for (int k = 0; k < 4; ++k) {
            const Vector3D& p = wall.corners[k];
            std::snprintf(line, sizeof line, "  %g %g %g  %g %g %g  %d %d\n", p.x, p.y, p.z, wall.normal.x,
                          wall.normal.y, wall.normal.z, u[k], v[k]);
            text += line;
        }
    }
    return text;
}

bool writeJpegFile(const std::string& path, int width, int height, uint32_t rgb) {
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels = allocateBytes(static_cast<size_t>(width) * height * 3);
    if (!image.pixels.data) return false;
    for (int i = 0; i < width * height; ++i) {
        // Bytes go in as red, green, blue: 0xE02020 becomes 224, 32, 32.
        image.pixels.data.get()[3 * i] = (rgb >> 16) & 0xFF;
        image.pixels.data.get()[3 * i + 1] = (rgb >> 8) & 0xFF;
        image.pixels.data.get()[3 * i + 2] = rgb & 0xFF;
    }
    ByteBlock encoded;
    std::string message;
    if (!encodeJpeg(image, 95, encoded, message)) return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(encoded.data.get()), static_cast<std::streamsize>(encoded.size));
    // If the path could not be opened, the stream is already in a failed state, the write does
    // nothing and the result is false.
    return static_cast<bool>(file);
}
