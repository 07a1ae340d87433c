// Writing the scene configuration and the room models.
#include "tools/SceneFiles.h"

#include "tools/GalleryLayout.h"

#include <cstdarg>
#include <cstdio>

namespace {

void appendFormat(std::string& text, const char* format, ...) {
    char line[256];
    va_list values;
    va_start(values, format);
    const int length = std::vsnprintf(line, sizeof line, format, values);
    va_end(values);
    if (length > 0) text.append(line, static_cast<std::size_t>(length) < sizeof line ? length : sizeof line - 1);
}

}  // namespace

std::string pictureName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "pic%03d", number);
    return name;
}

std::string roomFileName(int room) {
    char name[24];
    std::snprintf(name, sizeof name, "room%d.txt", room);
    return name;
}

// The settings a viewer keeps from an earlier scene (view angle, initial turn, shading,
// walking limit) are all given, so every start looks the same. limittovisible keeps the
// viewpoint inside the rooms' spheres, where there is something to see.
std::string sceneConfiguration(int rooms) {
    std::string text = "// Kelmira gallery scene\n";
    appendFormat(text, "fullscreenviewdeg %d\n", ViewDegrees);
    text += "userinitrotatebias 0\nshadingmethod 0\nlimittovisible\n";
    appendFormat(text, "objectstotal %d\n", rooms);
    appendFormat(text, "objectwallstotal %d\n", WallsPerRoom);
    appendFormat(text, "objectvisiblerangeradius %d\n", roomSphereRadius());
    for (int room = 1; room <= rooms; ++room) {
        const Point centre = roomCentre(room);
        appendFormat(text, "object %s %d %d %d\n", roomFileName(room).c_str(), centre.x, centre.y, centre.z);
    }
    return text;
}

// Texture coordinates name texels: corner 0 gets the first column and row, the far
// corners the last ones (width - 1, height - 1), so the whole picture spans the
// rectangle and no corner asks for a texel outside it. The link area is the full
// picture (0, 0, width, height): the viewer measures it from corner 0 in world units
// along the wall and down from the top, which here are texels, so it lands on the
// rectangle's corners. "noshading" shows the pictures in their own colours.
std::string roomModel(int room, const TextureSize* sizes, int pictures) {
    std::string text;
    appendFormat(text, "// Kelmira gallery room %d\nnoshading\n", room);
    const int first = (room - 1) * PicturesPerRoom;
    for (int index = first; index < pictures && index < first + PicturesPerRoom; ++index) {
        const TextureSize size = sizes[index];
        const WallPicture picture = placePicture(index, size.width, size.height);
        const std::string name = pictureName(index + 1);
        appendFormat(text, "texture %s.jpg object %s 0 0 %d %d\n", name.c_str(), name.c_str(), size.width,
                     size.height);
        text += "texturerectangle 128 128 128 128 128 128\n";
        const int lastU = size.width - 1, lastV = size.height - 1;
        const int u[4] = {0, 0, lastU, lastU};
        const int v[4] = {0, lastV, lastV, 0};
        for (int k = 0; k < 4; ++k) {
            const Point& c = picture.corners[k];
            appendFormat(text, "  %d %d %d  %d %d %d  %d %d\n", c.x, c.y, c.z, picture.normal.x, picture.normal.y,
                         picture.normal.z, u[k], v[k]);
        }
    }
    return text;
}
