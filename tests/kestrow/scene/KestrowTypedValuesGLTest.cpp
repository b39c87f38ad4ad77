// Values typed on the console of the modeling scene: a value that does not read as its key's kind
// (a switch, a number, a word of a list, a colour) is refused with one warning and changes nothing,
// in the receivers and in the forms that show them, and so does a value that names nothing the
// receiver has; a line the console echoed for a click, typed back, does what the click did, also
// when the click's command went to every receiver; what "get" answers, typed back, changes nothing.
#include "KestrowSceneGLFixture.h"

#include "commands/CmdMessage.h"
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "curvegenerator/CurveGeneratorWidget.h"
#include "library/ElementsLibrary.h"
#include "modeling/ModelingRule.h"
#include "panels/KestrowWidget.h"
#include "panels/SelectionsWidget.h"
#include "panels/VisibilityWidget.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/MoleculeRendererWidget.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "selection/SelectionsManager.h"
#include "support/QtPrinters.h"
#include "support/TypedLineCase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Adds helpers to the console fixture: they reach the receivers and their forms, record what lines
// may change, type lines, and read back echoes and warnings.
class KestrowTypedValuesGLTest : public KestrowConsoleSceneGLTest
{
public:
    MoleculeRenderer* renderer() const { return scene->getMoleculeRenderer(); }
    SelectionsManager* selections() const { return scene->getSelectionsManager(); }

    template <typename Control>
    Control* rendererForm(const char* name) const
    {
        // findChild matches by object name and type. It returns null when either differs, and
        // callers dereference the result unchecked.
        return renderer()->getWidget()->findChild<Control*>(name);
    }

    template <typename Control>
    Control* selectionsPanel(const char* name) const
    {
        return selections()->getSelectionsWidget()->findChild<Control*>(name);
    }

    // What the lines of these tables may change, in the receivers and in their forms.
    QString state() const
    {
        // Starts from translation and takes rotation or scale instead when that one is checked, so
        // a panel with none checked reads as translation.
        auto* checkedTransform = selections()->getSelectionsWidget()->findChild<QRadioButton*>("translation");
        for (const char* name : {"rotation", "scale"})
            if (selectionsPanel<QRadioButton>(name)->isChecked())
                checkedTransform = selectionsPanel<QRadioButton>(name);
        // Each pair is written receiver value / form value, for example "ssao 1/1", so a change
        // that reaches only the receiver or only its form still shows as a difference.
        return QStringLiteral("ssao %1/%2 occlusionBuffer %3/%4 style %5/%6 transform %7/%8 coordinates %9/%10 "
                              "selection %11/%12 transparency %13 selected %14 ruleType %15 probeSize %16")
            .arg(renderer()->getEnableSSAO())
            .arg(rendererForm<QCheckBox>("enableSSAO")->isChecked())
            .arg(renderer()->getProteinRenderer()->getShowOcclusionBuffer())
            .arg(rendererForm<QDoubleSpinBox>("cutPlane")->value())
            .arg(renderer()->getStyle())
            .arg(rendererForm<QComboBox>("style")->currentText())
            .arg(selections()->getGizmoOperation())
            .arg(checkedTransform->objectName())
            .arg(selections()->getGizmoMode())
            .arg(selectionsPanel<QRadioButton>("local")->isChecked() ? "local" : "global")
            .arg(selections()->isEnabled())
            .arg(selectionsPanel<QCheckBox>("enable")->isChecked())
            .arg(selectionsPanel<QSlider>("transparency")->value())
            .arg(selections()->getSelectedElements().size())
            .arg(scene->getRulesManager()->getRuleType())
            .arg(double(scene->getRulesManager()->getProbeSize()));
    }

    template <typename Control>
    Control* sceneForm(const char* name) const
    {
        // The scene settings form is owned by the rules manager; its controls are found by object
        // name.
        return scene->getRulesManager()->getSceneWidget()->findChild<Control*>(name);
    }

    CurveGeneratorWidget* curveForm() const
    {
        // Returns the first dock widget that is a curve generator form, or null. otherState
        // dereferences the result without checking it.
        for (const DockWidgetInfo& dock : scene->widgets())
            if (auto* form = qobject_cast<CurveGeneratorWidget*>(dock.widget))
                return form;
        return nullptr;
    }

