// Shared by the polygon mesh tests: a camera that records the polygons added to it, a
// small model (tables, light list) and quadrilaterals placed in front of the camera.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "camera/Projector3D.h"
#include "camera/Transform3D.h"
#include "lighting/Lights3D.h"
#include "objects/ColorPolygons3D.h"
#include "objects/VertexNormal3Dtable.h"
#include "objects/vertex3Dtable.h"

// At the world origin looking along +y with z up, view distance 10, view half sizes 10:
// the eye is at (0, -10, 0) and a point is in view when its y >= 0 and |x|, |z| <= y + 10.
class RecordingCamera : public Projector3D {
public:
    struct Polygon {
        uint8_t type;
        std::vector<uint8_t> attributes;
        int* slots;
    };
    struct DirectPolygon {
        std::vector<int> vertexNumbers;
        std::vector<CornerRecord> corners;
        uint8_t front[3];
        int fullyInside;
    };

    explicit RecordingCamera(int maxPolygons = 64, int maxVertices = 256, int slots = 4, int attributeSize = 80)
        : Projector3D({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, 10.0f, 10.0f, 10.0f, nullptr) {
        allocateBuffers(maxPolygons, maxVertices, slots, attributeSize);
    }

    int* addPolygon(const uint8_t* attributes, uint8_t type, int length) override {
        int* slots = Projector3D::addPolygon(attributes, type, length);
        if (slots) polygons.push_back({type, std::vector<uint8_t>(attributes, attributes + length), slots});
        return slots;
    }
    void directShadedPolygon(const int* vertexNumbers, int count, const void* cornerRecords, const Lights3D*,
                             const uint8_t* frontColour, const uint8_t*, int fullyInside) override {
        const auto* corners = static_cast<const CornerRecord*>(cornerRecords);
        DirectPolygon polygon{{vertexNumbers, vertexNumbers + count}, {corners, corners + count}, {}, fullyInside};
        std::memcpy(polygon.front, frontColour, 3);
        direct.push_back(polygon);
    }

    // The vertex numbers of recorded polygon i, all slots of this mesh's size.
    std::vector<int> slotsOf(size_t i, int slots = 4) const {
        return std::vector<int>(polygons[i].slots, polygons[i].slots + slots);
    }
    // The polygons' first attribute bytes (their red, for coloured ones), in the order added.
    std::vector<int> firstBytes() const {
        std::vector<int> bytes;
        for (const Polygon& polygon : polygons) bytes.push_back(polygon.attributes.at(0));
        return bytes;
    }

    std::vector<Polygon> polygons;
    std::vector<DirectPolygon> direct;
};

// The tables of one model and a light list with one white light at the camera's eye.
struct Model {
    explicit Model(uint32_t capacity = 64, uint32_t pairCapacity = 64)
        : positions(capacity), normals(capacity), pairs(pairCapacity, &positions, &normals), lights(4) {
        const uint8_t white[3] = {255, 255, 255};
        lights.addLight({0, -10, 0}, white);
    }
    vertex3Dtable positions;
    vertex3Dtable normals;
    VertexNormal3Dtable pairs;
    Lights3D lights;
};

struct Colour {
    uint8_t rgb[3];
};

// A unit square in the plane y = depth, centred on the line of sight at height z, whose
// corners' normals point at the eye (towards -y) or away from it (+y).
struct Quad {
    Vector3D positions[4];
    Vector3D normals[4];
};
inline Quad quadAt(float depth, bool facingEye = true, float x = 0.0f, float z = 0.0f) {
    const Vector3D normal{0.0f, facingEye ? -1.0f : 1.0f, 0.0f};
    return {{{x - 0.5f, depth, z - 0.5f}, {x + 0.5f, depth, z - 0.5f}, {x + 0.5f, depth, z + 0.5f},
             {x - 0.5f, depth, z + 0.5f}},
            {normal, normal, normal, normal}};
}

// Adds quad with pairs shared and the polygon locked, as the loaders do.
inline uint32_t addQuad(ColorPolygons3D& mesh, const Quad& quad, Colour front, Colour back = {{9, 9, 9}}) {
    return mesh.addPolygonByVertices(quad.positions, quad.normals, 4, front.rgb, back.rgb, 0, 1);
}
