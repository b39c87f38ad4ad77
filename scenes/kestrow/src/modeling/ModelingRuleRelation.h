#pragma once

#include <QQuaternion>
#include <QVector4D>

// One relation of a modeling rule: a distance sample with its spread and weight, or a positional
// sample with its rotation, translation and skeleton parameters. Rules hold records by pointer; the
// rule a record is given to owns it, and the distance and positions editors keep pointers to the
// records they made.
class ModelingRuleRelation
{
public:
    ModelingRuleRelation();
    ModelingRuleRelation(QQuaternion rotation, float distance, int closestIndex);

    // The skeleton vertex or point the relation is attached to, -1 for none.
    int getClosestIndex() const { return closestIndex; }
    void setClosestIndex(int index) { closestIndex = index; }
    float getDistance() const { return distance; }
    void setDistance(float value) { distance = value; }
    // The distance between the skeleton pivot points of the two elements.
    float getPivotsDistance() const { return pivotsDistance; }
    void setPivotsDistance(float value) { pivotsDistance = value; }
    float getProbability() const { return probability; }
    void setProbability(float value) { probability = value; }
    float getStandardDeviation() const { return standardDeviation; }
    void setStandardDeviation(float value) { standardDeviation = value; }
    QQuaternion getRotation() const { return rotation; }
    void setRotation(QQuaternion value) { rotation = value; }
    // Never stored in documents.
    QQuaternion getNormalRotation() const { return normalRotation; }
    void setNormalRotation(QQuaternion value) { normalRotation = value; }
    QVector4D getTranslation() const { return translation; }
    void setTranslation(QVector4D value) { translation = value; }
    // The line parameter in x, or the barycentric coordinates of a point on a triangle in x and y
    // with the face index of a mesh skeleton in w.
    QVector4D getParams() const { return params; }
    void setParams(QVector4D value) { params = value; }

private:
    int closestIndex = -1;
    float distance = 0.0f;
    float pivotsDistance = 0.0f;
    float probability = 1.0f;
    float standardDeviation = 0.0f;
    QQuaternion rotation;
    QQuaternion normalRotation;
    QVector4D translation;
    QVector4D params;
};
