#pragma once

// The camera the handles are seen through: world points to screen pixels and screen pixels to rays.
// Screen pixels have their origin at the top left of the gizmo rectangle's display, y going down.

#include <QMatrix4x4>
#include <QRectF>
#include <QVector2D>
#include <QVector3D>

class GizmoCamera
{
public:
    struct Ray
    {
        QVector3D origin;
        QVector3D direction; // unit length
    };

    // view and projection: 16 floats each, column-major.
    GizmoCamera(const float* view, const float* projection, const QRectF& rect);

    // Matrix from 16 column-major floats.
    static QMatrix4x4 fromColumnMajor(const float* values);

    // False when the point lies on or behind the eye's plane and has no screen position.
    bool project(const QVector3D& world, QVector2D& screen) const;
    // The line of sight through a screen pixel; false when the camera matrices cannot be inverted.
    bool rayThrough(const QVector2D& screen, Ray& ray) const;
    // Screen pixels covered by one world unit across the view at `world`; 0 when it is not visible.
    float pixelsPerWorldUnit(const QVector3D& world) const;

private:
    QMatrix4x4 view;
    QMatrix4x4 viewProjection;
    QMatrix4x4 inverseViewProjection;
    bool invertible = false;
    QRectF rect;
};
