// Lines typed on the console of the modeling scene: a key that none of the scene's receivers of
// the addressed name takes is warned about, the keys, verbs and buttons they do take are not.
#include "KestrowSceneGLFixture.h"

#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"

#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

struct ConsoleLineCase
{
    const char* name;
    QString typed;
    // The one warning the line gives, or empty when it must give none.
    QString warning;
};

void PrintTo(const ConsoleLineCase& row, std::ostream* out)
{
    *out << row.name;
}

class KestrowConsoleGLTest : public KestrowSceneGLTest, public ::testing::WithParamInterface<ConsoleLineCase>
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        commandLine = std::make_unique<CommandLine>(core.get());
        commandLine->init();
        console.reset(commandLine->getWidget());
        scene->setCommandLine(commandLine.get());
    }

    void TearDown() override
    {
        commandLine.reset();
        console.reset();
        KestrowSceneGLTest::TearDown();
    }

    std::unique_ptr<CommandLine> commandLine;
    std::unique_ptr<CommandLineWidget> console;
};

TEST_P(KestrowConsoleGLTest, WarnsOnlyAboutWhatNothingTakes)
{
    const ConsoleLineCase& row = GetParam();
    messages.clear();
    console->findChild<QTextEdit*>("textEdit")->insertPlainText(row.typed + "\n");

    QStringList warnings;
    for (const MessageCapture::Message& message : messages.messages())
        if (message.type == QtWarningMsg)
            warnings << message.text;
    EXPECT_EQ(row.warning.isEmpty() ? QStringList() : QStringList({row.warning}), warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KestrowConsoleGLTest,
    ::testing::Values(
        ConsoleLineCase{"MisspeltSelectionKey", "set selections positon=\"x=1;y=2;z=3\"",
                        "Receiver \"selections\" has no key \"positon\" for \"set\""},
        ConsoleLineCase{"MisspeltSelectionAction", "action selections clearMeasurments",
                        "Receiver \"selections\" has no key \"clearMeasurments\" for \"action\""},
        ConsoleLineCase{"SelectionKey", "set selections transparency=50", ""},
        ConsoleLineCase{"SelectionAction", "action selections clearMeasurements", ""},
        ConsoleLineCase{"VisibilityButton", "action selections allVisible", ""},
        ConsoleLineCase{"VisibilitySideWithoutControl", "set selections yPosVisible=true", ""},
        ConsoleLineCase{"VisibilityVerb", "useCustomColors selections useCustomColors=true", ""},
        ConsoleLineCase{"KeyNoModelingReceiverTakes", "set modeling anything=1",
                        "Receiver \"modeling\" has no key \"anything\" for \"set\""},
        ConsoleLineCase{"MisspeltRuleType", "set modeling ruleTipe=fill",
                        "Receiver \"modeling\" has no key \"ruleTipe\" for \"set\""},
        ConsoleLineCase{"MisspeltModelingAction", "action modeling reloadRules",
                        "Receiver \"modeling\" has no key \"reloadRules\" for \"action\""},
        ConsoleLineCase{"RuleType", "set modeling ruleType=fill", ""},
        ConsoleLineCase{"RuleOfTheList", "set modeling rules=none", ""},
        ConsoleLineCase{"ModelingActionWithoutButton", "action modeling reloadRule", ""},
        ConsoleLineCase{"SurfaceSettingsFromTheSelectionsPanel", "action modeling probeSize=50 subdivision=100", ""},
        ConsoleLineCase{"ModelingButton", "action modeling selectedToUp", ""},
        ConsoleLineCase{"ReadingASkeletonBox", "get modeling skeletonParamX", ""},
        ConsoleLineCase{"MisspeltLibraryKey", "set library mech=cube",
                        "Receiver \"library\" has no key \"mech\" for \"set\""},
        ConsoleLineCase{"MisspeltLibraryAction", "action library addIngredent=nothing",
                        "Receiver \"library\" has no key \"addIngredent\" for \"action\""},
        // The key is taken; the panel's list (no meshes here) tells about the value only.
        ConsoleLineCase{"LibraryMeshNotInTheList", "set library mesh=cube", "No item \"cube\" in \"mesh\""},
        ConsoleLineCase{"LibraryActionWithValue", "action library addIngredient=nothing", ""},
        ConsoleLineCase{"ReadingALibraryList", "get library modelsCombo", ""},
        ConsoleLineCase{"MisspeltSceneSetting", "set kestrow showGird=true",
                        "Receiver \"kestrow\" has no key \"showGird\" for \"set\""},
        ConsoleLineCase{"SceneSetting", "set kestrow showGrid=true", ""},
        ConsoleLineCase{"SceneSettingWithoutControl", "set kestrow showAllGizmos=true", ""},
        ConsoleLineCase{"MisspeltCurveSetting", "set curvegenerator sed=5",
                        "Receiver \"curvegenerator\" has no key \"sed\" for \"set\""},
        ConsoleLineCase{"MisspeltCurveAction", "action curvegenerator generateRnaAl",
                        "Receiver \"curvegenerator\" has no key \"generateRnaAl\" for \"action\""},
        ConsoleLineCase{"CurveSetting", "set curvegenerator seed=5", ""},
        ConsoleLineCase{"ReadingACurveSetting", "get curvegenerator midpointRoughness", ""}),
    [](const ::testing::TestParamInfo<ConsoleLineCase>& info) { return std::string(info.param.name); });

} // namespace
