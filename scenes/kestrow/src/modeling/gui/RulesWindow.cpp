/*
 * Hosts the property form of one rule, a distance tab, a position tab and one tab per relation,
 * and writes each property control straight into the current rule through its own slot. showRule
 * is the entry point. It watches the rule for destruction, hands it to both distribution editors,
 * fills the form with signals blocked, builds the relation tabs and shows the window fitted to its
 * content. Every writing slot does nothing while no rule is current. Apply only emits ruleChanged,
 * because the controls have already written their edits.
 */
#include "modeling/gui/RulesWindow.h"

#include "gui/ScreenFit.h"
#include "modeling/ModelingRule.h"
#include "modeling/gui/AngleWidget.h"
#include "modeling/gui/DistanceWidget.h"
#include "modeling/gui/ModelingRuleRelationWidget.h"
#include "modeling/gui/RulesWindowForm.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>
#include <vector>

namespace {

// Clamps value into minimum to maximum, for example bounded(12, 0, 10) is 10. If minimum is above
// maximum, the result is maximum.
template <typename T>
T bounded(T value, T minimum, T maximum)
{
    return std::min(std::max(value, minimum), maximum);
}

// Checks exactly one button of the group. Auto-exclusivity is switched off first, because an
// auto-exclusive radio button cannot be unchecked with setChecked(false) while it is the checked
// one. It is switched back on afterwards. A null choice leaves the group as it was.
void setRadioChoice(std::initializer_list<QRadioButton*> buttons, QRadioButton* chosen)
{
    if (!chosen)
        return;
    for (QRadioButton* button : buttons) {
        button->setAutoExclusive(false);
        button->setChecked(false);
    }
    chosen->setChecked(true);
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(true);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and showing a rule

RulesWindow::RulesWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<RulesWindowForm>())
{
    ui->setupUi(this);
    // The window deletes itself on any close, including the close that watchRule triggers when the
    // rule is destroyed.
    setAttribute(Qt::WA_DeleteOnClose);

    // The two editors have no parent until addTab reparents them into the tab widget, which then
    // owns them.
    distanceWidget = new DistanceWidget();
    ui->tabWidget->addTab(distanceWidget, tr("Distances"));
    angleWidget = new AngleWidget();
    ui->tabWidget->addTab(angleWidget, tr("Positions"));
    // The form is taller than many screens: it scrolls in a window that fits.
    ScreenFit::scrollCentralWidget(this);

    connect(ui->applyButton, &QPushButton::clicked, this, &RulesWindow::applyButtonClickedHandler);
    connect(ui->closeButton, &QPushButton::clicked, this, &RulesWindow::closeButtonClickedHandler);
    // Switching between the distance and position tabs rebuilds every relation page from the
    // rule's current list. This shows relations the distance editor added or removed, and it
    // resets the open relation tab to the first one.
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, [this](int) { setRelations(currentRule); });
    connect(ui->removeRelation, &QPushButton::pressed, this, &RulesWindow::removeCurrentRelation);
    bindSignals();
}

RulesWindow::~RulesWindow() = default;

void RulesWindow::showRule(ModelingRule* rule, QString ruleText)
{
    if (!rule)
        return;
    // watchRule must run before currentRule is replaced, because it disconnects the previous rule
    // through currentRule.
    watchRule(rule);
    currentRule = rule;
    setWindowTitle(rule->getName());
    // The distribution editors get the rule first. setRule then sets the distance editor's
    // distribution type from the rule.
    distanceWidget->setRule(rule);
    angleWidget->setRule(rule);
    setRule(rule);
    ui->rawRuleTextEdit->setPlainText(ruleText);
    ScreenFit::showFittedToContent(this);
}

// The hosted distribution editors keep the rule too, so the editor of a destroyed rule closes
// before anything can paint or edit through it.
void RulesWindow::watchRule(ModelingRule* rule)
{
    // Only the previous rule's destroyed connection is dropped. UniqueConnection stops a rule
    // shown twice from closing the window through two connections.
    if (currentRule)
        disconnect(currentRule, &QObject::destroyed, this, &QWidget::close);
    connect(rule, &QObject::destroyed, this, &QWidget::close, Qt::UniqueConnection);
}

