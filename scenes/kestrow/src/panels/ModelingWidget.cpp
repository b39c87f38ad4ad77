#include "panels/ModelingWidget.h"

#include "ui_ModelingWidget.h"

#include "commands/GuiHelper.h"

ModelingWidget::ModelingWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ModelingWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
    ui->skeletonSettings->setEnabled(false);
}

ModelingWidget::~ModelingWidget()
{
    delete ui;
    delete guiHelper;
}

void ModelingWidget::setLimitedMode(bool limited)
{
    ui->ruleTypeGroup->setVisible(!limited);
}

void ModelingWidget::addRule(ModelingRule*) {}
void ModelingWidget::removeRule(ModelingRule*) {}
void ModelingWidget::clearRules() {}
void ModelingWidget::updateRuleElements() {}
void ModelingWidget::updateSkeleton(Skeleton* shownSkeleton)
{
    skeleton = shownSkeleton;
}
int ModelingWidget::getRuleType()
{
    return 4;
}
void ModelingWidget::updateSkeletonParams(int) {}
void ModelingWidget::bindSkeletonBox(QDoubleSpinBox*, int) {}
void ModelingWidget::sendEditRule() {}
void ModelingWidget::takeOutButton(const QString&) {}
void ModelingWidget::markClosestSkeleton(SceneRuleElement*, bool) {}

QVariant ModelingWidget::processCommand(const Command&)
{
    return QVariant();
}

QString ModelingWidget::getName()
{
    return "modeling";
}
