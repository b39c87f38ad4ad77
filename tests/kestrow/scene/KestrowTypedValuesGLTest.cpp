// Values typed on the console of the modeling scene: a value that does not read as its key's kind
// (a switch, a number, a word of a list) is refused with one warning and changes nothing, in the
// receivers and in the forms that show them; a line the console echoed for a click, typed back,
// does what the click did, also when the click's command went to every receiver.
#include "KestrowSceneGLFixture.h"

#include "commands/CmdMessage.h"
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "library/ElementsLibrary.h"
#include "panels/SelectionsWidget.h"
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

class KestrowTypedValuesGLTest : public KestrowConsoleSceneGLTest
{
public:
    MoleculeRenderer* renderer() const { return scene->getMoleculeRenderer(); }
    SelectionsManager* selections() const { return scene->getSelectionsManager(); }

    template <typename Control>
    Control* rendererForm(const char* name) const
    {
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
        auto* checkedTransform = selections()->getSelectionsWidget()->findChild<QRadioButton*>("translation");
        for (const char* name : {"rotation", "scale"})
            if (selectionsPanel<QRadioButton>(name)->isChecked())
                checkedTransform = selectionsPanel<QRadioButton>(name);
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

    void typeLine(const QString& line) { console->findChild<QTextEdit*>("textEdit")->insertPlainText(line + "\n"); }

    QStringList warnings() const
    {
        QStringList texts;
        for (const MessageCapture::Message& message : messages.messages())
            if (message.type == QtWarningMsg)
                texts << message.text;
        return texts;
    }

    QString lastEcho() const
    {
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
        for (const char* name : {"first", "second", "second"})
            scene->getElementsLibrary()->processCommand(Command(nullptr, "action", "library", "addIngredient", name));
        // The two placed and the type's reference element, which is never selected.
        ASSERT_EQ(3, scene->getRulesManager()->getProteinsOfType(1).size());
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
    const QString before = state();
    expectWarningOfTypedLine(*console, GetParam(), messages);
    EXPECT_EQ(before, state());
}

const QString switchTaken = "takes a switch (true or false)";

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
                      "Refused \"set selections\": \"transparency\" takes a number, not the value \"half\"; "
                      "nothing was changed"},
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

// ---------------------------------------------------------------------------------------------
// Echoes typed back

struct ClickCase
{
    const char* name;
    std::function<void(KestrowTypedValuesGLTest&)> prepare;
    std::function<void(KestrowTypedValuesGLTest&)> click;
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
        KestrowTypedValuesGLTest::SetUp();
        if (GetParam().prepare)
            GetParam().prepare(*this);
        messages.clear();
    }
};

TEST_P(EchoTypedBackGLTest, ClickIsEchoed)
{
    const QString before = state();
    GetParam().click(*this);
    EXPECT_EQ(GetParam().echo, lastEcho());
    EXPECT_EQ(GetParam().after, state());
    EXPECT_NE(before, state()) << "the click changes something";
    EXPECT_EQ(QStringList(), warnings());
}

TEST_P(EchoTypedBackGLTest, TypedBackDoesWhatTheClickDid)
{
    typeLine(GetParam().echo);
    EXPECT_EQ(GetParam().after, state());
    EXPECT_EQ(QStringList(), warnings());
}

const QString start = "ssao 1/1 occlusionBuffer 0/0 style 2/Don't Render transform 0/translation coordinates 1/global "
                      "selection 1/1 transparency 0 selected ";

const QString modeling = " ruleType 4 probeSize 100";

QString changed(QString from, const QString& part, const QString& to)
{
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
                      auto* box = t.rendererForm<QDoubleSpinBox>("cutPlane");
                      t.focus(box);
                      box->setValue(2.0);
                  },
                  "set moleculerenderer cutPlane=\"2\"", changed(start, "occlusionBuffer 0/0", "occlusionBuffer 1/2")},
        ClickCase{"StyleComboBox", nullptr,
                  [](KestrowTypedValuesGLTest& t) {
                      auto* box = t.rendererForm<QComboBox>("style");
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
                      auto* slider = t.selectionsPanel<QSlider>("transparency");
                      t.focus(slider);
                      slider->setValue(40);
                  },
                  "set selections transparency=\"40\"", changed(start, "transparency 0", "transparency 40")},
        // Sent to every receiver: the echo has two blanks where the receiver would stand.
        ClickCase{"SelectTypeIdButtonForEveryReceiver",
                  [](KestrowTypedValuesGLTest& t) { t.placeTwoOfTypeIdOne(); },
                  [](KestrowTypedValuesGLTest& t) {
                      emit t.selectionsPanel<QPushButton>("selectTypeIdAction")->pressed();
                  },
                  "action  selectTypeId=\"1\"", start + "2" + modeling}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

} // namespace
