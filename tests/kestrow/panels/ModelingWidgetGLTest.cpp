// The modeling panel with a real rules manager and CommandLine:
//   - the rule list (first rule checked and selected, Remove, clear, texts following the rule)
//   - "set" of "rules" and "ruleType" (from the form and typed on the console)
//   - the roles (A), (B), (C) per rule type
//   - the skeleton parameters (which selection shows them, which edit writes)
//   - Edit without a selected rule, limited mode, "list"
#include "PanelsGLFixture.h"

#include "commands/CommandLineWidget.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/gui/RulesWindow.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "modeling/skeletons/PointSkeleton.h"
#include "panels/ModelingWidget.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Builds the modeling panel on the GL fixture, wires the panel, the rules manager and a probe for
// "modeling" into the command line, and owns every rule a test creates.
class ModelingWidgetGLTest : public PanelsGLTest
{
protected:
    void SetUp() override
    {
        PanelsGLTest::SetUp();
        manager->createWidget(false);
        panel = manager->getModelingWidget();
        ASSERT_NE(nullptr, panel);
        // The scene's order for "modeling": the panel, then the rules manager.
        commandLine->registerICommand(panel);
        commandLine->registerICommand(manager.get());
        commandLine->registerICommand(&probe);
    }

    // Rules are unregistered while the manager still exists and deleted only after the base
    // teardown has run, so nothing registered still points to a freed rule.
    void TearDown() override
    {
        for (ModelingRule* rule : ownedRules)
            manager->unregisterRule(rule);
        PanelsGLTest::TearDown();
        qDeleteAll(ownedRules);
    }

    // The fixture owns each rule; the type defaults to parentChildDistance.
    ModelingRule* newRule(QString parent, QString child, int type = ModelingRule::parentChildDistance)
    {
        ownedRules.append(new ModelingRule(parent, child, type));
        return ownedRules.last();
    }

    // The rule buttons are the radio buttons inside the child "widget_2".
    QList<QRadioButton*> ruleButtons() const
    {
        return panel->findChild<QWidget*>("widget_2")->findChildren<QRadioButton*>();
    }

    // Returns the first button whose text matches exactly, or nullptr. The text follows the rule's
    // description, so after a change a lookup must use the new description.
    QRadioButton* ruleButtonWithText(const QString& text) const
    {
        for (QRadioButton* button : ruleButtons())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    template <typename T>
    T* form(const char* name) const
    {
        T* widget = panel->findChild<T*>(name);
        EXPECT_NE(nullptr, widget) << name;
        return widget;
    }

    QString text(const char* labelName) const { return form<QLabel>(labelName)->text(); }

    void click(const char* buttonName) { form<QPushButton>(buttonName)->click(); }

    ModelingWidget* panel = nullptr;
    CommandProbe probe{"modeling"};
    QList<ModelingRule*> ownedRules;
};

} // namespace

TEST_F(ModelingWidgetGLTest, FirstRuleIsCheckedAndSelectedLaterRulesStayUnchecked)
{
    // The first rule added is checked and selected; the second is added but left unchecked.
    ModelingRule* first = newRule("ALPHA", "BETA");
    ModelingRule* second = newRule("BETA", "GAMMA");
    manager->addRule(first);
    manager->addRule(second);

    ASSERT_EQ(2, ruleButtons().size());
    QRadioButton* firstButton = ruleButtonWithText(first->getDescription());
    QRadioButton* secondButton = ruleButtonWithText(second->getDescription());
    ASSERT_NE(nullptr, firstButton);
    ASSERT_NE(nullptr, secondButton);
    EXPECT_TRUE(firstButton->isChecked());
    EXPECT_FALSE(secondButton->isChecked());
    EXPECT_EQ(first, manager->getSelectedRule());
    // Checking the first button sent "set rules" with its display name through the dispatcher.
    ASSERT_FALSE(probe.received.isEmpty());
    EXPECT_EQ("set", probe.received.first().command);
    // The command carries the rule's name, not the description shown on the button.
    EXPECT_EQ(first->getName(), probe.received.first().args.value("rules").toString());

    // A rule whose display name already has a button gets none of its own.
    ModelingRule* namesake = newRule("ALPHA", "BETA");
    manager->addRule(namesake);
    EXPECT_EQ(2, ruleButtons().size());
}

