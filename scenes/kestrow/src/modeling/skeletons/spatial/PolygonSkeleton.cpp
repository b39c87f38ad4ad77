// PolygonSkeleton
//   - construction and geometry
//   - parameters and vertices
//   - rule application and normals
//   - drawing

#include "modeling/skeletons/spatial/PolygonSkeleton.h"

#include "modeling/LayerGeometry.h"
#include "modeling/skeletons/TriangleSkeleton.h"

#include <algorithm>

namespace {
// buildPolygon clamps the rim count to this range.
const int fewestVertices = 4;
const int mostVertices = 10;
// setParams floors the stored count at 3, below the build range, so getParams can report 3 while 4
// rim vertices are built.
const int fewestStoredVertices = 3;
const QVector4D white(1.0f, 1.0f, 1.0f, 1.0f);
const QVector4D blue(0.0f, 0.0f, 1.0f, 1.0f);
const QVector4D red(1.0f, 0.0f, 0.0f, 1.0f);
const QVector4D orange(1.0f, 0.5f, 0.0f, 1.0f);
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and geometry

PolygonSkeleton::PolygonSkeleton()
    : TriangleBasedSkeleton(QStringLiteral("PolygonSkeleton"))
    , radius(0.01f)
    , verticesCount(5)
{
    buildPolygon(5);
}

int PolygonSkeleton::buildPolygon(int count)
{
    // Vertices and faces are both discarded, so indices from an earlier build lose their meaning.
    vertices.clear();
    count = std::clamp(count, fewestVertices, mostVertices);
    // With 5 vertices the step is 72 degrees: rim vertex i sits at yaw 72·i, measured from +x.
    const float step = 360.0f / float(count);
    const QVector3D rimVector(radius, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i) {
        // Yaw about Y keeps the rim in the local XZ plane before the skeleton's rotation and
        // position are applied.
        const QVector3D turned = QQuaternion::fromEulerAngles(0.0f, float(i) * step, 0.0f).rotatedVector(rimVector);
        vertices.append(position + rotation.rotatedVector(turned));
    }
    // The centre goes last, at index count, which normalizeIndex and occupyVertex rely on.
    vertices.append(position);
    // Clearing also drops any octree built over the old faces.
    clearTriangles();
    for (int j = 0; j < count; ++j)
        addTriangle(new TriangleSkeleton(vertices[j], vertices[(j + 1) % count], vertices[count]));
    return count;
}

void PolygonSkeleton::update()
{
    buildPolygon(verticesCount);
}

// ---------------------------------------------------------------------------------------------
// Parameters and vertices

QVector4D PolygonSkeleton::getParams() const
{
    return QVector4D(radius, 0.0f, 0.0f, float(verticesCount));
}

void PolygonSkeleton::setParams(QVector4D value)
{
    radius = value.x();
    // The float count is truncated, so 6.9 becomes 6.
    verticesCount = std::max(int(value.w()), fewestStoredVertices);
    update();
}

QStringList PolygonSkeleton::getParamsNames() const
{
    return {QStringLiteral("Radius"), QStringLiteral("[not-used]"), QStringLiteral("[not-used]"),
            QStringLiteral("Vertices count")};
}

int PolygonSkeleton::getVerticesCount() const
{
    return vertices.size() - 1;
}

int PolygonSkeleton::normalizeIndex(int index) const
{
    const int points = getPointsCount();
    const int faces = triangles.size();
    // With no faces, every index maps to vertex 0.
    if (points == 0)
        return 0;
    if (index >= points)
        index -= points;
    if (index < 0)
        index += points;
    // Indices beyond one wrap still land on a face corner.
    index = ((index % points) + points) % points;
    // With 5 faces (15 points), index 7 is face 2 corner 1 and maps to rim 3. Index 13 is face 4
    // corner 1 and wraps to rim 0. Index 14 is a corner 2 and maps to the centre at 5.
    const int face = (index / 3) % faces;
    switch (index % 3) {
    case 0:
        return face;
    case 1:
        return face + 1 == faces ? 0 : face + 1;
    default:
        return vertices.size() - 1;
    }
}

QVector3D PolygonSkeleton::getVertex(int index) const
{
    if (vertices.isEmpty())
        return position;
    return vertices[normalizeIndex(index)];
}

// ---------------------------------------------------------------------------------------------
// Rule application and normals

bool PolygonSkeleton::occupyVertex(int index)
{
    const int vertexIndex = normalizeIndex(index);
    if (occupiedVertices.contains(vertexIndex))
        return false;
    occupiedVertices.insert(vertexIndex);
    // The centre is recorded, so later calls find it occupied, yet even the first call for it
    // answers false.
    return vertexIndex != vertices.size() - 1;
}

void PolygonSkeleton::prepareRules()
{
    // The base call resets the current face and recomputes the total probability before occupancy
    // is cleared.
    TriangleBasedSkeleton::prepareRules();
    occupiedVertices.clear();
}

void PolygonSkeleton::finishRules()
{
    // Clearing at both ends keeps one rule pass's occupancy from leaking into the next.
    occupiedVertices.clear();
}

QVector3D PolygonSkeleton::getNormal() const
{
    QVector3D sum;
    for (const TriangleSkeleton* face : triangles)
        sum += face->getNormal();
    // With no faces the zero vector is returned, which avoids a division by zero.
    if (triangles.isEmpty())
        return sum;
    return (sum / float(triangles.size())).normalized();
}

QVector3D PolygonSkeleton::getLocalNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

QVector3D PolygonSkeleton::getNormalAt(int, const QVector4D& sphere, TriangleSkeleton*)
{
    return sphere.toVector3D() - position;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void PolygonSkeleton::renderLines(QVector<float>& lines, bool showNormals)
{
    const int rim = getVerticesCount();
    for (int i = 0; i < rim; ++i) {
        QVector4D firstColour = orange;
        QVector4D secondColour = orange;
        if (selected) {
            // When selected, edge i runs from white (edge 0) or blue to red, which shows the rim's
            // direction; unselected edges are orange throughout.
            firstColour = i == 0 ? white : blue;
            secondColour = red;
        }
        addLayerVertex(lines, vertices[i], firstColour, id, 2.0f, 10.0f);
        // The modulo closes the rim from the last vertex back to vertex 0.
        addLayerVertex(lines, vertices[(i + 1) % rim], secondColour, id, 2.0f, 10.0f);
    }
    if (showNormals)
        addAxes(lines, position, getNormal(), getAxis(), getSide(), id);
}

void PolygonSkeleton::renderTriangles(QVector<float>& buffer, float weight)
{
    for (const TriangleSkeleton* face : triangles)
        face->fillFace(buffer, weight, id);
}
