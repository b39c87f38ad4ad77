// Modeling panel.
//   - construction and binding
//   - rule list
//   - roles (A), (B), (C) of the selection
//   - skeleton parameters
//   - commands
#include "panels/ModelingWidget.h"

#include "ui_ModelingWidget.h"

#include "commands/GuiHelper.h"
#include "modeling/ModelingRule.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/Skeleton.h"
#include "rules/RulesManager.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVector4D>

// ---------------------------------------------------------------------------------------------
// Construction and binding

ModelingWidget::ModelingWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ModelingWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
    // The skeleton boxes write the data themselves.
    const QSet<QWidget*> excluded{ui->skeletonParamX, ui->skeletonParamY, ui->skeletonParamZ, ui->skeletonParamW};
    guiHelper->bindGui(this, this, excluded, QSet<QString>());

    connect(guiHelper, &GuiHelper::sendCommand, this, [this](const Command& command) { sendCommand(command); });
    connect(ui->removeRuleAction, &QPushButton::clicked, this, [this] {
        if (rulesManager)
            removeRule(rulesManager->getSelectedRule());
    });
    bindSkeletonBox(ui->skeletonParamX, 0);
    bindSkeletonBox(ui->skeletonParamY, 1);
    bindSkeletonBox(ui->skeletonParamZ, 2);
    bindSkeletonBox(ui->skeletonParamW, 3);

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

// ---------------------------------------------------------------------------------------------
// Rule list

void ModelingWidget::addRule(ModelingRule* rule)
{
    if (!rule)
        return;
    const QString name = rule->getName();
    if (ruleButtons.contains(name))
        return;

    auto* button = new QRadioButton(this);
    button->setText(rule->getDescription());
    ruleButtons.insert(name, button);

    connect(button, &QRadioButton::toggled, this, [this, name](bool checked) {
        if (checked)
            sendCommand(Command(this, "set", getName(), "rules", name));
    });
    // Synchronous: a caller that has just changed the rule reads the new text from the button.
    connect(rule, &ModelingRule::relationsChanged, button, [button, rule] { button->setText(rule->getDescription()); });

    ui->rulesLayout->addWidget(button);

    if (ruleButtons.size() == 1) {
        button->setChecked(true);
        if (rulesManager)
            rulesManager->setSelectedRule(rule);
    }
}

void ModelingWidget::removeRule(ModelingRule* rule)
{
    if (!rule)
        return;
    takeOutButton(rule->getName());
}

void ModelingWidget::clearRules()
{
    const QStringList names = ruleButtons.keys();
    for (const QString& name : names)
        takeOutButton(name);
}

void ModelingWidget::showSelectedRule(ModelingRule* rule)
{
    QRadioButton* button = rule ? ruleButtons.value(rule->getName()) : nullptr;
    if (!button || button->isChecked())
        return;
    const QSignalBlocker blocker(button);
    button->setChecked(true);
}

// Deleting the button also ends its connections, the one to its rule's relationsChanged included.
void ModelingWidget::takeOutButton(const QString& name)
{
    QRadioButton* button = ruleButtons.take(name);
    if (!button)
        return;
    ui->rulesLayout->removeWidget(button);
    delete button;
}

// ---------------------------------------------------------------------------------------------
// Roles of the selection

int ModelingWidget::getRuleType()
{
    if (ui->parentChildDistance->isChecked())
        return ModelingRule::parentChildDistance;
    if (ui->parentChildRelative->isChecked())
        return ModelingRule::parentChildRelative;
    if (ui->siblings->isChecked())
        return ModelingRule::siblings;
    if (ui->siblingsParent->isChecked())
        return ModelingRule::siblingsParent;
    if (ui->connection->isChecked())
        return ModelingRule::connection;
    if (ui->fill->isChecked())
        return ModelingRule::fill;
    return ModelingRule::parentChildRelative;
}

void ModelingWidget::updateRuleElements()
{
    const int type = getRuleType();
    ui->primaryElementLabel->setEnabled(true);
    ui->secondaryElementLabel->setEnabled(true);
    ui->skeletonLabel->setEnabled(true);
    ui->primaryElement->setText(QString());
    ui->secondaryElement->setText(QString());
    ui->skeleton->setText(QString());
    if (!rulesManager)
        return;

    const QList<SceneRuleElement*>* selectionList = rulesManager->getSelectedElements();
    const QList<SceneRuleElement*> selection = selectionList ? *selectionList : QList<SceneRuleElement*>();
    rulesManager->clearLabels();

    switch (type) {
    case ModelingRule::parentChildDistance:
    case ModelingRule::parentChildRelative:
    case ModelingRule::fill:
        ui->secondaryElementLabel->setEnabled(false);
        if (!selection.isEmpty()) {
            SceneRuleElement* primary = selection.first();
            ui->primaryElement->setText(primary->getName());
            rulesManager->setLabel(primary, "(A)");
            markClosestSkeleton(primary, true);
        }
        break;
    case ModelingRule::siblings:
    case ModelingRule::siblingsParent:
        ui->skeletonLabel->setEnabled(false);
        if (!selection.isEmpty()) {
            SceneRuleElement* primary = selection.first();
            ui->primaryElement->setText(primary->getName());
            rulesManager->setLabel(primary, "(A)");
            if (type == ModelingRule::siblingsParent) {
                ui->skeletonLabel->setEnabled(true);
                markClosestSkeleton(primary, false);
            }
            if (selection.size() >= 2) {
                SceneRuleElement* secondary = selection.at(1);
                ui->secondaryElement->setText(secondary->getName());
                rulesManager->setLabel(secondary, "(B)");
            }
        }
        break;
    case ModelingRule::connection:
        ui->secondaryElementLabel->setEnabled(false);
        ui->skeletonLabel->setEnabled(false);
        if (!selection.isEmpty()) {
            SceneRuleElement* primary = selection.first();
            ui->primaryElement->setText(primary->getName());
            const QSet<SceneRuleElement*> sameNamed = rulesManager->getElements(primary->getName());
            for (SceneRuleElement* element : sameNamed)
                rulesManager->setLabel(element, "(A)");
        }
        break;
    default:
        break;
    }
}

