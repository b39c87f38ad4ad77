#pragma once

#include <QPointF>

class ModelingRuleRelation;

// One point of the angle editor. Its latitude and longitude belong to the editor alone (the
// relation record holds no angle it reads); its spread is the relation's StandardDeviation.
class AngleControlPoint
{
public:
    explicit AngleControlPoint(ModelingRuleRelation* relation);

    float getLatitude() const { return latitude; }
    float getLongitude() const { return longitude; }
    // Clamped to [-90, 90] and [-180, 180] degrees; the relation is not touched.
    void setLatitude(float v);
    void setLongitude(float v);

    float getStandardDeviation();
    void setStandardDeviation(float x);

    ModelingRuleRelation* getRelation() const { return relation; }
    // Where the point was last drawn, in widget pixels; used for hit testing.
    QPointF getPosition() const { return position; }
    void setPosition(QPointF pixel) { position = pixel; }

private:
    float latitude = 0.0f;
    float longitude = 0.0f;
    float standardDeviation = 0.0f;
    QPointF position;
    ModelingRuleRelation* relation;
};
