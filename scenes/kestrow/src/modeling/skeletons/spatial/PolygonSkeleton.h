#pragma once

#include "modeling/skeletons/spatial/TriangleBasedSkeleton.h"

#include <QSet>

// A flat regular polygon of 4 to 10 rim vertices in the local XZ plane, a fan of triangles around
// its centre. The vertex list holds the rim in order of increasing yaw and the centre last; face k
// is (rim k, rim k + 1, centre). Rebuilt completely by every update().
class PolygonSkeleton : public TriangleBasedSkeleton
{
public:
    // Radius 0.01, 5 vertices.
    PolygonSkeleton();

    // Rebuilds vertices and faces with count clamped to [4, 10]; returns the count used.
    int buildPolygon(int count);

    void update() override;
    // (radius, 0, 0, vertices count).
    QVector4D getParams() const override;
    // The count is stored as given (at least 3) and clamped only when the polygon is built.
    void setParams(QVector4D value) override;
    QStringList getParamsNames() const override;
    // The rim vertices only.
    int getVerticesCount() const override;
    // A point index (face corner) to a vertex-list index: corner 2 of every face is the centre.
    int normalizeIndex(int index) const override;
    QVector3D getVertex(int index) const override;
    // True the first time for a rim vertex; the centre is marked but answers false.
    bool occupyVertex(int index) override;
    void prepareRules() override;
    void finishRules() override;
    // The normalised mean of the face normals.
    QVector3D getNormal() const override;
    QVector3D getLocalNormal() const override;
    // From the skeleton's position to the sphere's centre, not normalised.
    QVector3D getNormalAt(int index, const QVector4D& sphere, TriangleSkeleton* face) override;
    void renderLines(QVector<float>& lines, bool showNormals) override;
    // Every face with the given weight: face probabilities are not used.
    void renderTriangles(QVector<float>& buffer, float weight) override;

private:
    float radius;
    int verticesCount;
    QSet<int> occupiedVertices;
};
