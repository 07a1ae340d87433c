// The two small loaders that put single images into an image store for scene objects:
// loadTexture, which the arrival path calls for every fetched texture, and
// loadPixmapObject, which makes an image billboard (Pixmap3D) from an image file.
#pragma once

#include <cstdint>

#include "camera/Vector3D.h"

class Pixmap3D;
class PixmapTable;

// What loadPixmapObject fills: the billboard (null when none was asked for, or when it
// could not be made), the pixmap and two values passed through from the caller. The
// billboard is the caller's to destroy.
struct PixmapObjectRecord {
    Pixmap3D* object = nullptr;
    int32_t pixmapId = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

// Adds the image file to the table (shared with an equal resident one) and, when
// createObject is set, makes a billboard of it. 1 on success; 0 when the image cannot be
// loaded (the table's message is printed), or when the billboard cannot be made
// (loadError 1). No table or no file name gives 0 at once.
int loadPixmapObject(const char* fileName, int32_t value1, int32_t value2, PixmapObjectRecord& record,
                     PixmapTable* pixmapTable, bool createObject);

// Adds a fetched texture file to the table, with its link text and four link corners when
// linkText is given. Returns the pixmap id, or 0 with the table's message printed; a
// texture refused for lack of pixel memory sets loadError to 1. No table gives 0 at once.
int loadTexture(const char* fileName, const char* linkText, const Vector3D* corners, PixmapTable* pixmapTable);
