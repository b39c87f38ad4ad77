/*
 * Builds each selection panel at most once and feeds it from the backend. The form gets the
 * hierarchy model and follows the pose signal while visible. The visibility panel gets one row per
 * ingredient type that has a protein reference, colored as the renderer colors that reference.
 */
#include "selection/SelectionsManager.h"

// The selection's panels: the selections form and the type visibility panel. They are made here,
// on the panel side, and connected to the signals through which the selection announces what
// they show.

#include "modeling/SceneRuleElement.h"
#include "panels/SelectionsWidget.h"
#include "panels/VisibilityWidget.h"
#include "plugins/views/ProteinRenderer.h"
#include "selection/SelectionBackend.h"

#include <QDebug>

void SelectionsManager::createWidget()
{
    // A repeated call returns here, so the pose connection below is made only once.
    if (selectionsWidget)
        return;
    selectionsWidget = new SelectionsWidget();
    selectionsWidget->setSelectionsManager(this);
    selectionsWidget->setModel(backend->getHierarchyModel());
    SelectionsWidget* widget = selectionsWidget;
    // The widget is the connection's context, so the lambda stops being called once the widget is
    // destroyed; a hidden form skips the update.
    connect(this, &SelectionsManager::selectionPoseChanged, widget, [widget](QVector3D position, QVector3D angles) {
        if (!widget->isVisible())
            return;
        widget->setPosition(position);
        widget->setRotation(angles);
    });
}

void SelectionsManager::createVisibilityWidget()
{
    if (visibilityWidget)
        return;
    visibilityWidget = new VisibilityWidget();
    visibilityWidget->setSelectionsManager(this);
    connect(this, &SelectionsManager::customColorsLoaded, visibilityWidget, &VisibilityWidget::setCustomColors);
    QList<SceneRuleElement*> types;
    QMap<int, QVector4D> colors;
    for (int typeId : backend->getIngredientTypeIds()) {
        SceneRuleElement* reference = backend->getReferenceByType(typeId);
        // Colors are keyed by the reference's id, not the type id: type 5 with reference id 12
        // lands at colors[12].
        if (!reference || reference->getType() != SceneRuleElement::proteinInstanceType) {
            qWarning() << "Visibility panel: protein type" << typeId << "has no reference instance and gets no row";
            continue;
        }
        types << reference;
        colors.insert(reference->getId(), proteinRenderer->getProteinTypeColor(reference->getId()));
    }
    visibilityWidget->setProteinTypes(types);
    visibilityWidget->setCustomColors(colors);
}
