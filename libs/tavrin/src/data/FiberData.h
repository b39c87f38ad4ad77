#pragma once

#include "core/MData.h"
#include "data/Sphere.h"

#include <QList>
#include <QVector3D>

// Fibres as chains of spheres: a fibre skeleton, chromatin, chromosome territories, TADs or a
// sphere tree. The loaders write the fields directly and the views read them directly.
class FiberData : public MData
{
public:
    FiberData() = default;

    QVector3D getBoundingBoxCenter() const;
    QVector3D getBoundingBoxSize() const;
    void setBoundingBox(QVector3D center, QVector3D size);

    // The box over every tenth sphere's centre (indices 0, 10, 20, ...); radii are ignored.
    // Without spheres the box is empty: centre and size zero.
    static void sampledBoundingBox(const QList<Sphere>& spheres, QVector3D& center, QVector3D& size);

    QList<Sphere> spheres;
    // Id of the last fibre the producer read; noFiber until one is read.
    int lastFiberId = Sphere::noFiber;
    QVector3D closestPoint;
    QVector3D farthestPoint;
    QVector3D boundingBoxCenter;
    QVector3D boundingBoxSize;
};
