#pragma once

#include "modeling/skeletons/Skeleton.h"

// A straight segment along the skeleton's local X axis, from start to end. Distance rules place
// children on a cylinder around it or on a half sphere beyond either end; relative rules place a
// child next to a neighbour, up to a cap-sharpness-controlled distance beyond the ends. It is also
// the segment of the chain skeletons.
class LineSkeleton : public Skeleton
{
public:
    // From (-0.05, 0, 0) to (0.05, 0, 0).
    LineSkeleton();
    // Exactly from a to b with the identity rotation, until the next update() re-places the ends
    // along the local X axis.
    LineSkeleton(QVector3D a, QVector3D b);

    QVector3D getStart() const { return start; }
    QVector3D getEnd() const { return end; }
    // A normal that replaces the turned local normal; the zero vector restores that.
    void setNormal(QVector3D n);
    // Indices of the end points in the point list of an owning poly-line.
    void setStartIndex(int index) { startIndex = index; }
    void setEndIndex(int index) { endIndex = index; }
    int getStartIndex() const { return startIndex; }
    int getEndIndex() const { return endIndex; }
    // The projection of p on the line; t is its parameter (0 at start, 1 at end), never clamped.
    // With clamp the point is held to the segment.
    QVector3D closestPointOnSegment(QVector3D p, float& t, bool clamp) const;
    // start + (end - start) t; direction receives end - start.
    QVector3D pointAt(float t, QVector3D& direction) const;
    void setEndPoints(QVector3D a, QVector3D b);

    QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) override;
    bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                             QVector3D& position, QVector3D& closestPoint) override;
    QVector3D getClosestPoint(QVector3D p) const override;
    // 1 when p is at least as close to end as to start, else 0.
    int getClosestVertexIndex(QVector3D p) const override;
    // The parameter is measured from end when vertexIndex is 1.
    ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) override;
    // Always on the normal's side; the relation's rotation is not used.
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) override;
    void renderLines(QVector<float>& lines, bool showNormals) override;
    // end for odd indices, else start.
    QVector3D getVertex(int index) const override;
    int getVerticesCount() const override;
    QVector3D getNormal() const override;
    QVector3D getLocalNormal() const override;
    // The offset from the segment to p.
    QVector3D getDirection(QVector3D p) const override;
    QVector3D getAxis() const override;
    // (length, start cap sharpness, end cap sharpness, 0); the ends follow at the next update().
    QVector4D getParams() const override;
    void setParams(QVector4D value) override;
    QStringList getParamsNames() const override;
    void update() override;

private:
    // A unit direction away from the segment's cap (beyond start for the start cap, beyond end for
    // the end cap) on the side the rule chooses.
    QVector3D capDirection(ModelingRule* rule, bool endCap) const;
    QVector3D middlePosition(float distance, ModelingRule* rule, QVector3D& closestPoint) const;

    QVector3D start;
    QVector3D end;
    QVector3D customNormal;
    float length;
    float startCapSharpness;
    float endCapSharpness;
    int startIndex;
    int endIndex;
};
