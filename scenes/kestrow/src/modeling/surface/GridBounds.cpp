/*
 * Computes the padded cubic box once at construction; calculate recomputes it from the stored
 * spheres, probe size and padding.
 */
#include "modeling/surface/GridBounds.h"

#include <algorithm>

GridBounds::GridBounds(QList<QVector4D> spheres, float probeSize, float padding)
    : spheres(std::move(spheres))
    , probeSize(probeSize)
    , padding(padding)
{
    calculate();
}

void GridBounds::calculate()
{
    // Without spheres there is no box: both corners stay at the origin.
    if (spheres.isEmpty())
        return;

    const QVector4D& first = spheres.first();
    // Starting from the first sphere keeps the corners inside the data rather than at the origin.
    minimum = first.toVector3D() - QVector3D(first.w(), first.w(), first.w());
    maximum = first.toVector3D() + QVector3D(first.w(), first.w(), first.w());
    for (const QVector4D& sphere : spheres) {
        for (int axis = 0; axis < 3; ++axis) {
            minimum[axis] = std::min(minimum[axis], sphere[axis] - sphere.w());
            maximum[axis] = std::max(maximum[axis], sphere[axis] + sphere.w());
        }
    }

    const QVector3D extent = maximum - minimum;
    const float largest = std::max({extent.x(), extent.y(), extent.z()});
    // Example: extent (10, 6, 4), probe 1.4 and padding 1.5 give a side of (10 + 2.8) * 1.5 =
    // 19.2, so x widens by 4.6 on each side and z by 7.6, and each axis spans 19.2 about its old
    // centre.
    const float side = (largest + 2.0f * probeSize) * padding;
    for (int axis = 0; axis < 3; ++axis) {
        const float widening = (side - extent[axis]) / 2.0f;
        minimum[axis] -= widening;
        maximum[axis] += widening;
    }
}
