/*
 * Declares the backend that binds the selections layer's interface to one rules manager and one
 * element library, both held as plain pointers that the backend never deletes.
 */
#pragma once

// The selections layer's view of the real rules engine and element library.

#include "selection/SelectionBackend.h"

// Only forward-declared, since the header keeps the library as a pointer.
class ElementsLibrary;

class RulesManagerBackend : public SelectionBackend
{
public:
    // Neither pointer is owned; the rules manager must outlive the backend because nearly every
    // call goes through it, while the library may be null.
    RulesManagerBackend(RulesManager* rulesManager, ElementsLibrary* elementsLibrary);

    RulesManager* rulesManager() const override;
    void setSelectedElements(QList<SceneRuleElement*>* selection) override;
    void updateSelection() override;
    void clearScene() override;
    SceneRuleElement* getElement(int id, int typeMask) const override;
    SceneRuleElement* getModelBySkeletonId(int skeletonId) const override;
    SceneRuleElement* getReferenceByType(int proteinTypeId) const override;
    QSet<SceneRuleElement*> getProteins() const override;
    void registerElement(SceneRuleElement* element, bool apply, SceneRuleElement* parent) override;
    void removeElements(QSet<SceneRuleElement*> elements) override;
    void copyDataToGPU(bool force) override;
    void elementMoved(SceneRuleElement* element) override;
    void requestLayerUpdate() override;
    void processMousePress(QMouseEvent* event) override;
    void processMouseMove(QMouseEvent* event) override;
    void processMouseRelease(QMouseEvent* event) override;
    void setMousePosition(QVector3D position) override;
    SceneRuleElementsModel* getHierarchyModel() override;
    bool getShowInstanceBs() const override;
    QMap<int, QString> getTypeNames() const override;
    QList<int> getIngredientTypeIds() const override;

private:
    // The engine that all overrides except getIngredientTypeIds forward to.
    RulesManager* rules;
    // Read only by getIngredientTypeIds; null yields an empty id list.
    ElementsLibrary* library;
};
