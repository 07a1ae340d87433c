// The camera and polygon pipeline of one view: camera frame, per-frame vertex and polygon
// buffers, classification against the view pyramid, depth sort and clipping.
//
// Camera space: x right, y up, z forward from the eye, which sits at distance d behind the
// origin (the centre of the view window, 2 sx by 2 sy world units). Coordinates are scaled
// so that the visible region is the pyramid -z <= x <= z, -z <= y <= z, cut at the near
// plane z = d (the view window itself).
//
// A frame: allocateBuffers with the scene's totals; every object reserves vertices
// (allocateVertices), fills and projects them (projectBufferedVertices) and adds polygons
// (addPolygon); render classifies, sorts and hands each polygon to drawPolygon with the
// frame's filter and picture; freeBuffers. Vertex numbers are 1-based and valid for one frame; 0 ends a vertex list.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Allocation.h"
#include "camera/Transform3D.h"
#include "camera/Vector3D.h"
#include "raster/EnhancedRaster.h"
#include "raster/Raster.h"

class Lights3D;

// Clip code bits of a camera-space point (strict comparisons; a point on a plane is inside).
enum ClipCode : uint8_t {
    ClipLeft = 0x01,   // x < -z
    ClipRight = 0x02,  // x > z
    ClipAbove = 0x04,  // y > z
    ClipBelow = 0x08,  // y < -z
    ClipNear = 0x10,   // z < d
    ClipAll = 0x1F,
};

// What the clipper interpolates in each per-vertex record at a crossing (see
// interpolatedBytes), named after the polygons whose records have that form.
enum InterpolationMode : int {
    InterpolateNothing = 0,
    InterpolateColour = 1,         // 3 bytes
    InterpolateFloats = 2,         // 6 floats
    InterpolateLitTexture16 = 3,   // 4 ints: u, v, intensity, highlight
    InterpolateLitTexture24 = 4,   // 5 ints, then 3 bytes: u, v, three lights, three highlights
    InterpolateTexture16 = 5,      // 2 ints: u, v
    InterpolateTexture24 = 6,      // 2 ints: u, v
};

// How the sort list orders polygons by camera depth z (growing away from the eye).
enum SortMode : int {
    FarthestByGreatestZ = 1,  // each polygon's greatest z, farthest first
    NearestByLeastZ = 2,      // its least z, nearest first
    FarthestByMeanZ = 3,      // the mean z of its corners, farthest first
    FarthestByCutMeanZ = 4,   // the mean z of its outline cut at the near plane, farthest first
};

// One polygon of the sort list.
struct SortEntry {
    int polygon;        // 0-based polygon number
    float depth;
    uint8_t fullyInside;  // 1 when every vertex was inside the view: no clipping needed
};

class Projector3D {
public:
    // The axes are copied as given, not normalised. With a null transform the projector
    // makes its own (or falls back on the shared one); a given transform stays the caller's.
    Projector3D(const Vector3D& right, const Vector3D& up, const Vector3D& forward, const Vector3D& origin,
                float distance, float halfWidth, float halfHeight, Transform3D* transform);
    virtual ~Projector3D();
    Projector3D(const Projector3D&) = delete;
    Projector3D& operator=(const Projector3D&) = delete;

    // Grows the buffers (they never shrink), clears every polygon's vertex list and empties
    // both buffers. 0 when an allocation fails; that buffer is then left empty.
    virtual int allocateBuffers(int maxPolygons, int maxVertices, int slotsPerPolygon, int attributeSize);
    // Reserves count vertices: returns the first record and its 0-based index in first (its
    // vertex number is first + 1), or null when they do not fit.
    virtual Vector3D* allocateVertices(int count, int& first);
    // Camera transform of the masked vertices in place; with codes, a code per vertex and
    // the perspective division of those inside, else the division of those with z > 0.
    virtual void projectVertices(Vector3D* vertices, int count, const uint8_t* mask, uint8_t* codes);
    // Object transform (may be null) then camera transform, on the buffered vertices from
    // first on; mask has one byte per vertex from first. Codes are written for masked ones.
    virtual void projectBufferedVertices(int first, const uint8_t* mask, const Transform3D* objectTransform);
    // Clip code of the buffered vertex with that 0-based index.
    virtual uint8_t* codeAddress(int index);
    virtual void clearVertices();
    // 1 inside, 0 wholly outside one plane (or naming a vertex that does not exist), -1
    // needs clipping. The list ends at count or at the first 0.
    virtual int classifyPolygon(const int* vertexNumbers, int count);
    // Camera transform of one point straight from the axes; code when asked; perspective
    // when z > 0.
    virtual void projectPoint(Vector3D& point, uint8_t* code);
    virtual uint8_t outcode(const Vector3D& point, uint8_t& code);
    // Queues a polygon: returns its vertex slots to fill, or null when the buffer is full
    // or the attributes do not fit the record.
    virtual int* addPolygon(const uint8_t* attributes, uint8_t type, int attributeLength);
    virtual void render(SortMode sortMode, Filter filter, Picture picture);
    virtual void freeBuffers();

