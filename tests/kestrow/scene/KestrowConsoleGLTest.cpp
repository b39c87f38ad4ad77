// Lines typed on the console of the modeling scene: a key that none of the scene's receivers of
// the addressed name takes is warned about, the keys, verbs and buttons they do take are not.
#include "KestrowSceneGLFixture.h"

#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "support/TypedLineCase.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The fixture adds nothing of its own: the scene, the console and the message capture come from
// KestrowConsoleSceneGLTest. Each row is a TypedLineCase holding a test name, the line exactly as
// typed, and the one warning it is expected to draw, left empty for a line that some receiver
// takes and that should therefore draw none.
class KestrowConsoleGLTest : public KestrowConsoleSceneGLTest, public ::testing::WithParamInterface<TypedLineCase>
{
};

// Every row runs on a fresh scene built by the fixture, so a setting typed by one row never shapes
// the answer to another. A taken key, verb or button must leave the log free of warnings. A
// misspelt one must draw exactly the text given in the row.
TEST_P(KestrowConsoleGLTest, WarnsOnlyAboutWhatNothingTakes)
{
    // The captured messages go to the helper alongside the console and the row, so the comparison
    // covers only what this one typed line logged while the scene was up.
    expectWarningOfTypedLine(*console, GetParam(), messages);
}

// Misspelt keys and actions warn in one fixed form naming the receiver, the key and the verb
// ("set" or "action"). A key that is taken but whose value is refused, or an action that finds
// nothing, warns in its own words instead, so those rows pin the panel's text exactly. The
// "Echo…ForEveryReceiver" rows leave the receiver empty between two spaces and still expect no
// warning. Row names become test names through the last lambda, so each must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Lines, KestrowConsoleGLTest,
    ::testing::Values(
        TypedLineCase{"MisspeltSelectionKey", "set selections positon=\"x=1;y=2;z=3\"",
                      "Receiver \"selections\" has no key \"positon\" for \"set\""},
        TypedLineCase{"MisspeltSelectionAction", "action selections clearMeasurments",
                      "Receiver \"selections\" has no key \"clearMeasurments\" for \"action\""},
        TypedLineCase{"SelectionKey", "set selections transparency=50", ""},
        TypedLineCase{"SelectionAction", "action selections clearMeasurements", ""},
        TypedLineCase{"EchoOfAnActionForEveryReceiver", "action  selectTypeId=\"1\"", ""},
        TypedLineCase{"EchoOfABareActionForEveryReceiver", "action  clearMeasurements", ""},
        TypedLineCase{"SelectOfTheRenderer", "action moleculerenderer select", ""},
        TypedLineCase{"EchoOfAPoseField", "set selections rotation=\"x=90;y=0;z=-45\"", ""},
        TypedLineCase{"VisibilityButton", "action selections allVisible", ""},
        TypedLineCase{"VisibilitySideWithoutControl", "set selections yPosVisible=true", ""},
        TypedLineCase{"VisibilityVerb", "useCustomColors selections useCustomColors=true", ""},
        TypedLineCase{"KeyNoModelingReceiverTakes", "set modeling anything=1",
                      "Receiver \"modeling\" has no key \"anything\" for \"set\""},
        TypedLineCase{"MisspeltRuleType", "set modeling ruleTipe=fill",
                      "Receiver \"modeling\" has no key \"ruleTipe\" for \"set\""},
        TypedLineCase{"MisspeltModelingAction", "action modeling reloadRules",
                      "Receiver \"modeling\" has no key \"reloadRules\" for \"action\""},
        TypedLineCase{"RuleType", "set modeling ruleType=fill", ""},
        // The data set brings no model, so the list holds no rule.
        TypedLineCase{"RuleNotInTheList", "set modeling rules=none",
                      "modeling: \"rules\" found no rule \"none\"; the selected rule stays"},
        TypedLineCase{"ModelingActionWithoutButton", "action modeling reloadRule", ""},
        TypedLineCase{"SurfaceSettingsFromTheSelectionsPanel", "action modeling probeSize=50 subdivision=100", ""},
        TypedLineCase{"ModelingButton", "action modeling selectedToUp", ""},
        TypedLineCase{"ReadingASkeletonBox", "get modeling skeletonParamX", ""},
        TypedLineCase{"MisspeltLibraryKey", "set library mech=cube",
                      "Receiver \"library\" has no key \"mech\" for \"set\""},
        TypedLineCase{"MisspeltLibraryAction", "action library addIngredent=nothing",
                      "Receiver \"library\" has no key \"addIngredent\" for \"action\""},
        // The key is taken; the panel's list (no meshes here) refuses the value.
        TypedLineCase{"LibraryMeshNotInTheList", "set library mesh=cube",
                      "Refused \"set library\": \"mesh\" takes a word of its list, which is empty, not the value "
                      "\"cube\"; nothing was changed"},
        TypedLineCase{"LibraryActionWithValue", "action library addIngredient=first", ""},
        TypedLineCase{"LibraryActionFindingNothing", "action library addIngredient=nothing",
                      "Library: \"addIngredient\" found no ingredient named \"nothing\"; nothing was added"},
        // The library is written back all the same, as after any removal.
        TypedLineCase{"RemovingAnUnknownIngredient", "action library remove=nothing",
                      "Library: \"remove\" found no ingredient named \"nothing\"; no ingredient was removed"},
        TypedLineCase{"ReadingALibraryList", "get library modelsCombo", ""},
        TypedLineCase{"MisspeltSceneSetting", "set kestrow showGird=true",
                      "Receiver \"kestrow\" has no key \"showGird\" for \"set\""},
        TypedLineCase{"SceneSetting", "set kestrow showGrid=true", ""},
        TypedLineCase{"SceneSettingWithoutControl", "set kestrow showAllGizmos=true", ""},
        TypedLineCase{"MisspeltCurveSetting", "set curvegenerator sed=5",
                      "Receiver \"curvegenerator\" has no key \"sed\" for \"set\""},
        TypedLineCase{"MisspeltCurveAction", "action curvegenerator generateRnaAl",
                      "Receiver \"curvegenerator\" has no key \"generateRnaAl\" for \"action\""},
        TypedLineCase{"CurveSetting", "set curvegenerator seed=5", ""},
        TypedLineCase{"SceneColourByName", "set kestrow backgroundColor=white", ""},
        TypedLineCase{"SceneColourInHexadecimal", "set kestrow backgroundColor=#336699", ""},
        TypedLineCase{"ReadingTheTransparency", "get selections transparency", ""},
        TypedLineCase{"ReadingTheTransform", "get selections transform", ""},
        TypedLineCase{"ReadingACurveSetting", "get curvegenerator midpointRoughness", ""}),
    [](const ::testing::TestParamInfo<TypedLineCase>& info) { return std::string(info.param.name); });

} // namespace
