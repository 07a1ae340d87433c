// The scene container: a fixed table of placed models, each with a sphere of visibility.
// Each frame it shows the one entry whose sphere holds the viewpoint, loads that entry's
// model on demand through the loading callback, and keeps at most `loaded limit` entries
// in memory, evicting the least recently used first.
//
// Entries are 1-based (index 0 is never used). An entry is free (kind 0) or registered;
// a registered entry is loaded (flag bit 0, with model tables, drawable and image store)
// or not. The container owns its entries and everything a loaded entry holds.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Transform3D.h"
#include "camera/Vector3D.h"
#include "models/ModelLoading.h"
#include "objects/Geometry.h"

class JpegPixmapTable;
class Projector3D;

enum SceneEntryKind : int {
    FreeEntry = 0,
    PolygonModelEntry = 1,
    BillboardEntry = 2,  // an image facing the viewer: scaled but not rotated when drawn
    StrokeModelEntry = 3,
};

// The five placement floats of an entry, in their recorded order.
struct EntryPlacement {
    float radius = 0.0f;
    float rotateBiasDegrees = 0.0f;  // about z
    float scaling = 0.0f;
    float rotateXDegrees = 0.0f;
    float rotateYDegrees = 0.0f;
};

constexpr int EntryLoadedFlag = 1;

struct SceneEntry {
    int kind = FreeEntry;
    std::unique_ptr<char[]> name;  // local path of the model file
    int flags = 0;
    Vector3D position;
    float visibleRange = 0.0f;
    float visibleRangeSquared = 0.0f;
    // Sizes for the model loaders; D also sizes the image store (twice its value).
    int capacityA = 0, capacityB = 0, capacityC = 0, capacityD = 0;
    // The loader's tables and drawable, filled in place while the entry is loaded.
    ModelTables model;
    JpegPixmapTable* imageStore = nullptr;
    EntryPlacement placement;
};

// Loads an entry's model: 1 loaded (the callback sets EntryLoadedFlag), 0 cannot be loaded
// at all, -1 out of memory (may succeed once other entries are unloaded).
using EntryLoader = int (*)(SceneEntry& entry);

class DynamicScenery : public Object3D {
public:
    // The viewer passes loaded limit 1, release-on-leave 0 and no transform. A limit below
    // 1 is taken as 1: the ring needs room for the entry being shown.
    DynamicScenery(unsigned entryCount, EntryLoader loader, unsigned loadedLimit, int releaseOnLeave,
                   Transform3D* transform);
    ~DynamicScenery() override;

    // Selects (and so loads) the entry around the report viewpoint when one is set, else
    // takes the current entry, and forwards to its drawable; 0, 0, 0, 0 with none.
    void reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) override;
    // Selects the entry around the viewpoint, composes its placement, hands its image
    // store the view vector, draws its model and projects its hot-spot corners.
    void draw(Projector3D& camera, Transform3D& transform) override;
    int isA(const char* name) const override;

    // Lowest free index, or 0 when the table is full or the name cannot be copied.
    virtual unsigned registerEntry(const char* name, int kind, const Vector3D& position, float visibleRange,
                                   int capacityA, int capacityB, int capacityC, int capacityD,
                                   const EntryPlacement* placement);
    virtual Object3D* entryDrawable(unsigned index);
    virtual const EntryPlacement* entryPlacement(unsigned index);
    virtual JpegPixmapTable* entryImageStore(unsigned index);
    virtual int setEntryPosition(unsigned index, const Vector3D& position, float visibleRange);
    virtual int getEntryPosition(unsigned index, Vector3D& position, float& visibleRange);
    // The entry selectEntry would choose, without loading, unloading or changing anything.
    virtual unsigned findEntryAt(Projector3D& camera, Transform3D& transform);
    virtual unsigned currentEntry();
    virtual unsigned entryCount();
    virtual void setReportViewpoint(Projector3D* camera, Transform3D* transform);
    virtual const char* entryName(unsigned index);
    virtual int isEntryLoaded(unsigned index);
    virtual const char* sceneryClassName() const;
    // Makes the entry around the viewpoint current (the current one keeps priority while
    // it still holds the viewpoint), loading it and evicting others as needed.
    virtual unsigned selectEntry(Projector3D& camera, Transform3D& transform);
    // Destroys what a load made and drops the entry from the ring; it stays registered.
    // 0 for an index outside 1..n.
    virtual int unloadEntry(unsigned index);
    virtual int isValidEntry(unsigned index);

    // Loads a registered entry as selection does: the least recently used make room, and
    // while memory runs out others are unloaded and the load tried again. 1 when it is
    // loaded (the newest in the ring); 0 when it cannot be, and it is dropped for good.
    int loadEntry(unsigned index);
    // The registered entry at index, or null; for the loader's and arrival's bookkeeping.
    SceneEntry* entry(unsigned index);
    // The loaded entry whose image store has this 32-bit handle, or null once that store
    // is gone: handles are never reused, so the store of a later load never passes for it.
    SceneEntry* findEntryByImageStore(uint32_t handle);
    JpegPixmapTable* findImageStore(uint32_t handle);

private:
    bool contains(const SceneEntry& entry, const Vector3D& viewpoint, Transform3D& transform) const;
    // First registered entry holding the viewpoint, or 0.
    unsigned firstContaining(const Vector3D& viewpoint, Transform3D& transform) const;
    // Moves a loaded entry to the newest end of the ring.
    void touchInRing(unsigned index);
    void appendToRing(unsigned index);
    void removeFromRing(unsigned index);
    // Unloads the oldest ring entry (which drops it from the ring); false when the ring is empty.
    bool evictOldest();
    void dropEntry(unsigned index);
    void composePlacement(const SceneEntry& entry, Transform3D& parent);
    void handOverViewVector(SceneEntry& entry, Projector3D& camera);
    void projectHotSpots(SceneEntry& entry, Projector3D& camera);

    unsigned m_entryCount = 0;
    unsigned m_loadedLimit = 1;
    std::unique_ptr<SceneEntry[]> m_entries;
    Transform3D* m_transform = nullptr;
    bool m_ownsTransform = false;
    unsigned m_currentEntry = 0;
    EntryLoader m_loader = nullptr;
    Projector3D* m_reportCamera = nullptr;
    Transform3D* m_reportTransform = nullptr;
    std::unique_ptr<unsigned[]> m_ring;  // least recently used first, from m_ringStart
    unsigned m_ringStart = 0;
    unsigned m_loadedCount = 0;
    unsigned m_ringCapacity = 0;
    int m_releaseOnLeave = 0;
};
