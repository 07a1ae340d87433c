// A point or a direction in 3-D (three 32-bit floats, a plain value) and the vector functions on it.
#pragma once

struct Vector3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline bool operator==(const Vector3D& a, const Vector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Vector3D& a, const Vector3D& b) { return !(a == b); }

// The small vector arithmetic the geometry code shares, on 32-bit floats in the order written.
inline Vector3D operator+(const Vector3D& a, const Vector3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3D operator-(const Vector3D& a, const Vector3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3D operator*(const Vector3D& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline Vector3D operator*(float k, const Vector3D& a) { return {k * a.x, k * a.y, k * a.z}; }
inline float dot(const Vector3D& a, const Vector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3D cross(const Vector3D& a, const Vector3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float vectorLength(const Vector3D& v);
// Scales v to the given length and returns its old length; a zero v becomes (length, 0, 0).
float setVectorLength(Vector3D& v, float length);
// A horizontal x axis and a z axis completing a frame around the direction d (z is up).
void frameFromDirection(const Vector3D& d, Vector3D& xAxis, Vector3D& zAxis);
