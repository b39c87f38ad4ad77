#pragma once

#include "scene/SceneElement.h"

// A loaded molecular data set placed in the scene.
class MolecularModel : public SceneElement
{
public:
    MolecularModel(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale);

    std::string getElementTypeName() override;
    int getElementType() override;
};
