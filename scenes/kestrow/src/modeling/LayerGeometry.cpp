// Layer geometry
//   - single vertices
//   - lines, boxes, axes, crosses
//   - wire sphere
//   - grid
//   - colours

#include "modeling/LayerGeometry.h"

#include "modeling/SceneRuleElement.h"

#include <algorithm>
#include <cmath>

namespace {

const QVector4D red(1.0f, 0.0f, 0.0f, 1.0f);
const QVector4D green(0.0f, 1.0f, 0.0f, 1.0f);
const QVector4D blue(0.0f, 0.0f, 1.0f, 1.0f);
const QVector4D white(1.0f, 1.0f, 1.0f, 1.0f);
// Grey is used only for the grid lines of addXZGrid.
const QVector4D grey(0.412f, 0.412f, 0.412f, 1.0f);
// Every vertex written through addSegment, and so every line, box, axis, cross, sphere and grid
// vertex, gets width 2 and size 10 in its info slot.
const float segmentWidth = 2.0f;
const float segmentSize = 10.0f;

// A segment is two vertices appended back to back, so the line buffer pairs vertices in order; the
// two ends may carry different colours, as the axes do with their white tips.
void addSegment(QVector<float>& buffer, QVector3D a, QVector4D colourA, QVector3D b, QVector4D colourB, int id)
{
    addLayerVertex(buffer, a, colourA, id, segmentWidth, segmentSize);
    addLayerVertex(buffer, b, colourB, id, segmentWidth, segmentSize);
}

// The corner of the box whose x, y, z come from max where the flag is set and from min elsewhere.
QVector3D boxCorner(QVector3D min, QVector3D max, bool maxX, bool maxY, bool maxZ)
{
    // Example: min (0, 0, 0) and max (1, 2, 3) with flags true, false, true give (1, 0, 3).
    return QVector3D(maxX ? max.x() : min.x(), maxY ? max.y() : min.y(), maxZ ? max.z() : min.z());
}

// One box edge as two corners: each flag picks the max (1) or min (0) coordinate on its axis, for
// the start (from) and the end (to) corner.
struct BoxEdge
{
    bool fromX, fromY, fromZ, toX, toY, toZ;
};

void addBoxEdges(QVector<float>& buffer, QVector3D min, QVector3D max, const BoxEdge* edges, QVector4D colour)
{
    // Reads exactly twelve entries, so edges must point to a table of at least twelve.
    for (int i = 0; i < 12; ++i) {
        const BoxEdge& edge = edges[i];
        addLine(buffer, boxCorner(min, max, edge.fromX, edge.fromY, edge.fromZ),
                boxCorner(min, max, edge.toX, edge.toY, edge.toZ), colour);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Single vertices

void addLayerVertex(QVector<float>& buffer, QVector3D position, QVector4D colour, QVector4D normal, int id, float width,
                    float size)
{
    // The four groups are appended in the layout order behind layerVertexFloats, 16 floats per
    // call; reordering them breaks the layout the header states.
    buffer << position.x() << position.y() << position.z() << 0.0f;
    buffer << colour.x() << colour.y() << colour.z() << colour.w();
    buffer << static_cast<float>(id) << width << size << 0.0f;
    buffer << normal.x() << normal.y() << normal.z() << 1.0f;
}

void addLayerVertex(QVector<float>& buffer, QVector3D position, QVector4D colour, int id, float width, float size)
{
    // The normal becomes (0, 0, 0, 1), so the normal slot still ends in 1.
    addLayerVertex(buffer, position, colour, QVector4D(0.0f, 0.0f, 0.0f, 1.0f), id, width, size);
}

// ---------------------------------------------------------------------------------------------
// Lines, boxes, axes, crosses

void addLine(QVector<float>& buffer, QVector3D a, QVector3D b, QVector4D colour)
{
    addSegment(buffer, a, colour, b, colour, -1);
}

void addBoundingBox(QVector<float>& buffer, QVector3D min, QVector3D max)
{
    // Edge {1, 0, 0, 1, 1, 0}, for example, runs from (max.x, min.y, min.z) to (max.x, max.y,
    // min.z); the first four entries walk round the min.z face and end where they began.
    static const BoxEdge edges[12] = {
        {0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 1, 0}, {1, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0},
        {0, 0, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 1}, {1, 1, 1, 0, 1, 1}, {0, 1, 1, 0, 0, 1},
        {0, 0, 0, 0, 0, 1}, {1, 0, 0, 1, 0, 1}, {1, 1, 0, 1, 1, 1}, {0, 1, 0, 0, 1, 1},
    };
    addBoxEdges(buffer, min, max, edges, blue);
}

void addBox(QVector<float>& buffer, QVector3D min, QVector3D max)
{
    // These are the same twelve box edges as in addBoundingBox, listed in another order and so
    // written in another vertex order.
    static const BoxEdge edges[12] = {
        {0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 1}, {1, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 0},
        {0, 1, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 1}, {1, 1, 1, 0, 1, 1}, {0, 1, 1, 0, 1, 0},
        {0, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0}, {1, 0, 1, 1, 1, 1}, {0, 0, 1, 0, 1, 1},
    };
    addBoxEdges(buffer, min, max, edges, white);
}

void addAxes(QVector<float>& buffer, QVector3D origin, QVector3D xAxis, QVector3D yAxis, QVector3D zAxis, int id)
{
    // Each segment is 0.01 times its axis vector, so it is 0.01 long only for unit axes; all three
    // segments share the given id.
    addSegment(buffer, origin, red, origin + 0.01f * xAxis, white, id);
    addSegment(buffer, origin, green, origin + 0.01f * yAxis, white, id);
    addSegment(buffer, origin, blue, origin + 0.01f * zAxis, white, id);
}

void addCross(QVector<float>& buffer, QVector3D centre, float size, QVector4D xColour, QVector4D yColour,
              QVector4D zColour, int id)
{
    // Each segment runs from centre - size to centre + size along its axis, so it is 2 x size
    // long.
    const QVector3D x(size, 0.0f, 0.0f);
    const QVector3D y(0.0f, size, 0.0f);
    const QVector3D z(0.0f, 0.0f, size);
    addSegment(buffer, centre - x, xColour, centre + x, xColour, id);
    addSegment(buffer, centre - y, yColour, centre + y, yColour, id);
    addSegment(buffer, centre - z, zColour, centre + z, zColour, id);
}

void addCross(QVector<float>& buffer, QVector3D centre, float size, int id)
{
    addCross(buffer, centre, size, red, green, blue, id);
}

// Here colour comes before size, unlike the three-colour form, so the argument order picks the
// overload.
void addCross(QVector<float>& buffer, QVector3D centre, QVector4D colour, float size, int id)
{
    addCross(buffer, centre, size, colour, colour, colour, id);
}

// ---------------------------------------------------------------------------------------------
// Wire sphere

void addSphere(QVector<float>& buffer, QVector4D sphere, QVector4D colour)
{
    // The golden ratio, about 1.618; with it the twelve directions below are the corners of a
    // regular icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    // Left unnormalised (length about 1.902): with the half radius below the corners lie at about
    // 0.951 x radius, just inside the sphere.
    const QVector3D directions[12] = {
        {-1.0f, 0.0f, t}, {1.0f, 0.0f, t}, {-1.0f, 0.0f, -t}, {1.0f, 0.0f, -t},
        {0.0f, t, 1.0f},  {0.0f, t, -1.0f}, {0.0f, -t, 1.0f}, {0.0f, -t, -1.0f},
        {t, 1.0f, 0.0f},  {-t, 1.0f, 0.0f}, {t, -1.0f, 0.0f}, {-t, -1.0f, 0.0f},
    };
    // Twenty triangles of corner indices; each face writes its three edges, and since every edge
    // borders two faces, each of the 30 edges is written twice.
    static const int faces[20][3] = {
        {0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
        {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
        {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11},
    };
    const QVector3D centre = sphere.toVector3D();
    // Half the radius: for radius 2 the scale is 1, so a corner lies about 1.902 from the centre,
    // that is 0.951 x 2.
    const float scale = sphere.w() * 0.5f;
    QVector3D corners[12];
    for (int i = 0; i < 12; ++i)
        corners[i] = centre + directions[i] * scale;
    for (const auto& face : faces) {
        addLine(buffer, corners[face[0]], corners[face[1]], colour);
        addLine(buffer, corners[face[1]], corners[face[2]], colour);
        addLine(buffer, corners[face[2]], corners[face[0]], colour);
    }
}

void addBoundingSphere(QVector<float>& buffer, SceneRuleElement* element)
{
    // The element is dereferenced, so it must not be null.
    addSphere(buffer, element->getBoundingSphere(), blue);
}

void addUnitBoundingSphere(QVector<float>& buffer)
{
    addSphere(buffer, QVector4D(0.0f, 0.0f, 0.0f, 1.0f), blue);
}

// ---------------------------------------------------------------------------------------------
// Grid

void addXZGrid(QVector<float>& buffer, float cellSize, int columns, int rows)
{
    // Example: 4 columns of size 1 give halfX 2 and column lines at x = -2, -1, 0, 1, 2.
    const float halfX = columns * 0.5f * cellSize;
    const float halfZ = rows * 0.5f * cellSize;
    for (int i = 0; i <= columns; ++i) {
        const float x = i * cellSize - halfX;
        // The positive half of the centre line is drawn as the red X axis below.
        const float endZ = (i == columns / 2.0) ? 0.0f : halfZ;
        addLine(buffer, QVector3D(x, 0.0f, -halfZ), QVector3D(x, 0.0f, endZ), grey);
    }
    for (int j = 0; j <= rows; ++j) {
        const float z = j * cellSize - halfZ;
        // The equality holds only for an even row count; the middle row then lies at z = 0 and
        // stops at x = 0, and its positive half comes from the red line after the loops. With an
        // odd count every row is drawn in full.
        const float endX = (j == rows / 2.0) ? 0.0f : halfX;
        addLine(buffer, QVector3D(-halfX, 0.0f, z), QVector3D(endX, 0.0f, z), grey);
    }
    addLine(buffer, QVector3D(0.0f, 0.0f, 0.0f), QVector3D(halfX, 0.0f, 0.0f), red);
    addLine(buffer, QVector3D(0.0f, 0.0f, 0.0f), QVector3D(0.0f, 0.0f, halfX), blue);
}

// ---------------------------------------------------------------------------------------------
// Colours

QVector4D interpolateColor(QVector4D a, QVector4D b, float t)
{
    // Example: a red, b blue and t 0.25 give (0.25, 0, 0.75, 1); the alphas of a and b are not
    // read.
    const float weight = std::clamp(t, 0.0f, 1.0f);
    const QVector3D mixed = a.toVector3D() * weight + b.toVector3D() * (1.0f - weight);
    return QVector4D(mixed, 1.0f);
}
