#pragma once

// The "Modeling" dock: the rule type of the next rule with the roles (A), (B), (C) that the
// selection would play, the list of registered rules with Apply / Revert / Edit / Remove, three
// actions on the selection, and the four parameters of the selected model's skeleton.
// Nearly everything leaves as a command to "modeling"; the panel hears its own commands back and
// reacts to the keys "rules" and "ruleType". Only the skeleton boxes write data directly, and only
// the component the user edits in the box that has keyboard focus.

#include "commands/Command.h"
#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

class GuiHelper;
class ModelingRule;
class QDoubleSpinBox;
class QRadioButton;
class RulesManager;
class SceneRuleElement;
class Skeleton;

namespace Ui {
class ModelingWidget;
}

class ModelingWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit ModelingWidget(QWidget* parent = nullptr);
    ~ModelingWidget() override;

    void setRulesManager(RulesManager* rulesManager) { this->rulesManager = rulesManager; }
    void setLimitedMode(bool limited);

    void addRule(ModelingRule* rule);
    void removeRule(ModelingRule* rule);
    void clearRules();
    // Checks the button of the rule the rules manager acts on, without sending "set rules" again.
    void showSelectedRule(ModelingRule* rule);

    void updateRuleElements();
    void updateSkeleton(Skeleton* skeleton);
    int getRuleType();
    // Writes the value of one box (0..3 for x, y, z, w) into that component of the skeleton's
    // parameters; the other components keep the skeleton's own values.
    void updateSkeletonParams(int component);

    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

signals:
    QVariant sendCommand(const Command& commnad) override;

private:
    void bindSkeletonBox(QDoubleSpinBox* box, int component);
    void takeOutButton(const QString& name);
    void selectRule(const QString& name);
    QString selectedRuleName() const;
    void markClosestSkeleton(SceneRuleElement* element, bool skipWhenOwnModel);

    Ui::ModelingWidget* ui;
    RulesManager* rulesManager = nullptr;
    GuiHelper* guiHelper = nullptr;
    Skeleton* skeleton = nullptr;
    QMap<QString, QRadioButton*> ruleButtons;
};
