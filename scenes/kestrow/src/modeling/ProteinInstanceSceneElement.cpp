/*
 * Wraps one instance of the protein renderer as a rule element. The element stores only the
 * instance index, the protein type read at construction and the renderer pointer, and it sends
 * every pose query or update to the renderer. Rotations pass through the inherited orientation:
 * setRotation writes rotation * O and getRotation takes O back off, so the renderer holds R * O
 * while callers see R. clone adds a second renderer instance with the same info and stored
 * rotation, so both instances are then drawn.
 */
#include "modeling/ProteinInstanceSceneElement.h"

#include "plugins/views/ProteinRenderer.h"

namespace {

constexpr int labelIdDigits = 5;

} // namespace

ProteinInstanceSceneElement::ProteinInstanceSceneElement(int instanceIndex, QString name, ProteinRenderer* renderer)
    : SceneRuleElement(1)
    , instanceIndex(instanceIndex)
    , proteinTypeId(int(renderer->getProteinInstanceInfo(instanceIndex).x()))
    , renderer(renderer)
{
    this->name = name;
}

int ProteinInstanceSceneElement::getId() const
{
    return instanceIndex;
}

void ProteinInstanceSceneElement::setId(int id)
{
    instanceIndex = id;
}

QString ProteinInstanceSceneElement::getLabel() const
{
    // The id is zero-padded to at least five digits: name "A" and id 42 give "PI [A]: 00042".
    // Longer ids are not cut.
    return QStringLiteral("PI [") + getName() + QStringLiteral("]: ")
        + QStringLiteral("%1").arg(getId(), labelIdDigits, 10, QLatin1Char('0'));
}

QVector3D ProteinInstanceSceneElement::getPosition() const
{
    return getPosition4D().toVector3D();
}

QVector4D ProteinInstanceSceneElement::getPosition4D() const
{
    return renderer->getProteinInstancePosition(instanceIndex);
}

void ProteinInstanceSceneElement::setPosition(QVector3D position, bool upload)
{
    renderer->setProteinInstancePosition(instanceIndex, position, upload);
}

QQuaternion ProteinInstanceSceneElement::getRotation() const
{
    // Because the orientation is taken back off here, setRotation(getRotation()) writes back the
    // same stored rotation.
    return renderer->getProteinInstanceRotation(instanceIndex) * orientation.inverted();
}

void ProteinInstanceSceneElement::setRotation(QQuaternion rotation, bool upload)
{
    renderer->setProteinInstanceRotation(instanceIndex, rotation * orientation, upload);
}

QVector4D ProteinInstanceSceneElement::getBoundingSphere() const
{
    const QVector4D sphere = renderer->getProteinInstanceBoundingSphere(instanceIndex);
    if (customBoundingSphere.isNull())
        return sphere;
    // The custom offset is in the element's frame, so it turns with the element before it is added
    // to the renderer's centre. For example, an offset of (1, 0, 0) under a 90° turn about Z moves
    // the centre by (0, 1, 0).
    const QVector3D offset = getRotation().rotatedVector(customBoundingSphere.toVector3D());
    // A custom radius of 0 or less keeps the renderer's radius, so a sphere with only an offset
    // still has a size.
    const float radius = customBoundingSphere.w() > 0.0f ? customBoundingSphere.w() : sphere.w();
    return QVector4D(sphere.toVector3D() + offset, radius);
}

SceneRuleElement* ProteinInstanceSceneElement::clone()
{
    const QVector4D info = renderer->getProteinInstanceInfo(instanceIndex);
    const QQuaternion rotation = renderer->getProteinInstanceRotation(instanceIndex);
    // The copy starts at the zero position with w 0 and the original's stored rotation, which
    // already includes the orientation. Copying the orientation below keeps the copy's getRotation
    // equal to the original's.
    const int newIndex = renderer->addProteinInstance(QVector4D(0.0f, 0.0f, 0.0f, 0.0f), rotation, info);
    auto* copy = new ProteinInstanceSceneElement(newIndex, name, renderer);
    copy->orientation = orientation;
    copy->customBoundingSphere = customBoundingSphere;
    return copy;
}

QVector3D ProteinInstanceSceneElement::getNormal() const
{
    return getRotation().rotatedVector(getLocalNormal());
}

QVector3D ProteinInstanceSceneElement::getAxis() const
{
    return getRotation().rotatedVector(QVector3D(0.0f, 0.0f, 1.0f));
}

void ProteinInstanceSceneElement::setName(QString)
{
}

int ProteinInstanceSceneElement::getProteinTypeId() const
{
    return proteinTypeId;
}
