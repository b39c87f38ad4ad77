#pragma once

#include "modeling/skeletons/spatial/Skeleton3D.h"

#include <QList>

class RectangleSkeleton;

// An oriented box of three edge lengths. Its surface is six rectangle faces whose corners it sets
// from its eight corners, every face normal pointing out of the box; most surface questions go to
// the face closest to the point in question. Fill rules draw points inside its volume.
class BoxSkeleton : public Skeleton3D
{
public:
    // 0.1 by 0.11 by 0.12; the six faces take the skeleton ids after the box's.
    BoxSkeleton();
    ~BoxSkeleton() override;

    QList<QVector3D> getCorners() const { return corners; }
    QList<RectangleSkeleton*> getFaces() const { return faces; }
    // The first face with the smallest distance to p, and its index in k; null without faces.
    RectangleSkeleton* getClosestFace(QVector3D p, int& k) const;

    // Inside the box for a uniform distance distribution (0), else at the distance from the closest
    // face point, outside for NormalSide 0 and inside for 1.
    QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) override;
    // The point of the box nearest to the element (moved by the relation's translation) as the
    // closest point, and the position the relation's distance out of the box from there.
    bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                             QVector3D& position, QVector3D& closestPoint) override;
    QVector3D getClosestPoint(QVector3D p) const override;
    // 4 k + j with k the closest face and j that face's corner farthest from p.
    int getClosestVertexIndex(QVector3D p) const override;
    // The closest face's relation with the face index in the parameters' w.
    ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) override;
    // The relation laid on face vertexIndex / 4 at its corner vertexIndex mod 4 (the index wrapped
    // into the 24 face corners).
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) override;
    void renderLines(QVector<float>& lines, bool showNormals) override;
    QVector3D getVertex(int index) const override;
    int getVerticesCount() const override;
    int getPointsCount() const override;
    // The mean normal of the faces that the sphere touches; else the normal of face index / 4.
    QVector3D getNormalAt(int index, const QVector4D& sphere, TriangleSkeleton* face) override;
    void setSelected(bool value) override;
    QVector4D getParams() const override;
    void setParams(QVector4D value) override;
    QStringList getParamsNames() const override;
    void update() override;
    // A uniform point of the volume; always true.
    bool getRandomInnerPosition(ModelingRule* rule, QVector3D& position) override;

private:
    float sizeX;
    float sizeY;
    float sizeZ;
    QList<QVector3D> corners;
    QList<RectangleSkeleton*> faces;
};