void RulesWindow::setRule(ModelingRule* rule)
{
    if (!rule)
        return;
    // Called on its own, setRule still edits this rule, but it installs no destruction watch.
    currentRule = rule;
    fillProperties(rule);
    distanceWidget->setDistributionType(rule->getDistanceDistribution());
    setRelations(rule);
}

// The controls' change signals are blocked while the form is filled, so showing a rule never
// writes the shown (bounded, rounded) values back into it; the value labels and the enabled state
// of the relation count, which those signals would update, are set here.
void RulesWindow::fillProperties(ModelingRule* rule)
{
    // relationsNumber and the three sliders are blocked too. Without this, filling would reach
    // relationNumberHandler and the yaw, pitch and roll slots.
    const std::vector<QWidget*> controls = {
        ui->maxCountSpin, ui->maxErrorsSpin, ui->groupNameEdit, ui->elementsSequenceEdit,
        ui->applyToPercentInstances, ui->yawSlider, ui->pitchSlider, ui->rollSlider,
        ui->ruleCollisionDetectionCheckBox, ui->collisionCompensationSpin, ui->probabilitySpin,
        ui->takeWeightsIntoAccountCheckBox, ui->chooseRandomRelations, ui->executeAllRelationsCheckBox,
        ui->relationsNumber};
    // Each blocker releases its control when this vector is destroyed at the end of the function,
    // after every setter below has run.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QWidget* control : controls)
        blockers.push_back(std::make_unique<QSignalBlocker>(control));

    ui->maxCountSpin->setValue(rule->getMaxCount());
    ui->maxErrorsSpin->setValue(rule->getMaxErrors());
    ui->groupNameEdit->setText(rule->getGroupName());
    ui->elementsSequenceEdit->setPlainText(rule->getElementsSequence());
    ui->applyToPercentInstances->setValue(rule->getApplyToPercentOfInstances());
    // The radio buttons are not blocked. Their slots listen to clicked, which setChecked does not
    // emit.
    fillRotationChoice(rule->getElementRotationType());
    fillNormalSideChoice(rule->getNormalSide());
    fillSliders(rule);
    ui->ruleCollisionDetectionCheckBox->setChecked(rule->getCollisionDetection());
    ui->collisionCompensationSpin->setValue(rule->getCollisionCompensation());
    ui->probabilitySpin->setValue(rule->getProbability());
    ui->takeWeightsIntoAccountCheckBox->setChecked(rule->getComputeWithSkeletonWeights());
    ui->chooseRandomRelations->setChecked(rule->getChooseRandom());
    ui->executeAllRelationsCheckBox->setChecked(rule->getExecuteAll());
    ui->relationsNumber->setValue(rule->getRelationsNumber());
    // This is set by hand because the check box's stateChanged, which would enable the count, is
    // blocked above.
    ui->relationsNumber->setEnabled(!rule->getExecuteAll());
    // Distribution 0 checks the uniform button, and every other value checks the Gauss one.
    setRadioChoice({ui->uniformRadioButton, ui->gaussRadioButton},
                   rule->getDistanceDistribution() == 0 ? ui->uniformRadioButton : ui->gaussRadioButton);
}

void RulesWindow::fillRotationChoice(int rotationType)
{
    // byType is indexed by rotation type: 0 user defined, 1 random, 2 relative to skeleton, 3
    // align normals. These are the values elementsRotationChanged writes.
    const std::vector<QRadioButton*> byType = {ui->userDefinedRotationRadioButton, ui->randomRotationRadioButton,
                                               ui->relativeToSkeletonRotationRadioButton,
                                               ui->alignNormalsRotationRadioButton};
    // A type outside 0 to 3 leaves checked whichever button was checked before, which may belong
    // to the previously shown rule.
    if (rotationType < 0 || rotationType >= int(byType.size()))
        return;
    setRadioChoice({ui->userDefinedRotationRadioButton, ui->alignNormalsRotationRadioButton,
                    ui->randomRotationRadioButton, ui->relativeToSkeletonRotationRadioButton},
                   byType[rotationType]);
}

