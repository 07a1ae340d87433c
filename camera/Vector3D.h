// A point or a direction in 3-D: three 32-bit floats, a plain value.
#pragma once

struct Vector3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline bool operator==(const Vector3D& a, const Vector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Vector3D& a, const Vector3D& b) { return !(a == b); }
