// Every change the saved text model holds makes the scene's work unsaved, a save makes it clean,
// and a loaded model file leaves it clean: the answers the host asks for before the scene goes.
// Rules reach a file only through Export Rules: a rule changed since it was read or exported is
// unsaved work too, and saving keeps it. The scene holds the sample shell model (placed by its
// rules) and was just saved.

#include "core/MenuAction.h"
#include "library/ElementsLibrary.h"
#include "modeling/ModelingRule.h"
#include "modeling/gui/RulesWindow.h"
#include "modeling/gui/RulesWindowForm.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"
#include "scene/Kestrow.h"
#include "selection/SelectionsManager.h"
#include "support/TestFiles.h"
#include "KestrowSceneGLFixture.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSpinBox>
#include <functional>
#include <ostream>

namespace {

class KestrowUnsavedWorkGLTest : public KestrowSceneGLTest
{
protected:
    void writeDataSet() override
    {
        ASSERT_TRUE(ModelingDataFixture::copySampleData(SAMPLE_MODELING_DATA, QDir::currentPath()));
    }

    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        MenuDialogs dialogs;
        dialogs.fileForWriting = [](const QString&, const QString&) { return QStringLiteral("saved.txt"); };
        dialogs.fileForReading = [](const QString&) { return QStringLiteral("saved.txt"); };
        scene->setMenuDialogs(dialogs);
        scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "shell.model"));
        ASSERT_GT(scene->placedInstanceCount(), 0) << "the shell model placed nothing";
    }

public:
    // The rows of the change table work on the scene.
    using KestrowSceneGLTest::scene;

    // What the rows of the change table do to the scene.
    RulesManager* rules() const { return scene->getRulesManager(); }

    void toSelections(const char* verb, const char* key, const QString& value) const
    {
        scene->getSelectionsManager()->processCommand(Command(nullptr, verb, "selections", key, value));
    }

    void toModeling(const char* key) const
    {
        rules()->processCommand(Command(nullptr, "action", "modeling", key, QVariant()));
    }

    // One placed protein instance of the shell, selected.
    void selectOnePlacedProtein() const
    {
        for (SceneRuleElement* protein : rules()->getProteins()) {
            if (!protein->isParked()) {
                toSelections("action", "select", QStringLiteral("proteins:%1").arg(protein->getId()));
                return;
            }
        }
        ADD_FAILURE() << "the shell placed no protein to select";
    }

    // A rule of the shell that placed instances, selected in the rules engine.
    void selectAPlacingRule() const
    {
        for (SkeletalModel* model : rules()->getModels()) {
            for (ModelingRule* rule : model->getRules()) {
                if (!model->getElements(rule).isEmpty()) {
                    rules()->setSelectedRule(rule);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no rule of the shell placed anything";
    }

    // The rule editor on the selected rule, opened as its button in the modeling form opens it.
    RulesWindow* openEditorOnTheSelectedRule() const
    {
        toModeling("editRule");
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<RulesWindow*>(widget);
            if (window && window->isVisible() && window->getRule() == rules()->getSelectedRule())
                return window;
        }
        ADD_FAILURE() << "no rule editor opened";
        return nullptr;
    }

    // "Max number of elements" of the selected rule, changed in its editor.
    void editMaxCountInTheEditor(int count) const
    {
        if (RulesWindow* editor = openEditorOnTheSelectedRule())
            editor->getForm()->maxCountSpin->setValue(count);
    }

    // Export Rules' folder chooser answers `folder`, Save Model's file chooser "after-edit.txt".
    void answerExportFolder(const QString& folder) const
    {
        MenuDialogs dialogs;
        dialogs.fileForWriting = [](const QString&, const QString&) { return QStringLiteral("after-edit.txt"); };
        dialogs.dirForSaving = [folder] { return folder; };
        scene->setMenuDialogs(dialogs);
    }
};

struct UnsavedChange
{
    const char* name;
    // What the scene needs before it is saved, and the change made after the save.
    std::function<void(KestrowUnsavedWorkGLTest&)> prepare;
    std::function<void(KestrowUnsavedWorkGLTest&)> change;
};

void PrintTo(const UnsavedChange& row, std::ostream* out)
{
    *out << row.name;
}

class UnsavedChangeGLTest : public KestrowUnsavedWorkGLTest, public ::testing::WithParamInterface<UnsavedChange>
{
};

void nothing(KestrowUnsavedWorkGLTest&) {}

const UnsavedChange unsavedChanges[] = {
    {"place", nothing,
     [](KestrowUnsavedWorkGLTest& test) {
         test.scene->getElementsLibrary()->processCommand(
             Command(nullptr, "action", "library", "addIngredient", "Trypsin inhibitor"));
     }},
    {"move_by_command", [](KestrowUnsavedWorkGLTest& test) { test.selectOnePlacedProtein(); },
     [](KestrowUnsavedWorkGLTest& test) { test.toSelections("set", "position", "x=1;y=2;z=3"); }},
    {"rotate_by_command", [](KestrowUnsavedWorkGLTest& test) { test.selectOnePlacedProtein(); },
     [](KestrowUnsavedWorkGLTest& test) { test.toSelections("set", "rotation", "x=0;y=0;z=90"); }},
    {"remove", [](KestrowUnsavedWorkGLTest& test) { test.selectOnePlacedProtein(); },
     [](KestrowUnsavedWorkGLTest& test) { test.toSelections("action", "removeSelected", QString()); }},
    {"revert_rule", [](KestrowUnsavedWorkGLTest& test) { test.selectAPlacingRule(); },
     [](KestrowUnsavedWorkGLTest& test) { test.toModeling("revertRule"); }},
    {"reapply_reverted_rule",
     [](KestrowUnsavedWorkGLTest& test) {
         test.selectAPlacingRule();
         test.toModeling("revertRule");
     },
     [](KestrowUnsavedWorkGLTest& test) { test.rules()->reapplyRule(test.rules()->getSelectedRule()); }},
    {"clear", nothing, [](KestrowUnsavedWorkGLTest& test) { test.toSelections("action", "clearScene", QString()); }},
};

} // namespace

