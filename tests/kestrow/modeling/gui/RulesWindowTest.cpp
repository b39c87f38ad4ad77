// The rule editor window: filling the form from a rule writes nothing back, each control writes
// its own field when edited, the radio choices map both ways, the relation tabs rebuild and
// renumber, Apply hands the rule on while it exists, and a closed window goes away.
#include "modeling/gui/RulesWindow.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/gui/DistanceWidget.h"
#include "modeling/gui/ModelingRuleRelationWidget.h"
#include "modeling/gui/RulesWindowForm.h"
#include "modeling/rules/RuleJsonWriter.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The window is held by QPointer, so tests can observe that closing deleted it. The rule is held
// by unique_ptr, so tests can destroy it while the window is open.
class RulesWindowTest : public ::testing::Test
{
protected:
    // Created hidden; showRule is what shows it.
    void SetUp() override { window = new RulesWindow(); }

    void TearDown() override
    {
        // Deleting a null pointer, left when the test already deleted the window, does nothing.
        // The flush after it clears windows whose deletion was queued during the test.
        delete window.data();
        deleteClosedWindows();
    }

    // A null receiver delivers every pending DeferredDelete, that is, every deleteLater() so far.
    // Tests call this before checking that a closed window is gone.
    static void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    ModelingRuleRelation* addRelation(float probability)
    {
        // The rule keeps the record. The returned pointer lets tests compare identities after a
        // remove.
        auto* relation = new ModelingRuleRelation();
        relation->setProbability(probability);
        rule->addRelation(relation);
        return relation;
    }

    // Values that the controls can show only bounded, rounded or stripped.
    void giveRuleOutOfRangeValues()
    {
        rule->setMaxCount(60000);
        rule->setMaxErrors(5000);
        rule->setApplyToPercentOfInstances(0.123f);
        rule->setProbability(0.456f);
        rule->setYawStd(12.7f);
        rule->setPitchStd(200.0f);
        rule->setRollStd(-3.5f);
        rule->setCollisionCompensation(0.001f);
        // Together with setExecuteAll(false), this leaves the relations-number editor enabled.
        rule->setRelationsNumber(40);
        rule->setExecuteAll(false);
        // The text mixes a space, CR LF and a tab, so the display can be checked for keeping the
        // tab.
        rule->setElementsSequence("AC G\r\nT\tA");
        rule->setGroupName("group");
        rule->setDistanceDistribution(2);
        rule->setElementRotationType(2);
        rule->setNormalSide(1);
        // Probabilities that already sum to 1, so the distribution editors leave them alone.
        addRelation(0.25f);
        addRelation(0.75f);
    }

    RulesWindowForm* form() const { return window->getForm(); }

    QStringList relationTabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < form()->relationsTabWidget->count(); ++i)
            texts.append(form()->relationsTabWidget->tabText(i));
        return texts;
    }

    // Created per test. Tests call reset() to destroy the rule under an open window.
    std::unique_ptr<ModelingRule> rule = std::make_unique<ModelingRule>("parent", "child", 0);
    QPointer<RulesWindow> window;
};

} // namespace

TEST_F(RulesWindowTest, ShowingAndClosingLeavesTheRuleDocumentUnchanged)
{
    giveRuleOutOfRangeValues();
    // The JSON text compares every field at once. Showing out-of-range values must not write
    // bounded copies back, and neither must closing.
    const QString before = ruleToJsonText(rule.get());

    window->showRule(rule.get(), before);
    EXPECT_EQ(ruleToJsonText(rule.get()), before);
    form()->closeButton->click();
    deleteClosedWindows();

    EXPECT_EQ(ruleToJsonText(rule.get()), before);
    // Close plus the deferred-delete flush must destroy the window, which nulls the QPointer.
    EXPECT_TRUE(window.isNull());
}

TEST_F(RulesWindowTest, FormShowsTheRuleWithinTheControlsBounds)
{
    giveRuleOutOfRangeValues();
    window->showRule(rule.get(), QString());

    EXPECT_EQ(window->windowTitle(), rule->getName());
    // Worked bounds: 60000 shows as 50000, 5000 as 1000, 0.123 as 0.12, yaw 12.7 as slider 12,
    // pitch 200 as 180, and roll -3.5 as label "0".
    EXPECT_EQ(form()->maxCountSpin->value(), 50000);
    EXPECT_EQ(form()->maxErrorsSpin->value(), 1000);
    EXPECT_DOUBLE_EQ(form()->applyToPercentInstances->value(), 0.12);
    EXPECT_EQ(form()->yawSlider->value(), 12);
    EXPECT_EQ(form()->yawValueLabel->text(), "12");
    EXPECT_EQ(form()->pitchSlider->value(), 180);
    EXPECT_EQ(form()->pitchValueLabel->text(), "180");
    EXPECT_EQ(form()->rollValueLabel->text(), "0");
    // Only the ends are checked, because the line break in the middle may be shown differently.
    EXPECT_TRUE(form()->elementsSequenceEdit->toPlainText().startsWith("AC G"));
    EXPECT_TRUE(form()->elementsSequenceEdit->toPlainText().endsWith("T\tA"));
    EXPECT_EQ(form()->groupNameEdit->text(), "group");
    EXPECT_TRUE(form()->relationsNumber->isEnabled());
    EXPECT_FALSE(form()->executeAllRelationsCheckBox->isChecked());
    EXPECT_TRUE(form()->gaussRadioButton->isChecked());
    EXPECT_EQ(window->getDistanceWidget()->getDistributionType(), 2);
    EXPECT_TRUE(form()->relativeToSkeletonRotationRadioButton->isChecked());
    EXPECT_TRUE(form()->oppositeSideRadioButton->isChecked());
}

