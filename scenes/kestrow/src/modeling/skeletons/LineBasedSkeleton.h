#pragma once

#include "modeling/skeletons/Skeleton.h"

#include <QList>

class LineSkeleton;

// A chain of line segments joined end to end. Placement questions go to the nearest or a chosen
// segment; relative placements walk along the chain like beads, each turned further about it by
// the relation's angle. The walk state lives from one prepareRules() to the next. A chain without
// segments answers every segment-based question with its empty answer (the zero vector, -1, null
// or false).
class LineBasedSkeleton : public Skeleton
{
public:
    explicit LineBasedSkeleton(QString typeName);
    // Deletes the segments.
    ~LineBasedSkeleton() override;

    QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) override;
    bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                             QVector3D& position, QVector3D& closestPoint) override;
    QVector3D getClosestPoint(QVector3D p) const override;
    // 0 or 1: the end of the nearest segment, not a joint of the chain.
    int getClosestVertexIndex(QVector3D p) const override;
    ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) override;
    // Measured from segment i (from its end for any i but 0).
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) override;
    // The joints: segment count + 1.
    int getVerticesCount() const override;
    // The normal at joint index between segments index - 1 and index, weighted by the distances of
    // sphere's centre to the two; indices outside the joints are held to the first or last one.
    QVector3D getNormalAt(int index, const QVector4D& sphere, TriangleSkeleton* face) override;
    // The axis of the segment of the last relative placement, blended with the next one's near its
    // end; (0, 0, 1) before the first.
    QVector3D getDirection(QVector3D p) const override;
    // Restarts the walk at the start of the chain.
    void prepareRules() override;
    void setSelected(bool value) override;

    const QList<LineSkeleton*>& getSegments() const { return segments; }
    float getWalkAngle() const { return walkAngle; }
    float getWalkedLength() const { return walkedLength; }
    float getTotalLength() const { return totalLength; }
    int getCurrentSegment() const { return currentSegment; }

protected:
    void deleteSegments();
    // The sum of the segment lengths.
    float computeTotalLength() const;
    // The first segment nearest to p, or null without segments.
    LineSkeleton* nearestSegment(QVector3D p) const;
    // The segment at a fraction of the chain's length, with the point there; null (and the zero
    // point) beyond the end.
    LineSkeleton* segmentAtFraction(float fraction, QVector3D& point) const;

    int currentSegment;
    float walkAngle;
    float walkedLength;
    QVector3D lastPoint;
    float totalLength;
    QList<LineSkeleton*> segments;
};