    // What the lines for the other receivers may change: the scene's settings and its background,
    // the curve generator's form, the visibility switches and type colours, the selected rule and
    // what the library has placed and written.
    QString otherState() const
    {
        QStringList sides;
        // Every visibility check box is written as name=checked, in child order.
        for (const QCheckBox* side : scene->getSelectionsManager()->getVisibilityWidget()->findChildren<QCheckBox*>())
            sides << QStringLiteral("%1=%2").arg(side->objectName()).arg(side->isChecked());
        QStringList typeColours;
        // The style sheets of the type colour buttons stand for their colours.
        for (const QPushButton* button :
             scene->getSelectionsManager()->getVisibilityWidget()->findChildren<QPushButton*>("typeColor"))
            typeColours << button->styleSheet();
        const QVector4D background = scene->getBackgroundColor();
        const ModelingRule* rule = scene->getRulesManager()->getSelectedRule();
        // The library file is read whole and written out in base64, so a change to any byte of it
        // shows in the state.
        QFile library("data/modeling/modeling-elements-library.json");
        library.open(QIODevice::ReadOnly);
        return QStringLiteral("background %1,%2,%3/%4 points %5/%6 grid %7/%8 seed %9 roughness %10 sides %11 "
                              "typeColours %12 rule %13 instances %14 models %15 library %16")
            .arg(double(background.x()))
            .arg(double(background.y()))
            .arg(double(background.z()))
            .arg(sceneForm<QPushButton>("backgroundColor")->styleSheet())
            .arg(double(scene->getRulesManager()->getPointsSize()))
            .arg(sceneForm<QSpinBox>("pointsSize")->value())
            .arg(scene->getRulesManager()->getShowGrid())
            .arg(sceneForm<QCheckBox>("showGrid")->isChecked())
            .arg(curveForm()->findChild<QSpinBox*>("seed")->value())
            .arg(curveForm()->findChild<QDoubleSpinBox*>("midpointRoughness")->value())
            .arg(sides.join(","))
            .arg(typeColours.join(","))
            .arg(rule ? rule->getName() : QStringLiteral("none"))
            .arg(renderer()->getProteinRenderer()->getInstancesCount())
            .arg(scene->getRulesManager()->getModels().size())
            .arg(QString::fromUtf8(library.readAll().toBase64()));
    }

    // Appends the line and a line break to the console's text edit, as a user typing and pressing
    // Enter would.
    void typeLine(const QString& line) { console->findChild<QTextEdit*>("textEdit")->insertPlainText(line + "\n"); }

    QStringList warnings() const
    {
        // Only QtWarningMsg texts are kept, in the order they were captured.
        QStringList texts;
        for (const MessageCapture::Message& message : messages.messages())
            if (message.type == QtWarningMsg)
                texts << message.text;
        return texts;
    }

    QString lastEcho() const
    {
        // Walks back from the newest entry to the latest one of type "Command", which is the echo.
        // The result is empty if there is none.
        const std::vector<CmdMessage> entries = console->filteredMessages();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            if (entry->type == QLatin1String("Command"))
                return entry->message;
        return QString();
    }

    // A control that sends only while it has the focus gets it as the user gives it.
    void focus(QWidget* control)
    {
        QWidget* window = control->window();
        // The window is shown and activated before setFocus, because focus only holds in an active
        // window. A failed ASSERT here returns from this helper only, not from the test.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
    }

    // One instance of the data set's "first" protein and two of "second", whose type id the
    // panel's type id field shows.
    void placeTwoOfTypeIdOne()
    {
        // The ingredients are added directly on the library, bypassing the console, so no echo of
        // these lines is left behind.
        for (const char* name : {"first", "second", "second"})
            scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", name));
        // The two placed and the type's reference element, which is never selected.
        ASSERT_EQ(3, scene->getRulesManager()->getProteinsOfType(1).size());
        // Sets the type id field to 1, the type that the selectTypeId click later selects.
        selectionsPanel<QSpinBox>("typeIdSpin")->setValue(1);
    }
};