TEST_P(UnsavedChangeGLTest, MakesTheWorkUnsavedUntilTheNextSave)
{
    const UnsavedChange& row = GetParam();
    row.prepare(*this);
    ASSERT_TRUE(scene->saveChanges());
    ASSERT_FALSE(scene->hasUnsavedChanges());

    row.change(*this);
    EXPECT_TRUE(scene->hasUnsavedChanges());

    EXPECT_TRUE(scene->saveChanges());
    EXPECT_FALSE(scene->hasUnsavedChanges());
}

INSTANTIATE_TEST_SUITE_P(Changes, UnsavedChangeGLTest, ::testing::ValuesIn(unsavedChanges),
                         [](const ::testing::TestParamInfo<UnsavedChange>& info) { return std::string(info.param.name); });

// Selecting, the camera and the overlay change nothing the file holds.
TEST_F(KestrowUnsavedWorkGLTest, SelectingAndLookingLeaveASavedSceneClean)
{
    ASSERT_TRUE(scene->saveChanges());
    selectOnePlacedProtein();
    toSelections("set", "transform", "rotation");
    toSelections("action", "measureDistance", QString());
    for (int time : {0, 20, 40})
        scene->render(time);
    EXPECT_FALSE(scene->hasUnsavedChanges());
}

// Opening the rule editor, looking at it and closing it changes no rule.
TEST_F(KestrowUnsavedWorkGLTest, ARuleEditorOpenedAndClosedLeavesTheRulesClean)
{
    ASSERT_TRUE(scene->saveChanges());
    selectAPlacingRule();
    RulesWindow* editor = openEditorOnTheSelectedRule();
    ASSERT_NE(nullptr, editor);
    editor->closeButtonClickedHandler();
    EXPECT_FALSE(rules()->hasUnsavedRuleChanges());
    EXPECT_FALSE(scene->hasUnsavedChanges());
}

TEST_F(KestrowUnsavedWorkGLTest, LoadedModelFileLeavesTheSceneClean)
{
    ASSERT_TRUE(scene->saveChanges());
    const int saved = scene->placedInstanceCount();
    rules()->clearScene();
    ASSERT_TRUE(scene->hasUnsavedChanges()) << "clearing a saved scene is a change";
    ASSERT_EQ(0, scene->placedInstanceCount());
    scene->setMenuDialogs([] {
        MenuDialogs dialogs;
        dialogs.fileForWriting = [](const QString&, const QString&) { return QStringLiteral("empty.txt"); };
        dialogs.fileForReading = [](const QString&) { return QStringLiteral("saved.txt"); };
        return dialogs;
    }());
    ASSERT_TRUE(scene->saveChanges());

    for (MenuAction* action : scene->getMenuActions()) {
        if (action->getMenuPath() == "Program/Load Model")
            action->trigger();
    }
    EXPECT_EQ(saved, scene->placedInstanceCount());
    EXPECT_FALSE(scene->hasUnsavedChanges()) << "the loaded instances are saved in their file";
}

namespace {

// A change to the rules, made the ways the user makes one: the rule editor, the modeling form's
// buttons (which send the same commands a typed line does).
struct RuleChange
{
    const char* name;
    std::function<void(KestrowUnsavedWorkGLTest&)> change;
    // Whether the change also reverts or places instances.
    bool changesInstances;
};

void PrintTo(const RuleChange& row, std::ostream* out)
{
    *out << row.name;
}

const RuleChange ruleChanges[] = {
    {"editor_max_count", [](KestrowUnsavedWorkGLTest& test) { test.editMaxCountInTheEditor(123); }, false},
    {"editor_probability",
     [](KestrowUnsavedWorkGLTest& test) {
         if (RulesWindow* editor = test.openEditorOnTheSelectedRule())
             editor->getForm()->probabilitySpin->setValue(0.5);
     },
     false},
    {"remove_rule", [](KestrowUnsavedWorkGLTest& test) { test.toModeling("removeRule"); }, true},
};

class RuleChangeGLTest : public KestrowUnsavedWorkGLTest, public ::testing::WithParamInterface<RuleChange>
{
};

} // namespace

