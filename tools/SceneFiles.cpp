// Writing the scene configuration and the room models.
#include "tools/SceneFiles.h"

#include "tools/GalleryLayout.h"
#include "tools/RoomBox.h"
#include "tools/SurfaceTextures.h"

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

std::string roomFileName(int room, int entry) {
    char name[32];
    std::snprintf(name, sizeof name, "room%d-%d.txt", room, entry + 1);
    return name;
}

// The settings a viewer keeps from an earlier scene (view angle, initial turn, shading,
// walking limit) are all given, so every start looks the same. limittovisible keeps the
// viewpoint inside the entries' spheres, and so inside the rooms' boxes.
std::string sceneConfiguration(int rooms) {
    std::string text = "// Kelmira gallery scene\n";
    appendFormat(text, "fullscreenviewdeg %d\n", ViewDegrees);
    text += "userinitrotatebias 0\nshadingmethod 0\nlimittovisible\n";
    appendFormat(text, "objectstotal %d\n", rooms * EntriesPerRoom);
    appendFormat(text, "objectwallstotal %d\n", WallsPerRoom);
    appendFormat(text, "objectvisiblerangeradius %d\n", ViewRadius);
    for (int room = 1; room <= rooms; ++room)
        for (int entry = 0; entry < EntriesPerRoom; ++entry) {
            const Point centre = roomCentre(room), offset = entryOffset(entry);
            appendFormat(text, "object %s %d %d %d\n", roomFileName(room, entry).c_str(), centre.x + offset.x,
                         centre.y + offset.y, centre.z + offset.z);
        }
    return text;
}

// The link area of a picture is the full picture (0, 0, width, height): the viewer
// measures it from corner 0 in world units along the wall and down from the top, which
// here are texels, so it lands on the rectangle's corners. Walls have no link.
// "noshading" shows every texture in its own colours.
std::string roomModel(int room, int entry, const TextureSize* sizes, int pictures) {
    RoomPanels panels;
    buildRoomBox(room, sizes, pictures, panels);
    const Point offset = entryOffset(entry);
    std::string text;
    appendFormat(text, "// Kelmira gallery room %d, seen from entry %d\nnoshading\n", room, entry + 1);
    // The pictures first, then the panels of each surface under one texture item.
    const auto writePanels = [&](Surface surface) {
        for (const Panel& panel : panels) {
            if (panel.surface != surface) continue;
            if (surface == Surface::Picture) {
                const std::string name = pictureName(panel.picture + 1);
                const TextureSize size = sizes[panel.picture];
                appendFormat(text, "texture %s.jpg object %s 0 0 %d %d\n", name.c_str(), name.c_str(), size.width,
                             size.height);
            }
            text += "texturerectangle 128 128 128 128 128 128\n";
            for (int k = 0; k < 4; ++k) {
                const Point& c = panel.corners[k];
                appendFormat(text, "  %d %d %d  %d %d %d  %d %d\n", c.x - offset.x, c.y - offset.y, c.z - offset.z,
                             panel.normal.x, panel.normal.y, panel.normal.z, panel.u[k], panel.v[k]);
            }
        }
    };
    writePanels(Surface::Picture);
    for (const Surface surface : BoxSurfaces) {
        appendFormat(text, "texture %s noobject\n", surfaceTextureName(surface));
        writePanels(surface);
    }
    return text;
}
