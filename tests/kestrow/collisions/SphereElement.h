#pragma once

// A scene rule element for the collision tests: kind, protein type, id, name and bounding sphere
// held in plain fields, so a test can place, move and rename it freely.

#include "modeling/SceneRuleElement.h"

class SphereElement : public SceneRuleElement
{
public:
    SphereElement(QVector3D centre, float radius, int proteinType = 0, int type = 1, int id = 0)
        : SceneRuleElement(type)
        , centre(centre)
        , radius(radius)
        , proteinType(proteinType)
        , id(id)
    {
    }

    int getId() const override { return id; }
    void setId(int newId) override { id = newId; }
    QString getLabel() const override { return getName(); }
    QVector3D getPosition() const override { return centre; }
    QVector4D getPosition4D() const override { return QVector4D(centre, 0.0f); }
    void setPosition(QVector3D p, bool) override { centre = p; }
    QQuaternion getRotation() const override { return QQuaternion(); }
    void setRotation(QQuaternion, bool) override {}
    QVector4D getBoundingSphere() const override { return QVector4D(centre, radius); }
    SceneRuleElement* clone() override { return nullptr; }
    int getProteinTypeId() const override { return proteinType; }

    QVector3D centre;
    float radius;
    int proteinType;
    int id;
};
