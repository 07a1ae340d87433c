// The scene container: selection by sphere, loading on demand, least-recently-used
// eviction, and the per-frame placement of the entry that is shown.
#include "viewer/DynamicScenery.h"

#include <cstring>
#include <new>

#include "camera/Projector3D.h"
#include "pixmap/Pixmap.h"

namespace {

// Holds a fixed table of placed models and shows at most one per frame, the one whose sphere
// contains the viewpoint. Drawing selects that entry, loads it if needed, composes its placement,
// draws it and finally projects its link areas. Entries are numbered from 1, and 0 means none
// throughout. A ring of loaded indices, oldest first, decides what is unloaded when the limit is
// reached or memory runs out. Loading, unloading and dropping must keep the loaded flag, the ring
// and the table in step.
std::unique_ptr<char[]> copyName(const char* name) {
    size_t length = std::strlen(name);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy) std::memcpy(copy.get(), name, length + 1);
    return copy;
}

}  // namespace

DynamicScenery::DynamicScenery(unsigned entryCount, EntryLoader loader, unsigned loadedLimit, int releaseOnLeave,
                               Transform3D* transform)
    : m_entryCount(entryCount),
      m_loadedLimit(loadedLimit < 1 ? 1 : loadedLimit),
      m_loader(loader),
      m_releaseOnLeave(releaseOnLeave) {
    m_transform = transform;
    // A transform passed in stays the caller's; only one made here is deleted by the destructor.
    if (!m_transform) {
        m_transform = new (std::nothrow) Transform3D();
        m_ownsTransform = true;
    }
    // The ring is as large as the loaded limit, so once loadEntry has evicted down below the limit
    // there is room to append.
    m_ringCapacity = m_loadedLimit;
    m_ring.reset(new (std::nothrow) unsigned[m_ringCapacity]());
    // One slot more than the count, because slot 0 stands for no entry. The cast comes before the
    // addition so that the largest unsigned count does not wrap to 0.
    m_entries.reset(new (std::nothrow) SceneEntry[static_cast<size_t>(m_entryCount) + 1]);
    m_valid = (m_transform && m_ring && m_entries) ? 1 : 0;
    // With a count of 0 the index checks and table loops never reach the missing table.
    if (!m_entries) m_entryCount = 0;
}

DynamicScenery::~DynamicScenery() {
    if (m_ownsTransform) delete m_transform;
    // The ring goes before the entries are unloaded: removeFromRing returns at once without it,
    // and the order no longer matters.
    m_ring.reset();
    m_loadedCount = 0;
    for (unsigned index = 1; index <= m_entryCount; ++index) {
        if (m_entries[index].kind == FreeEntry) continue;
        m_entries[index].name.reset();
        unloadEntry(index);
    }
}

// With both a camera and a transform set for reporting, this selects as drawing does, and so may
// load one model and unload another. All sizes are 0 when no entry is loaded.
void DynamicScenery::reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) {
    polygons = vertices = slotsPerPolygon = attributeBytes = 0;
    unsigned index = (m_reportCamera && m_reportTransform) ? selectEntry(*m_reportCamera, *m_reportTransform)
                                                           : m_currentEntry;
    Object3D* drawable = entryDrawable(index);
    if (drawable) drawable->reportSizes(polygons, vertices, slotsPerPolygon, attributeBytes);
}

void DynamicScenery::draw(Projector3D& camera, Transform3D& transform) {
    unsigned index = selectEntry(camera, transform);
    Object3D* drawable = entryDrawable(index);
    if (!drawable) return;
    SceneEntry& shown = m_entries[index];
    // Must precede the view vector and the hot spots, since both work through the transform
    // composed here.
    composePlacement(shown, transform);
    if (shown.kind == PolygonModelEntry && shown.imageStore) handOverViewVector(shown, camera);
    drawable->draw(camera, *m_transform);
    // Link corners are points, so the point matrix is selected again whatever the drawable left
    // selected.
    m_transform->selectMatrix(PointMatrix);
    if (shown.imageStore) projectHotSpots(shown, camera);
}

int DynamicScenery::isA(const char* name) const { return nameIsOneOf(name, {"DynamicScenery", "Object3D"}); }

