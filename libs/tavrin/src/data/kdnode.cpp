/*
 * Holds a kd-tree node's instance set and the axis-aligned box of their positions. It tests that
 * box against a query cube given as a centre plus a half-side. The tree's search uses these two
 * tests to choose between taking a node's whole set and descending into it.
 */
#include "data/kdnode.h"

#include "data/MoleculeInstance.h"

#include <cfloat>

kdnode::kdnode(MoleculeInstance* instance)
    : instance(instance)
{
}

// The box bounds the positions only; radii are not considered.
void kdnode::fit(const QSet<MoleculeInstance*>& fitted)
{
    instances = fitted;
    // With an empty set the corners stay reversed, and isInsideSphere then holds for any finite
    // query.
    minCorner = QVector3D(FLT_MAX, FLT_MAX, FLT_MAX);
    maxCorner = QVector3D(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const MoleculeInstance* member : fitted) {
        for (int axis = 0; axis < 3; ++axis) {
            const float coordinate = member->position[axis];
            if (coordinate > maxCorner[axis])
                maxCorner[axis] = coordinate;
            if (coordinate < minCorner[axis])
                minCorner[axis] = coordinate;
        }
    }
}

bool kdnode::intersectsSphere(const QVector4D* query) const
{
    const float halfSide = query->w();
    for (int axis = 0; axis < 3; ++axis) {
        // Overlap is tested per axis, touching included: a box with x in [0, 2] and a centre x of
        // 3 with half-side 1 overlap, since 2 >= 2.
        if (!(minCorner[axis] <= (*query)[axis] + halfSide && maxCorner[axis] >= (*query)[axis] - halfSide))
            return false;
    }
    return true;
}

bool kdnode::isInsideSphere(const QVector4D* query) const
{
    const float halfSide = query->w();
    for (int axis = 0; axis < 3; ++axis) {
        if (!(minCorner[axis] >= (*query)[axis] - halfSide))
            return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!(maxCorner[axis] <= (*query)[axis] + halfSide))
            return false;
    }
    return true;
}

QSet<MoleculeInstance*> kdnode::getInstances() const
{
    return instances;
}

kdnode* kdnode::getLeft() const
{
    return left.get();
}

kdnode* kdnode::getRight() const
{
    return right.get();
}

void kdnode::setLeft(kdnode* node)
{
    left.reset(node);
}

void kdnode::setRight(kdnode* node)
{
    right.reset(node);
}