// Clicking a button makes its rule the manager's selected rule. The console and
// setSelectedRuleById then change it from outside, and the buttons follow.
TEST_F(ModelingWidgetGLTest, ToggledRuleButtonMakesItsRuleSelected)
{
    ModelingRule* first = newRule("ALPHA", "BETA");
    ModelingRule* second = newRule("BETA", "GAMMA");
    manager->addRule(first);
    manager->addRule(second);

    ruleButtonWithText(second->getDescription())->click();
    EXPECT_EQ(second, manager->getSelectedRule());

    // A "set rules" typed on the console changes the manager's rule and the checked button with it,
    // without the panel sending the command again.
    QSignalSpy panelSent(panel, &ModelingWidget::sendCommand);
    probe.received.clear();
    commandLine->processCommand(Command(nullptr, "set", "modeling", "rules", first->getName()));
    EXPECT_EQ(first, manager->getSelectedRule());
    EXPECT_TRUE(ruleButtonWithText(first->getDescription())->isChecked());
    EXPECT_FALSE(ruleButtonWithText(second->getDescription())->isChecked());
    EXPECT_EQ(0, panelSent.count());
    // The one command the probe saw is the typed one, so nothing was sent back.
    EXPECT_EQ(1, probe.received.size());

    // So does a rule chosen by its id.
    manager->setSelectedRuleById(second->getId());
    EXPECT_EQ(second, manager->getSelectedRule());
    EXPECT_TRUE(ruleButtonWithText(second->getDescription())->isChecked());
    EXPECT_EQ(0, panelSent.count());

    // A name without a button leaves the selected rule and the checked button alone.
    commandLine->processCommand(Command(nullptr, "set", "modeling", "rules", "(NOPE)+(NONE)"));
    EXPECT_EQ(second, manager->getSelectedRule());
    EXPECT_TRUE(ruleButtonWithText(second->getDescription())->isChecked());
}

// Remove takes away the selected rule, the first one. The remaining button is left unchecked until
// clearRules empties the list and the next rule added is again checked and selected.
TEST_F(ModelingWidgetGLTest, RemoveThenClearThenAddChecksAgain)
{
    ModelingRule* first = newRule("ALPHA", "BETA");
    ModelingRule* second = newRule("BETA", "GAMMA");
    manager->addRule(first);
    manager->addRule(second);
    const QString secondText = ruleButtonWithText(second->getDescription())->text();

    click("removeRuleAction");

    ASSERT_EQ(1, ruleButtons().size());
    EXPECT_EQ(nullptr, ruleButtonWithText(first->getDescription()));
    EXPECT_FALSE(ruleButtons().first()->isChecked());
    // The removed rule's relation changes reach no button any more.
    first->addRelation(new ModelingRuleRelation());
    EXPECT_EQ(secondText, ruleButtons().first()->text());
    EXPECT_EQ(nullptr, ruleButtonWithText(first->getDescription()));

    panel->clearRules();
    EXPECT_TRUE(ruleButtons().isEmpty());

    ModelingRule* third = newRule("GAMMA", "DELTA");
    manager->addRule(third);
    ASSERT_EQ(1, ruleButtons().size());
    EXPECT_TRUE(ruleButtons().first()->isChecked());
    EXPECT_EQ(third, manager->getSelectedRule());
}

// The button text is updated as soon as relationsChanged fires, with no event loop in between.
TEST_F(ModelingWidgetGLTest, ButtonTextFollowsTheRulesRelations)
{
    ModelingRule* rule = newRule("ALPHA", "BETA");
    manager->addRule(rule);
    const QString before = rule->getDescription();
    rule->addRelation(new ModelingRuleRelation());
    ASSERT_NE(before, rule->getDescription());
    ASSERT_EQ(1, ruleButtons().size());
    EXPECT_EQ(rule->getDescription(), ruleButtons().first()->text()) << "read right after the change";
}

