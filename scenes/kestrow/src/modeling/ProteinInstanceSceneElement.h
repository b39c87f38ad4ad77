#pragma once

#include "modeling/SceneRuleElement.h"

class ProteinRenderer;

// One protein instance of the protein renderer. It keeps no pose of its own: position, rotation
// and bounding sphere are read from and written to the renderer's instance arrays through the
// instance index, so what is drawn and what the rules reason about are the same numbers.
class ProteinInstanceSceneElement : public SceneRuleElement
{
    Q_OBJECT
public:
    // The caller adds the instance to the renderer first and passes the index it got.
    ProteinInstanceSceneElement(int instanceIndex, QString name, ProteinRenderer* renderer);

    int getId() const override;
    void setId(int id) override;
    QString getLabel() const override;
    QVector3D getPosition() const override;
    QVector4D getPosition4D() const override;
    void setPosition(QVector3D position, bool upload) override;
    QQuaternion getRotation() const override;
    void setRotation(QQuaternion rotation, bool upload) override;
    QVector4D getBoundingSphere() const override;
    SceneRuleElement* clone() override;
    QVector3D getNormal() const override;
    QVector3D getAxis() const override;
    // A protein instance keeps the name it was created with.
    void setName(QString name) override;
    int getProteinTypeId() const override;

private:
    int instanceIndex;
    int proteinTypeId;
    ProteinRenderer* renderer;
};
