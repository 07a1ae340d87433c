// The base of everything that can be drawn into a camera: the size report and draw the
// frame redraw calls, the object's own coordinate frame, and a type test by class name.
#pragma once

#include <initializer_list>

#include "camera/Vector3D.h"

class Projector3D;
class Transform3D;

class Object3D {
public:
    Object3D();
    virtual ~Object3D();
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    virtual int isValid() const;
    // What draw will ask of the camera's buffers: polygons it may add, vertices it may
    // reserve, the longest vertex list of one polygon, the largest attribute block.
    virtual void reportSizes(int& polygons, int& vertices, int& slotsPerPolygon, int& attributeBytes);
    // Adds the object's polygons to the camera; transform carries it into the world.
    virtual void draw(Projector3D& camera, Transform3D& transform);
    virtual void resetFrame();
    // Moves the origin with the point matrix and turns the axes with the normal matrix;
    // the point matrix is selected afterwards.
    virtual void transformFrame(Transform3D& transform);
    virtual const char* className() const;
    // 1 when name is this class's name or one of its bases', byte for byte.
    virtual int isA(const char* name) const;

    const Vector3D& origin() const { return m_origin; }
    const Vector3D& xAxis() const { return m_xAxis; }
    const Vector3D& yAxis() const { return m_yAxis; }
    const Vector3D& zAxis() const { return m_zAxis; }

protected:
    // The type test of every class: its own name first, then its bases' nearest first.
    static int nameIsOneOf(const char* name, std::initializer_list<const char*> names);

    int m_valid = 1;

private:
    Vector3D m_origin;
    Vector3D m_xAxis;
    Vector3D m_yAxis;
    Vector3D m_zAxis;
};