// A rule run reports every placed element; its button shows each count as it comes, the other
// buttons keep their texts.
TEST_F(ModelingWidgetGLTest, RuleRunShowsEveryPlacedCountOnItsButtonOnly)
{
    // Two rules so the test can check that counts on one rule leave the other's button alone.
    ModelingRule* placing = newRule("ALPHA", "BETA");
    ModelingRule* other = newRule("GAMMA", "DELTA");
    manager->addRule(placing);
    manager->addRule(other);
    ASSERT_EQ(2, ruleButtons().size());
    QRadioButton* placingButton = ruleButtonWithText(placing->getDescription());
    QRadioButton* otherButton = ruleButtonWithText(other->getDescription());
    ASSERT_NE(nullptr, placingButton);
    ASSERT_NE(nullptr, otherButton);
    const QString otherText = otherButton->text();

    // Connected after the panel, so it sees the text each emission leaves behind.
    QStringList textsSeen;
    QObject::connect(placing, &ModelingRule::relationsChanged, placingButton,
                     [&] { textsSeen.append(placingButton->text()); });
    // resetCreatedCount emits once for 0 and each addCreatedElement emits once more, so 300
    // additions give 301 texts ending "=> 0 items" up to "=> 300 items".
    constexpr int placedCount = 300;
    placing->resetCreatedCount();
    for (int i = 0; i < placedCount; ++i)
        placing->addCreatedElement();
    ASSERT_EQ(placedCount + 1, textsSeen.size());
    for (int placed = 0; placed <= placedCount; ++placed) {
        EXPECT_TRUE(textsSeen[placed].endsWith(QString(" => %1 items").arg(placed)))
            << textsSeen[placed].toStdString();
    }
    EXPECT_EQ(otherText, otherButton->text());
}

// Apply and Revert from the form: the rule's "=> n items" counts what the rule has placed and
// what is left of it after the revert.
TEST_F(ModelingWidgetGLTest, ButtonCountFollowsApplyAndRevert)
{
    // One BETA protein and a short line skeleton model. A rule from the model to BETA with one
    // relation and a maximum of 4 elements is attached to both the model and the manager, so Apply
    // places exactly 4.
    registerProtein("BETA", QVector3D());
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    ModelingRule* rule = newRule(model->getName(), "BETA");
    rule->addRelation(new ModelingRuleRelation(QQuaternion(), 0.01f, -1));
    rule->setMaxCount(4);
    model->addRule(rule);
    manager->addRule(rule);
    ASSERT_EQ(rule, manager->getSelectedRule());
    QRadioButton* button = ruleButtons().value(0);
    ASSERT_NE(nullptr, button);

    click("applyRuleAction");
    // processEvents lets any work the click left in the event queue finish before the count is
    // read.
    QCoreApplication::processEvents();
    ASSERT_EQ(4, rule->getCreatedCount());
    EXPECT_TRUE(button->text().endsWith(" => 4 items")) << button->text().toStdString();

    click("revertRuleAction");
    QCoreApplication::processEvents();
    // Revert deletes the placed elements and sets the count back to 0.
    EXPECT_TRUE(manager->getRuleElements(rule, nullptr, false).isEmpty());
    EXPECT_EQ(0, rule->getCreatedCount());
    EXPECT_TRUE(button->text().endsWith(" => 0 items")) << button->text().toStdString();
}

TEST_F(ModelingWidgetGLTest, RuleChangedAfterItsRemovalTouchesNoButton)
{
    ModelingRule* rule = newRule("ALPHA", "BETA");
    ModelingRule* kept = newRule("GAMMA", "DELTA");
    manager->addRule(rule);
    manager->addRule(kept);
    // One element is created before the rule is removed, and more changes follow after, to show
    // the removed rule's signals no longer reach any button.
    rule->addCreatedElement();
    panel->removeRule(rule);
    rule->addCreatedElement();
    rule->addRelation(new ModelingRuleRelation());
    ASSERT_EQ(1, ruleButtons().size());
    EXPECT_EQ(kept->getDescription(), ruleButtons().first()->text());
}

