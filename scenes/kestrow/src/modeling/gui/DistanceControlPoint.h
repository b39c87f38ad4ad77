#pragma once

#include <QPointF>

class ModelingRuleRelation;

// One draggable point of the distance editor. While it has a relation every value is read from
// and written into that record; its own fields only serve a point without one.
class DistanceControlPoint
{
public:
    explicit DistanceControlPoint(ModelingRuleRelation* relation);

    float getDistance() const;
    float getStandardDeviation() const;
    float getProbability() const;
    // The plot shows distances by magnitude, so the relation keeps the sign of its current
    // Distance: a relation stored negative stays negative when dragged.
    void setDistance(float x);
    void setStandardDeviation(float x);
    void setProbability(float x);

    ModelingRuleRelation* getRelation() const { return relation; }
    // Where the point was last drawn, in widget pixels; used for hit testing.
    QPointF getPosition() const { return position; }
    void setPosition(QPointF pixel) { position = pixel; }

private:
    float distance = 0.0f;
    float standardDeviation = 0.0f;
    float probability = 0.0f;
    ModelingRuleRelation* relation;
    QPointF position;
};
