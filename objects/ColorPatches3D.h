// A surface of bicubic patches, each a 4 x 4 net of control points with a front and a back
// colour. It is never drawn directly: on first need every patch is split into 2^u x 2^v
// quadrilaterals by repeated halving of its net (de Casteljau at one half), and those go
// into a polygon object this object owns, which is what is drawn and sized.
//
// The split of one patch walks a grid of (2^u + 1) x (2^v + 1) surface points: grid vertex
// (i, j) is the surface at parameters (i / 2^u, j / 2^v), row parameter first. Each grid
// vertex is computed once and gets one pair in the polygon object's pair table, shared by
// every quadrilateral that touches it, so the mesh has no cracks. The quadrilaterals of a
// patch are added strip by strip from the top, cells left to right: cell (r, c) is the
// (r x 2^v + c)-th, with corners (r, c), (r + 1, c), (r + 1, c + 1), (r, c + 1).
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Vector3D.h"
#include "objects/Item3Dtable.h"
#include "objects/Object3D.h"

class ColorPolygons3D;
class Lights3D;
class Projector3D;
class Transform3D;
class VertexNormal3Dtable;
class vertex3Dtable;

// One patch, the element of the patch table; equal patches compare byte by byte.
struct PatchElement {
    int32_t points[16];  // control point indices in the patch vertex table, 4 x row + column
    uint8_t front[3];    // red, green, blue
    uint8_t back[3];
    uint8_t zero[2];
};
static_assert(sizeof(PatchElement) == 72, "patch elements are 16 indices, two colours and two zero bytes");

// A patch's control points, net[row][column].
struct ControlNet {
    Vector3D point[4][4];
};

// Exponents of the split (2^u rows, 2^v columns of quadrilaterals per patch) and flags.
struct SplitSettings {
    int u = 0;
    int v = 0;
    int flags = 0;
};
// Flag bit: the split adds its pairs locked (never shared with equal pairs).
constexpr int SplitLockedPairs = 1;

class ColorPatches3D : public Object3D, public Item3Dtable {
public:
    // The control points live in patchVertices and the light list is kept for the polygon
    // object; neither is owned. The polygon object and a given transform become this
    // object's own whatever the outcome (a transform is created when none is given).
    // isValid is 0 without tables or polygon object, or when memory runs out.
    ColorPatches3D(uint32_t patchCapacity, vertex3Dtable* patchVertices, Lights3D* lights,
                   ColorPolygons3D* polygonObject, Transform3D* transform);
    ~ColorPatches3D() override;