// Shows the type of the skeleton closest to the element and marks its model "(C)". For the
// parent-child kinds an element's own skeleton is not a skeleton for it to sit on.
void ModelingWidget::markClosestSkeleton(SceneRuleElement* element, bool skipWhenOwnModel)
{
    Skeleton* closest = rulesManager->getClosestSkeleton(element->getPosition());
    if (!closest)
        return;
    SkeletalModel* model = rulesManager->getModelForSkeleton(closest);
    if (skipWhenOwnModel && model == element)
        return;
    ui->skeleton->setText(closest->getName());
    if (model)
        rulesManager->setLabel(model, "(C)");
}

// ---------------------------------------------------------------------------------------------
// Skeleton parameters

// The boxes are filled with their signals blocked: a box that keeps the keyboard focus while the
// selection changes would otherwise write the value it shows (clamped to its range) into the
// newly shown skeleton.
void ModelingWidget::updateSkeleton(Skeleton* shownSkeleton)
{
    skeleton = shownSkeleton;
    QLabel* labels[] = {ui->skeletonParamXLabel, ui->skeletonParamYLabel, ui->skeletonParamZLabel,
                        ui->skeletonParamWLabel};
    QDoubleSpinBox* boxes[] = {ui->skeletonParamX, ui->skeletonParamY, ui->skeletonParamZ, ui->skeletonParamW};
    const QStringList names = skeleton ? skeleton->getParamsNames() : QStringList();
    const QVector4D params = skeleton ? skeleton->getParams() : QVector4D();
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker blocker(boxes[i]);
        labels[i]->setText(names.value(i));
        boxes[i]->setValue(double(params[i]));
    }
    ui->skeletonSettings->setEnabled(skeleton != nullptr);
}

// Only the box being edited by the user (it has keyboard focus) writes, and only its own
// component, so values the other boxes show clamped or rounded never reach the skeleton.
void ModelingWidget::bindSkeletonBox(QDoubleSpinBox* box, int component)
{
    connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, box, component] {
        if (box->hasFocus())
            updateSkeletonParams(component);
    });
}

void ModelingWidget::updateSkeletonParams(int component)
{
    if (!skeleton || component < 0 || component > 3)
        return;
    const QDoubleSpinBox* boxes[] = {ui->skeletonParamX, ui->skeletonParamY, ui->skeletonParamZ, ui->skeletonParamW};
    QVector4D params = skeleton->getParams();
    params[component] = float(boxes[component]->value());
    skeleton->setParams(params);
    if (rulesManager)
        rulesManager->updateBuffersRequest();
}

// ---------------------------------------------------------------------------------------------
// Commands

// The empty name, rather than no answer, when no rule is selected.
QString ModelingWidget::selectedRuleName() const
{
    const ModelingRule* rule = rulesManager ? rulesManager->getSelectedRule() : nullptr;
    return rule ? rule->getName() : QStringLiteral("");
}

QString ModelingWidget::getName()
{
    return "modeling";
}

// The rule buttons are unnamed: "rules" is the key they all send.
bool ModelingWidget::acceptsKey(const QString& verb, const QString& key)
{
    return GuiHelper::namesControl(this, verb, key)
        || ((verb == QLatin1String("set") || verb == QLatin1String("get")) && key == QLatin1String("rules"));
}

QStringList ModelingWidget::settingKeys()
{
    return GuiHelper::settingKeys(this) << QStringLiteral("rules");
}

// A rule is named by its text: its button has no object name a choice could list. The rule type
// is the rules manager's to name, which reads it.
CommandValueKind ModelingWidget::valueKind(const QString& verb, const QString& key)
{
    if (verb == QLatin1String("set") && (key == QLatin1String("rules") || key == QLatin1String("ruleType")))
        return CommandValueKind::text();
    return GuiHelper::controlKind(this, verb, key);
}

QVariant ModelingWidget::processCommand(const Command& command)
{
    const bool addressedHere = command.receiver.isEmpty() || command.receiver == getName();
    if (!addressedHere)
        return QVariant();
    if (command.command == "list")
        return QVariant(QStringList(guiHelper->listCommands(this, this)));
    if (command.command == "get") {
        const QVariant answer = guiHelper->getValueFromGui(this, command.args);
        if (answer.isNull() && command.args.contains(QStringLiteral("rules")))
            return selectedRuleName();
        return answer;
    }
    if (command.command != "set")
        return QVariant();

    guiHelper->syncGui(this, command.args);
    for (auto argument = command.args.constBegin(); argument != command.args.constEnd(); ++argument) {
        if (argument.key() == "rules") {
            selectRule(argument.value().toString());
        } else if (argument.key() == "ruleType") {
            updateRuleElements();
        }
    }
    return QVariant();
}

// A rule name that no button shows changes nothing, and says so. The empty name, which "get"
// answers while no rule is selected, keeps it so.
void ModelingWidget::selectRule(const QString& name)
{
    if (name.isEmpty() && selectedRuleName().isEmpty())
        return;
    if (!ruleButtons.contains(name)) {
        qWarning().noquote() << QStringLiteral("modeling: \"rules\" found no rule \"%1\"; the selected rule stays")
                                    .arg(name);
        return;
    }
    if (rulesManager)
        rulesManager->setSelectedRule(name);
}
