// Skeletal model.
//   - construction and identity
//   - pose and frame
//   - name and tree
//   - visibility and scale
//   - rules and sub-elements
//   - rule batches and element names
//   - stored poses

#include "modeling/SkeletalModel.h"

#include "modeling/CreationOrder.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/Skeleton.h"
#include "modeling/skeletons/SkeletonFactory.h"

// The counter is shared by all models. Each constructor takes the next value, and resetIdCounter
// starts numbering again at 1, so ids can repeat after a reset.
int SkeletalModel::idCounter = 1;

namespace {

const int siblingsType = 1;
const int elementTypeProtein = SceneRuleElement::proteinInstanceType;
const int elementTypeModel = 2;

// True only when the first relation exists, is non-null and has a closest index above -1.
bool firstRelationHasVertex(const ModelingRule* rule)
{
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    return !relations.isEmpty() && relations.first() && relations.first()->getClosestIndex() > -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and identity

SkeletalModel::SkeletalModel(Skeleton* modelSkeleton, QString modelName)
    : SceneRuleElement(elementTypeModel)
    , id(idCounter++)
{
    // At this point the name is still empty, so setSkeleton stores the generated id name. The line
    // after it then replaces that with modelName, even when modelName is empty.
    setSkeleton(modelSkeleton);
    name = modelName;
    // Because this sphere is not null, getBoundingSphere takes the custom branch, centred on the
    // skeleton with this radius, until a caller changes it.
    customBoundingSphere = QVector4D(0.0f, 0.0f, 0.0f, 0.001f);
}

void SkeletalModel::resetIdCounter()
{
    idCounter = 1;
}

int SkeletalModel::getId() const
{
    return id;
}

void SkeletalModel::setId(int newId)
{
    id = newId;
}

QString SkeletalModel::getLabel() const
{
    return QStringLiteral("Model [") + getName() + QStringLiteral("]: ") + QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// Pose and frame

QVector3D SkeletalModel::getPosition() const
{
    // Without a skeleton the model reports the origin. setPosition then does nothing, and the
    // upload flag is never used.
    return skeleton ? skeleton->getPosition() : QVector3D(0.0f, 0.0f, 0.0f);
}

QVector4D SkeletalModel::getPosition4D() const
{
    return QVector4D(getPosition(), 0.0f);
}

void SkeletalModel::setPosition(QVector3D newPosition, bool)
{
    if (skeleton)
        skeleton->setPosition(newPosition);
}

QQuaternion SkeletalModel::getRotation() const
{
    const QQuaternion stored = skeleton ? skeleton->getRotation() : QQuaternion();
    // This is the same orientation scheme as protein instances: the skeleton stores rotation * O.
    return stored * orientation.inverted();
}

void SkeletalModel::setRotation(QQuaternion newRotation, bool)
{
    if (skeleton)
        skeleton->setRotation(newRotation * orientation);
}

QVector4D SkeletalModel::getBoundingSphere() const
{
    if (!skeleton)
        return QVector4D(0.0f, 0.0f, 0.0f, 0.0f);
    const QVector3D centre = skeleton->getPosition();
    if (customBoundingSphere.isNull())
        return QVector4D(centre, skeleton->getParams().x());
    // The offset is turned by the skeleton's stored rotation, orientation included, and the radius
    // always comes from the custom w, even when it is 0.
    const QVector3D offset = skeleton->getRotation().rotatedVector(customBoundingSphere.toVector3D());
    return QVector4D(centre + offset, customBoundingSphere.w());
}

SceneRuleElement* SkeletalModel::clone()
{
    // The new skeleton is built by name through the factory and takes the original's shape. If no
    // skeleton comes back, the clone has none.
    Skeleton* copy = skeleton ? SkeletonFactory::create(skeleton->getName()) : nullptr;
    if (copy)
        copy->copyShapeFrom(*skeleton);
    auto* model = new SkeletalModel(copy, getName());
    model->setCustomBoundingSphere(customBoundingSphere);
    model->setPosition(getPosition(), false);
    // The clone's orientation stays the identity, so its skeleton stores the original's
    // getRotation(). The clone shares rule pointers, gets a fresh id and has no children.
    model->setRotation(getRotation(), false);
    for (ModelingRule* rule : qAsConst(rules))
        model->addRule(rule);
    return model;
}

QVector3D SkeletalModel::getLocalNormal() const
{
    return skeleton ? skeleton->getLocalNormal() : SceneRuleElement::getLocalNormal();
}

QVector3D SkeletalModel::getNormal() const
{
    return skeleton ? skeleton->getNormal() : SceneRuleElement::getNormal();
}

QVector3D SkeletalModel::getAxis() const
{
    return skeleton ? skeleton->getAxis() : QVector3D(0.0f, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Name and tree

QString SkeletalModel::getName() const
{
    if (!name.isEmpty())
        return name;
    // Id 7 gives "0007.model.json"; ids above 9999 come out longer.
    return QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0')) + QStringLiteral(".model.json");
}

void SkeletalModel::setName(QString newName)
{
    name = newName;
}

QSet<SceneRuleElement*> SkeletalModel::getChildren(int typeMask) const
{
    QSet<SceneRuleElement*> result = SceneRuleElement::getChildren(typeMask);
    // The model always includes itself, whatever the mask. Nested models reached through the base
    // recursion add themselves as well.
    result.insert(const_cast<SkeletalModel*>(this));
    for (SceneRuleElement* element : subelements) {
        if (typeMask & element->getType())
            result.insert(element);
    }
    return result;
}

void SkeletalModel::addChild(ModelingRule* rule, SceneRuleElement* child)
{
    // The element is recorded and subelementAdded is emitted before the tree link sets its parent.
    addSubelement(child);
    SceneRuleElement::addChild(rule, child);
}

void SkeletalModel::removeChild(SceneRuleElement* child)
{
    // A single removal goes through removeChildren so that the subelements are cleared too.
    removeChildren(QSet<SceneRuleElement*>{child});
}

void SkeletalModel::removeChildren(QSet<SceneRuleElement*> unlinked)
{
    SceneRuleElement::removeChildren(unlinked);
    // Subelements are subtracted after the tree unlink has recursed.
    subelements.subtract(unlinked);
}

bool SkeletalModel::containsChild(SceneRuleElement* element) const
{
    return SceneRuleElement::containsChild(element) || subelements.contains(element);
}

// ---------------------------------------------------------------------------------------------
// Visibility and scale

void SkeletalModel::setVisible(bool on)
{
    // Both the skeleton and the base flag are updated, so isVisible stays right without a
    // skeleton.
    if (skeleton)
        skeleton->setVisible(on);
    SceneRuleElement::setVisible(on);
}

QVector3D SkeletalModel::getScale() const
{
    // With a skeleton, its scale wins. setScale keeps the field and the skeleton in step.
    return skeleton ? skeleton->getScale() : scale;
}

void SkeletalModel::setScale(QVector3D newScale)
{
    scale = newScale;
    if (skeleton)
        skeleton->setScale(newScale);
}

// ---------------------------------------------------------------------------------------------
// Skeleton, rules and sub-elements

void SkeletalModel::setSkeleton(Skeleton* newSkeleton)
{
    skeleton = newSkeleton;
    // An empty name is frozen here as the generated id name, so a later setId no longer changes
    // it.
    name = getName();
}

void SkeletalModel::setRules(QSet<ModelingRule*> newRules)
{
    rules = newRules;
}

void SkeletalModel::addRule(ModelingRule* rule)
{
    rules.insert(rule);
}

bool SkeletalModel::removeRule(ModelingRule* rule)
{
    return rules.remove(rule);
}

bool SkeletalModel::containsRule(ModelingRule* rule) const
{
    return !rules.isEmpty() && rules.contains(rule);
}

void SkeletalModel::addSubelement(SceneRuleElement* element)
{
    subelements.insert(element);
    // The signal is emitted on every call, even for an element that is already present.
    emit subelementAdded(element);
}

SceneRuleElement* SkeletalModel::getProteinInstance(int instanceId) const
{
    const QSet<SceneRuleElement*> candidates = getChildren(elementTypeProtein);
    for (SceneRuleElement* element : candidates) {
        // getChildren also returns this model itself, and the type check keeps it out.
        if (element->getType() == elementTypeProtein && element->getId() == instanceId)
            return element;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rule batches and element names

QList<ModelingRule*> SkeletalModel::rulesInPass(int pass, const QList<ModelingRule*>& rulesInOrder,
                                                const QSet<ModelingRule*>& used) const
{
    QList<ModelingRule*> taken;
    for (ModelingRule* rule : rulesInOrder) {
        // Rules taken by an earlier pass are skipped, and the creation order is kept within the
        // pass.
        if (used.contains(rule))
            continue;
        bool qualifies = false;
        switch (pass) {
        case 1:
            qualifies = rule->getType() == siblingsType;
            break;
        case 2:
            qualifies = !rule->getParentName().isEmpty();
            break;
        case 3:
            qualifies = firstRelationHasVertex(rule);
            break;
        case 4:
            qualifies = !rule->getRelations().isEmpty();
            break;
        default:
            qualifies = true;
            break;
        }
        if (qualifies)
            taken.append(rule);
    }
    return taken;
}

QList<QList<ModelingRule*>> SkeletalModel::getRuleBatches() const
{
    const QList<ModelingRule*> rulesInOrder = CreationOrder::rules(rules);
    QSet<ModelingRule*> used;
    QList<QList<ModelingRule*>> batches;
    // In passes 1 to 3 each rule becomes a batch of its own and is marked used, so later passes
    // skip it.
    for (int pass = 1; pass <= 3; ++pass) {
        for (ModelingRule* rule : rulesInPass(pass, rulesInOrder, used)) {
            batches.append(QList<ModelingRule*>{rule});
            used.insert(rule);
        }
    }
    const QList<ModelingRule*> withRelations = rulesInPass(4, rulesInOrder, used);
    // The batch of rules with relations is appended even when it is empty.
    batches.append(withRelations);
    used.unite(QSet<ModelingRule*>(withRelations.cbegin(), withRelations.cend()));
    // Fill rules and other rules without relations or parent: a model document's rule must not be
    // dropped on registration just because no pass above takes it.
    const QList<ModelingRule*> remaining = rulesInPass(5, rulesInOrder, used);
    // Rules A (siblings type), B (parent name), C and E (relations only) and D (neither) give [A],
    // [B], [C, E], [D].
    if (!remaining.isEmpty())
        batches.append(remaining);
    return batches;
}

QList<ModelingRule*> SkeletalModel::getOrderedRules() const
{
    const QList<ModelingRule*> rulesInOrder = CreationOrder::rules(rules);
    QSet<ModelingRule*> used;
    QList<ModelingRule*> ordered;
    // This is the same pass order as getRuleBatches, flattened: the concatenation of its batches.
    for (int pass = 1; pass <= 5; ++pass) {
        for (ModelingRule* rule : rulesInPass(pass, rulesInOrder, used)) {
            ordered.append(rule);
            used.insert(rule);
        }
    }
    return ordered;
}

QSet<QString> SkeletalModel::getElementNames(bool parentsOnly) const
{
    const QString composite = QStringLiteral("+");
    QSet<QString> names;
    for (const ModelingRule* rule : rules) {
        const QString child = rule->getChildName();
        // Names containing "+" are left out. parentsOnly keeps only parent names, and duplicates
        // collapse in the set.
        if (!parentsOnly && !child.isEmpty() && !child.contains(composite))
            names.insert(child);
        const QString parent = rule->getParentName();
        if (!parent.isEmpty() && !parent.contains(composite))
            names.insert(parent);
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// Stored poses

void SkeletalModel::setStoredPosition(QString elementName, QVector3D storedPosition)
{
    // A second call for the same name replaces the earlier position.
    storedPositions.insert(elementName, storedPosition);
}

void SkeletalModel::setStoredRotation(QString elementName, QQuaternion storedRotation)
{
    storedRotations.insert(elementName, storedRotation);
}

void SkeletalModel::applyStoredTransform(SceneRuleElement* element)
{
    const QString elementName = element->getName();
    // The lookup goes by the element's current name. A name with nothing stored leaves that part
    // of the pose unchanged.
    if (storedPositions.contains(elementName))
        element->setPosition(storedPositions.value(elementName), false);
    if (storedRotations.contains(elementName))
        element->setRotation(storedRotations.value(elementName), false);
}

void SkeletalModel::setFilePath(QString path)
{
    filePath = path;
}
