// A mesh of coloured polygons over a model's position/normal pairs. The object is itself
// the table of its polygons: element i holds polygon i's corner pair indices, ended by 0.
//
// A draw moves the model's positions and normals into the world (transformed copies that
// live for that draw only), hands every position to the camera once, and adds one camera
// polygon per visible polygon whose slots are camera vertex numbers. How a polygon is
// coloured is its shading method:
//   0 stored colour (back colour when it faces away)   type 1, 3 bytes
//   1 lit, the mean of its lit corner colours          type 1, 3 bytes
//   2 lit, one colour per corner                       type 2, 3 bytes per corner
//   3 depth-sorted through the camera's direct shading entry (no polygons are added)
//   4 outline only                                     type 8, the colour of its lines
// Any other method draws nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Vector3D.h"
#include "objects/Item3Dtable.h"
#include "objects/Object3D.h"

struct DiffuseCache;
class Lights3D;
class Projector3D;
struct SpecularCache;
class Transform3D;
class VertexNormal3Dtable;
class vertex3Dtable;

enum ShadingMethod : int {
    StoredColour = 0,
    FlatLit = 1,
    CornerLit = 2,
    SortedPath = 3,
    OutlineOnly = 4,
};

// A corner as the direct shading entry receives it: where it is drawn and its normal.
struct CornerRecord {
    Vector3D position;
    Vector3D normal;
};
static_assert(sizeof(CornerRecord) == 24, "corner records are two packed vectors");

class ColorPolygons3D : public Object3D, public Item3Dtable {
public:
    // Refused (isValid 0) when slotsPerPolygon is 0 or above MaxSlotsPerPolygon, when a
    // table is missing or the pair table is not over the two vertex tables, or when an
    // allocation fails. A given transform becomes the object's own and is destroyed with it.
    ColorPolygons3D(uint32_t polygonCapacity, uint32_t slotsPerPolygon, vertex3Dtable* positions,
                    vertex3Dtable* normals, VertexNormal3Dtable* pairs, Lights3D* lights, Transform3D* transform);
    ~ColorPolygons3D() override;

    // Every per-polygon size handed to the camera as an int (slots, 3 bytes per corner,
    // 24-byte corner records, textured attribute blocks) stays in range below this.
    static constexpr uint32_t MaxSlotsPerPolygon = (0x7FFFFFFF - 12) / 24;

    int isValid() const override;
    void reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) override;
    void draw(Projector3D& camera, Transform3D& transform) override;
    void resetFrame() override;
    // Moves the model's positions and normals for good.
    void transformFrame(Transform3D& transform) override;
    const char* className() const override;
    int isA(const char* name) const override;

    // Stores the first min(n, slots) pair indices as a polygon. No reference is taken on
    // the pairs. Returns the polygon index, or 0 when n < 1 or the table is full.
    virtual uint32_t addPolygonByPairs(const int32_t* pairIndices, int n, const uint8_t front[3],
                                       const uint8_t back[3], int locked);
    // Adds a pair per corner (at most slots of them), then the polygon. Returns its index,
    // or 0 with every table as it was when n < 1 or any table is full.
    virtual uint32_t addPolygonByVertices(const Vector3D* positions, const Vector3D* normals, int n,
                                          const uint8_t front[3], const uint8_t back[3], int pairLocked,
                                          int polygonLocked);
    // Releases the corners' pairs, then the polygon: the release result, 0 when not in use.
    virtual int removePolygon(uint32_t index);
    // Empties the position, normal, pair and polygon tables.
    virtual void clearAll();
    // ka, kd, ks, ia, n as the light list uses them.
    virtual void setMaterial(float ka, float kd, float ks, float ia, float n);
    virtual void setShadingMethod(int method);
    // 0: polygons facing away are not drawn.
    virtual void setBackFaces(int on);
    virtual vertex3Dtable* positionTable() const;
    virtual vertex3Dtable* normalTable() const;
    virtual VertexNormal3Dtable* pairTable() const;
    virtual int getColours(uint32_t index, uint8_t front[3], uint8_t back[3]) const;
    // Mean of the corners' model positions; 0 for a polygon not in use or without corners.
    virtual int polygonCentroid(uint32_t index, Vector3D& out) const;
    // A colour equal to key is drawn as replacement where colours are lit (and on the
    // untextured sides of a textured mesh).
    virtual void setColourKey(const uint8_t key[3], const uint8_t replacement[3]);
    // Share of the polygons drawn, clamped to 0..100.
    virtual void setPercentage(int percentage);
    // 1: the prepared lighting is kept from one draw to the next.
    virtual void setKeepLighting(int keep);
    virtual void releaseLighting();

    int shadingMethod() const { return m_shadingMethod; }
    int percentage() const { return m_percentage; }
    uint32_t slotsPerPolygon() const { return m_slots; }

