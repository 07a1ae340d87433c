// A geometry table of (position index, normal index) pairs over two vertex tables, so a
// position can carry a different normal in each polygon that uses it.
#pragma once

#include <cstdint>

#include "camera/Vector3D.h"
#include "objects/Item3Dtable.h"

class Transform3D;
class vertex3Dtable;

struct VertexNormalPair {
    int32_t position;  // index in the position table
    int32_t normal;    // index in the normal table
};
static_assert(sizeof(VertexNormalPair) == 8, "pair elements are two 32-bit indices");

class VertexNormal3Dtable : public Item3Dtable {
public:
    // The two tables are not owned; without both the table is not valid.
    VertexNormal3Dtable(uint32_t capacity, vertex3Dtable* positions, vertex3Dtable* normals);

    int isValid() const override;

    // Each successful add holds one reference on the pair, its position and its normal;
    // a refused add gives back what it took. 0 when any table is full.
    virtual uint32_t addPair(const Vector3D& position, const Vector3D& normal, int locked);
    // Adds count corners as addPair would one after another, into pairs[0..count), and
    // returns how many were added; a refused corner gives back what it took and ends the
    // adding. Every table sees its adds in the same order as from addPair, so indices and
    // sharing are the same; the normals, then the positions, then the pairs are looked up
    // together, so that their waits for memory overlap.
    virtual uint32_t addPairs(const Vector3D* positions, const Vector3D* normals, uint32_t count, int locked,
                              int32_t* pairs);
    // Gives back all three references; the pair's release result, or 0 for a pair not in use.
    virtual int releasePair(uint32_t index);
    virtual VertexNormalPair* copyPairs(uint32_t& count, const uint8_t*& flags, VertexNormalPair* destination) const;
    // Replaces list[k], k < n, by its pair's position index + offset, stopping at the first
    // entry that is 0, above the capacity or a pair not in use. Returns how many were replaced.
    virtual int vertexIndices(int32_t* list, int n, int32_t offset) const;
    // The same with the normal index and no offset.
    virtual int normalIndices(int32_t* list, int n) const;
    virtual int getPair(uint32_t index, Vector3D& position, Vector3D& normal) const;
    // Transforms both tables whole: positions with the point matrix, normals with the
    // normal matrix; the transform's selection is restored afterwards.
    virtual void transformPairs(Transform3D& transform);

    vertex3Dtable* positionTable() const { return m_positions; }
    vertex3Dtable* normalTable() const { return m_normals; }
    // The pair at index when it is in use, else null; the indices are not checked.
    const VertexNormalPair* pairAt(uint32_t index) const;

private:
    int replaceIndices(int32_t* list, int n, bool normals, int32_t offset) const;

    vertex3Dtable* m_positions;
    vertex3Dtable* m_normals;
};
