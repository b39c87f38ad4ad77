/*
 * Keeps the registered elements in a set plus two indexes, one by name and one by (kind, id). For
 * each index a reverse map records where each element was filed, so after a rename or renumber the
 * element is still withdrawn from its old key. Collision checks scan every registered element and
 * compare bounding spheres with spheresCollide. Subclasses extend the virtual add, remove and move
 * hooks and call back into them. The name, id and containment queries depend on the owner calling
 * updateElementName and updateElementId after every change.
 */
#include "collisions/CollisionDetection.h"

#include "core/MathHelper.h"
#include "modeling/SceneRuleElement.h"

#include <QDebug>

namespace {

// Two spheres count as touching once their centres are closer than 70% of their combined radii,
// scaled further by the compensation factor in spheresCollide.
constexpr double reachFactor = 0.7;
// A curve point is pushed out only if it lies within 90% of a sphere's radius from its centre.
constexpr float snapThreshold = 0.9f;

} // namespace

CollisionDetection::CollisionDetection(ProteinRenderer* owner)
    : owner(owner)
    , name(QStringLiteral("Naive"))
{
}

CollisionDetection::~CollisionDetection() = default;

// ---------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------

void CollisionDetection::addElement(SceneRuleElement* e)
{
    if (!e)
        return;
    // Adding an element that is already registered does no harm: the set ignores the repeat, and
    // both filing steps detect an unchanged key.
    elements.insert(e);
    fileUnderName(e);
    fileUnderId(e);
}

void CollisionDetection::addElements(QSet<SceneRuleElement*> set)
{
    // A null in the set would be dereferenced by the filing steps, so it is dropped first.
    set.remove(nullptr);
    elements.unite(set);
    for (SceneRuleElement* e : set) {
        fileUnderName(e);
        fileUnderId(e);
    }
}

void CollisionDetection::removeElement(SceneRuleElement* e)
{
    if (!e)
        return;
    elements.remove(e);
    unfileName(e);
    unfileId(e);
}

void CollisionDetection::removeElements(QSet<SceneRuleElement*> set)
{
    // removeElement is virtual, so a subclass override runs for each element and clears that
    // subclass's own structures too.
    for (SceneRuleElement* e : set)
        removeElement(e);
}

void CollisionDetection::clear()
{
    elements.clear();
    elementsByName.clear();
    registeredNames.clear();
    elementsById.clear();
    registeredIds.clear();
}

// This class keeps no positions, so a move needs no update here.
void CollisionDetection::updateElementPosition(SceneRuleElement*)
{
}

void CollisionDetection::updateElementName(SceneRuleElement* e)
{
    // Unregistered elements are ignored, so a rename cannot file an element that was never added.
    if (!e || !elements.contains(e))
        return;
    unfileName(e);
    fileUnderName(e);
}

void CollisionDetection::updateElementId(SceneRuleElement* e)
{
    if (!e || !elements.contains(e))
        return;
    unfileId(e);
    fileUnderId(e);
}

bool CollisionDetection::containsElement(SceneRuleElement* e) const
{
    return elements.contains(e);
}

void CollisionDetection::fileUnderName(SceneRuleElement* e)
{
    // If the element was filed under another name, it is withdrawn from that name first. Filing
    // again under the same name is a no-op on the set.
    const auto previous = registeredNames.constFind(e);
    if (previous != registeredNames.constEnd() && previous.value() != e->getName())
        unfileName(e);
    registeredNames.insert(e, e->getName());
    elementsByName[e->getName()].insert(e);
}

quint64 CollisionDetection::idKey(int type, int id)
{
    // Puts the type in the high 32 bits and the id in the low 32. Type 1 with id 5 gives
    // 0x0000000100000005. Casting through quint32 keeps a negative id such as -1
    // (0x00000001FFFFFFFF) from spilling into the type bits.
    return (quint64(quint32(type)) << 32) | quint64(quint32(id));
}

void CollisionDetection::fileUnderId(SceneRuleElement* e)
{
    const quint64 key = idKey(e->getType(), e->getId());
    const auto previous = registeredIds.constFind(e);
    if (previous != registeredIds.constEnd()) {
        // The lists allow duplicates, so an unchanged key must return here or the element would be
        // appended twice.
        if (previous.value() == key)
            return;
        unfileId(e);
    }
    registeredIds.insert(e, key);
    elementsById[key].append(e);
}

void CollisionDetection::unfileId(SceneRuleElement* e)
{
    const auto registered = registeredIds.find(e);
    if (registered == registeredIds.end())
        return;
    const auto entry = elementsById.find(registered.value());
    if (entry != elementsById.end()) {
        // Lists that become empty are erased, so the element check in getElementById only sees
        // lists that still hold elements.
        entry.value().removeOne(e);
        if (entry.value().isEmpty())
            elementsById.erase(entry);
    }
    registeredIds.erase(registered);
}

void CollisionDetection::unfileName(SceneRuleElement* e)
{
    // take() reads and drops the recorded name in one step. An element with no record falls back
    // to its current name.
    const QString key = registeredNames.contains(e) ? registeredNames.take(e) : e->getName();
    auto entry = elementsByName.find(key);
    // An emptied set stays in the map; getElementsWithName returns an empty set for it, just as
    // for an unknown name.
    if (entry != elementsByName.end())
        entry.value().remove(e);
}

// ---------------------------------------------------------------------------------------------
// Collision queries
// ---------------------------------------------------------------------------------------------

