/*
 * Stores a fibre set's bounding box and can estimate one from a sparse sample of sphere centres.
 */
#include "data/FiberData.h"

#include <limits>

QVector3D FiberData::getBoundingBoxCenter() const
{
    return boundingBoxCenter;
}

QVector3D FiberData::getBoundingBoxSize() const
{
    return boundingBoxSize;
}

void FiberData::setBoundingBox(QVector3D center, QVector3D size)
{
    boundingBoxCenter = center;
    boundingBoxSize = size;
}

void FiberData::sampledBoundingBox(const QList<Sphere>& spheres, QVector3D& center, QVector3D& size)
{
    if (spheres.isEmpty()) {
        center = QVector3D();
        size = QVector3D();
        return;
    }
    // Only every tenth centre is read: 25 spheres sample indices 0, 10 and 20.
    constexpr int sampleStep = 10;
    const float largest = std::numeric_limits<float>::max();
    // The corners start inverted so the first sampled centre sets both of them on each axis.
    QVector3D minimum(largest, largest, largest);
    QVector3D maximum(-largest, -largest, -largest);
    for (int index = 0; index < spheres.size(); index += sampleStep) {
        const QVector3D& position = spheres[index].position;
        for (int axis = 0; axis < 3; ++axis) {
            minimum[axis] = qMin(minimum[axis], position[axis]);
            maximum[axis] = qMax(maximum[axis], position[axis]);
        }
    }
    size = maximum - minimum;
    // The centre is the midpoint: minimum (0,0,0) and maximum (4,2,6) give size (4,2,6) and centre
    // (2,1,3).
    center = minimum + 0.5f * size;
}
