/*
 * Implements the selections layer's backend by forwarding most calls unchanged to the rules
 * manager given at construction. getProteins copies the engine's protein instances into a set of
 * the base element type, and getIngredientTypeIds reads the element library rather than the
 * engine. The rules manager is used without a null check, while the library may be null.
 */
#include "selection/RulesManagerBackend.h"

#include "library/ElementsLibrary.h"
#include "modeling/ModelingIngredient.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"
#include "scene/Ingredient.h"

RulesManagerBackend::RulesManagerBackend(RulesManager* rulesManager, ElementsLibrary* elementsLibrary)
    : rules(rulesManager)
    , library(elementsLibrary)
{
}

RulesManager* RulesManagerBackend::rulesManager() const
{
    return rules;
}

void RulesManagerBackend::setSelectedElements(QList<SceneRuleElement*>* selection)
{
    rules->setSelectedElements(selection);
}

void RulesManagerBackend::updateSelection()
{
    rules->updateSelection();
}

void RulesManagerBackend::clearScene()
{
    rules->clearScene();
}

SceneRuleElement* RulesManagerBackend::getElement(int id, int typeMask) const
{
    return rules->getElement(id, typeMask);
}

SceneRuleElement* RulesManagerBackend::getModelBySkeletonId(int skeletonId) const
{
    return rules->getModelBySkeletonId(skeletonId);
}

SceneRuleElement* RulesManagerBackend::getReferenceByType(int proteinTypeId) const
{
    return rules->getReferenceByType(proteinTypeId);
}

QSet<SceneRuleElement*> RulesManagerBackend::getProteins() const
{
    QSet<SceneRuleElement*> proteins;
    // Each protein converts to its base pointer; should the engine list one instance twice, the
    // set keeps it once.
    for (ProteinInstanceSceneElement* protein : rules->getProteins())
        proteins.insert(protein);
    return proteins;
}

void RulesManagerBackend::registerElement(SceneRuleElement* element, bool apply, SceneRuleElement* parent)
{
    rules->registerElement(element, apply, parent);
}

void RulesManagerBackend::removeElements(QSet<SceneRuleElement*> elements)
{
    rules->removeElements(elements);
}

void RulesManagerBackend::copyDataToGPU(bool force)
{
    rules->copyDataToGPU(force);
}

void RulesManagerBackend::elementMoved(SceneRuleElement* element)
{
    rules->elementMoved(element);
}

void RulesManagerBackend::requestLayerUpdate()
{
    // The interface's name differs from the engine's; both ask for the layer's buffers to be
    // rebuilt.
    rules->updateBuffersRequest();
}

void RulesManagerBackend::processMousePress(QMouseEvent* event)
{
    rules->processMousePress(event);
}

void RulesManagerBackend::processMouseMove(QMouseEvent* event)
{
    rules->processMouseMove(event);
}

void RulesManagerBackend::processMouseRelease(QMouseEvent* event)
{
    rules->processMouseRelease(event);
}

void RulesManagerBackend::setMousePosition(QVector3D position)
{
    rules->setMousePosition(position);
}

SceneRuleElementsModel* RulesManagerBackend::getHierarchyModel()
{
    return rules->getHierarchyModel();
}

bool RulesManagerBackend::getShowInstanceBs() const
{
    return rules->getShowInstanceBs();
}

QMap<int, QString> RulesManagerBackend::getTypeNames() const
{
    return rules->getTypeNames();
}

QList<int> RulesManagerBackend::getIngredientTypeIds() const
{
    QList<int> typeIds;
    // Without a library there are no ingredients, so the answer is an empty list.
    if (!library)
        return typeIds;
    // The loader gives the ingredients' types in library order; the core record carries the id.
    const QList<ModelingIngredient*> ingredients = library->getIngredients();
    for (int index = 0; index < ingredients.size(); ++index) {
        // A null ingredient or one without a core record takes its position as its id: for three
        // ingredients where the first and third carry 7 and 9 and the second has no core record,
        // the list is 7, 1, 9.
        const Ingredient* core = ingredients[index] ? ingredients[index]->ingredient : nullptr;
        typeIds << (core ? core->ingredientId : index);
    }
    return typeIds;
}