// Takes the lowest free slot and returns its index, or 0 when there is no name, no free slot or no
// memory for the name. Nothing is loaded here; that waits until the viewpoint enters the entry's
// sphere.
unsigned DynamicScenery::registerEntry(const char* name, int kind, const Vector3D& position, float visibleRange,
                                       int capacityA, int capacityB, int capacityC, int capacityD,
                                       const EntryPlacement* placement) {
    if (!name || kind == FreeEntry) return 0;
    unsigned index = 1;
    while (index <= m_entryCount && m_entries[index].kind != FreeEntry) ++index;
    if (index > m_entryCount) return 0;
    SceneEntry& entry = m_entries[index];
    entry.name = copyName(name);
    if (!entry.name) return 0;
    // Set only after the name has been copied, so a failed copy leaves the slot free.
    entry.kind = kind;
    entry.position = position;
    entry.visibleRange = visibleRange;
    // Kept squared so that the containment test needs no square root.
    entry.visibleRangeSquared = visibleRange * visibleRange;
    entry.capacityA = capacityA;
    entry.capacityB = capacityB;
    entry.capacityC = capacityC;
    entry.capacityD = capacityD;
    entry.flags = 0;
    entry.model = ModelTables{};
    entry.imageStore = nullptr;
    entry.placement = placement ? *placement : EntryPlacement{};
    return index;
}

SceneEntry* DynamicScenery::entry(unsigned index) {
    return isValidEntry(index) ? &m_entries[index] : nullptr;
}

// Index 0 and unloaded entries give null, so callers can pass a selection result without testing
// it first.
Object3D* DynamicScenery::entryDrawable(unsigned index) {
    return isEntryLoaded(index) ? m_entries[index].model.object : nullptr;
}

const EntryPlacement* DynamicScenery::entryPlacement(unsigned index) {
    return isValidEntry(index) ? &m_entries[index].placement : nullptr;
}

JpegPixmapTable* DynamicScenery::entryImageStore(unsigned index) {
    return isEntryLoaded(index) ? m_entries[index].imageStore : nullptr;
}

int DynamicScenery::setEntryPosition(unsigned index, const Vector3D& position, float visibleRange) {
    if (!isValidEntry(index)) return 0;
    SceneEntry& entry = m_entries[index];
    entry.position = position;
    entry.visibleRange = visibleRange;
    entry.visibleRangeSquared = visibleRange * visibleRange;
    return 1;
}

int DynamicScenery::getEntryPosition(unsigned index, Vector3D& position, float& visibleRange) {
    if (!isValidEntry(index)) return 0;
    position = m_entries[index].position;
    visibleRange = m_entries[index].visibleRange;
    return 1;
}

// Applies the same preference as selectEntry but neither loads nor changes the current entry, so
// the index returned may belong to a model that is not loaded.
unsigned DynamicScenery::findEntryAt(Projector3D& camera, Transform3D& transform) {
    Vector3D viewpoint;
    camera.getOrigin(viewpoint);
    if (m_currentEntry && isEntryLoaded(m_currentEntry) && contains(m_entries[m_currentEntry], viewpoint, transform))
        return m_currentEntry;
    return firstContaining(viewpoint, transform);
}

unsigned DynamicScenery::currentEntry() { return m_currentEntry; }

unsigned DynamicScenery::entryCount() { return m_entryCount; }

// The pointers are kept, not the objects, so both must outlive their use by reportSizes.
void DynamicScenery::setReportViewpoint(Projector3D* camera, Transform3D* transform) {
    m_reportCamera = camera;
    m_reportTransform = transform;
}

const char* DynamicScenery::entryName(unsigned index) {
    return isValidEntry(index) ? m_entries[index].name.get() : nullptr;
}

// Returns the flag bit itself; test it for non-zero, not for 1.
int DynamicScenery::isEntryLoaded(unsigned index) {
    return isValidEntry(index) ? (m_entries[index].flags & EntryLoadedFlag) : 0;
}

const char* DynamicScenery::sceneryClassName() const { return "DynamicScenery"; }

// Keeps the current entry while it is loaded and holds the viewpoint, otherwise takes the
// lowest-numbered entry that does. With a limit of 1, moving from entry 2 into entry 5 unloads 2,
// loads 5 and leaves 5 alone in the ring.
unsigned DynamicScenery::selectEntry(Projector3D& camera, Transform3D& transform) {
    Vector3D viewpoint;
    camera.getOrigin(viewpoint);
    if (m_currentEntry) {
        SceneEntry& current = m_entries[m_currentEntry];
        // The current entry keeps priority over any other that also holds the viewpoint.
        if ((current.flags & EntryLoadedFlag) && contains(current, viewpoint, transform)) return m_currentEntry;
        // Only the image store is released on leaving; the entry stays flagged as loaded and keeps
        // its place in the ring.
        if (m_releaseOnLeave && current.imageStore) current.imageStore->release();
        m_currentEntry = 0;
    }
    // Ends because a failed load frees its slot, so each further round has one candidate fewer.
    for (;;) {
        unsigned index = firstContaining(viewpoint, transform);
        if (!index) return 0;
        m_currentEntry = index;
        if (loadEntry(index)) return index;
        // A model that cannot be loaded is dropped for good; look for the next entry.
        m_currentEntry = 0;
    }
}

