#pragma once

#include "modeling/skeletons/Skeleton.h"

// A single point at the skeleton's position. Distance rules place children on a sphere around it,
// on the hemisphere the rule chooses; relative rules turn a child away from its neighbour. It keeps
// the base normal, rule hooks and (empty) update: there is no geometry to recompute.
class PointSkeleton : public Skeleton
{
public:
    PointSkeleton();

    QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) override;
    bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                             QVector3D& position, QVector3D& closestPoint) override;
    QVector3D getClosestPoint(QVector3D p) const override;
    int getClosestVertexIndex(QVector3D p) const override;
    ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) override;
    // Along the relation's rotation of +Y: exact for the point's own relations while its normal is +Y.
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) override;
    void renderLines(QVector<float>& lines, bool showNormals) override;
    QVector3D getVertex(int index) const override;
    int getVerticesCount() const override;
    // The offset from the point to p.
    QVector3D getDirection(QVector3D p) const override;
    // Stored only: no operation reads the parameters.
    QVector4D getParams() const override;
    void setParams(QVector4D value) override;

private:
    // A position on the sphere of the first relation's distance, spread by its deviation.
    QVector3D uniformShellPosition(ModelingRule* rule);
    // A unit vector drawn uniformly over the sphere.
    QVector3D uniformDirection();
    // A position at exactly distance on the chosen side (0 the normal's, 1 the opposite, else any).
    QVector3D sphereSidePosition(float distance, int side) const;

    QVector4D params;
};
