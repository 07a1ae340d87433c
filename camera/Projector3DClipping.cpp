// Projector3D's clipper: Sutherland-Hodgman against the view pyramid and the near plane,
// with the per-vertex attribute records interpolated at every crossing.
#include "camera/Projector3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/Allocation.h"
#include "display/Numeric.h"

namespace {

// The planes in the order the clipper cuts them.
constexpr int ClipOrder[5] = {ClipNear, ClipBelow, ClipAbove, ClipRight, ClipLeft};

// Every clipping pass emits at most 1.5 times the vertices it is given (each inside run
// gains at most two crossings), so five passes stay below ten times the input.
constexpr int ClipGrowth = 10;

// The records are plain bytes with no promised alignment, so ints go in and out through memcpy
// rather than through a cast pointer.
int readInt(const uint8_t* p) {
    int value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

void writeInt(uint8_t* p, int value) { std::memcpy(p, &value, sizeof value); }

// n ints, then bytes bytes, each out = t outside + (1 - t) inside, truncated toward zero.
void blendInts(double t, const uint8_t* outside, const uint8_t* inside, uint8_t* out, int n, int bytes) {
    for (int k = 0; k < n; ++k) {
        // Doubles hold 32-bit ints exactly before weighting. With t = 0.25, an outside value of 10
        // and an inside value of 20 give 2.5 + 15 = 17.5, stored as 17.
        writeInt(out + 4 * k, truncateToInt(t * readInt(outside + 4 * k) + (1.0 - t) * readInt(inside + 4 * k)));
    }
    for (int k = 4 * n; k < 4 * n + bytes; ++k) out[k] = truncateToByte(t * outside[k] + (1.0 - t) * inside[k]);
}

}  // namespace

// Gives the leading bytes of a record that interpolateAttributes reads and writes in each mode, so
// the two switches must change together. InterpolateLitTexture24, for instance, takes five ints
// and three bytes, 23 in all.
int Projector3D::interpolatedBytes(InterpolationMode mode) {
    switch (mode) {
    case InterpolateColour: return 3;
    case InterpolateFloats: return 6 * 4;
    case InterpolateLitTexture16: return 4 * 4;
    case InterpolateLitTexture24: return 5 * 4 + 3;
    case InterpolateTexture16:
    case InterpolateTexture24: return 2 * 4;
    case InterpolateNothing: break;
    }
    return 0;
}

// Makes both buffer sets large enough for count input vertices and returns 1, or 0 when memory
// runs out. Growing replaces the buffers and loses their contents, so it has to run before a
// polygon is copied in.
int Projector3D::growClipper(int count, int attributeSize) {
    attributeSize = std::max(attributeSize, 1);
    if (count <= m_clipVertexCapacity && attributeSize <= m_clipAttributeCapacity) return 1;
    // Taking the larger of old and new for both sizes means that growing one never shrinks the
    // other.
    const int vertices = std::max(count, m_clipVertexCapacity);
    const int size = std::max(attributeSize, m_clipAttributeCapacity);
    // Capacity is counted in input vertices, not slots: a capacity of 4 allocates 40 slots per
    // buffer.
    const int64_t slots = static_cast<int64_t>(vertices) * ClipGrowth;
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        m_clipVertices[k] = allocateArray<Vector3D>(slots);
        m_clipAttributes[k] = allocateArray<uint8_t>(slots * size);
        m_clipCodes[k] = allocateArray<uint8_t>(slots);
        ok = ok && m_clipVertices[k] && m_clipAttributes[k] && m_clipCodes[k];
    }
    // After a partial failure everything is released and both capacities drop to zero, so the
    // early return above cannot accept missing buffers and the next call tries again.
    if (!ok) {
        for (int k = 0; k < 2; ++k) {
            m_clipVertices[k].reset();
            m_clipAttributes[k].reset();
            m_clipCodes[k].reset();
        }
        m_clipVertexCapacity = m_clipAttributeCapacity = 0;
        return 0;
    }
    m_clipVertexCapacity = vertices;
    m_clipAttributeCapacity = size;
    return 1;
}

