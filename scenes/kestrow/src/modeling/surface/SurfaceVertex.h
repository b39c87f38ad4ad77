#pragma once

#include <QVector3D>

// A vertex of a surface mesh; the normal is unset until one is stored.
class SurfaceVertex
{
public:
    SurfaceVertex(float x, float y, float z) : position(x, y, z) {}
    explicit SurfaceVertex(QVector3D position) : position(position) {}

    QVector3D getPosition() const { return position; }
    void setPosition(QVector3D value) { position = value; }
    QVector3D getNormal() const { return normal; }
    void setNormal(QVector3D value);
    bool hasNormal() const { return normalSet; }

private:
    QVector3D position;
    QVector3D normal;
    bool normalSet = false;
};
