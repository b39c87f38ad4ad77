/*
 * A scene element kind with type number 5; the constructor only forwards name and transform to
 * SceneElement.
 */
#include "scene/FiberModel.h"

#include <utility>

FiberModel::FiberModel(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale)
    : SceneElement(std::move(name), position, rotation, scale)
{
}

std::string FiberModel::getElementTypeName()
{
    return "FiberModel";
}

int FiberModel::getElementType()
{
    return 5;
}