// ---------------------------------------------------------------------------------------------
// Values of the wrong kind

class WrongKindGLTest : public KestrowTypedValuesGLTest, public ::testing::WithParamInterface<TypedLineCase>
{
};

TEST_P(WrongKindGLTest, IsRefusedWithOneWarningAndChangesNothing)
{
    // Both snapshots are taken before the line, and each must come out identical afterwards.
    const QString before = state();
    const QString othersBefore = otherState();
    expectWarningOfTypedLine(*console, GetParam(), messages);
    EXPECT_EQ(before, state());
    EXPECT_EQ(othersBefore, otherState());
}

// Wording shared by every refusal of a switch or a colour.
const QString switchTaken = "takes a switch (true or false)";
const QString colourTaken = "takes a colour (\"#rrggbb\" or a name such as \"white\")";

// Each case holds a test name, the line to type and the exact warning expected. In
// NumberForEveryReceiver, the two blanks leave the receiver empty. In GoodValueBesideAWrongOne,
// enableSSAO=false would change ssao from 1, so an unchanged state shows that the valid key was
// not applied either. TwoWrongValuesOneWarning expects both faults in a single warning, cutPlane
// first.
INSTANTIATE_TEST_SUITE_P(
    Lines, WrongKindGLTest,
    ::testing::Values(
        TypedLineCase{"MisspeltSwitch", "set moleculerenderer enableSSAO=flase",
                      "Refused \"set moleculerenderer\": \"enableSSAO\" " + switchTaken
                          + ", not the value \"flase\"; nothing was changed"},
        TypedLineCase{"SwitchWithoutValue", "set moleculerenderer enableSSAO",
                      "Refused \"set moleculerenderer\": \"enableSSAO\" " + switchTaken
                          + ", not a bare key; nothing was changed"},
        TypedLineCase{"TextForANumber", "set moleculerenderer cutPlane=abc",
                      "Refused \"set moleculerenderer\": \"cutPlane\" takes a number, not the value \"abc\"; "
                      "nothing was changed"},
        TypedLineCase{"MisspeltChoice", "set selections transform=rotaton",
                      "Refused \"set selections\": \"transform\" takes one of \"translation\", \"rotation\", "
                      "\"scale\", not the value \"rotaton\"; nothing was changed"},
        TypedLineCase{"StyleNotInTheList", "set moleculerenderer style=contour",
                      "Refused \"set moleculerenderer\": \"style\" takes one of \"ghosting\", \"contours\", "
                      "\"don't render\" (or its number, 0 to 2), not the value \"contour\"; nothing was changed"},
        TypedLineCase{"SelectionSwitch", "set selections enable=yes",
                      "Refused \"set selections\": \"enable\" " + switchTaken
                          + ", not the value \"yes\"; nothing was changed"},
        TypedLineCase{"SliderValue", "set selections transparency=half",
                      "Refused \"set selections\": \"transparency\" takes a whole number from 0 to 99, not the "
                      "value \"half\"; nothing was changed"},
        TypedLineCase{"NumberForEveryReceiver", "action  selectTypeId=one",
                      "Refused \"action\": \"selectTypeId\" takes a number, not the value \"one\"; nothing was "
                      "changed"},
        TypedLineCase{"MisspeltRuleType", "set modeling ruleType=fil",
                      "Refused \"set modeling\": \"ruleType\" takes one of \"parentChildDistance\", \"siblings\", "
                      "\"siblingsParent\", \"connection\", \"parentChildRelative\", \"fill\", not the value \"fil\"; "
                      "nothing was changed"},
        TypedLineCase{"SurfaceSettingNoNumber", "action modeling probeSize=big",
                      "Refused \"action modeling\": \"probeSize\" takes a number, not the value \"big\"; nothing "
                      "was changed"},
        TypedLineCase{"GoodValueBesideAWrongOne", "set moleculerenderer enableSSAO=false cutPlane=abc",
                      "Refused \"set moleculerenderer\": \"cutPlane\" takes a number, not the value \"abc\"; "
                      "nothing was changed"},
        TypedLineCase{"TwoWrongValuesOneWarning", "set moleculerenderer enableSSAO=flase cutPlane=abc",
                      "Refused \"set moleculerenderer\": \"cutPlane\" takes a number, not the value \"abc\"; "
                      "\"enableSSAO\" " + switchTaken + ", not the value \"flase\"; nothing was changed"}),
    [](const ::testing::TestParamInfo<TypedLineCase>& info) { return std::string(info.param.name); });

