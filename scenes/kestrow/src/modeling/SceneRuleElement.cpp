/*
 * Gives the base element its default frame and the tree bookkeeping both kinds share. Children are
 * kept per placing rule in a map of sets. Queries and removals recurse through every placed
 * element, so an element is found or unlinked at any depth. The default normal and axis are fixed,
 * and the side is derived from whatever normal and axis a subclass returns. setOrientation works
 * only through the subclass's setRotation.
 */
#include "modeling/SceneRuleElement.h"

SceneRuleElement::SceneRuleElement(int type)
    : type(type)
{
}

QVector3D SceneRuleElement::getLocalNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

QVector3D SceneRuleElement::getNormal() const
{
    return QVector3D(0.0f, 1.0f, 0.0f);
}

QVector3D SceneRuleElement::getAxis() const
{
    return QVector3D(0.0f, 0.0f, 1.0f);
}

QVector3D SceneRuleElement::getSide() const
{
    // With the default frame this is +Y × +Z = (1, 0, 0).
    return QVector3D::crossProduct(getNormal(), getAxis());
}

QString SceneRuleElement::getName() const
{
    return name;
}

void SceneRuleElement::setName(QString newName)
{
    name = newName;
}

int SceneRuleElement::getProteinTypeId() const
{
    return 0;
}

QSet<SceneRuleElement*> SceneRuleElement::getChildren(int typeMask) const
{
    QSet<SceneRuleElement*> result;
    for (const QSet<SceneRuleElement*>& placed : children) {
        for (SceneRuleElement* element : placed) {
            if (typeMask & element->getType())
                result.insert(element);
            // The search goes into every placed element, even one that fails the mask, so protein
            // instances below a model still appear under mask 1. Elements reached twice collapse
            // in the set.
            result.unite(element->getChildren(typeMask));
        }
    }
    return result;
}

void SceneRuleElement::addChild(ModelingRule* rule, SceneRuleElement* child)
{
    child->setParent(this);
    // The first child of a rule creates that rule's set. Adding the same child again under the
    // same rule keeps one entry.
    children[rule].insert(child);
}

void SceneRuleElement::removeChild(SceneRuleElement* child)
{
    // The parent is cleared even when the child is not found below this element.
    child->setParent(nullptr);
    for (QSet<SceneRuleElement*>& placed : children) {
        for (SceneRuleElement* element : placed)
            element->removeChild(child);
        placed.remove(child);
    }
}

void SceneRuleElement::removeChildren(QSet<SceneRuleElement*> unlinked)
{
    for (SceneRuleElement* child : unlinked)
        child->setParent(nullptr);
    for (QSet<SceneRuleElement*>& placed : children) {
        // An instance with nothing placed below it has nothing to unlink; skipping it keeps
        // removing many elements from a large model linear.
        for (SceneRuleElement* element : placed) {
            // Models are always descended into, because a model can hold subelements that its own
            // removeChildren subtracts even when no rule placed anything below it.
            if (!element->children.isEmpty() || element->getType() == skeletalModelType)
                element->removeChildren(unlinked);
        }
        // A child's own subtree is unlinked through the recursion before it leaves this set.
        placed.subtract(unlinked);
    }
}

QSet<SceneRuleElement*> SceneRuleElement::getElements(ModelingRule* rule) const
{
    QSet<SceneRuleElement*> result;
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        if (rule && it.key() != rule)
            continue;
        for (SceneRuleElement* element : it.value()) {
            result.insert(element);
            // Mask 3 takes protein instances and models alike.
            result.unite(element->getChildren(3));
        }
    }
    return result;
}

bool SceneRuleElement::containsChild(SceneRuleElement* element) const
{
    for (const QSet<SceneRuleElement*>& placed : children) {
        if (placed.contains(element))
            return true;
    }
    return false;
}

void SceneRuleElement::setOrientation(QQuaternion newOrientation, bool upload)
{
    orientation = newOrientation;
    // The orientation must be stored first, because setRotation multiplies by the current
    // orientation. The stored rotation then becomes O^-1 * O, the identity.
    setRotation(newOrientation.inverted(), upload);
}

bool SceneRuleElement::isVisible() const
{
    return visible;
}

void SceneRuleElement::setVisible(bool on)
{
    visible = on;
}

QVector3D SceneRuleElement::getScale() const
{
    return scale;
}

void SceneRuleElement::setScale(QVector3D newScale)
{
    scale = newScale;
}
