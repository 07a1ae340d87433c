// A figure of line strokes: each stroke is a segment between two points of the model's
// position table with a normal of its own, drawn as an image stretched along it (a type-9
// camera polygon). A stroke may carry images made for several viewing directions; the one
// nearest the current view is drawn, so a stroke acts as a view-dependent sprite. A stroke
// without images (as every stroke of a stroke model file is) is drawn as a one-pixel line
// between its points in StrokeLineColour. Strokes can be named and linked, and rotating
// one about an end moves the strokes linked to it.
//
// Strokes are numbered from 1 in the order added; 0 is none. Strokes, images, names and
// links are only ever added, until the object is destroyed.
#pragma once

#include <cstdint>

#include "camera/TextureSources.h"
#include "camera/Vector3D.h"
#include "objects/Object3D.h"

class PixmapTable;
class Projector3D;
class Transform3D;
class vertex3Dtable;

// The colour of a stroke drawn as a line: white, which stands out from the black where
// nothing is drawn and from the walls of a room alike, as a drawing's ink would.
constexpr uint8_t StrokeLineColour[3] = {255, 255, 255};

// Which axis rotateStroke turns about.
enum StrokeAxis : int { AlongStroke = 1, AboutNormal = 2, AcrossStroke = 3 };
// Propagation bits of rotateStroke and moveStroke.
enum StrokePropagation : int { MoveNextStrokes = 1, MovePreviousStrokes = 2 };

class Strokes3D : public Object3D {
public:
    // The tables and the image store stay the caller's; the transform (created when none
    // is given) is owned. drawOption has no effect; faceViewer turns each drawn
    // image towards the viewer. isValid is 0 when the records or the transform cannot be
    // had, and without both tables.
    Strokes3D(int strokeCapacity, vertex3Dtable* positions, vertex3Dtable* normals, PixmapTable* images,
              int drawOption, int faceViewer, Transform3D* transform);
    ~Strokes3D() override;

    void reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes) override;
    void draw(Projector3D& camera, Transform3D& transform) override;
    void resetFrame() override;
    // Moves the model's positions and normals for good; the selection is restored.
    void transformFrame(Transform3D& transform) override;
    const char* className() const override;
    int isA(const char* name) const override;

    // Equal points added with locked 0 share one position (that is what joins strokes);
    // every stroke gets a normal of its own. 0 when the object or a table is full.
    virtual int addStroke(const Vector3D& start, const Vector3D& end, const Vector3D& normal, int locked);
    // Puts a new image at the head of the stroke's list. Margins are image rows beyond the
    // stroke's first and second point. 0 for a bad stroke number or without memory.
    virtual int addStrokeImage(int stroke, int pixmapId, float azimuthDegrees, float elevationDegrees,
                               int startMargin, int endMargin, int flags);
    virtual int setStrokeName(int stroke, const char* name);
    // The lowest-numbered stroke with exactly this name, or 0.
    virtual int findStroke(const char* name) const;
    virtual int linkByName(const char* first, const char* second);
    // Makes b follow a: moving a with MoveNextStrokes moves b, moving b with
    // MovePreviousStrokes moves a. Refused (0) for a bad number, without memory, and when
    // the link would close a cycle (a stroke linked to itself included), so that moving
    // strokes always ends.
    virtual int link(int a, int b);
    virtual int rotateStrokeByName(const char* name, float angleDegrees, int axisKind, int propagation);
    // Turns the stroke about its start (pivot 0) or end (pivot 1); axisKind is a
    // StrokeAxis (any other value turns about x). Propagation bits choose which linked
    // strokes follow; 0 moves the stroke alone.
    virtual int rotateStroke(int stroke, float angleDegrees, int axisKind, int propagation, int pivot);
    // Applies the current rotation to the stroke (unless skipSelf), leaving the positions
    // keptA and keptB alone (joints already moved), then to its linked strokes as the
    // propagation bits say. 0 for a bad stroke number.
    virtual int moveStroke(int stroke, uint32_t keptA, uint32_t keptB, int propagation, int skipSelf);

    int strokeCount() const { return m_count; }
    // Position and normal table indices of a stroke; 0 for a bad number.
    int strokeIndices(int stroke, uint32_t& start, uint32_t& end, uint32_t& normal) const;

private:
    struct Image;
    struct Link;
    struct Stroke;

    bool isStroke(int stroke) const { return stroke >= 1 && stroke <= m_count; }
    // true when b leads back to a through next links, or when visiting fails for memory.
    bool wouldCloseCycle(int a, int b) const;
    void transformPoint(uint32_t index, uint32_t keptA, uint32_t keptB);
    // One stroke's quadrilateral into four vertex records; false when it cannot be drawn
    // from this view.
    bool strokeQuadrilateral(const Stroke& stroke, const Vector3D* positions, const Vector3D* normals,
                             Vector3D* corners, const Image*& image);

    Stroke* m_strokes = nullptr;  // capacity + 1 records; record 0 holds no stroke
    int m_capacity = 0;
    int m_count = 0;
    vertex3Dtable* m_positions;
    vertex3Dtable* m_normals;
    PixmapTable* m_images;
    Transform3D* m_transform = nullptr;
    int m_faceViewer;
};
