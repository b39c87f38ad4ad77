#pragma once

// A placed element for the modeling tests: a scene rule element that keeps its position and
// bounding-sphere radius in plain fields, as the skeletons and measurements read them.

#include "modeling/SceneRuleElement.h"

class PlacedElement : public SceneRuleElement
{
public:
    explicit PlacedElement(QVector3D at, float sphereRadius = 0.0f)
        : SceneRuleElement(1)
        , location(at)
        , radius(sphereRadius)
    {
    }

    int getId() const override { return 0; }
    void setId(int) override {}
    QString getLabel() const override { return QString(); }
    QVector3D getPosition() const override { return location; }
    QVector4D getPosition4D() const override { return QVector4D(location, 0.0f); }
    void setPosition(QVector3D p, bool) override { location = p; }
    QQuaternion getRotation() const override { return QQuaternion(); }
    void setRotation(QQuaternion, bool) override {}
    QVector4D getBoundingSphere() const override { return QVector4D(location, radius); }
    SceneRuleElement* clone() override { return nullptr; }

    QVector3D location;
    float radius;
};
