#pragma once

// Writers of the modeling layers' line and triangle buffers. A layer vertex is 16 floats:
// position (x, y, z, 0), colour (r, g, b, a), info (id, width, size, 0), normal (x, y, z, 1).
// Everything that draws into a modeling layer appends through these functions, so the format is
// kept in one place. Writers without an id argument use id -1; all use width 2 and size 10.
//   - single vertices
//   - segments: lines, boxes, axes, crosses, wire spheres, grid
//   - colours

#include <QVector>
#include <QVector3D>
#include <QVector4D>

class SceneRuleElement;

// Floats per layer vertex.
constexpr int layerVertexFloats = 16;

void addLayerVertex(QVector<float>& buffer, QVector3D position, QVector4D colour, QVector4D normal, int id, float width,
                    float size);
// With the normal (0, 0, 0).
void addLayerVertex(QVector<float>& buffer, QVector3D position, QVector4D colour, int id, float width, float size);

void addLine(QVector<float>& buffer, QVector3D a, QVector3D b, QVector4D colour);
// Twelve blue edges: the min.z face, the max.z face, then the edges along z.
void addBoundingBox(QVector<float>& buffer, QVector3D min, QVector3D max);
// Twelve white edges: the min.y face, the max.y face, then the edges along y.
void addBox(QVector<float>& buffer, QVector3D min, QVector3D max);
// Three segments of length 0.01 per axis, red, green, blue at the origin fading to white.
void addAxes(QVector<float>& buffer, QVector3D origin, QVector3D xAxis, QVector3D yAxis, QVector3D zAxis, int id);
// Segments of half-length size through centre along x, y and z.
void addCross(QVector<float>& buffer, QVector3D centre, float size, QVector4D xColour, QVector4D yColour,
              QVector4D zColour, int id);
void addCross(QVector<float>& buffer, QVector3D centre, float size, int id);
void addCross(QVector<float>& buffer, QVector3D centre, QVector4D colour, float size, int id);
// A wire icosahedron (120 vertices, every edge twice) with corners about 0.951 x radius from the
// centre; sphere holds the centre in x, y, z and the radius in w.
void addSphere(QVector<float>& buffer, QVector4D sphere, QVector4D colour);
void addBoundingSphere(QVector<float>& buffer, SceneRuleElement* element);
// The bounding-sphere wire mesh of radius 1 around the origin: scaled by a radius and moved to a
// centre it gives the vertices addBoundingSphere writes (the mesh of instanced bounding spheres).
void addUnitBoundingSphere(QVector<float>& buffer);
// A grey grid in the XZ plane centred on the origin, with the positive half axes in red (X) and
// blue (Z).
void addXZGrid(QVector<float>& buffer, float cellSize, int columns, int rows);

// a x t + b x (1 - t) in red, green and blue with t clamped to [0, 1]; alpha 1.
QVector4D interpolateColor(QVector4D a, QVector4D b, float t);
