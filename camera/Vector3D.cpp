// The vector functions: lengths and the frame around a direction.
#include "camera/Vector3D.h"

#include <cmath>

float vectorLength(const Vector3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float setVectorLength(Vector3D& v, float length) {
    const float old = vectorLength(v);
    if (old != 0.0f) {
        const float factor = length / old;
        v = {v.x * factor, v.y * factor, v.z * factor};
    } else {
        v = {length, 0.0f, 0.0f};
    }
    return old;
}

void frameFromDirection(const Vector3D& d, Vector3D& xAxis, Vector3D& zAxis) {
    if (d.x != 0.0f || d.y != 0.0f) {
        const float h = std::sqrt(d.x * d.x + d.y * d.y);
        xAxis = {d.y / h, -d.x / h, 0.0f};
        zAxis = {-d.x * d.z / h, -d.y * d.z / h, h};  // xAxis cross d
    } else {
        // Straight up or down: any horizontal x will do; z must still be x cross d.
        xAxis = {1.0f, 0.0f, 0.0f};
        zAxis = {0.0f, d.z < 0.0f ? 1.0f : -1.0f, 0.0f};
    }
}
