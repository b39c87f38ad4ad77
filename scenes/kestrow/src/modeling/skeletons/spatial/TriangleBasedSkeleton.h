#pragma once

#include "modeling/skeletons/spatial/Skeleton3D.h"

#include <QList>
#include <QMap>
#include <memory>

class MeshOctTree;

// A mesh skeleton: a list of triangle faces (owned, list order is the face index) and a shared
// vertex list that the kind fills in its update(). Every skeleton question is answered from the
// faces; point index k addresses corner k mod 3 of face k / 3. An optional octree speeds up
// closest-face queries and is rebuilt when the faces move. Without faces the placement queries
// answer "no position" (false, -1 or the skeleton's position) instead of reading a face.
class TriangleBasedSkeleton : public Skeleton3D
{
public:
    explicit TriangleBasedSkeleton(QString typeName);
    ~TriangleBasedSkeleton() override;

    // Takes ownership; its probability joins the total.
    void addTriangle(TriangleSkeleton* face);
    QList<TriangleSkeleton*> getTriangles() const { return triangles; }
    QList<QVector3D> getVertices() const { return vertices; }
    MeshOctTree* getOctTree() const { return octTree.get(); }
    int getCurrentTriangleIndex() const { return currentTriangleIndex; }
    float getTotalProbability() const { return totalProbability; }
    // The closest face to p (the octree's answer when it has one, else the first nearest face of a
    // full scan), its index and its closest point; null, 0 and the origin without faces.
    TriangleSkeleton* getClosestTriangle(QVector3D p, int& index) const;
    TriangleSkeleton* getClosestTriangle(QVector3D p, int& index, QVector3D& closest) const;
    // Over the faces' bounding boxes.
    void computeBoundingBox(QVector3D& min, QVector3D& max) const;
    // Over the bounding box widened 1.5 times about its centre, depth 1; nothing when one exists.
    void buildOctTree();
    // Sum of the normals of the faces that use a vertex index, divided by their count.
    QMap<int, QVector3D> computeVertexNormals() const;

    QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) override;
    // Two steps over the closest faces; false without faces.
    bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                             QVector3D& position, QVector3D& closestPoint) override;
    QVector3D getClosestPoint(QVector3D p) const override;
    int getClosestVertexIndex(QVector3D p) const override;
    ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) override;
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) override;
    void renderLines(QVector<float>& lines, bool showNormals) override;
    // Each face tinted by its probability relative to the largest; the weight is not used.
    void renderTriangles(QVector<float>& triangles, float weight) override;
    QVector3D getVertex(int index) const override;
    int normalizeIndex(int index) const override;
    int getVerticesCount() const override;
    int getPointsCount() const override;
    // The face's unit normal, or the current face's when face is null.
    QVector3D getNormalAt(int index, const QVector4D& sphere, TriangleSkeleton* face) override;
    // The current face's normal.
    QVector3D getDirection(QVector3D p) const override;
    QVector3D getAxis() const override;
    void prepareRules() override;
    void finishRules() override;
    void setSelected(bool value) override;
    void exportObj(QString path, float molecularScaling) override;
    int getPointsStep() const override;
    void setScale(QVector3D value) override;
    // A point of the bounding box behind its closest face; false after 30 misses.
    bool getRandomInnerPosition(ModelingRule* rule, QVector3D& position) override;

    // The face that a weighted walk with w = draw x total probability stops at: the first face after
    // whose |probability| w falls below 0; the last face when rounding carries w past the end.
    static int weightedFaceIndex(const QList<TriangleSkeleton*>& faces, float totalProbability, float draw);

protected:
    // Drops every face and the octree.
    void clearTriangles();
    // After the faces moved: a new tree over their new bounds, so closest-face queries never answer
    // from the old leaves. Nothing when there is no tree.
    void rebuildOctTree();

    float totalProbability;
    int currentTriangleIndex;
    std::unique_ptr<MeshOctTree> octTree;
    QList<TriangleSkeleton*> triangles;
    QList<QVector3D> vertices;

private:
    const TriangleSkeleton* currentTriangle() const;
    int wrapPointIndex(int index) const;
};
