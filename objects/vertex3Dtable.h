// A geometry table of Vector3D: a model's positions or normals, with a cached centroid
// and an optional transformed copy used while the model is drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "camera/Vector3D.h"
#include "objects/Item3Dtable.h"

class Transform3D;

class vertex3Dtable : public Item3Dtable {
public:
    explicit vertex3Dtable(uint32_t capacity);
    ~vertex3Dtable() override;

    virtual uint32_t addVertex(const Vector3D& vertex, int locked);
    virtual int releaseVertex(uint32_t index);
    virtual int getVertex(uint32_t index, Vector3D& out) const;
    virtual int setVertex(uint32_t index, const Vector3D& vertex);
    // As copyOut, but from the transformed copy while one exists.
    virtual Vector3D* copyVertices(uint32_t& count, const uint8_t*& flags, Vector3D* destination) const;
    // Rewrites the elements in use with the transform's selected matrix.
    virtual void transformVertices(Transform3D& transform);
    // Replaces the transformed copy by the elements under transform (selected matrix);
    // with none only drops the copy and returns 0. 0 also when memory runs out.
    virtual int makeTransformedCopy(Transform3D* transform);
    // Mean of the elements in use (never of the transformed copy), cached until an
    // element comes, goes or changes. Returns how many it averaged; (0, 0, 0) for none.
    virtual uint32_t centroid(Vector3D& out);

    // All capacity vertices as drawn: the transformed copy while one exists, else the
    // elements. Vertex k at position k - 1; check flags() for the ones in use.
    const Vector3D* currentVertices() const;

protected:
    void elementsChanged() override { m_centroidStale = 1; }

private:
    int m_centroidStale = 0;
    Vector3D m_centroid;
    Vector3D* m_transformedCopy = nullptr;  // std::malloc'd by copyOut, capacity vertices
};

// Applies the transform's selected matrix to count vertices, masked, in int-sized runs.
void applyInRuns(Transform3D& transform, Vector3D* vertices, uint32_t count, const uint8_t* mask);