TEST_F(RulesWindowTest, EditedControlsWriteTheirFieldBounded)
{
    window->showRule(rule.get(), QString());

    struct Case {
        const char* name;
        std::function<void()> edit;
        std::function<bool()> written;
    };
    // Cases run in order against one rule, so later cases see earlier edits. executeAll goes false
    // then true, and the relations-number editor is enabled and then disabled. Worked writes
    // include maxCount 60000 stored as 50000, 0.123 as 0.12f, 0.456 as 0.46f, pitch 300 as 180,
    // and "A C\nG\tT" as "ACG\tT", with spaces and newlines dropped and the tab kept.
    const std::vector<Case> cases = {
        {"maxCount", [&] { form()->maxCountSpin->setValue(60000); }, [&] { return rule->getMaxCount() == 50000; }},
        {"maxErrors", [&] { form()->maxErrorsSpin->setValue(7); }, [&] { return rule->getMaxErrors() == 7; }},
        {"percent", [&] { form()->applyToPercentInstances->setValue(0.123); },
         [&] { return rule->getApplyToPercentOfInstances() == 0.12f; }},
        {"probability", [&] { form()->probabilitySpin->setValue(0.456); },
         [&] { return rule->getProbability() == 0.46f; }},
        {"groupName", [&] { form()->groupNameEdit->setText("g2"); }, [&] { return rule->getGroupName() == "g2"; }},
        {"sequence", [&] { form()->elementsSequenceEdit->setPlainText("A C\nG\tT"); },
         [&] { return rule->getElementsSequence() == "ACG\tT"; }},
        {"yaw", [&] { form()->yawSlider->setValue(12); }, [&] { return rule->getYawStd() == 12.0f; }},
        {"pitch", [&] { form()->pitchSlider->setValue(300); }, [&] { return rule->getPitchStd() == 180.0f; }},
        {"roll", [&] { form()->rollSlider->setValue(33); }, [&] { return rule->getRollStd() == 33.0f; }},
        {"compensation", [&] { form()->collisionCompensationSpin->setValue(2.5); },
         [&] { return rule->getCollisionCompensation() == 2.5f; }},
        {"collisionDetection", [&] { form()->ruleCollisionDetectionCheckBox->setChecked(false); },
         [&] { return !rule->getCollisionDetection(); }},
        {"weights", [&] { form()->takeWeightsIntoAccountCheckBox->setChecked(true); },
         [&] { return rule->getComputeWithSkeletonWeights(); }},
        {"executeAll", [&] { form()->executeAllRelationsCheckBox->setChecked(false); },
         [&] { return !rule->getExecuteAll() && form()->relationsNumber->isEnabled(); }},
        {"relationsNumber", [&] { form()->relationsNumber->setValue(5); },
         [&] { return rule->getRelationsNumber() == 5; }},
        {"chooseRandom", [&] { form()->chooseRandomRelations->setChecked(true); },
         [&] { return rule->getChooseRandom(); }},
        {"executeAllAgain", [&] { form()->executeAllRelationsCheckBox->setChecked(true); },
         [&] { return rule->getExecuteAll() && !form()->relationsNumber->isEnabled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        EXPECT_TRUE(c.written());
    }
    // The yaw label follows the slider value set in the yaw case.
    EXPECT_EQ(form()->yawValueLabel->text(), "12");
}

TEST_F(RulesWindowTest, RadioChoicesMapBothWays)
{
    struct Choice {
        int value;
        // A pointer to member, so one table pairs each stored value with the form's button for
        // both directions.
        QRadioButton* RulesWindowForm::*button;
    };
    const std::vector<Choice> rotations = {{0, &RulesWindowForm::userDefinedRotationRadioButton},
                                           {1, &RulesWindowForm::randomRotationRadioButton},
                                           {2, &RulesWindowForm::relativeToSkeletonRotationRadioButton},
                                           {3, &RulesWindowForm::alignNormalsRotationRadioButton}};
    const std::vector<Choice> sides = {{0, &RulesWindowForm::normalSideRadioButton},
                                       {1, &RulesWindowForm::oppositeSideRadioButton},
                                       {2, &RulesWindowForm::bothSidesRadioButton}};
    // These two loops check the rule-to-button direction.
    for (const Choice& choice : rotations) {
        SCOPED_TRACE(choice.value);
        rule->setElementRotationType(choice.value);
        window->showRule(rule.get(), QString());
        EXPECT_TRUE((form()->*choice.button)->isChecked());
    }
    for (const Choice& choice : sides) {
        SCOPED_TRACE(choice.value);
        rule->setNormalSide(choice.value);
        window->showRule(rule.get(), QString());
        EXPECT_TRUE((form()->*choice.button)->isChecked());
    }
    for (const Choice& choice : rotations) {
        SCOPED_TRACE(choice.value);
        // Resetting to -1 before each click ensures the stored value can only come from that
        // click.
        rule->setElementRotationType(-1);
        (form()->*choice.button)->click();
        EXPECT_EQ(rule->getElementRotationType(), choice.value);
    }
    for (const Choice& choice : sides) {
        SCOPED_TRACE(choice.value);
        rule->setNormalSide(-1);
        (form()->*choice.button)->click();
        EXPECT_EQ(rule->getNormalSide(), choice.value);
    }
}

TEST_F(RulesWindowTest, ValuesOutsideTheRadioTablesKeepTheChoiceOnScreen)
{
    rule->setElementRotationType(3);
    rule->setNormalSide(2);
    window->showRule(rule.get(), QString());
    // 7 and -2 are in neither table. The refill keeps the previously checked buttons and does not
    // overwrite the rule.
    rule->setElementRotationType(7);
    rule->setNormalSide(-2);
    window->showRule(rule.get(), QString());

    EXPECT_TRUE(form()->alignNormalsRotationRadioButton->isChecked());
    EXPECT_TRUE(form()->bothSidesRadioButton->isChecked());
    EXPECT_EQ(rule->getElementRotationType(), 7);
    EXPECT_EQ(rule->getNormalSide(), -2);
}

TEST_F(RulesWindowTest, DistributionChoiceWritesRuleAndDistanceEditor)
{
    rule->setDistanceDistribution(0);
    window->showRule(rule.get(), QString());
    EXPECT_TRUE(form()->uniformRadioButton->isChecked());

    // One click updates both the rule and the distance editor: Gauss writes 1 and uniform writes
    // 0.
    form()->gaussRadioButton->click();
    EXPECT_EQ(rule->getDistanceDistribution(), 1);
    EXPECT_EQ(window->getDistanceWidget()->getDistributionType(), 1);
    form()->uniformRadioButton->click();
    EXPECT_EQ(rule->getDistanceDistribution(), 0);
    EXPECT_EQ(window->getDistanceWidget()->getDistributionType(), 0);
}

TEST_F(RulesWindowTest, RemoveTakesTheCurrentRelationOutAndTabsRenumberOnRebuild)
{
    ModelingRuleRelation* first = addRelation(0.25f);
    addRelation(0.25f);
    ModelingRuleRelation* third = addRelation(0.5f);
    window->showRule(rule.get(), QString());
    ASSERT_EQ(relationTabTexts(), QStringList({"Relation 1", "Relation 2", "Relation 3"}));

    form()->relationsTabWidget->setCurrentIndex(1);
    QPointer<QWidget> removedPage = form()->relationsTabWidget->widget(1);
    // The window reacts to the pressed signal, emitted here directly.
    form()->removeRelation->pressed();

    EXPECT_EQ(rule->getRelations(), QList<ModelingRuleRelation*>({first, third}));
    // Remaining tabs keep their old labels until a rebuild, while the removed tab's page is
    // already deleted.
    EXPECT_EQ(relationTabTexts(), QStringList({"Relation 1", "Relation 3"}));
    EXPECT_TRUE(removedPage.isNull());
    auto* lastPage = qobject_cast<ModelingRuleRelationWidget*>(form()->relationsTabWidget->widget(1));
    ASSERT_NE(lastPage, nullptr);
    EXPECT_EQ(lastPage->getRelation(), third);

    QPointer<QWidget> replacedPage = form()->relationsTabWidget->widget(0);
    // Switching the main tab to index 1 rebuilds the relation pages, renumbers the labels and
    // deletes the old pages.
    form()->tabWidget->setCurrentIndex(1);
    EXPECT_EQ(relationTabTexts(), QStringList({"Relation 1", "Relation 2"}));
    EXPECT_TRUE(replacedPage.isNull());
}

TEST_F(RulesWindowTest, RemoveWithoutRelationsDoesNothing)
{
    window->showRule(rule.get(), QString());
    EXPECT_EQ(form()->relationsTabWidget->count(), 0);
    // With no tabs there is no current relation, and the rule must stay empty.
    form()->removeRelation->pressed();
    EXPECT_TRUE(rule->getRelations().isEmpty());
}

TEST_F(RulesWindowTest, RelationsAddedElsewhereAppearOnTabSwitch)
{
    addRelation(1.0f);
    window->showRule(rule.get(), QString());
    // Added after showRule, so it appears only after the tab switch rebuilds the pages.
    addRelation(0.0f);
    form()->tabWidget->setCurrentIndex(1);
    EXPECT_EQ(relationTabTexts(), QStringList({"Relation 1", "Relation 2"}));
}

TEST_F(RulesWindowTest, ExportTextStaysAsItWasAtOpen)
{
    const QString opened = ruleToJsonText(rule.get());
    window->showRule(rule.get(), opened);
    form()->maxCountSpin->setValue(123);
    // Tab 2 holds the raw text. It keeps the text handed to showRule, even though the rule has
    // since changed.
    form()->tabWidget->setCurrentIndex(2);

    EXPECT_NE(ruleToJsonText(rule.get()), opened);
    EXPECT_EQ(form()->rawRuleTextEdit->toPlainText(), opened);
}

TEST_F(RulesWindowTest, ApplyHandsOnTheRuleEachTimeWhileItExists)
{
    window->showRule(rule.get(), QString());
    // Registration lets QSignalSpy store the ModelingRule* argument.
    qRegisterMetaType<ModelingRule*>();
    QSignalSpy applied(window.data(), &RulesWindow::ruleChanged);

    form()->applyButton->click();
    form()->applyButton->click();
    ASSERT_EQ(applied.count(), 2);
    EXPECT_EQ(applied.at(1).at(0).value<ModelingRule*>(), rule.get());
    EXPECT_TRUE(window->isVisible());

    // Once the rule is destroyed, the window's rule pointer reads null. Apply then emits nothing
    // and edits write nowhere.
    rule.reset();
    form()->applyButton->click();
    form()->maxCountSpin->setValue(77);
    EXPECT_EQ(applied.count(), 2);
    EXPECT_EQ(window->getRule(), nullptr);
}

TEST_F(RulesWindowTest, DestroyedRuleClosesItsEditor)
{
    addRelation(1.0f);
    window->showRule(rule.get(), QString());
    form()->tabWidget->setCurrentIndex(3);
    // Destroying the rule hides its editor, and the flush below then deletes it.
    rule.reset();

    EXPECT_FALSE(window->isVisible());
    deleteClosedWindows();
    EXPECT_TRUE(window.isNull());
}

TEST_F(RulesWindowTest, NullRuleNeitherFillsNorShows)
{
    window->showRule(nullptr, "text");
    EXPECT_FALSE(window->isVisible());
    // Nothing is filled, so the title stays the form's own and the passed "text" is not shown.
    EXPECT_EQ(window->windowTitle(), "MainWindow");
    EXPECT_TRUE(form()->rawRuleTextEdit->toPlainText().isEmpty());
    form()->maxCountSpin->setValue(5);
    EXPECT_EQ(window->getRule(), nullptr);
}

namespace {

// The form is about 1,000 pixels tall: on a smaller screen the window opens within the screen's
// free area and the form scrolls, down to the Apply and Close buttons.
TEST_F(RulesWindowTest, OpensWithinTheScreenAndScrollsItsForm)
{
    const QRect available = window->screen()->availableGeometry();
    // Guards the premise: the test screen must be shorter than the form for scrolling to be
    // tested.
    ASSERT_LT(available.height(), form()->centralWidget->sizeHint().height()) << "the test screen holds the whole form";
    // Opened 50 pixels in from the corner, so the window must fit within the free area from there.
    window->move(available.topLeft() + QPoint(50, 50));
    window->showRule(rule.get(), QString());
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << ::testing::PrintToString(window->frameGeometry()) << " on " << ::testing::PrintToString(available);

    auto* area = qobject_cast<QScrollArea*>(window->centralWidget());
    ASSERT_NE(nullptr, area);
    EXPECT_EQ(form()->centralWidget, area->widget());
    area->ensureWidgetVisible(form()->closeButton);
    // Lets the scroll caused by ensureWidgetVisible take effect before positions are read.
    QApplication::processEvents();
    const QRect closeButton(form()->closeButton->mapTo(area->viewport(), QPoint(0, 0)), form()->closeButton->size());
    EXPECT_TRUE(area->viewport()->rect().contains(closeButton)) << "the end of the form scrolls into view";
}

} // namespace