// A null rule, or the removal of a rule never added, changes nothing: the single button stays.
TEST_F(ModelingWidgetGLTest, NullAndUnknownRulesChangeNothing)
{
    ModelingRule* listed = newRule("ALPHA", "BETA");
    panel->addRule(listed);
    panel->addRule(nullptr);
    panel->removeRule(nullptr);
    panel->removeRule(newRule("OTHER", "RULE"));
    EXPECT_EQ(1, ruleButtons().size());
}

// Roles of three selected elements: A and C are instances of one name near a line skeleton, B is
// another protein; the model M on the line skeleton is the closest skeleton to A.
TEST_F(ModelingWidgetGLTest, RolesOfTheSelectionPerRuleType)
{
    // Each case clicks a rule type and checks the role texts, which role labels are enabled and
    // the (A)/(B)/(C) marks. Parent types show the skeleton, sibling types the second element, and
    // "connection" marks both ALPHA instances as (A).
    SkeletalModel* model = registerModel(new LineSkeleton(QVector3D(-0.05f, 0, 0), QVector3D(0.05f, 0, 0)), "M");
    SceneRuleElement* a = registerPlacedProtein("ALPHA", QVector3D(0.0f, 0.01f, 0.0f));
    SceneRuleElement* b = registerPlacedProtein("BETA", QVector3D(0.02f, 0.01f, 0.0f));
    SceneRuleElement* c = registerPlacedProtein("ALPHA", QVector3D(0.04f, 0.01f, 0.0f));
    selection = {a, b, c};

    const struct {
        const char* type;
        bool secondaryEnabled;
        bool skeletonEnabled;
        const char* secondary;
        const char* skeleton;
        QMap<SceneRuleElement*, QString> marks;
    } cases[] = {
        {"parentChildDistance", false, true, "", "LineSkeleton", {{a, "(A)"}, {model, "(C)"}}},
        {"parentChildRelative", false, true, "", "LineSkeleton", {{a, "(A)"}, {model, "(C)"}}},
        {"fill", false, true, "", "LineSkeleton", {{a, "(A)"}, {model, "(C)"}}},
        {"siblings", true, false, "BETA", "", {{a, "(A)"}, {b, "(B)"}}},
        {"siblingsParent", true, true, "BETA", "LineSkeleton", {{a, "(A)"}, {b, "(B)"}, {model, "(C)"}}},
        {"connection", false, false, "", "", {{a, "(A)"}, {c, "(A)"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        form<QRadioButton>(row.type)->click();
        EXPECT_EQ("ALPHA", text("primaryElement"));
        EXPECT_EQ(row.secondary, text("secondaryElement"));
        EXPECT_EQ(row.skeleton, text("skeleton"));
        EXPECT_TRUE(form<QLabel>("primaryElementLabel")->isEnabled());
        EXPECT_EQ(row.secondaryEnabled, form<QLabel>("secondaryElementLabel")->isEnabled());
        EXPECT_EQ(row.skeletonEnabled, form<QLabel>("skeletonLabel")->isEnabled());
        EXPECT_EQ(row.marks, manager->getLabels());
    }
}

TEST_F(ModelingWidgetGLTest, ModelAsPrimaryIsNotItsOwnSkeletonAndEmptySelectionClearsRoles)
{
    SkeletalModel* model = registerModel(new LineSkeleton(QVector3D(-0.05f, 0, 0), QVector3D(0.05f, 0, 0)), "M");
    // A model chosen as primary gets no skeleton role of its own, and only the model is marked.
    selection = {model};
    form<QRadioButton>("parentChildDistance")->click();
    EXPECT_EQ("M", text("primaryElement"));
    EXPECT_EQ("", text("skeleton"));
    EXPECT_EQ((QMap<SceneRuleElement*, QString>{{model, "(A)"}}), manager->getLabels());

    // With an empty selection updateRuleElements clears every role text and mark and disables the
    // second role's label.
    selection.clear();
    panel->updateRuleElements();
    EXPECT_EQ("", text("primaryElement"));
    EXPECT_EQ("", text("secondaryElement"));
    EXPECT_EQ("", text("skeleton"));
    EXPECT_TRUE(manager->getLabels().isEmpty());
    EXPECT_FALSE(form<QLabel>("secondaryElementLabel")->isEnabled());
}

// Clear Scene deletes the elements the roles and the skeleton settings name: both are emptied with
// the scene, so no label names a deleted element and no box writes into a freed skeleton.
TEST_F(ModelingWidgetGLTest, ClearSceneEmptiesTheRolesAndTheSkeletonSettings)
{
    SkeletalModel* model = registerModel(new LineSkeleton(QVector3D(-0.05f, 0, 0), QVector3D(0.05f, 0, 0)), "M");
    SceneRuleElement* a = registerPlacedProtein("ALPHA", QVector3D(0.0f, 0.01f, 0.0f));
    SceneRuleElement* b = registerPlacedProtein("BETA", QVector3D(0.02f, 0.01f, 0.0f));
    // First one model alone enables the skeleton settings; then two proteins under siblingsParent
    // fill all three roles, so clearScene has something to empty.
    selection = {model};
    manager->updateSelection();
    ASSERT_TRUE(form<QGroupBox>("skeletonSettings")->isEnabled());
    selection = {a, b};
    form<QRadioButton>("siblingsParent")->click();
    ASSERT_EQ("ALPHA", text("primaryElement"));
    ASSERT_EQ("BETA", text("secondaryElement"));
    ASSERT_EQ("LineSkeleton", text("skeleton"));

    manager->clearScene();
    EXPECT_EQ("", text("primaryElement"));
    EXPECT_EQ("", text("secondaryElement"));
    EXPECT_EQ("", text("skeleton"));
    EXPECT_TRUE(manager->getLabels().isEmpty());
    EXPECT_FALSE(form<QGroupBox>("skeletonSettings")->isEnabled());
    EXPECT_EQ("", text("skeletonParamXLabel"));
}

TEST_F(ModelingWidgetGLTest, RuleTypeTypedOnTheConsoleChecksTheButtonWithoutEcho)
{
    SceneRuleElement* a = registerPlacedProtein("ALPHA", QVector3D(0.0f, 0.01f, 0.0f));
    SceneRuleElement* b = registerPlacedProtein("BETA", QVector3D(0.02f, 0.01f, 0.0f));
    selection = {a, b};
    form<QRadioButton>("siblings")->click();
    ASSERT_EQ("BETA", text("secondaryElement"));

    // A real console window gets keystrokes; it must be the active window so key clicks reach its
    // text edit.
    commandLine->init();
    CommandLineWidget* console = commandLine->getWidget();
    auto* textEdit = console->findChild<QTextEdit*>("textEdit");
    ASSERT_NE(nullptr, textEdit);
    console->show();
    console->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(console));
    QSignalSpy panelSent(panel, &ModelingWidget::sendCommand);
    probe.received.clear();

    textEdit->setFocus();
    QTest::keyClicks(textEdit, "set modeling ruleType=fill");
    QTest::keyClick(textEdit, Qt::Key_Return);

    // The typed type checks the button, is set on both the panel and the manager, and the roles
    // are worked out again.
    EXPECT_TRUE(form<QRadioButton>("fill")->isChecked());
    EXPECT_EQ(ModelingRule::fill, panel->getRuleType());
    EXPECT_EQ(ModelingRule::fill, manager->getRuleType());
    // The roles were recomputed for a fill rule: no (B) any more.
    EXPECT_EQ("", text("secondaryElement"));
    EXPECT_FALSE(form<QLabel>("secondaryElementLabel")->isEnabled());
    // The panel sent nothing and the probe saw only the typed command.
    EXPECT_EQ(0, panelSent.count());
    EXPECT_EQ(1, probe.received.size());
    delete console;
}

TEST_F(ModelingWidgetGLTest, RuleTypeOrderOfTheChecks)
{
    // The starting type is parentChildRelative. Each button then maps to a fixed number from 0 to
    // 5, which the panel and the manager must both report.
    EXPECT_EQ(ModelingRule::parentChildRelative, panel->getRuleType());
    const struct {
        const char* button;
        int type;
    } cases[] = {{"parentChildDistance", 0}, {"siblings", 1}, {"siblingsParent", 2},
                 {"connection", 3},          {"parentChildRelative", 4}, {"fill", 5}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.button);
        form<QRadioButton>(row.button)->click();
        EXPECT_EQ(row.type, panel->getRuleType());
        EXPECT_EQ(row.type, manager->getRuleType());
    }
}

// The skeleton settings are enabled only when exactly one model is selected. A line skeleton names
// its own parameters, and a point skeleton's values show clamped to the box's range or rounded to
// a whole number.
TEST_F(ModelingWidgetGLTest, SkeletonGroupShowsExactlyOneSelectedModel)
{
    auto* pointSkeleton = new PointSkeleton();
    // Out of the boxes' ranges: shown clamped (99.99) and rounded (8).
    pointSkeleton->setParams(QVector4D(150.0f, 0.5f, 2.25f, 7.6f));
    SkeletalModel* pointModel = registerModel(pointSkeleton, "P");
    SkeletalModel* lineModel = registerModel(new LineSkeleton(QVector3D(-0.05f, 0, 0), QVector3D(0.05f, 0, 0)), "L");
    SceneRuleElement* protein = registerPlacedProtein("ALPHA", QVector3D(0.3f, 0.3f, 0.3f));
    auto* group = form<QGroupBox>("skeletonSettings");
    EXPECT_FALSE(group->isEnabled());

    selection = {lineModel};
    manager->updateSelection();
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ("Length", text("skeletonParamXLabel"));
    EXPECT_EQ("End Cap Sharpness", text("skeletonParamZLabel"));

    selection = {pointModel};
    manager->updateSelection();
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ("param 4", text("skeletonParamWLabel"));
    EXPECT_DOUBLE_EQ(99.99, form<QDoubleSpinBox>("skeletonParamX")->value());
    EXPECT_DOUBLE_EQ(0.5, form<QDoubleSpinBox>("skeletonParamY")->value());
    EXPECT_DOUBLE_EQ(2.25, form<QDoubleSpinBox>("skeletonParamZ")->value());
    EXPECT_DOUBLE_EQ(8.0, form<QDoubleSpinBox>("skeletonParamW")->value());
    EXPECT_DOUBLE_EQ(100.0, form<QDoubleSpinBox>("skeletonParamW")->maximum());
    // Showing wrote nothing back.
    EXPECT_EQ(QVector4D(150.0f, 0.5f, 2.25f, 7.6f), pointSkeleton->getParams());

    // A protein, two models or nothing: each disables the group and empties every label and value.
    const QList<QList<SceneRuleElement*>> notOneModel{{protein}, {pointModel, lineModel}, {}};
    for (const auto& other : notOneModel) {
        SCOPED_TRACE(other.size());
        selection = other;
        manager->updateSelection();
        EXPECT_FALSE(group->isEnabled());
        for (const char* label : {"skeletonParamXLabel", "skeletonParamYLabel", "skeletonParamZLabel",
                                  "skeletonParamWLabel"})
            EXPECT_EQ("", text(label)) << label;
        for (const char* box : {"skeletonParamX", "skeletonParamY", "skeletonParamZ", "skeletonParamW"})
            EXPECT_EQ(0.0, form<QDoubleSpinBox>(box)->value()) << box;
    }
}

// Only the box being edited writes, and only its own component: the other boxes show 150 clamped
// and 7.6 rounded, which must not reach the skeleton.
TEST_F(ModelingWidgetGLTest, FocusedEditWritesOnlyItsComponent)
{
    // Each parameter box writes into the skeleton only while it has focus, and then only its own
    // component. Other boxes showing 99.99 and 8 must not be written back as well.
    auto* pointSkeleton = new PointSkeleton();
    const QVector4D original(150.0f, 0.5f, 2.25f, 7.6f);
    pointSkeleton->setParams(original);
    SkeletalModel* model = registerModel(pointSkeleton, "P");
    selection = {model};
    manager->updateSelection();
    // The panel is shown and made active, since setFocus and hasFocus only take effect in the
    // active window.
    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));

    const char* boxes[] = {"skeletonParamX", "skeletonParamY", "skeletonParamZ", "skeletonParamW"};
    const double edits[] = {12.5, 0.75, 3.5, 42.0};
    QVector4D expected = original;
    for (int component = 0; component < 4; ++component) {
        SCOPED_TRACE(boxes[component]);
        auto* box = form<QDoubleSpinBox>(boxes[component]);
        // Without focus (a programmatic change) nothing is written.
        form<QDoubleSpinBox>(boxes[(component + 1) % 4])->setFocus();
        box->setValue(edits[component] + 1.0);
        EXPECT_EQ(expected, pointSkeleton->getParams());

        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        manager->setBufferUpdateRequested(false);
        box->setValue(edits[component]);
        // Only this component of expected moves, e.g. X becomes 12.5 while Y, Z and W keep their
        // earlier values.
        expected[component] = float(edits[component]);
        EXPECT_EQ(expected, pointSkeleton->getParams());
        EXPECT_TRUE(manager->bufferUpdateRequested());
    }

    // A box that keeps the focus while another skeleton is shown writes nothing into it.
    auto* otherSkeleton = new PointSkeleton();
    otherSkeleton->setParams(original);
    registerModel(otherSkeleton, "Q");
    form<QDoubleSpinBox>("skeletonParamX")->setFocus();
    ASSERT_TRUE(form<QDoubleSpinBox>("skeletonParamX")->hasFocus());
    // Showing another skeleton fills the focused box with its clamped 99.99, yet nothing is
    // written into that skeleton.
    panel->updateSkeleton(otherSkeleton);
    EXPECT_DOUBLE_EQ(99.99, form<QDoubleSpinBox>("skeletonParamX")->value());
    EXPECT_EQ(original, otherSkeleton->getParams());
    panel->hide();
}

