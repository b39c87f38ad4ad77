#pragma once

#include "scene/SceneElement.h"

// A loaded surface mesh placed in the scene.
class MeshModel : public SceneElement
{
public:
    MeshModel(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale);

    std::string getElementTypeName() override;
    int getElementType() override;
};
