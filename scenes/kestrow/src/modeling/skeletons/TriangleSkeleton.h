#pragma once

#include "modeling/skeletons/Skeleton.h"

// One triangle in space: a skeleton of its own, the face of every mesh skeleton and the element
// that the mesh octree sorts into its leaves. The corner order A, B, C defines the normal
// (B - A) x (C - A).
class TriangleSkeleton : public Skeleton
{
public:
    // The equilateral face of circumradius 0.05 in the local XZ plane.
    TriangleSkeleton();
    TriangleSkeleton(QVector3D a, QVector3D b, QVector3D c);

    QVector3D getA() const { return cornerA; }
    QVector3D getB() const { return cornerB; }
    QVector3D getC() const { return cornerC; }
    float getArea() const;
    QVector3D getCenter() const;
    // A uniform point of the face drawn from the skeleton's own engine; s and t receive its
    // weights on A and B.
    QVector3D getRandomPoint(float& s, float& t);
    float getProbability() const { return probability; }
    void setProbability(float value) { probability = value; }
    // Stores the corners and refreshes the bounding box.
    void setVertices(QVector3D a, QVector3D b, QVector3D c);
    // Positions of the corners in an owning mesh's vertex list; -1 until a mesh reader sets them.
    void setIndices(int a, int b, int c);
    int getIndexA() const { return indexA; }
    int getIndexB() const { return indexB; }
    int getIndexC() const { return indexC; }
    void setIndexA(int index) { indexA = index; }
    void setIndexB(int index) { indexB = index; }
    void setIndexC(int index) { indexC = index; }
    bool hasIndices() const { return indexA >= 0 && indexB >= 0 && indexC >= 0; }
    void computeBoundingBox();
    QVector3D getBoundingBoxMin() const { return boundingBoxMin; }
    QVector3D getBoundingBoxMax() const { return boundingBoxMax; }
    // p inside the bounding box, bounds included.
    bool contains(QVector3D p) const;
    // The edges (and, when selected, the normal) under the given id: a mesh draws its faces with
    // its own id.
    void renderFace(QVector<float>& lines, bool showNormals, int drawId) const;
    void fillFace(QVector<float>& triangles, float weight, int drawId) const;
    // The relation's distance moved by the standard deviation times a N(1, 1) draw folded about 1,
    // so children cluster at distance - sd and distance + sd. Each relative placement keeps its own
    // noise object, shared by all skeletons; the draw uses the calling skeleton's engine.
    static float jitteredDistance(const ModelingRuleRelation* relation, std::normal_distribution<float>& noise,
                                  std::mt19937& engine);

    QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) override;
    bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                             QVector3D& position, QVector3D& closestPoint) override;
    QVector3D getClosestPoint(QVector3D p) const override;
    // On equal distances the later corner.
    int getClosestVertexIndex(QVector3D p) const override;
    ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) override;
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) override;
    void renderLines(QVector<float>& lines, bool showNormals) override;
    void renderTriangles(QVector<float>& triangles, float weight) override;
    QVector3D getVertex(int index) const override;
    int getVerticesCount() const override;
    // Normalised.
    QVector3D getNormal() const override;
    QVector3D getLocalNormal() const override;
    // (radius, 0, 0, 0).
    QVector4D getParams() const override;
    void setParams(QVector4D value) override;
    QStringList getParamsNames() const override;
    void update() override;

private:
    QVector3D cornerA;
    QVector3D cornerB;
    QVector3D cornerC;
    int indexA;
    int indexB;
    int indexC;
    float probability;
    QVector3D boundingBoxMin;
    QVector3D boundingBoxMax;
    float radius;
};