// Read leniently these turned the background black, set the seed to 0 and the point size to 1,
// and switched the grid off.
INSTANTIATE_TEST_SUITE_P(
    OtherReceivers, WrongKindGLTest,
    ::testing::Values(
        TypedLineCase{"SceneColourNoColour", "set kestrow backgroundColor=notacolor",
                      "Refused \"set kestrow\": \"backgroundColor\" " + colourTaken
                          + ", not the value \"notacolor\"; nothing was changed"},
        TypedLineCase{"SceneColourAsComponents", "set kestrow backgroundColor=0;0;0",
                      "Refused \"set kestrow\": \"backgroundColor\" " + colourTaken
                          + ", not the value \"0;0;0\"; nothing was changed"},
        TypedLineCase{"SceneColourWithoutValue", "set kestrow backgroundColor",
                      "Refused \"set kestrow\": \"backgroundColor\" " + colourTaken
                          + ", not a bare key; nothing was changed"},
        TypedLineCase{"ScenePointSize", "set kestrow pointsSize=abc",
                      "Refused \"set kestrow\": \"pointsSize\" takes a whole number from 1 to 30, not the value "
                      "\"abc\"; nothing was changed"},
        TypedLineCase{"SceneSwitch", "set kestrow showGrid=maybe",
                      "Refused \"set kestrow\": \"showGrid\" " + switchTaken
                          + ", not the value \"maybe\"; nothing was changed"},
        TypedLineCase{"SceneSwitchWithoutControl", "set kestrow showAllGizmos=maybe",
                      "Refused \"set kestrow\": \"showAllGizmos\" " + switchTaken
                          + ", not the value \"maybe\"; nothing was changed"},
        TypedLineCase{"CurveSeed", "set curvegenerator seed=abc",
                      "Refused \"set curvegenerator\": \"seed\" takes a whole number from 0 to 10000, not the "
                      "value \"abc\"; nothing was changed"},
        TypedLineCase{"CurveRoughness", "set curvegenerator midpointRoughness=rough",
                      "Refused \"set curvegenerator\": \"midpointRoughness\" takes a number, not the value "
                      "\"rough\"; nothing was changed"},
        TypedLineCase{"VisibilitySide", "set selections xPosVisible=maybe",
                      "Refused \"set selections\": \"xPosVisible\" " + switchTaken
                          + ", not the value \"maybe\"; nothing was changed"},
        TypedLineCase{"VisibilitySideWithoutControl", "set selections yPosVisible=2",
                      "Refused \"set selections\": \"yPosVisible\" " + switchTaken
                          + ", not the value \"2\"; nothing was changed"},
        TypedLineCase{"TypeColourNoColour", "set selections typeColor=notacolor",
                      "Refused \"set selections\": \"typeColor\" " + colourTaken
                          + ", not the value \"notacolor\"; nothing was changed"},
        TypedLineCase{"SkeletonBox", "set modeling skeletonParamX=wide",
                      "Refused \"set modeling\": \"skeletonParamX\" takes a number, not the value \"wide\"; "
                      "nothing was changed"},
        TypedLineCase{"LibraryList", "set library modelsCombo=cube",
                      "Refused \"set library\": \"modelsCombo\" takes a word of its list, which is empty, not the "
                      "value \"cube\"; nothing was changed"}),
    [](const ::testing::TestParamInfo<TypedLineCase>& info) { return std::string(info.param.name); });

