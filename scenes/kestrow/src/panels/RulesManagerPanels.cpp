#include "rules/RulesManager.h"

// The rules manager's panels: the rules form, the scene settings form, the element tree and the
// rules windows. They are made here, on the panel side, and connected to the signals through which
// the engine announces what they show; each connection goes with its panel.
// Sections:
//   - forms
//   - rules windows
//   - element tree
//   - release

#include "modeling/ModelingRule.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/gui/RulesWindow.h"
#include "modeling/skeletons/Skeleton.h"
#include "panels/KestrowWidget.h"
#include "panels/ModelingWidget.h"
#include "panels/SceneRuleElementItem.h"
#include "panels/SceneRuleElementsModel.h"

// ---------------------------------------------------------------------------------------------
// Forms
// ---------------------------------------------------------------------------------------------

void RulesManager::createWidget(bool limitedMode)
{
    if (modelingWidget)
        return;
    modelingWidget = new ModelingWidget(nullptr);
    connect(modelingWidget, &QObject::destroyed, this, [this] { modelingWidget = nullptr; });
    modelingWidget->setRulesManager(this);
    modelingWidget->setLimitedMode(limitedMode);
    connect(this, &RulesManager::ruleAdded, modelingWidget, &ModelingWidget::addRule);
    connect(this, &RulesManager::ruleUnregistered, modelingWidget, &ModelingWidget::removeRule);
    connect(this, &RulesManager::rulesCleared, modelingWidget, &ModelingWidget::clearRules);
    connect(this, &RulesManager::selectedRuleChanged, modelingWidget, &ModelingWidget::showSelectedRule);
    connect(this, &RulesManager::ruleElementsChanged, modelingWidget, &ModelingWidget::updateRuleElements);
    connect(this, &RulesManager::shownSkeletonChanged, modelingWidget, &ModelingWidget::updateSkeleton);
}

void RulesManager::createSceneWidget(QMap<QString, QString> fbos)
{
    if (sceneWidget)
        return;
    sceneWidget = new KestrowWidget(nullptr);
    connect(sceneWidget, &QObject::destroyed, this, [this] { sceneWidget = nullptr; });
    sceneWidget->setRulesManager(this);
    sceneWidget->createFbosWidget(core, fbos);
}

// ---------------------------------------------------------------------------------------------
// Rules windows
// ---------------------------------------------------------------------------------------------

void RulesManager::editRule(ModelingRule* rule)
{
    if (!rule)
        return;
    auto* window = new RulesWindow(nullptr);
    ruleWindows.removeAll(QPointer<RulesWindow>());
    ruleWindows.append(window);
    connect(window, SIGNAL(ruleChanged(ModelingRule*)), this, SLOT(ruleChangedHandler(ModelingRule*)));
    connect(window, SIGNAL(updateModelNameSignal(ModelingRule*, QString)), this,
            SLOT(updateModelNameHandler(ModelingRule*, QString)));
    window->showRule(rule, exportRule(rule));
}

// ---------------------------------------------------------------------------------------------
// Element tree
// ---------------------------------------------------------------------------------------------

SceneRuleElementsModel* RulesManager::getHierarchyModel()
{
    if (hierarchyModel)
        return hierarchyModel;
    hierarchyModel = new SceneRuleElementsModel();
    // A model renamed in the tree must be found by its new name by rules and collision tests.
    connect(hierarchyModel, &SceneRuleElementsModel::elementRenamed, this, &RulesManager::elementRenamed);
    connect(this, &RulesManager::hierarchyElementInserted, hierarchyModel, &SceneRuleElementsModel::insertElement);
    connect(this, &RulesManager::hierarchyElementsRemoved, hierarchyModel, &SceneRuleElementsModel::removeElements);
    connect(this, &RulesManager::hierarchySelectionChanged, hierarchyModel, &SceneRuleElementsModel::selectElements);
    connect(this, &RulesManager::hierarchyTextsChanged, hierarchyModel, &SceneRuleElementsModel::updateTexts);
    connect(this, &RulesManager::hierarchyCleared, hierarchyModel, &SceneRuleElementsModel::clear);
    connect(this, &RulesManager::hierarchyPlaceholderRequested, hierarchyModel, [this](SceneRuleElement* element) {
        if (SceneRuleElementItem* item = hierarchyModel->getItem(element))
            item->createPlaceholder();
    });
    return hierarchyModel;
}

// ---------------------------------------------------------------------------------------------
// Release
// ---------------------------------------------------------------------------------------------

void RulesManager::releasePanels()
{
    // The forms may already be gone with the docks that held them (the pointers are then null).
    delete modelingWidget;
    delete sceneWidget;
    delete hierarchyModel;
    for (const QPointer<RulesWindow>& window : qAsConst(ruleWindows))
        delete window.data();
    ruleWindows.clear();
}