// Returns 1 with the entry loaded and youngest in the ring, or 0 after dropping it. The loader
// answers 1 for success and -1 for out of memory; any other result is a final failure.
int DynamicScenery::loadEntry(unsigned index) {
    if (!isValidEntry(index)) return 0;
    SceneEntry& chosen = m_entries[index];
    if (chosen.flags & EntryLoadedFlag) {
        touchInRing(index);
        return 1;
    }
    // Room is made before loading, so the old and new models do not add up past the limit.
    while (m_loadedCount >= m_loadedLimit && evictOldest()) {
    }
    int result = m_loader ? m_loader(chosen) : 0;
    // Out of memory: clear what the failed load left, make room, and try again while
    // anything else is loaded.
    while (result == -1) {
        unloadEntry(index);
        if (!evictOldest()) {
            result = 0;
            break;
        }
        result = m_loader(chosen);
    }
    if (result == 1) {
        chosen.flags |= EntryLoadedFlag;
        // Appended only on success, so while the loader runs the evictions cannot pick the entry
        // being loaded.
        appendToRing(index);
        return 1;
    }
    dropEntry(index);
    return 0;
}

// Checks only the range, not the loaded flag, because it also clears the remains of a failed load.
// The entry keeps its name, kind and placement and can be loaded again.
int DynamicScenery::unloadEntry(unsigned index) {
    if (index < 1 || index > m_entryCount) return 0;
    SceneEntry& entry = m_entries[index];
    entry.flags &= ~EntryLoadedFlag;
    // The drawable refers to the tables and the image store, so it goes first.
    releaseModelTables(entry.model);
    delete entry.imageStore;
    entry.imageStore = nullptr;
    removeFromRing(index);
    return 1;
}

// Finds loaded entries only. A texture that arrives after its model was unloaded therefore gets
// null, unless a loaded store has the same handle. Handle 0 matches nothing.
SceneEntry* DynamicScenery::findEntryByImageStore(uint32_t handle) {
    if (handle == 0) return nullptr;
    for (unsigned index = 1; index <= m_entryCount; ++index) {
        JpegPixmapTable* store = entryImageStore(index);
        if (store && store->handle() == handle) return &m_entries[index];
    }
    return nullptr;
}

JpegPixmapTable* DynamicScenery::findImageStore(uint32_t handle) {
    SceneEntry* found = findEntryByImageStore(handle);
    return found ? found->imageStore : nullptr;
}

int DynamicScenery::isValidEntry(unsigned index) {
    return index >= 1 && index <= m_entryCount && m_entries[index].kind != FreeEntry;
}

// The centre is carried by the parent transform before it is compared with the viewpoint. A range
// of 5 is stored as 25, so an offset of (3, 4, 0) is just inside.
bool DynamicScenery::contains(const SceneEntry& entry, const Vector3D& viewpoint, Transform3D& transform) const {
    Vector3D centre = entry.position;
    transform.apply(&centre, 1, nullptr);
    Vector3D offset{viewpoint.x - centre.x, viewpoint.y - centre.y, viewpoint.z - centre.z};
    // On the sphere counts as inside.
    return dot(offset, offset) <= entry.visibleRangeSquared;
}

unsigned DynamicScenery::firstContaining(const Vector3D& viewpoint, Transform3D& transform) const {
    for (unsigned index = 1; index <= m_entryCount; ++index) {
        const SceneEntry& entry = m_entries[index];
        if (entry.kind != FreeEntry && contains(entry, viewpoint, transform)) return index;
    }
    return 0;
}

// The ring holds m_loadedCount indices from m_ringStart on, oldest first.
void DynamicScenery::touchInRing(unsigned index) {
    removeFromRing(index);
    appendToRing(index);
}

