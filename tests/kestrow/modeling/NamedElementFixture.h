#pragma once

// A protein-instance-like element for the model tests: id, name, position and rotation kept in
// plain fields, so trees, lookups and stored poses can be checked without a renderer.

#include "modeling/SceneRuleElement.h"

class NamedElement : public SceneRuleElement
{
public:
    NamedElement(int elementId, QString elementName, QVector3D at = QVector3D(),
                 QQuaternion turn = QQuaternion())
        : SceneRuleElement(1)
        , elementId(elementId)
        , location(at)
        , turn(turn)
    {
        name = elementName;
    }

    int getId() const override { return elementId; }
    void setId(int id) override { elementId = id; }
    QString getLabel() const override { return name; }
    QVector3D getPosition() const override { return location; }
    QVector4D getPosition4D() const override { return QVector4D(location, 0.0f); }
    void setPosition(QVector3D p, bool) override { location = p; }
    QQuaternion getRotation() const override { return turn; }
    void setRotation(QQuaternion q, bool) override { turn = q; }
    QVector4D getBoundingSphere() const override { return QVector4D(location, 0.01f); }
    SceneRuleElement* clone() override { return new NamedElement(elementId, name, location, turn); }

    int elementId;
    QVector3D location;
    QQuaternion turn;
};
