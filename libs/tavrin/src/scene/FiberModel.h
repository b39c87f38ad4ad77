#pragma once

#include "scene/SceneElement.h"

// A loaded fibre data set (chains of spheres) placed in the scene.
class FiberModel : public SceneElement
{
public:
    FiberModel(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale);

    std::string getElementTypeName() override;
    int getElementType() override;
};
