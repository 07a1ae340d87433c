// Loading single images into an image store: textures and image billboards.
#include "models/PixmapObject.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "models/ModelLoading.h"
#include "objects/Pixmap3D.h"
#include "pixmap/Pixmap.h"

namespace {

// The image store's message when the memory manager has no block for the pixels: the one
// failure of a texture that the viewer reports as a memory problem.
constexpr const char* NoPixelMemory = "No available memory from memory manager";

// Backspaces over the progress line's texture name and more.
constexpr const char* ProgressErase = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

}  // namespace

int loadPixmapObject(const char* fileName, int32_t value1, int32_t value2, PixmapObjectRecord& record,
                     PixmapTable* pixmapTable, bool createObject) {
    loadError = 0;
    if (!pixmapTable || !fileName) return 0;
    if (verboseLoading) std::printf("Loading pixmap %s...", fileName);
    record.pixmapId = pixmapTable->addFile(fileName, nullptr, nullptr, PixmapKind::None, false, false);
    if (record.pixmapId == 0) {
        std::printf("Pixmap %s Load Error -- %s.\n\r", fileName, pixmapTable->lastMessage());
        return 0;
    }
    record.object = nullptr;
    if (createObject) {
        record.object = new (std::nothrow) Pixmap3D(pixmapTable, record.pixmapId);
        if (!record.object) {
            std::printf("Error creating farpixmap object %s.\n\r", fileName);
            loadError = 1;
            return 0;
        }
    }
    record.value1 = value1;
    record.value2 = value2;
    if (verboseLoading) std::printf("ok\n\r");
    return 1;
}

int loadTexture(const char* fileName, const char* linkText, const Vector3D* corners, PixmapTable* pixmapTable) {
    if (!pixmapTable || !fileName) return 0;
    if (verboseLoading) std::printf("\b\b\b\b\b\b\b\b\b\bLoading Texture %-20.20s", fileName);
    const int id = pixmapTable->addFile(fileName, linkText, corners, PixmapKind::None, false, false);
    if (id == 0) {
        const char* message = pixmapTable->lastMessage();
        std::printf("\a[%s]:ERROR:%s\a!! ", fileName, message);
        if (std::strcmp(message, NoPixelMemory) == 0) loadError = 1;
        return 0;
    }
    if (verboseLoading) std::printf("%s%s", ProgressErase, ProgressErase);
    return id;
}
