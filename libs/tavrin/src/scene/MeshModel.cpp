/*
 * A scene element kind with type number 4; the constructor only forwards to SceneElement.
 */
#include "scene/MeshModel.h"

#include <utility>

MeshModel::MeshModel(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale)
    : SceneElement(std::move(name), position, rotation, scale)
{
}

std::string MeshModel::getElementTypeName()
{
    return "MeshModel";
}

int MeshModel::getElementType()
{
    return 4;
}
