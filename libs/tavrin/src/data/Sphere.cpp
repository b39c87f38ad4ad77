/*
 * Builds a sphere from position, radius and colour; fiberId and indexInFiber stay noFiber.
 */
#include "data/Sphere.h"

Sphere::Sphere(QVector3D position, double radius, QVector3D color)
    : position(position)
    , radius(radius)
    , color(color)
{
}
