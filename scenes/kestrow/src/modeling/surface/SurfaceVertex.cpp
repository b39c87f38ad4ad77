/*
 * Stores the normal and marks the vertex as having one.
 */
#include "modeling/surface/SurfaceVertex.h"

void SurfaceVertex::setNormal(QVector3D value)
{
    normal = value;
    normalSet = true;
}