// Values of the right kind that name nothing the receiver has: a warning that names the key and
// the value, and nothing changes (the library used to answer "Not found!" or say nothing).
INSTANTIATE_TEST_SUITE_P(
    NothingFound, WrongKindGLTest,
    ::testing::Values(
        TypedLineCase{"ModelWithoutName", "action library addModel=",
                      "Library: \"addModel\" found no model named \"\" in the model folder data/modeling/models/; "
                      "nothing was added"},
        TypedLineCase{"UnknownModel", "action library addModel=cell",
                      "Library: \"addModel\" found no model named \"cell\" in the model folder "
                      "data/modeling/models/; nothing was added"},
        TypedLineCase{"UnknownIngredient", "action library addIngredient=1a1f",
                      "Library: \"addIngredient\" found no ingredient named \"1a1f\"; nothing was added"},
        TypedLineCase{"AddingAMissingFile", "action library add=missing/1a1f.pdb",
                      "Library: \"add\" found no file \"missing/1a1f.pdb\"; nothing was added"},
        TypedLineCase{"UnknownSkeletonType", "action library addSkeleton=Cone",
                      "Library: \"addSkeleton\" found no skeleton type \"Cone\"; nothing was added"},
        TypedLineCase{"FirstKeyFindingNothingStopsTheLine", "action library addIngredient=1a1f saveLibrary",
                      "Library: \"addIngredient\" found no ingredient named \"1a1f\"; nothing was added"},
        TypedLineCase{"UnknownRule", "set modeling rules=cone",
                      "modeling: \"rules\" found no rule \"cone\"; the selected rule stays"}),
    [](const ::testing::TestParamInfo<TypedLineCase>& info) { return std::string(info.param.name); });

// A library line typed with "saveLibrary" after a key that finds nothing: the line stops only for
// an unknown ingredient or a model without a name; otherwise the warning is given and the library
// file is written all the same.
struct LibraryLineCase
{
    // The case name, the line to type, the single warning expected, and whether the library file
    // is written anyway.
    const char* name;
    QString typed;
    QString warning;
    bool saved;
};

// gtest prints this when it reports a failing parameter, so only the case name is shown.
void PrintTo(const LibraryLineCase& row, std::ostream* out)
{
    *out << row.name;
}

class LibraryLineGLTest : public KestrowTypedValuesGLTest, public ::testing::WithParamInterface<LibraryLineCase>
{
};