void RulesWindow::fillNormalSideChoice(int normalSide)
{
    // Indexed by side: 0 normal, 1 opposite, 2 both, matching what normalSideOnlyCheckedHandler
    // writes.
    const std::vector<QRadioButton*> bySide = {ui->normalSideRadioButton, ui->oppositeSideRadioButton,
                                               ui->bothSidesRadioButton};
    if (normalSide < 0 || normalSide >= int(bySide.size()))
        return;
    setRadioChoice({ui->normalSideRadioButton, ui->oppositeSideRadioButton, ui->bothSidesRadioButton},
                   bySide[normalSide]);
}

void RulesWindow::fillSliders(ModelingRule* rule)
{
    const struct {
        QSlider* slider;
        QLabel* valueLabel;
        float value;
    } rows[] = {{ui->rollSlider, ui->rollValueLabel, rule->getRollStd()},
                {ui->yawSlider, ui->yawValueLabel, rule->getYawStd()},
                {ui->pitchSlider, ui->pitchValueLabel, rule->getPitchStd()}};
    for (const auto& row : rows) {
        // The float deviation is truncated, and setValue clamps it to the slider's range. The
        // label shows the slider's resulting value, so 12.7 shows 12 when the range allows it.
        row.slider->setValue(int(row.value));
        row.valueLabel->setText(QString::number(row.slider->value()));
    }
}

// ---------------------------------------------------------------------------------------------
// Relation tabs

void RulesWindow::clearRelationTabs()
{
    // Each tab is removed before its page is deleted, because removeTab alone does not delete the
    // page.
    while (ui->relationsTabWidget->count() > 0) {
        QWidget* page = ui->relationsTabWidget->widget(0);
        ui->relationsTabWidget->removeTab(0);
        delete page;
    }
}

void RulesWindow::setRelations(ModelingRule* rule)
{
    // Old pages are cleared even for a null rule, so a null rule leaves no relation tabs.
    clearRelationTabs();
    if (!rule)
        return;
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    for (int i = 0; i < relations.size(); ++i) {
        auto* page = new ModelingRuleRelationWidget();
        // Each page edits the rule's relation object directly through the pointer it is given.
        page->setRelation(relations[i]);
        // Titles count from 1, so relation index 0 is titled Relation 1.
        ui->relationsTabWidget->addTab(page, tr("Relation %1").arg(i + 1));
    }
}

void RulesWindow::removeCurrentRelation()
{
    // The current tab's index is used as the relation's index in the rule's list.
    const int index = ui->relationsTabWidget->currentIndex();
    if (index < 0 || !currentRule)
        return;
    const QList<ModelingRuleRelation*> relations = currentRule->getRelations();
    // A tab beyond the rule's list still has its page removed, without touching the rule.
    if (index < relations.size())
        currentRule->removeRelation(relations[index]);
    QWidget* page = ui->relationsTabWidget->widget(index);
    ui->relationsTabWidget->removeTab(index);
    // The remaining titles keep their numbers until the tabs are rebuilt. After removing Relation
    // 2 of 3, the tabs read Relation 1 and Relation 3.
    delete page;
}

// ---------------------------------------------------------------------------------------------
// Slots writing the rule

