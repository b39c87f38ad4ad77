/*
 * Builds a regular icosahedron from twelve fixed corners of the form (±1, ±phi, 0) and their
 * cyclic permutations. An edge between two such corners is 2 long, so scaling by half the radius
 * makes each edge the radius. update() recomputes the corners from the position and rotation,
 * creates the 20 triangle faces only when none exist yet, and then sets each face's corners
 * through the index table. setParams stores the radius and updates at once.
 */
#include "modeling/skeletons/spatial/IcosaSkeleton.h"

#include "modeling/skeletons/TriangleSkeleton.h"

#include <cmath>

namespace {

const int faceCount = 20;
const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;

// Each corner lies sqrt(1 + phi²) ≈ 1.902 from the origin, so after scaling the circumradius is
// about 0.951 times the radius.
const QVector3D unitVertices[12] = {
    {-1.0f, phi, 0.0f}, {1.0f, phi, 0.0f},   {-1.0f, -phi, 0.0f}, {1.0f, -phi, 0.0f},
    {0.0f, -1.0f, phi}, {0.0f, 1.0f, phi},   {0.0f, -1.0f, -phi}, {0.0f, 1.0f, -phi},
    {phi, 0.0f, -1.0f}, {phi, 0.0f, 1.0f},   {-phi, 0.0f, -1.0f}, {-phi, 0.0f, 1.0f},
};

// Corner order gives every face an outward normal.
const int faceVertices[faceCount][3] = {
    {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
    {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
    {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1},
};

} // namespace

IcosaSkeleton::IcosaSkeleton()
    : TriangleBasedSkeleton(QStringLiteral("IcosaSkeleton"))
    , radius(0.1f)
{
    update();
}

void IcosaSkeleton::update()
{
    vertices.clear();
    for (const QVector3D& vertex : unitVertices)
        vertices.append(position + rotation.rotatedVector(vertex) * radius * 0.5f);
    // The faces are made only on the first call, so later updates move the same 20 triangle
    // objects; the loop below indexes triangles 0 to 19 and relies on there being at least that
    // many.
    if (triangles.isEmpty()) {
        for (int k = 0; k < faceCount; ++k)
            addTriangle(new TriangleSkeleton());
    }
    for (int k = 0; k < faceCount; ++k) {
        const int* corners = faceVertices[k];
        triangles[k]->setVertices(vertices[corners[0]], vertices[corners[1]], vertices[corners[2]]);
    }
    // An existing octree is rebuilt around the moved faces; one is built for the first time only
    // once the molecular scaling is positive.
    if (octTree)
        rebuildOctTree();
    else if (molecularScaling > 0.0f)
        buildOctTree();
}

QVector4D IcosaSkeleton::getParams() const
{
    return QVector4D(radius, 0.0f, 0.0f, 0.0f);
}

void IcosaSkeleton::setParams(QVector4D value)
{
    radius = value.x();
    update();
}

QStringList IcosaSkeleton::getParamsNames() const
{
    return {QStringLiteral("Radius"), QStringLiteral("[not-used]"), QStringLiteral("[not-used]"),
            QStringLiteral("[not-used]")};
}