// A rule change is unsaved work that Save Model does not keep: the question names the rule, and
// saving exports the rules into the chosen folder, after which nothing is unsaved.
TEST_P(RuleChangeGLTest, IsUnsavedUntilSavingExportsTheRules)
{
    const RuleChange& row = GetParam();
    selectAPlacingRule();
    const QString ruleName = rules()->getSelectedRule()->getName();
    ASSERT_TRUE(scene->saveChanges());
    ASSERT_FALSE(scene->hasUnsavedChanges());

    row.change(*this);
    EXPECT_TRUE(scene->hasUnsavedChanges());
    EXPECT_EQ(QStringList{ruleName}, rules()->unsavedRuleNames());
    const QString rulePart = QString("the rule \"%1\" (Export Rules)").arg(ruleName);
    EXPECT_EQ(row.changesInstances ? "the instances (Save Model) and " + rulePart : rulePart,
              scene->unsavedWorkDescription());

    answerExportFolder(QString());
    EXPECT_FALSE(scene->saveChanges()) << "a cancelled folder chooser keeps nothing";
    EXPECT_TRUE(rules()->hasUnsavedRuleChanges());

    answerExportFolder("kept/");
    EXPECT_TRUE(scene->saveChanges());
    EXPECT_FALSE(scene->hasUnsavedChanges());
    EXPECT_TRUE(QFile::exists("kept/scene.json"));
    EXPECT_EQ(row.changesInstances, QFile::exists("after-edit.txt")) << "Save Model runs only for instances";
}

INSTANTIATE_TEST_SUITE_P(Changes, RuleChangeGLTest, ::testing::ValuesIn(ruleChanges),
                         [](const ::testing::TestParamInfo<RuleChange>& info) { return std::string(info.param.name); });

// The edit is in the exported document, and Export Rules, from the menu or typed, clears the mark.
TEST_F(KestrowUnsavedWorkGLTest, ExportRulesMenuOrTypedLineKeepsTheEdit)
{
    const struct
    {
        const char* name;
        std::function<void(KestrowUnsavedWorkGLTest&, const QString& folder)> exportRules;
    } ways[] = {
        {"menu_entry",
         [](KestrowUnsavedWorkGLTest& test, const QString& folder) {
             test.answerExportFolder(folder);
             for (MenuAction* action : test.scene->getMenuActions()) {
                 if (action->getMenuPath() == "Program/Export/Rules")
                     action->trigger();
                 delete action;
             }
         }},
        {"typed_line",
         [](KestrowUnsavedWorkGLTest& test, const QString& folder) {
             test.rules()->processCommand(Command(nullptr, "action", "modeling", "exportModel", folder));
         }},
    };
    ASSERT_TRUE(scene->saveChanges());
    selectAPlacingRule();
    const QString ruleName = rules()->getSelectedRule()->getName();
    int count = 10;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        editMaxCountInTheEditor(++count);
        ASSERT_TRUE(scene->hasUnsavedChanges());
        const QString folder = QString("%1/").arg(way.name);
        way.exportRules(*this, folder);
        EXPECT_FALSE(scene->hasUnsavedChanges());
        EXPECT_EQ(count, TestFiles::ruleInModelDocument(folder + "shell.model.json", ruleName).value("MaxCount").toInt());
    }
}

// Rules read from a file are what the file holds; an edit the scene still holds stays unsaved when
// other rules are loaded, and goes with a cleared scene, after which the rules loaded are clean.
TEST_F(KestrowUnsavedWorkGLTest, ARulesLoadLeavesTheRulesItReadCleanAndKeepsAnEditThatStays)
{
    ASSERT_TRUE(scene->saveChanges());
    selectAPlacingRule();
    const QString ruleName = rules()->getSelectedRule()->getName();
    editMaxCountInTheEditor(77);

    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "box.model"));
    EXPECT_EQ(QStringList{ruleName}, rules()->unsavedRuleNames()) << "the box's rules are as read";

    rules()->clearScene();
    EXPECT_FALSE(rules()->hasUnsavedRuleChanges()) << "the edited rule went with the scene";
    scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addModel", "shell.model"));
    EXPECT_FALSE(rules()->hasUnsavedRuleChanges()) << "the shell's rules are read anew";
    ASSERT_TRUE(scene->saveChanges());
    EXPECT_FALSE(scene->hasUnsavedChanges());
}