protected:
    // Steps every draw begins with: transformed copies of the positions and normals, the
    // positions reserved in the camera and projected (position p is camera vertex
    // firstVertex + p), and the lighting for the shading method. false ends the draw;
    // endDraw must follow either way.
    bool beginDraw(Projector3D& camera, Transform3D& transform, int& firstVertex);
    // Drops the transformed copies and, unless kept, the lighting.
    void endDraw();

    // Running share of the polygons drawn: each polygon in index order adds the
    // percentage and is drawn when the sum reaches 100.
    class Thinning {
    public:
        explicit Thinning(int percentage) : m_percentage(percentage) {}
        bool keep() {
            m_sum += m_percentage;
            if (m_sum < 100) return false;
            m_sum -= 100;
            return true;
        }

    private:
        int m_percentage;
        int m_sum = 0;
    };

    // Per pair (index p at p), 1 when the eye sees its front: (eye - P) . N >= 0 with the
    // drawn position and normal. Null when memory runs out.
    std::unique_ptr<uint8_t[]> pairFacing(Projector3D& camera) const;
    // No corner of the polygon in the corner list faces the eye.
    bool facesAway(const uint8_t* facing) const;
    // The walk of the stored-colour draws: every polygon the thinning keeps, its corners
    // loaded, facing judged per pair, back faces skipped unless shown; calls
    // draw(index, away) for each. Draws nothing when the facing cannot be had.
    template <typename Draw>
    void forEachFacedPolygon(Projector3D& camera, Draw&& draw) {
        const std::unique_ptr<uint8_t[]> facing = pairFacing(camera);
        if (!facing) return;
        Thinning thinning(m_percentage);
        uint32_t index;
        for (const uint8_t* element = first(index); element; element = next(index)) {
            if (!thinning.keep()) continue;
            loadCorners(element);
            const bool away = facesAway(facing.get());
            if (away && !m_backFaces) continue;
            draw(index, away);
        }
    }
    // Polygon index's corner pair indices into the corner list.
    void loadCorners(const uint8_t* element);
    // Adds a camera polygon whose slots are the corner list turned into camera vertex
    // numbers; a corner that names no pair ends the list there. Null when the camera's
    // polygon buffer is full.
    int* addCameraPolygon(Projector3D& camera, const uint8_t* attributes, uint8_t type, int length,
                          int firstVertex) const;
    // colour, or the replacement colour when colour is the key colour.
    const uint8_t* keyed(const uint8_t* colour) const;
    const uint8_t* frontColour(uint32_t index) const { return m_frontColours.get() + 3 * (index - 1); }
    const uint8_t* backColour(uint32_t index) const { return m_backColours.get() + 3 * (index - 1); }
    bool polygonInUse(uint32_t index) const;

    int m_meshValid = 0;
    uint32_t m_slots;
    vertex3Dtable* m_positions;
    vertex3Dtable* m_normals;
    VertexNormal3Dtable* m_pairs;
    std::unique_ptr<Transform3D> m_transform;
    std::unique_ptr<int32_t[]> m_cornerList;      // m_slots pair indices or vertex numbers
    std::unique_ptr<uint8_t[]> m_shadedColours;   // m_slots colours from the light list
    std::unique_ptr<CornerRecord[]> m_cornerRecords;
    Lights3D* m_lights;
    std::unique_ptr<uint8_t[]> m_frontColours;  // polygon i's at 3 (i - 1)
    std::unique_ptr<uint8_t[]> m_backColours;
    DiffuseCache* m_lightingA = nullptr;
    SpecularCache* m_lightingB = nullptr;
    float m_material[5] = {0.2f, 0.6f, 0.2f, 1.0f, 10.0f};  // ka, kd, ks, ia, n
    int m_shadingMethod = FlatLit;
    uint8_t m_keyColour[3] = {1, 1, 1};
    uint8_t m_replacementColour[3] = {1, 1, 1};
    int m_percentage = 100;
    int m_backFaces = 1;
    int m_keepLighting = 0;

private:
    void drawStored(Projector3D& camera, int firstVertex);
    void drawLit(Projector3D& camera, int firstVertex);
    void drawSorted(Projector3D& camera, int firstVertex);
};