    int isValid() const override;
    // Those of the polygon object, split first when the patches changed.
    void reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) override;
    void draw(Projector3D& camera, Transform3D& transform) override;
    void resetFrame() override;
    // Moves the control points and the polygon object's geometry for good.
    void transformFrame(Transform3D& transform) override;
    const char* className() const override;
    int isA(const char* name) const override;

    // Adds the 16 points (row by row) to the patch vertex table, then the patch. Returns
    // its index, or 0 with both tables as they were when either is full.
    virtual uint32_t addPatch(const Vector3D points[16], const uint8_t front[3], const uint8_t back[3],
                              int vertexLocked, int patchLocked);
    // Moves one control point (row and column 0 to 3); a point shared with other patches
    // moves for them too. 0 for a patch not in use or a row or column out of range.
    virtual int setPatchPoint(uint32_t index, int row, int column, const Vector3D& point);
    // Releases the patch and its points: the patch's release result, 0 when not in use.
    // The polygon object keeps the patch's quadrilaterals until the next split.
    virtual int removePatch(uint32_t index);
    // The polygon object, after splitting every patch with the stored settings when the
    // patches changed since it was last filled (one attempt per change).
    virtual ColorPolygons3D* polygonObject();
    virtual const SplitSettings& splitSettings() const;
    // Empties target (null: the own polygon object) and splits every patch into it; -1
    // for u, v or locked takes the stored setting. Splitting into the own polygon object
    // stores the settings used. 0 when the buffers cannot be had (target untouched) or a
    // patch cannot be split (the polygons made so far stay).
    virtual int split(int u, int v, int locked, ColorPolygons3D* target);
    // Takes polygons as the own polygon object, already split with settings, and hands
    // back the previous one, which is now the caller's.
    virtual ColorPolygons3D* setPolygonObject(ColorPolygons3D* polygons, const SplitSettings& settings);
    // The next polygonObject() splits again.
    virtual void markChanged();
    // The grid and the subdivision stack for a split with these settings. 0 when u or v is
    // negative, when the grid's size does not fit an int, or when memory runs out.
    virtual int prepareSplit(const SplitSettings& settings);
    // Adds one patch's quadrilaterals and grid vertices to target; needs prepareSplit.
    // 0 when a table of target is full.
    virtual int splitPatch(const PatchElement& patch, const SplitSettings& settings, ColorPolygons3D* target);
    virtual void freeSplit();
    // Unit normal of the surface at a corner of the net (row and column each 0 or 3): the
    // cross product of two tangents found by walking the net's border from the corner in
    // both directions to the first point that differs from the corner. A net whose border
    // points all coincide gives (0, 0, 1). A row or column other than 0 is taken as 3.
    virtual void cornerNormal(const ControlNet& net, int row, int column, Vector3D& out) const;
    // Halves the cubic with control points p0..p3 at parameter 1/2: p0..p3 become the left
    // half and m, r1, r2, r3 the right half. midpoint, when given, is taken as the point at
    // 1/2 instead of computing it, so that a point already stored is reused bit for bit.
    virtual void splitCubic(Vector3D& p0, Vector3D& p1, Vector3D& p2, Vector3D& p3, Vector3D& m, Vector3D& r1,
                            Vector3D& r2, Vector3D& r3, const Vector3D* midpoint) const;

    vertex3Dtable* patchVertexTable() const { return m_patchVertices; }
    Lights3D* lights() const { return m_lights; }

protected:
    // One surface point of the split: its position, its pair in the target's pair table
    // and the quadrilateral whose first corner it is (0: none yet).
    struct GridVertex {
        Vector3D position;
        int32_t pair;
        int32_t polygon;
    };

    bool patchInUse(uint32_t index) const;
    // The polygon object as it stands, without splitting.
    ColorPolygons3D* ownPolygonObject() const { return m_polygonObject.get(); }
    // The patch being split.
    uint32_t currentPatch() const { return m_currentPatch; }
    int gridRows() const { return m_rows; }
    int gridColumns() const { return m_columns; }
    // Valid between prepareSplit and freeSplit, for 0 <= row <= rows, 0 <= column <= columns.
    GridVertex& gridAt(int row, int column) const {
        return m_grid[static_cast<size_t>(row) * (static_cast<size_t>(m_columns) + 1) + column];
    }
    bool hasGrid() const { return m_grid != nullptr; }
    // (rows + 1) x (columns + 1) for exponents u and v, or 0 when they are out of range.
    static int64_t gridEntries(int u, int v);

    // 1 when construction succeeded; a derived class that allocates more clears it until
    // its own parts exist, so that every operation refuses an incomplete object.
    int m_patchValid = 0;

private:
    // A sub-patch waiting on the stack: its net and the grid rows and columns it covers.
    struct SubPatch {
        ControlNet net;
        int r0, r1, c0, c1;
    };

    // Grid vertex (row, column) takes net corner (netRow, netColumn) as its position with the
    // normal there, and a pair for both. false when the pair table is full.
    bool addGridVertex(VertexNormal3Dtable& pairs, const ControlNet& net, int row, int column, int netRow,
                       int netColumn, int locked);

    vertex3Dtable* m_patchVertices;
    Lights3D* m_lights;
    std::unique_ptr<ColorPolygons3D> m_polygonObject;
    std::unique_ptr<Transform3D> m_transform;
    SplitSettings m_settings;
    int m_splitCurrent = 0;
    uint32_t m_currentPatch = 0;
    std::unique_ptr<GridVertex[]> m_grid;
    int m_rows = 0;
    int m_columns = 0;
    std::unique_ptr<SubPatch[]> m_stack;
    int m_stackCapacity = 0;
    int m_stackCount = 0;
};