// Returns 0, with the outputs untouched, when the polygon is rejected or memory fails. A return of
// 1 can still come with outCount 0, when nothing is left inside. The output pointers lead into the
// clipper's own buffers and hold only until the next call.
int Projector3D::clipPolygon(const int* vertexNumbers, int count, const uint8_t* attributes, int attributeSize,
                             Vector3D*& outVertices, int& outCount, uint8_t*& outAttributes, int planeMask) {
    count = countVertexNumbers(vertexNumbers, count);
    if (count <= 0) return 0;
    const bool withAttributes = attributes != nullptr;
    // A shorter record would make the interpolation run past its end into the next vertex's
    // record.
    if (withAttributes && attributeSize < interpolatedBytes(m_interpolationMode)) return 0;
    if (!withAttributes) attributeSize = 0;
    if (!growClipper(count, attributeSize)) return 0;

    if (withAttributes) std::memcpy(m_clipAttributes[0].get(), attributes, static_cast<size_t>(count) * attributeSize);
    // Collects every plane that some vertex lies outside of; the other planes need no pass. Once
    // is enough, because a crossing lies between two vertices and so cannot be outside a plane
    // that both are inside.
    uint8_t planes = 0;
    for (int i = 0; i < count; ++i) {
        Vector3D v = m_vertexRecords[vertexNumbers[i]];
        const uint8_t code = m_codeRecords[vertexNumbers[i]];
        if (code == 0) inversePerspective(v);  // inside vertices were already projected
        m_clipVertices[0][i] = v;
        m_clipCodes[0][i] = code;
        planes |= code;
    }
    planes &= planeMask;

    // Names the buffer set holding the current polygon. Each pass that runs writes into the other
    // set and flips this, while a skipped plane leaves it alone.
    int from = 0;
    for (int plane : ClipOrder) {
        if (!(planes & plane) || count == 0) continue;
        count = clipAgainstPlane(plane, from, count, attributeSize, withAttributes);
        from ^= 1;
    }
    // The cutting works on unprojected coordinates, so all surviving vertices, old and new, are
    // projected here together.
    for (int i = 0; i < count; ++i) perspective(m_clipVertices[from][i]);
    outVertices = m_clipVertices[from].get();
    outCount = count;
    outAttributes = withAttributes ? m_clipAttributes[from].get() : nullptr;
    return 1;
}

// Sutherland-Hodgman against one plane: a vertex is outside when its code has the plane's
// bit. Walks the edges (p, c) from p = the last vertex, emitting the crossing where an edge
// leaves or enters and every inside vertex, skipping crossings that coincide exactly with a
// vertex already there.
int Projector3D::clipAgainstPlane(int plane, int from, int count, int attributeSize, bool withAttributes) {
    const Vector3D* vertices = m_clipVertices[from].get();
    const uint8_t* codes = m_clipCodes[from].get();
    const uint8_t* records = m_clipAttributes[from].get();
    Vector3D* outVertices = m_clipVertices[from ^ 1].get();
    uint8_t* outCodes = m_clipCodes[from ^ 1].get();
    uint8_t* outRecords = m_clipAttributes[from ^ 1].get();
    const int limit = m_clipVertexCapacity * ClipGrowth;
    // With no attributes the size is zero, and the record offsets below all stay at the start of
    // the buffer.
    const size_t size = static_cast<size_t>(attributeSize);

    int emitted = 0;
    const auto emitVertex = [&](int c) {
        outVertices[emitted] = vertices[c];
        outCodes[emitted] = codes[c];
        if (withAttributes) std::memcpy(outRecords + emitted * size, records + c * size, size);
        ++emitted;
    };
    const auto emitCrossing = [&](const Vector3D& crossing, float w1, float w2, int outside, int inside) {
        if (withAttributes) {
            interpolateAttributes(w1, w2, records + outside * size, records + inside * size, outRecords + emitted * size);
        }
        outVertices[emitted] = crossing;
        // A new vertex needs its own code, since it may still lie outside a plane that a later
        // pass cuts.
        outcode(crossing, outCodes[emitted]);
        ++emitted;
    };

    // Starting p at the last vertex covers the closing edge first. One edge can emit both a
    // crossing and a vertex, hence the room for two in the limit. A square with one corner outside
    // comes out with five vertices.
    for (int c = 0, p = count - 1; c < count && emitted + 2 <= limit; p = c++) {
        const bool pOutside = codes[p] & plane, cOutside = codes[c] & plane;
        Vector3D crossing;
        float w1, w2;
        if (cOutside && !pOutside) {
            // The outside end is passed first in both branches, so an edge shared by two polygons
            // is computed identically whichever way each one walks it.
            intersectEdge(vertices[c], vertices[p], plane, crossing, w1, w2);
            if (crossing != vertices[p]) emitCrossing(crossing, w1, w2, c, p);
        } else if (!cOutside && pOutside) {
            intersectEdge(vertices[p], vertices[c], plane, crossing, w1, w2);
            // The second test catches an outside vertex so near the plane that the edges on both
            // its sides cross at the same point.
            if (crossing != vertices[c] && (emitted == 0 || crossing != outVertices[emitted - 1])) {
                emitCrossing(crossing, w1, w2, p, c);
            }
            emitVertex(c);
        } else if (!cOutside) {
            emitVertex(c);
        }
    }
    // The walk is circular, so the last vertex emitted can also repeat the first.
    if (emitted > 1 && outVertices[emitted - 1] == outVertices[0]) --emitted;
    return emitted;
}

