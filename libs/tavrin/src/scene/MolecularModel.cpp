/*
 * A scene element kind with type number 3; the constructor only forwards name and transform to
 * SceneElement.
 */
#include "scene/MolecularModel.h"

#include <utility>

MolecularModel::MolecularModel(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale)
    : SceneElement(std::move(name), position, rotation, scale)
{
}

std::string MolecularModel::getElementTypeName()
{
    return "MolecularModel";
}

int MolecularModel::getElementType()
{
    return 3;
}