void RulesWindow::bindSignals()
{
    const struct {
        QSlider* slider;
        QLabel* valueLabel;
    } sliderLabels[] = {{ui->yawSlider, ui->yawValueLabel},
                        {ui->pitchSlider, ui->pitchValueLabel},
                        {ui->rollSlider, ui->rollValueLabel}};
    for (const auto& row : sliderLabels) {
        // The label pointer is captured by value because sliderLabels is a local array that is
        // gone once bindSignals returns. Passing the label as the context object ends the
        // connection if the label is destroyed.
        QLabel* valueLabel = row.valueLabel;
        connect(row.slider, &QSlider::valueChanged, valueLabel,
                [valueLabel](int value) { valueLabel->setText(QString::number(value)); });
    }
    // The count starts disabled. fillProperties sets it from the rule, and the lambda below then
    // follows the check box, enabling the count only at state 0, Qt::Unchecked, so a partially
    // checked box also disables it.
    ui->relationsNumber->setEnabled(false);
    QSpinBox* relationsNumber = ui->relationsNumber;
    connect(ui->executeAllRelationsCheckBox, &QCheckBox::stateChanged, relationsNumber,
            [relationsNumber](int state) { relationsNumber->setEnabled(state == 0); });

    // String-based connections are checked only at run time. A misspelt signature prints a warning
    // and connects nothing.
    connect(ui->maxCountSpin, SIGNAL(valueChanged(int)), this, SLOT(maxCountChanged(int)));
    connect(ui->maxErrorsSpin, SIGNAL(valueChanged(int)), this, SLOT(maxErrorsChanged(int)));
    connect(ui->applyToPercentInstances, SIGNAL(valueChanged(double)), this, SLOT(percentageChanged(double)));
    connect(ui->groupNameEdit, SIGNAL(textChanged(QString)), this, SLOT(groupNameChanged(QString)));
    connect(ui->elementsSequenceEdit, SIGNAL(textChanged()), this, SLOT(elementsSequenceChanged()));
    // All four rotation buttons share one slot, which looks at which button is checked rather than
    // at the sender.
    for (QRadioButton* button : {ui->randomRotationRadioButton, ui->userDefinedRotationRadioButton,
                                 ui->relativeToSkeletonRotationRadioButton, ui->alignNormalsRotationRadioButton})
        connect(button, SIGNAL(clicked(bool)), this, SLOT(elementsRotationChanged(bool)));
    connect(ui->yawSlider, SIGNAL(valueChanged(int)), this, SLOT(yawChanged(int)));
    connect(ui->pitchSlider, SIGNAL(valueChanged(int)), this, SLOT(pitchChanged(int)));
    connect(ui->rollSlider, SIGNAL(valueChanged(int)), this, SLOT(rollChanged(int)));
    for (QRadioButton* button : {ui->normalSideRadioButton, ui->oppositeSideRadioButton, ui->bothSidesRadioButton})
        connect(button, SIGNAL(clicked(bool)), this, SLOT(normalSideOnlyCheckedHandler(bool)));
    connect(ui->collisionCompensationSpin, SIGNAL(valueChanged(double)), this, SLOT(colCompensationChanged(double)));
    connect(ui->probabilitySpin, SIGNAL(valueChanged(double)), this, SLOT(probabilityChanged(double)));
    connect(ui->ruleCollisionDetectionCheckBox, SIGNAL(stateChanged(int)), this,
            SLOT(collisionDetectionCheckedHandler(int)));
    connect(ui->takeWeightsIntoAccountCheckBox, SIGNAL(stateChanged(int)), this, SLOT(takeWeightsCheckedHandler(int)));
    connect(ui->executeAllRelationsCheckBox, SIGNAL(stateChanged(int)), this, SLOT(executeAllHandler(int)));
    connect(ui->relationsNumber, SIGNAL(valueChanged(int)), this, SLOT(relationNumberHandler(int)));
    connect(ui->chooseRandomRelations, SIGNAL(stateChanged(int)), this, SLOT(chooseRandomHandler(int)));
    for (QRadioButton* button : {ui->uniformRadioButton, ui->gaussRadioButton})
        connect(button, SIGNAL(clicked(bool)), this, SLOT(distributionTypeCheckedHandler(bool)));
}

void RulesWindow::ruleChangedHandler(ModelingRule* rule)
{
    emit ruleChanged(rule);
}

// A rule destroyed while its editor is open is not handed on.
void RulesWindow::applyButtonClickedHandler(bool)
{
    if (currentRule)
        emit ruleChanged(currentRule);
}

void RulesWindow::closeButtonClickedHandler(bool)
{
    close();
}

void RulesWindow::updateModelNameHandler(QString name)
{
    // Nothing is emitted while no rule is shown.
    if (currentRule)
        emit updateModelNameSignal(currentRule, name);
}

void RulesWindow::maxCountChanged(int count)
{
    // The count is clamped to the spin box's own range before storing, so 250 with a range of 0 to
    // 100 stores 100.
    if (currentRule)
        currentRule->setMaxCount(bounded(count, ui->maxCountSpin->minimum(), ui->maxCountSpin->maximum()));
}

void RulesWindow::maxErrorsChanged(int count)
{
    if (currentRule)
        currentRule->setMaxErrors(bounded(count, ui->maxErrorsSpin->minimum(), ui->maxErrorsSpin->maximum()));
}

void RulesWindow::percentageChanged(double amount)
{
    // The percentage is clamped like the counts and then narrowed to float.
    if (currentRule)
        currentRule->setApplyToPercentOfInstances(float(bounded(
            amount, ui->applyToPercentInstances->minimum(), ui->applyToPercentInstances->maximum())));
}

