#pragma once

#include <QVector3D>

// A cutting plane given by a normal (not necessarily of unit length) and a point on the plane.
struct CutPlane
{
    QVector3D normal;
    QVector3D position;
};
