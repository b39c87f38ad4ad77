#pragma once

// The editor window of one rule: every setting of the rule, its distance and angle distribution
// editors, one relation form per relation, and the rule's text as it was when the window opened.
// A control writes its field of the rule when the user changes it; filling the form from a rule
// writes nothing back. Apply asks the rules engine to revert and re-apply the rule. The rule is
// held weakly: once it is destroyed the window leaves it alone and closes. A closed window
// deletes itself.
//   - construction and showing a rule
//   - relation tabs
//   - slots writing the rule

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

class AngleWidget;
class DistanceWidget;
class ModelingRule;
class RulesWindowForm;

class RulesWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit RulesWindow(QWidget* parent = nullptr);
    ~RulesWindow() override;

    // Fills the window from the rule, shows ruleText in the Export tab and shows the window. A null
    // rule does nothing.
    void showRule(ModelingRule* rule, QString ruleText);
    // Makes the rule current and fills the Properties tab and the relation tabs from it.
    void setRule(ModelingRule* rule);
    // Rebuilds the relation tabs; the pages they replace are deleted.
    void setRelations(ModelingRule* rule);
    void bindSignals();

    ModelingRule* getRule() const { return currentRule; }
    RulesWindowForm* getForm() const { return ui.get(); }
    DistanceWidget* getDistanceWidget() const { return distanceWidget; }
    AngleWidget* getAngleWidget() const { return angleWidget; }

signals:
    void ruleChanged(ModelingRule* rule);
    void updateModelNameSignal(ModelingRule* rule, QString name);

public slots:
    void ruleChangedHandler(ModelingRule* rule);
    void applyButtonClickedHandler(bool checked = false);
    void closeButtonClickedHandler(bool checked = false);
    void updateModelNameHandler(QString name);
    void maxCountChanged(int count);
    void maxErrorsChanged(int count);
    void percentageChanged(double amount);
    void groupNameChanged(QString groupName);
    void elementsSequenceChanged();
    void elementsRotationChanged(bool checked);
    void normalSideOnlyCheckedHandler(bool state);
    void collisionDetectionCheckedHandler(int state);
    void replaceOthersCheckedHandler(int state);
    void takeWeightsCheckedHandler(int state);
    void yawChanged(int value);
    void pitchChanged(int value);
    void rollChanged(int value);
    void colCompensationChanged(double count);
    void probabilityChanged(double value);
    void relationNumberHandler(int state);
    void distributionTypeCheckedHandler(bool state);
    void executeAllHandler(int state);
    void chooseRandomHandler(int state);

private:
    void watchRule(ModelingRule* rule);
    void fillProperties(ModelingRule* rule);
    void fillRotationChoice(int rotationType);
    void fillNormalSideChoice(int normalSide);
    void fillSliders(ModelingRule* rule);
    void clearRelationTabs();
    void removeCurrentRelation();

    std::unique_ptr<RulesWindowForm> ui;
    QPointer<ModelingRule> currentRule;
    DistanceWidget* distanceWidget = nullptr;
    AngleWidget* angleWidget = nullptr;
};