TEST_P(LibraryLineGLTest, RunsTheLaterKeysUnlessTheLineStops)
{
    // The file is reset to an empty JSON array. Any entries found afterwards can then only come
    // from this line's save.
    const QString libraryFile = QStringLiteral("data/modeling/modeling-elements-library.json");
    writeFile(libraryFile, "[]");
    messages.clear();
    typeLine(GetParam().typed);
    // Exactly one warning: the one from the key that found nothing.
    EXPECT_EQ(QStringList{GetParam().warning}, warnings());
    QFile library(libraryFile);
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    const QJsonArray written = QJsonDocument::fromJson(library.readAll()).array();
    // A save writes two entries with this data set; a line that stops leaves the empty array.
    EXPECT_EQ(GetParam().saved ? 2 : 0, written.size());
    // In no case is a model added, whatever the line does after the failing key.
    EXPECT_EQ(0, scene->getRulesManager()->getModels().size());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LibraryLineGLTest,
    ::testing::Values(
        LibraryLineCase{"UnknownModel", "action library addModel=nosuch saveLibrary",
                        "Library: \"addModel\" found no model named \"nosuch\" in the model folder "
                        "data/modeling/models/; nothing was added",
                        true},
        LibraryLineCase{"PathThatIsNoFile", "action library add=missing/1a1f.pdb saveLibrary",
                        "Library: \"add\" found no file \"missing/1a1f.pdb\"; nothing was added", true},
        LibraryLineCase{"ModelWithoutName", "action library addModel= saveLibrary",
                        "Library: \"addModel\" found no model named \"\" in the model folder "
                        "data/modeling/models/; nothing was added",
                        false}),
    [](const ::testing::TestParamInfo<LibraryLineCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Values of the right kind

TEST_F(KestrowTypedValuesGLTest, ColoursTheSceneTakesStillWork)
{
    // A name, the six-digit form, the three-digit form (#00f reads as 0, 0, 1) and a capitalised
    // name must all be taken.
    const struct
    {
        const char* typed;
        QVector4D background;
    } rows[] = {
        {"set kestrow backgroundColor=black", QVector4D(0, 0, 0, 1)},
        {"set kestrow backgroundColor=#ff0000", QVector4D(1, 0, 0, 1)},
        {"set kestrow backgroundColor=#00f", QVector4D(0, 0, 1, 1)},
        {"set kestrow backgroundColor=White", QVector4D(1, 1, 1, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // Cleared for each row, so each row's warning check covers only its own line.
        messages.clear();
        typeLine(row.typed);
        EXPECT_EQ(row.background, scene->getBackgroundColor());
        EXPECT_EQ(QStringList(), warnings());
    }
}

// ---------------------------------------------------------------------------------------------
// What "get" answers, typed back

struct GetCase
{
    const char* name;
    // Puts the key off its start value first.
    QString set;
    // The line whose echoed answer is read.
    QString get;
    // The exact echo expected for the get line.
    QString answer;
};

// gtest prints this for a failing parameter, so only the case name is shown.
void PrintTo(const GetCase& row, std::ostream* out)
{
    *out << row.name;
}

class GetAnswerGLTest : public KestrowTypedValuesGLTest, public ::testing::WithParamInterface<GetCase>
{
};

// The answer used to be empty for a slider and a radio group.
TEST_P(GetAnswerGLTest, AnswersWhatSetTakesAndTypedBackChangesNothing)
{
    // The set line runs first, so the answer tested differs from the start value and cannot pass
    // by chance.
    typeLine(GetParam().set);
    const QString before = state();
    messages.clear();
    typeLine(GetParam().get);
    EXPECT_EQ(GetParam().answer, lastEcho());

    // The third word of the get line is the key: "get selections transparency" gives
    // "transparency".
    const QString key = GetParam().get.section(' ', 2, 2);
    // Every get line here is addressed to selections, so the receiver is fixed in the line typed
    // back.
    typeLine(QStringLiteral("set selections %1=%2").arg(key, lastEcho()));
    // The answer typed back must leave the state as it was after the set line, and raise no
    // warning.
    EXPECT_EQ(before, state());
    EXPECT_EQ(QStringList(), warnings());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GetAnswerGLTest,
    ::testing::Values(GetCase{"Transparency", "set selections transparency=40", "get selections transparency", "40"},
                      GetCase{"Transform", "set selections transform=rotation", "get selections transform", "rotation"},
                      GetCase{"Coordinates", "set selections coordinates=local", "get selections coordinates", "local"},
                      GetCase{"Switch", "set selections enable=false", "get selections enable", "false"}),
    [](const ::testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Echoes typed back

struct ClickCase
{
    // The case name used by gtest and PrintTo.
    const char* name;
    // Optional; run once the fixture is set up.
    std::function<void(KestrowTypedValuesGLTest&)> prepare;
    // The user action that must be echoed.
    std::function<void(KestrowTypedValuesGLTest&)> click;
    // The exact console line the click must leave.
    QString echo;
    // What state() holds after the click: the click's effect.
    QString after;
};

void PrintTo(const ClickCase& row, std::ostream* out)
{
    *out << row.name;
}

class EchoTypedBackGLTest : public KestrowTypedValuesGLTest, public ::testing::WithParamInterface<ClickCase>
{
protected:
    void SetUp() override
    {
        // prepare runs on a set-up scene, and the messages are cleared afterwards so that only the
        // test's own warnings count.
        KestrowTypedValuesGLTest::SetUp();
        if (GetParam().prepare)
            GetParam().prepare(*this);
        messages.clear();
    }
};

TEST_P(EchoTypedBackGLTest, ClickIsEchoed)
{
    // Taken so the test can demand that the click changes something.
    const QString before = state();
    GetParam().click(*this);
    // The echo is the newest Command entry on the console.
    EXPECT_EQ(GetParam().echo, lastEcho());
    EXPECT_EQ(GetParam().after, state());
    // Guards against a case whose expected state equals the start, which would pass without the
    // click doing anything.
    EXPECT_NE(before, state()) << "the click changes something";
    EXPECT_EQ(QStringList(), warnings());
}

TEST_P(EchoTypedBackGLTest, TypedBackDoesWhatTheClickDid)
{
    // Each TEST_P gets a fresh fixture with prepare run, so the echo is typed on the same starting
    // state that the click met.
    typeLine(GetParam().echo);
    EXPECT_EQ(GetParam().after, state());
    EXPECT_EQ(QStringList(), warnings());
}

// The state right after set-up, up to but not including the selected count.
const QString start = "ssao 1/1 occlusionBuffer 0/0 style 2/Don't Render transform 0/translation coordinates 1/global "
                      "selection 1/1 transparency 0 selected ";

// The rules manager's part of the state at start.
const QString modeling = " ruleType 4 probeSize 100";

QString changed(QString from, const QString& part, const QString& to)
{
    // from is taken by value, so appending never alters the shared start. For example,
    // changed(start, "ssao 1/1", "ssao 0/0") is the start state with 0 selected and the modeling
    // part appended, with the ssao pair flipped.
    return from.append("0").append(modeling).replace(part, to);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, EchoTypedBackGLTest,
    ::testing::Values(
        ClickCase{"SsaoCheckBox", nullptr,
                  [](KestrowTypedValuesGLTest& t) { t.rendererForm<QCheckBox>("enableSSAO")->click(); },
                  "set moleculerenderer enableSSAO=\"false\"", changed(start, "ssao 1/1", "ssao 0/0")},
        ClickCase{"CutPlaneSpinBox", nullptr,
                  [](KestrowTypedValuesGLTest& t) {
                      // The spin box is focused first, as the focus helper's comment requires,
                      // then set to 2.
                      auto* box = t.rendererForm<QDoubleSpinBox>("cutPlane");
                      t.focus(box);
                      box->setValue(2.0);
                  },
                  "set moleculerenderer cutPlane=\"2\"", changed(start, "occlusionBuffer 0/0", "occlusionBuffer 1/2")},
        ClickCase{"StyleComboBox", nullptr,
                  [](KestrowTypedValuesGLTest& t) {
                      auto* box = t.rendererForm<QComboBox>("style");
                      // Picks the entry by its shown text. The echo carries that text, "Contours",
                      // not its index.
                      box->setCurrentIndex(box->findText("Contours"));
                  },
                  "set moleculerenderer style=\"Contours\"",
                  changed(start, "style 2/Don't Render", "style 1/Contours")},
        ClickCase{"TransformRadioButton", nullptr,
                  [](KestrowTypedValuesGLTest& t) { t.selectionsPanel<QRadioButton>("rotation")->click(); },
                  "set selections transform=\"rotation\"",
                  changed(start, "transform 0/translation", "transform 1/rotation")},
        ClickCase{"CoordinatesRadioButton", nullptr,
                  [](KestrowTypedValuesGLTest& t) { t.selectionsPanel<QRadioButton>("local")->click(); },
                  "set selections coordinates=\"local\"",
                  changed(start, "coordinates 1/global", "coordinates 0/local")},
        ClickCase{"SelectionCheckBox", nullptr,
                  [](KestrowTypedValuesGLTest& t) { t.selectionsPanel<QCheckBox>("enable")->click(); },
                  "set selections enable=\"false\"", changed(start, "selection 1/1", "selection 0/0")},
        ClickCase{"TransparencySlider", nullptr,
                  [](KestrowTypedValuesGLTest& t) {
                      // The slider is focused before its value changes, for the same reason as the
                      // spin box.
                      auto* slider = t.selectionsPanel<QSlider>("transparency");
                      t.focus(slider);
                      slider->setValue(40);
                  },
                  "set selections transparency=\"40\"", changed(start, "transparency 0", "transparency 40")},
        // Sent to every receiver: the echo has two blanks where the receiver would stand.
        ClickCase{"SelectTypeIdButtonForEveryReceiver",
                  [](KestrowTypedValuesGLTest& t) { t.placeTwoOfTypeIdOne(); },
                  [](KestrowTypedValuesGLTest& t) {
                      // Emits pressed() directly, the signal the button's command is sent on. The
                      // expected state has 2 selected, because the reference element is never
                      // selected.
                      emit t.selectionsPanel<QPushButton>("selectTypeIdAction")->pressed();
                  },
                  "action  selectTypeId=\"1\"", start + "2" + modeling}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

} // namespace