// The modulo wraps the write position. With capacity 3, start 0 and entries 4 and 7 held, 9 goes
// into slot 2.
void DynamicScenery::appendToRing(unsigned index) {
    if (m_loadedCount >= m_ringCapacity) return;
    m_ring[(m_ringStart + m_loadedCount) % m_ringCapacity] = index;
    ++m_loadedCount;
}

// Closes the gap and keeps the age order: taking 4 out of 4, 7, 9 leaves 7, 9 and a count of 2. An
// index not in the ring changes nothing, which lets unloadEntry call this for entries that never
// finished loading.
void DynamicScenery::removeFromRing(unsigned index) {
    if (!m_ring) return;
    unsigned position = 0;
    while (position < m_loadedCount && m_ring[(m_ringStart + position) % m_ringCapacity] != index) ++position;
    if (position == m_loadedCount) return;
    // The indices after it move one place towards the oldest end.
    for (; position + 1 < m_loadedCount; ++position)
        m_ring[(m_ringStart + position) % m_ringCapacity] = m_ring[(m_ringStart + position + 1) % m_ringCapacity];
    --m_loadedCount;
}

// False means nothing is left to unload, which is what ends both loops in loadEntry.
bool DynamicScenery::evictOldest() {
    if (m_loadedCount == 0) return false;
    unloadEntry(m_ring[m_ringStart]);  // drops it from the ring, so the next one is oldest
    return true;
}

// Unloads first, while the slot still counts as used, then marks it free so that registerEntry can
// hand it out again.
void DynamicScenery::dropEntry(unsigned index) {
    unloadEntry(index);
    m_entries[index].name.reset();
    m_entries[index].kind = FreeEntry;
}

// A model vertex is rotated about x, y and z in that order, scaled, moved to the entry's
// position and then carried by the parent transform.
void DynamicScenery::composePlacement(const SceneEntry& entry, Transform3D& parent) {
    const EntryPlacement& placement = entry.placement;
    m_transform->reset();
    // Billboards are scaled and moved but not rotated.
    if (entry.kind == PolygonModelEntry || entry.kind == StrokeModelEntry) {
        m_transform->rotateDegrees(Vector3D{1, 0, 0}, placement.rotateXDegrees, nullptr);
        m_transform->rotateDegrees(Vector3D{0, 1, 0}, placement.rotateYDegrees, nullptr);
        m_transform->rotateDegrees(Vector3D{0, 0, 1}, placement.rotateBiasDegrees, nullptr);
    }
    if (entry.kind == PolygonModelEntry || entry.kind == BillboardEntry || entry.kind == StrokeModelEntry)
        m_transform->scale(placement.scaling, placement.scaling, placement.scaling, nullptr);
    // Moving comes after scaling, so the position is not scaled: with scaling 2 and position (10,
    // 0, 0), an unrotated vertex (1, 0, 0) lands at (12, 0, 0) before the parent is applied.
    m_transform->translate(entry.position);
    m_transform->append(parent);
}

// The camera's forward direction in the entry's own axes, so the image store can keep the
// images that face the viewer.
void DynamicScenery::handOverViewVector(SceneEntry& entry, Projector3D& camera) {
    Vector3D right, up, forward;
    camera.getAxes(right, up, forward);
    Vector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    {
        // The axes are directions, so they go through the normal matrix instead of the one used
        // for points.
        SelectedMatrix normals(*m_transform, NormalMatrix);
        m_transform->apply(axes, 3, nullptr);
    }
    // Each component is the forward direction measured along one transformed axis, which expresses
    // it in the entry's axes without inverting a matrix.
    entry.imageStore->setViewVector(Vector3D{dot(forward, axes[0]), dot(forward, axes[1]), dot(forward, axes[2])});
}

// Where each link area's corners fall on the screen this frame; picking tests the mouse
// against these.
void DynamicScenery::projectHotSpots(SceneEntry& entry, Projector3D& camera) {
    JpegPixmapTable& store = *entry.imageStore;
    for (int id = 1; id <= store.getCount(); ++id) {
        PixmapEntry* image = store.entry(id);
        if (!image || !image->hasLink || !image->link) continue;
        LinkRecord& link = *image->link;
        for (int k = 0; k < 4; ++k) {
            // Works on a copy, so the stored corners stay in model coordinates; transforming them
            // in place would pile up frame after frame.
            Vector3D corner = link.corners[k];
            m_transform->apply(&corner, 1, nullptr);
            camera.projectPoint(corner, nullptr);
            link.extent[k] = corner;
        }
    }
}
