#pragma once

// World points to display pixels and back through one view-projection matrix. Pixels have their
// origin at the top left, rows going down; the third component is the normalised depth (-1 to 1).

#include <QMatrix4x4>
#include <QVector3D>

class ScreenProjection
{
public:
    ScreenProjection(const QMatrix4x4& viewProjection, float width, float height);

    // False for a point on or behind the eye's plane.
    bool toScreen(const QVector3D& world, QVector3D& screen) const;
    // The world point seen at the pixel and depth; the point itself when the matrix cannot be inverted.
    QVector3D toWorld(const QVector3D& screen) const;

private:
    QMatrix4x4 viewProjection;
    QMatrix4x4 inverse;
    bool invertible = false;
    float width;
    float height;
};