SceneRuleElement* CollisionDetection::isInCollision(SceneRuleElement* e, float compensation)
{
    // A linear scan that returns the first hit in QSet order, which is unspecified, so with
    // several overlaps any one of them may be returned.
    for (SceneRuleElement* candidate : qAsConst(elements)) {
        if (candidate->isParked() || candidate == e)
            continue;
        if (areColliding(candidate, e, compensation))
            return candidate;
    }
    return nullptr;
}

QSet<SceneRuleElement*> CollisionDetection::getElementsToReplace(SceneRuleElement*, float)
{
    // This class offers no replacements and always returns an empty set.
    return QSet<SceneRuleElement*>();
}

void CollisionDetection::renderLines(QVector<float>&)
{
}

void CollisionDetection::testCollisions()
{
    // Iterates over a copy of the registry.
    const QSet<SceneRuleElement*> registered = elements;
    for (SceneRuleElement* e : registered) {
        if (e->isParked())
            continue;
        SceneRuleElement* other = isInCollision(e, 1.0f);
        if (other)
            qDebug().noquote() << QStringLiteral("Collision found: ") + QString::number(e->getId())
                    + QLatin1Char(' ') + QString::number(other->getId());
    }
}

// ---------------------------------------------------------------------------------------------
// Queries by kind, id and name
// ---------------------------------------------------------------------------------------------

QSet<SceneRuleElement*> CollisionDetection::getElements(int typeMask, QSet<int>* ids)
{
    // Mask 3 returns the whole registry and ignores ids. Any other mask, including 0, goes through
    // the filter below.
    if (typeMask == 3)
        return elements;
    QSet<SceneRuleElement*> result;
    for (SceneRuleElement* e : qAsConst(elements)) {
        // Mask 1 keeps types with bit 1 and mask 2 types with bit 2; elements whose type shares no
        // bit with the mask are dropped.
        if (!(typeMask & e->getType()))
            continue;
        if (ids && !ids->contains(e->getId()))
            continue;
        result.insert(e);
    }
    return result;
}

QSet<SceneRuleElement*> CollisionDetection::getElementsWithName(QString elementName) const
{
    return elementsByName.value(elementName);
}

// Ids asked for here are instance indices (from the collision tests); models share the number
// space, so only protein instances may answer.
SceneRuleElement* CollisionDetection::getElementById(int id) const
{
    return getElementById(id, SceneRuleElement::proteinInstanceType);
}

SceneRuleElement* CollisionDetection::getElementById(int id, int typeMask) const
{
    // Protein instances are checked before models, so if both have the same id the protein
    // instance is returned.
    for (int type : {int(SceneRuleElement::proteinInstanceType), int(SceneRuleElement::skeletalModelType)}) {
        if (!(typeMask & type))
            continue;
        const auto entry = elementsById.constFind(idKey(type, id));
        // With several elements under one key, the one filed earliest is returned.
        if (entry != elementsById.constEnd() && !entry.value().isEmpty())
            return entry.value().first();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pair test and snapping
// ---------------------------------------------------------------------------------------------

bool CollisionDetection::isSameKind(const SceneRuleElement* a, const SceneRuleElement* b)
{
    // Elements of different types count as the same kind. Within one type, two elements are the
    // same kind only if their protein type ids match.
    if (a->getType() != b->getType())
        return true;
    return a->getProteinTypeId() == b->getProteinTypeId();
}

bool CollisionDetection::areColliding(SceneRuleElement* a, SceneRuleElement* b, float compensation) const
{
    return spheresCollide(a->getBoundingSphere(), b, compensation, isSameKind(a, b));
}

bool CollisionDetection::spheresCollide(QVector4D sphereA, SceneRuleElement* b, float compensation,
                                        bool sameKind) const
{
    const QVector4D sphereB = b->getBoundingSphere();
    const float distance = MathHelper::distance(sphereA, sphereB);
    const float reach = float((double(sphereA.w()) + double(sphereB.w())) * reachFactor);
    // With radii 10 and 10, the reach is 14. At compensation 1, elements of the same kind collide
    // below distance 14 and others below 10.5 (factor 0.75). At compensation 0.5 both factors are
    // 0.5, giving 7.
    const float factor = sameKind ? compensation : (compensation + 0.5f) * 0.5f;
    return reach * factor > distance;
}

QVector<QVector3D> CollisionDetection::snapPointsOutOfElements(QVector<QVector3D> points,
                                                              QSet<int> proteinTypeIds) const
{
    QVector<QVector3D> result;
    result.reserve(points.size());
    for (QVector3D point : points) {
        // Only type 1 elements whose protein type is listed count. Each point is pushed out of at
        // most the first such sphere that holds it, so it may end up inside another one.
        for (SceneRuleElement* s : elements) {
            if (s->getType() != 1 || !proteinTypeIds.contains(s->getProteinTypeId()))
                continue;
            const QVector4D sphere = s->getBoundingSphere();
            const QVector3D centre = sphere.toVector3D();
            const float radius = sphere.w();
            const float distance = (point - centre).length();
            // With radius 10, a point 5 from the centre moves to 10 along the same direction. A
            // point 9.5 away stays, being at least 9. A point exactly at the centre also stays,
            // which avoids dividing by zero.
            if (distance < snapThreshold * radius && distance > 0.0f) {
                point = centre + (point - centre) * (radius / distance);
                break;
            }
        }
        result.append(point);
    }
    return result;
}