TEST_F(ModelingWidgetGLTest, EditOpensAWindowOnlyForASelectedRule)
{
    // Counts open RulesWindow top-level widgets, so only windows opened during the test show up.
    const auto rulesWindows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<RulesWindow*>(widget))
                ++count;
        return count;
    };
    const int before = rulesWindows();
    ASSERT_EQ(nullptr, manager->getSelectedRule());
    click("editRuleAction");
    EXPECT_EQ(before, rulesWindows());

    manager->addRule(newRule("ALPHA", "BETA"));
    // clearScene leaves no selected rule, so Edit opens no window here either.
    manager->clearScene();
    click("editRuleAction");
    EXPECT_EQ(before, rulesWindows());

    ModelingRule* rule = newRule("GAMMA", "DELTA");
    manager->addRule(rule);
    click("editRuleAction");
    ASSERT_EQ(before + 1, rulesWindows());
    // Windows opened by Edit are top-level and are deleted here so none is left for later tests.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<RulesWindow*>(widget))
            delete widget;
}

TEST_F(ModelingWidgetGLTest, LimitedModeHidesRuleTypes)
{
    auto* group = form<QGroupBox>("ruleTypeGroup");
    panel->setLimitedMode(true);
    EXPECT_TRUE(group->isHidden());
    panel->setLimitedMode(false);
    EXPECT_FALSE(group->isHidden());
}

TEST_F(ModelingWidgetGLTest, ListAndGetAnswerForTheFormOnly)
{
    // Through the command line, the lines include the form's actions and its rule type buttons as
    // bools.
    const QStringList lines = commandLine->processCommand(Command(nullptr, "list", "modeling", "", QVariant()))
                                  .toStringList();
    for (const char* line : {"modeling: applyRule [action]", "modeling: removeRule [action]",
                             "modeling: createRule [action]", "modeling: fill [bool]",
                             "modeling: selectedToUp [action]"})
        EXPECT_TRUE(lines.contains(line)) << line;

    // For the "kestrow" receiver the panel answers null, and a "set ruleType" sent there does not
    // check "fill".
    EXPECT_TRUE(panel->processCommand(Command(nullptr, "list", "kestrow", "", QVariant())).isNull());
    EXPECT_TRUE(panel->processCommand(Command(nullptr, "set", "kestrow", "ruleType", "fill")).isNull());
    EXPECT_FALSE(form<QRadioButton>("fill")->isChecked());
    // "get" on a rule type button answers its checked state; parentChildRelative is the starting
    // type.
    EXPECT_EQ(QVariant(true), panel->processCommand(Command(nullptr, "get", "modeling", "parentChildRelative", {})));
}
