#pragma once

#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>
#include <cstdint>
#include <string>
#include <vector>

// A node of the scene graph: a named local transform in a tree of elements. A plain object:
// changing it notifies nobody. Parent and children are not owned; whoever created an element
// keeps it alive. Copies share identifier, parent and child pointers and are in no graph.
class SceneElement
{
public:
    SceneElement() = default;
    SceneElement(std::string name, QVector3D position, QQuaternion rotation, QVector3D scale);
    SceneElement(std::string name, QVector3D position, QQuaternion rotation, float scale);
    SceneElement(const SceneElement&) = default;
    SceneElement(SceneElement&&) = default;
    SceneElement& operator=(const SceneElement&) = default;
    SceneElement& operator=(SceneElement&&) = default;
    virtual ~SceneElement() = default;

    virtual std::string getElementTypeName() = 0;
    virtual int getElementType() = 0;

    QVector3D getPosition() const;
    void setPosition(QVector3D value);
    QQuaternion getRotation() const;
    void setRotation(QQuaternion value);
    QVector3D getScale() const;
    void setScale(QVector3D value);
    std::string getName() const;
    uint64_t getGlobalID() const;
    void setGlobalID(uint64_t id);
    SceneElement* getParent() const;
    // Changes this element's side only; the parent's children stay as they are.
    void setParent(SceneElement* element);
    std::vector<SceneElement*> getChildren() const;
    // Appends without checks; the child's parent is not changed.
    void addChild(SceneElement* child);

    // Partial compositions along the parent chain: positions are summed, so they do not match
    // the world matrix under a rotated or scaled parent.
    QVector3D getAbsPosition() const;
    QQuaternion getAbsRotation() const;
    QVector3D getAbsScale() const;
    // Parent's world matrix x T(position) R(rotation) S(scale), recomputed on every call.
    QMatrix4x4 getTransformationMatrix() const;

private:
    QVector3D position;
    QQuaternion rotation;
    QVector3D scale{1.0f, 1.0f, 1.0f};
    QVector3D spareVector;
    std::string name;
    std::string secondName;
    // 0 until a scene graph inserts the element: identifiers start at 1.
    uint64_t globalID = 0;
    SceneElement* parent = nullptr;
    std::vector<SceneElement*> children;
};
