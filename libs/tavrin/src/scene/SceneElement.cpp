/*
 * Holds one node's local transform, name and tree links; world values are built by walking parent
 * pointers to the root on each call, and nothing is cached.
 */
#include "scene/SceneElement.h"

#include <utility>

SceneElement::SceneElement(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale)
    : position(position)
    , rotation(rotation)
    , scale(scale)
    , name(name)
    , secondName(std::move(name))
{
}

// Uniform scale: 2 becomes (2, 2, 2).
SceneElement::SceneElement(std::string name, QVector3D position, QQuaternion rotation, float scale)
    : SceneElement(std::move(name), position, rotation, QVector3D(scale, scale, scale))
{
}

QVector3D SceneElement::getPosition() const
{
    return position;
}

void SceneElement::setPosition(QVector3D value)
{
    position = value;
}

QQuaternion SceneElement::getRotation() const
{
    return rotation;
}

void SceneElement::setRotation(QQuaternion value)
{
    rotation = value;
}

QVector3D SceneElement::getScale() const
{
    return scale;
}

void SceneElement::setScale(QVector3D value)
{
    scale = value;
}

std::string SceneElement::getName() const
{
    return name;
}

uint64_t SceneElement::getGlobalID() const
{
    return globalID;
}

void SceneElement::setGlobalID(uint64_t id)
{
    globalID = id;
}

SceneElement* SceneElement::getParent() const
{
    return parent;
}

void SceneElement::setParent(SceneElement* element)
{
    parent = element;
}

std::vector<SceneElement*> SceneElement::getChildren() const
{
    // Returns a copy, so changes to it do not reach the element.
    return children;
}

void SceneElement::addChild(SceneElement* child)
{
    children.push_back(child);
}

QVector3D SceneElement::getAbsPosition() const
{
    return parent ? parent->getAbsPosition() + position : position;
}

QQuaternion SceneElement::getAbsRotation() const
{
    return parent ? parent->getAbsRotation() * rotation : rotation;
}

QVector3D SceneElement::getAbsScale() const
{
    // Componentwise product: a parent scale (2, 1, 1) and own scale (3, 3, 3) give (6, 3, 3).
    return parent ? parent->getAbsScale() * scale : scale;
}

QMatrix4x4 SceneElement::getTransformationMatrix() const
{
    QMatrix4x4 local;
    local.translate(position);
    // Qt post-multiplies, so a point is scaled, then rotated, then translated.
    local.rotate(rotation);
    local.scale(scale);
    return parent ? parent->getTransformationMatrix() * local : local;
}
