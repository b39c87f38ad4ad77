// Every change the saved text model holds makes the scene's work unsaved, a save makes it clean,
// and a loaded model file leaves it clean: the answers the host asks for before the scene goes.
// The scene holds the sample shell model (placed by its rules) and was just saved.

#include "core/MenuAction.h"
#include "library/ElementsLibrary.h"
#include "modeling/ModelingRule.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"
#include "scene/Kestrow.h"
#include "selection/SelectionsManager.h"
#include "KestrowSceneGLFixture.h"

#include <QDir>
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