    // Sort list. A mode that is none of the four gives every polygon depth 0 and leaves
    // them in the order they came.
    virtual int beginSort(int capacity, SortMode sortMode, int classifyFlag);
    virtual int addToSort(int polygonNumber, const int* vertexNumbers, int slots);
    virtual SortEntry* sortPolygons(int& count);

    // Immediate drawing entries for objects; this camera draws nothing through them.
    virtual void directPolygon(const int* vertexNumbers, int count, const uint8_t* colour, int fullyInside);
    virtual void directShadedPolygon(const int* vertexNumbers, int count, const void* cornerRecords,
                                     const Lights3D* lights, const uint8_t* frontColour,
                                     const uint8_t* backColour, int fullyInside);
    virtual int openViewport();
    virtual void closeViewport();

    // Depth buffer of the size set with setDepthBufferSize: inverse depths as the enhanced
    // fills keep them (raster/EnhancedRaster.h), every value 0, nothing drawn.
    virtual int allocateDepthBuffer();
    virtual void freeDepthBuffer();

    // Between the world, the camera frame (unscaled) and the scaled view space.
    virtual void worldToCamera(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void cameraToWorld(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void rotateToCamera(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void rotateToWorld(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void cameraToView(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void viewToCamera(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void scaleToView(Vector3D* vertices, int count, const uint8_t* mask);
    virtual void scaleToCamera(Vector3D* vertices, int count, const uint8_t* mask);
    // Pixels that a length b across the view covers at distance a ahead of the origin.
    virtual float screenLength(float distance, float length);
    // On-screen radius of a sphere, or -2 outside the box (half sizes of 0 leave an axis
    // unbounded), 0 behind the near plane, -1 outside the view.
    virtual float sphereExtent(const Vector3D& centre, float radius, float boxX, float boxY, float boxZ);
    virtual void perspective(Vector3D& point);
    virtual void inversePerspective(Vector3D& point);

    // Movements. Turned axes are not normalised again; setAxes normalises.
    virtual void setOrigin(const Vector3D& position);
    virtual void moveOrigin(const Vector3D& offset);
    virtual void moveAlongAxes(const Vector3D& amounts);  // along right, up, forward
    virtual void setAxes(const Vector3D& right, const Vector3D& up, const Vector3D& forward);
    virtual void rotateAboutRight(float angleDegrees);
    virtual void rotateAboutUp(float angleDegrees);
    virtual void rotateAboutForward(float angleDegrees);
    virtual void setView(float distance, float halfWidth, float halfHeight);
    virtual void getView(float& distance, float& halfWidth, float& halfHeight) const;
    virtual void getAxes(Vector3D& right, Vector3D& up, Vector3D& forward) const;
    virtual void getOrigin(Vector3D& origin) const;
    virtual void eyePosition(Vector3D& eye);

    virtual void drawPolygon(const int* vertexNumbers, const uint8_t* attributeRecord, int fullyInside,
                             Filter filter, Picture picture);
    // Clips the polygon against the planes in planeMask (the frame passes ClipAll) and
    // projects the result. attributes (count records of attributeSize bytes, or null) are
    // interpolated by the current interpolation mode. The outputs point into the clipper's
    // buffers until the next call. 0 when the buffers cannot be had.
    virtual int clipPolygon(const int* vertexNumbers, int count, const uint8_t* attributes, int attributeSize,
                            Vector3D*& outVertices, int& outCount, uint8_t*& outAttributes, int planeMask);
    // Where the edge from outside to inside crosses the plane; w1 and w2 are the signed
    // distances from outside to the crossing and from it to inside along one axis.
    virtual void intersectEdge(const Vector3D& outside, const Vector3D& inside, int plane, Vector3D& crossing,
                               float& w1, float& w2);
    virtual void interpolateAttributes(float w1, float w2, const uint8_t* outside, const uint8_t* inside,
                                       uint8_t* out);
    // Depth values of one row from x0 on, widening the dirty bounds; null outside the buffer.
    virtual uint32_t* depthRow(int x0, int x1, int row);
    // The same for a caller that writes all of x0..x1: fresh when none of those columns
    // has been drawn into in this frame, and then they are left as they were.
    uint32_t* depthRowToWrite(int x0, int x1, int row, bool& fresh);

    // Not part of the pipeline's table: set by the owner before allocateDepthBuffer, and
    // the interpolation mode drawPolygon chooses per polygon.
    void setDepthBufferSize(int width, int height);
    // A depth buffer of width x height with nothing drawn in it, for a frame: allocated when
    // there is none of that size; else the rows the last frame drew into are cleared as
    // this one first asks for them (depthRow). 0 when it cannot be had.
    int prepareDepthBuffer(int width, int height);
    void setInterpolationMode(InterpolationMode mode) { m_interpolationMode = mode; }
    int vertexCount() const { return m_vertexCount; }
    int polygonCount() const { return m_polygonCount; }
    int slotsPerPolygon() const { return m_slotsPerPolygon; }
    int attributeRecordSize() const { return m_attributeRecordSize; }
    int isViewportOpen() const { return m_viewportOpen; }

    // Bytes of one record that each interpolation mode reads and writes.
    static int interpolatedBytes(InterpolationMode mode);

protected:
    // A buffered vertex by its 1-based number; callers check the number first.
    Vector3D& bufferedVertex(int number) { return m_vertexRecords[number]; }
    uint8_t bufferedCode(int number) const { return m_codeRecords[number]; }
    // Vertex numbers of a polygon up to slots or the first 0; -1 when one of them names no
    // buffered vertex.
    int countVertexNumbers(const int* vertexNumbers, int slots) const;
    void setViewportFlag(int open) { m_viewportOpen = open; }

private:
    // The scratch transform, emptied, applying its point matrix.
    void startTransform();
    // Composes the world-to-camera transform onto whatever the scratch transform holds.
    void composeCameraTransform();
    float polygonDepth(const int* vertexNumbers, int count) const;
    int growClipper(int count, int attributeSize);
    // One Sutherland-Hodgman pass against one plane, from buffer `from` into the other.
    int clipAgainstPlane(int plane, int from, int count, int attributeSize, bool withAttributes);
    void turnAxes(const Vector3D& axis, float angleDegrees, Vector3D& first, Vector3D& second);

    Vector3D m_right, m_up, m_forward;
    Vector3D m_origin;
    float m_distance, m_halfWidth, m_halfHeight;
    Transform3D* m_transform;
    bool m_ownsTransform;

    // The frame's buffers. freeBuffers drops them and zeroes their capacities, but their
    // storage stays for the next frame's allocateBuffers.
    // Vertex k (1-based) lives at slot k; slot 0 stays unused.
    ReusedArray<Vector3D> m_vertexRecords;
    ReusedArray<uint8_t> m_codeRecords;
    int m_vertexCapacity = 0;

    ReusedArray<int> m_slots;           // m_polygonCapacity x m_slotsPerPolygon
    ReusedArray<uint8_t> m_attributes;  // m_polygonCapacity x m_attributeRecordSize
    int m_slotsPerPolygon = 0;
    int m_polygonCapacity = 0;
    int m_attributeRecordSize = 0;  // type byte plus the attribute bytes

    int m_vertexCount = 0;
    int m_polygonCount = 0;
    int m_viewportOpen = 0;

    // Two of each, used in turn by the clipping passes.
    std::unique_ptr<Vector3D[]> m_clipVertices[2];
    std::unique_ptr<uint8_t[]> m_clipAttributes[2];
    std::unique_ptr<uint8_t[]> m_clipCodes[2];
    int m_clipAttributeCapacity = 0;
    int m_clipVertexCapacity = 0;  // polygon vertex count the buffers were sized for

    InterpolationMode m_interpolationMode = InterpolateNothing;

    SortMode m_sortMode = FarthestByCutMeanZ;
    int m_classifyFlag = 0;
    ReusedArray<SortEntry> m_sortEntries;
    int m_sortCount = 0;
    int m_sortCapacity = 0;

    // Columns x0..x1 of a row made part of its values of this frame: cleared unless the
    // caller writes them all (toWrite), and then fresh when none of them was part yet.
    uint32_t* frameDepthRow(int x0, int x1, int row, bool toWrite, bool& fresh);

    std::unique_ptr<std::unique_ptr<uint32_t[]>[]> m_depthRows;
    // The columns of a row whose values are this frame's (0 or drawn): one run, first..last,
    // empty in a row drawn into in an earlier frame and not yet asked for in this one. A
    // request is cleared only where it is outside the run and its caller does not write it
    // all, so that the values are cleared as they are about to be in the cache, or not at all.
    struct DepthRun {
        int first, last;
        bool empty() const { return first > last; }
    };
    static constexpr DepthRun NoColumns{0, -1};
    std::unique_ptr<DepthRun[]> m_depthRuns;
    int m_depthWidth = 0, m_depthHeight = 0;
    int m_depthLeast = 0, m_depthGreatest = 0, m_depthTop = 0, m_depthBottom = 0;
};
