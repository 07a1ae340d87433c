// A pixmap table whose swapping order follows the view: every pixmap has an orientation
// (the average facing of the surfaces that use it), and the pixmaps facing least along
// the view vector are evicted first and brought back last.
#pragma once

#include "pixmap/PixmapTable.h"

class OrientedPixmapTable : public PixmapTable {
public:
    OrientedPixmapTable(uint32_t capacity, MemoryManager* memoryManager);
    ~OrientedPixmapTable() override;
    // Always swappable, whatever the caller asks.
    int addFile(const char* fileName, const char* linkText, const Vector3D* corners, PixmapKind kind,
                bool isPrivate, bool swappable) override;
    // Swaps out everything swappable.
    void release() override;
    int compare(int a, int b) override;

    // Replaces the stored orientation, or averages the new direction into it; the result
    // is kept at length 1.
    virtual int setOrientation(int id, const Vector3D& direction, bool replace);
    virtual int setViewVector(const Vector3D& view);

    Vector3D orientation(int id) const;
    Vector3D viewVector() const { return m_viewVector; }

private:
    Vector3D* m_orientations;  // capacity + 1, reached by id
    Vector3D m_viewVector{0.0f, 1.0f, 0.0f};
};