// Finds where the edge from outside end a to inside end b meets the plane. w1 and w2 are the
// signed runs from a to the crossing and from there to b along one axis; only their ratio matters,
// so both may be negative. The denominators vanish for an edge parallel to the plane, so the ends
// must lie on different sides.
void Projector3D::intersectEdge(const Vector3D& a, const Vector3D& b, int plane, Vector3D& crossing, float& w1,
                                float& w2) {
    const Vector3D delta{b.x - a.x, b.y - a.y, b.z - a.z};
    // The parameter axis is the one along which the edge moves most of x (or y) and z,
    // so that the other coordinate is interpolated over the longer run.
    const auto alongXOrZ = [&](float x, float z) {
        if (std::fabs(delta.z) > std::fabs(delta.x)) {
            crossing = {x, a.y + delta.y * (z - a.z) / delta.z, z};
            w1 = z - a.z;
            w2 = b.z - z;
        } else {
            crossing = {x, a.y + delta.y * (x - a.x) / delta.x, z};
            w1 = x - a.x;
            w2 = b.x - x;
        }
    };
    const auto alongYOrZ = [&](float y, float z) {
        if (std::fabs(delta.z) > std::fabs(delta.y)) {
            crossing = {a.x + delta.x * (z - a.z) / delta.z, y, z};
            w1 = z - a.z;
            w2 = b.z - z;
        } else {
            crossing = {a.x + delta.x * (y - a.y) / delta.y, y, z};
            w1 = y - a.y;
            w2 = b.y - y;
        }
    };
    switch (plane) {
    case ClipLeft: {  // x = -z
        // Solves x = -z along the edge. From (-4, 0, 2) to (0, 0, 2), delta is (4, 0, 0) and x =
        // -8 / 4 = -2; the crossing is (-2, 0, 2) with w1 = w2 = 2.
        const float x = (a.x * delta.z - a.z * delta.x) / (delta.z + delta.x);
        // Passing -x as z puts the crossing on the plane exactly, with no rounding between the two
        // coordinates.
        alongXOrZ(x, -x);
        break;
    }
    case ClipRight: {  // x = z
        const float x = (a.z * delta.x - a.x * delta.z) / (delta.x - delta.z);
        alongXOrZ(x, x);
        break;
    }
    case ClipAbove: {  // y = z
        const float y = (a.z * delta.y - a.y * delta.z) / (delta.y - delta.z);
        alongYOrZ(y, y);
        break;
    }
    case ClipBelow: {  // y = -z
        const float y = (a.y * delta.z - a.z * delta.y) / (delta.z + delta.y);
        alongYOrZ(y, -y);
        break;
    }
    case ClipNear: {  // z = d
        const float d = m_distance;
        // z is set to d itself rather than computed, so it carries no rounding error.
        crossing = {a.x + delta.x * (d - a.z) / delta.z, a.y + delta.y * (d - a.z) / delta.z, d};
        w1 = d - a.z;
        w2 = b.z - d;
        break;
    }
    default:
        // Yields the inside end with a weight of zero for the outside record; w1 is 1 so that the
        // sum of the weights is not zero.
        crossing = b;
        w1 = 1.0f;
        w2 = 0.0f;
        break;
    }
}

void Projector3D::interpolateAttributes(float w1, float w2, const uint8_t* outside, const uint8_t* inside,
                                        uint8_t* out) {
    // The nearer end weighs more: with w1 = 1 and w2 = 3 the crossing is close to the outside end,
    // and t = 0.75.
    const double t = static_cast<double>(w2) / (static_cast<double>(w1) + w2);  // weight of the outside record
    switch (m_interpolationMode) {
    case InterpolateColour: blendInts(t, outside, inside, out, 0, 3); break;
    case InterpolateFloats:
        for (int k = 0; k < 6; ++k) {
            float o, i;
            std::memcpy(&o, outside + 4 * k, 4);
            std::memcpy(&i, inside + 4 * k, 4);
            const float value = static_cast<float>(t * o + (1.0 - t) * i);
            std::memcpy(out + 4 * k, &value, 4);
        }
        break;
    case InterpolateLitTexture16: blendInts(t, outside, inside, out, 4, 0); break;
    case InterpolateLitTexture24: blendInts(t, outside, inside, out, 5, 3); break;
    case InterpolateTexture16:
    case InterpolateTexture24: blendInts(t, outside, inside, out, 2, 0); break;
    case InterpolateNothing: break;
    }
}