void RulesWindow::groupNameChanged(QString groupName)
{
    if (currentRule)
        currentRule->setGroupName(groupName);
}

void RulesWindow::elementsSequenceChanged()
{
    if (!currentRule)
        return;
    QString sequence = ui->elementsSequenceEdit->toPlainText();
    // Line breaks and spaces are stripped before storing, so "a b", a newline, then "c" stores
    // "abc". Tabs stay, and the edit keeps showing the text as typed.
    sequence.remove('\n').remove('\r').remove(' ');
    currentRule->setElementsSequence(sequence);
}

void RulesWindow::elementsRotationChanged(bool)
{
    if (!currentRule)
        return;
    // The first checked button in this order sets the type. With none checked, the rule keeps its
    // rotation type.
    const std::pair<QRadioButton*, int> byButton[] = {{ui->randomRotationRadioButton, 1},
                                                      {ui->userDefinedRotationRadioButton, 0},
                                                      {ui->relativeToSkeletonRotationRadioButton, 2},
                                                      {ui->alignNormalsRotationRadioButton, 3}};
    for (const auto& [button, type] : byButton) {
        if (button->isChecked()) {
            currentRule->setElementRotationType(type);
            return;
        }
    }
}

void RulesWindow::normalSideOnlyCheckedHandler(bool)
{
    if (!currentRule)
        return;
    // The first checked side button sets the side. With none checked, the rule keeps its side.
    const std::pair<QRadioButton*, int> byButton[] = {
        {ui->normalSideRadioButton, 0}, {ui->oppositeSideRadioButton, 1}, {ui->bothSidesRadioButton, 2}};
    for (const auto& [button, side] : byButton) {
        if (button->isChecked()) {
            currentRule->setNormalSide(side);
            return;
        }
    }
}

void RulesWindow::collisionDetectionCheckedHandler(int)
{
    if (currentRule)
        currentRule->setCollisionDetection(ui->ruleCollisionDetectionCheckBox->isChecked());
}

void RulesWindow::replaceOthersCheckedHandler(int)
{
}

void RulesWindow::takeWeightsCheckedHandler(int)
{
    if (currentRule)
        currentRule->setComputeWithSkeletonWeights(ui->takeWeightsIntoAccountCheckBox->isChecked());
}

void RulesWindow::yawChanged(int value)
{
    // Slider values are whole numbers, so deviations written through these slots are always
    // integral.
    if (currentRule)
        currentRule->setYawStd(float(value));
}

void RulesWindow::pitchChanged(int value)
{
    if (currentRule)
        currentRule->setPitchStd(float(value));
}

void RulesWindow::rollChanged(int value)
{
    if (currentRule)
        currentRule->setRollStd(float(value));
}

void RulesWindow::colCompensationChanged(double count)
{
    // Unlike the counts, the value is stored without clamping, narrowed to float.
    if (currentRule)
        currentRule->setCollisionCompensation(float(count));
}

void RulesWindow::probabilityChanged(double value)
{
    if (currentRule)
        currentRule->setProbability(float(value));
}

void RulesWindow::relationNumberHandler(int state)
{
    // The spin box value is stored as given, without the clamping used for the counts.
    if (currentRule)
        currentRule->setRelationsNumber(state);
}

void RulesWindow::distributionTypeCheckedHandler(bool)
{
    if (!currentRule)
        return;
    // Uniform writes 0 and the other choice writes 1, to both the rule and the distance editor.
    // There, 1 draws the summed kernel curve and 0 draws one box per relation.
    if (ui->uniformRadioButton->isChecked()) {
        currentRule->setDistanceDistribution(0);
        distanceWidget->setDistributionType(0);
    } else {
        distanceWidget->setDistributionType(1);
        currentRule->setDistanceDistribution(1);
    }
}

void RulesWindow::executeAllHandler(int state)
{
    // Any non-zero state, partially checked included, sets executeAll. Enabling of the count is
    // left to the lambda in bindSignals.
    if (currentRule)
        currentRule->setExecuteAll(state != 0);
}

void RulesWindow::chooseRandomHandler(int state)
{
    // Any non-zero check state counts as chosen.
    if (currentRule)
        currentRule->setChooseRandom(state != 0);
}
