// The curve generator's form as the receiver "curvegenerator":
//   - the form's controls, the command keys
//   - "set" through the controls' ranges and decimals, "action" in key order
//   - receivers, "list" and "get"
//   - the console's typed lines, the form's own buttons and spin boxes
#include "commands/CommandLineWidget.h"
#include "commands/ICommand.h"
#include "curvegenerator/CurveGenerator.h"
#include "curvegenerator/CurveGeneratorWidget.h"
#include "CurveGeneratorFixture.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Args = QMap<QString, QVariant>;

// Each test gets the generator prepared by CurveGeneratorFixture, a form built by that generator,
// and a spy on the generator's point emissions. The spy's count tells how many generation stages
// ran.
class CurveGeneratorWidgetTest : public CurveGeneratorFixture
{
protected:
    void SetUp() override
    {
        // The base fixture's setup runs before createWidget, so the form is built on the generator
        // as the fixture left it.
        CurveGeneratorFixture::SetUp();
        generator.createWidget();
        // The unique_ptr takes the form returned by getWidget, so the form is deleted with the
        // fixture. The ASSERT stops the test before a null form is used.
        widget.reset(generator.getWidget());
        ASSERT_NE(nullptr, widget);
    }

    // Builds a command with a null sender and hands it straight to processCommand, with no
    // dispatcher in between. It returns the form's answer, which is an invalid QVariant when the
    // form answers nothing.
    QVariant send(const QString& verb, const QString& receiver, const Args& args)
    {
        return widget->processCommand(Command(nullptr, verb, receiver, args));
    }

    // Returns the point vector carried by the index-th recorded curvePointsGenerated signal, taken
    // from that signal's argument 0. The index must be below spy.count().
    QVector<QVector3D> emission(int index) const { return spy.at(index).at(0).value<QVector<QVector3D>>(); }

    std::unique_ptr<CurveGeneratorWidget> widget;
    // Members are built in declaration order, so the spy is connected when the fixture is
    // constructed, before SetUp. Any emission during setup would therefore be counted too.
    QSignalSpy spy{&generator, &CurveGenerator::curvePointsGenerated};
};

} // namespace

TEST_F(CurveGeneratorWidgetTest, ControlsAreNamedByTheirCommandKeys)
{
    const struct {
        const char* name;
        double minimum;
        double maximum;
        double value;
        int decimals; // -1 for integer controls
        const char* label;
    } inputs[] = {
        {"seed", 0, 10000, 8990, -1, "Seed"},
        {"midpointDisplacement", 0, 10, 0.007, 3, "Midpoint Distance"},
        {"midpointRoughness", 0, 99.99, 2.3, 2, "Midpoint Roughness"},
        {"numPointsInterpolation1", 0, 99, 4, -1, "Num Inserted Points (Interpolation) 1"},
        {"numPointsInterpolation2", 0, 99, 6, -1, "Num Inserted Points (Interpolation) 2"},
    };
    // Labels are matched to the input rows by position, so the rows of inputs must follow the
    // numbering label, label_2, label_3 and so on.
    const QStringList labelNames{"label", "label_2", "label_3", "label_4", "label_5"};
    for (int row = 0; row < 5; ++row) {
        const auto& input = inputs[row];
        SCOPED_TRACE(input.name);
        EXPECT_EQ(input.label, widget->findChild<QLabel*>(labelNames[row])->text());
        // A negative decimals value looks up a QSpinBox, and otherwise a QDoubleSpinBox. If the
        // control has the other type, findChild returns null and the ASSERT fails.
        if (input.decimals < 0) {
            auto* spinBox = widget->findChild<QSpinBox*>(input.name);
            ASSERT_NE(nullptr, spinBox);
            EXPECT_EQ(input.minimum, spinBox->minimum());
            EXPECT_EQ(input.maximum, spinBox->maximum());
            EXPECT_EQ(input.value, spinBox->value());
        } else {
            auto* spinBox = widget->findChild<QDoubleSpinBox*>(input.name);
            ASSERT_NE(nullptr, spinBox);
            EXPECT_EQ(input.decimals, spinBox->decimals());
            EXPECT_DOUBLE_EQ(input.minimum, spinBox->minimum());
            EXPECT_DOUBLE_EQ(input.maximum, spinBox->maximum());
            EXPECT_DOUBLE_EQ(input.value, spinBox->value());
        }
    }
    const QStringList buttons{"generateRnaAllAction", "generateRnaBackboneAction", "interpolateBackboneAction",
                              "midpointDisplacementAction", "interpolateDisplacedPointsAction"};
    const QStringList texts{"Generate RNA (All Stages)", "Generate RNA Backbone", "Interpolate Backbone",
                            "Midpoint Displacement", "Interpolate Displaced Points"};
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = widget->findChild<QPushButton*>(buttons[i]);
        ASSERT_NE(nullptr, button) << buttons[i].toStdString();
        EXPECT_EQ(texts[i], button->text());
    }
    EXPECT_EQ(QSize(300, 322), widget->size());
    EXPECT_EQ(300, widget->maximumWidth());
    // The form's name is the receiver string that commands must carry.
    EXPECT_EQ("curvegenerator", widget->getName());
}

TEST_F(CurveGeneratorWidgetTest, FormAndGeneratorStartApart)
{
    // The generator holds 8989 while the seed control shows 8990. The same mismatch holds for
    // 0.005 against 0.007 and for 2 inserted points against 4, so the form does not push its
    // values into the generator at creation.
    EXPECT_EQ(8989, generator.getSeed());
    // "get" answers with the control's value, not with the generator's.
    EXPECT_EQ(QVariant(8990), send("get", "curvegenerator", {{"seed", QVariant()}}));
    EXPECT_FLOAT_EQ(0.005f, generator.getMidpointDistance());
    EXPECT_EQ(2, generator.getNumPointsInsertedA());
}

// Values come as the console types them (text) or as a form sends them (numbers).
TEST_F(CurveGeneratorWidgetTest, SetGivesTheGeneratorWhatTheControlHolds)
{
    // The value is clamped to the control's range and rounded to its decimals before the generator
    // gets it. For example, "20000" becomes 10000 and -3 becomes 0. "1.234" with 2 decimals
    // becomes 1.23, and "0.00049" with 3 decimals rounds to 0. Expected values are written as
    // double(float) because the getters return the float that the generator stores.
    const struct {
        const char* key;
        QVariant value;
        std::function<double(const CurveGenerator&)> read;
        double expected;
    } cases[] = {
        {"seed", "20000", &CurveGenerator::getSeed, 10000},
        {"seed", -3, &CurveGenerator::getSeed, 0},
        {"seed", "1234", &CurveGenerator::getSeed, 1234},
        {"midpointRoughness", "1.234", &CurveGenerator::getRoughness, double(1.23f)},
        {"midpointRoughness", 500.0, &CurveGenerator::getRoughness, double(99.99f)},
        {"midpointDisplacement", "0.01", &CurveGenerator::getMidpointDistance, double(0.01f)},
        {"midpointDisplacement", "11", &CurveGenerator::getMidpointDistance, 10},
        {"midpointDisplacement", "0.00049", &CurveGenerator::getMidpointDistance, 0},
        {"numPointsInterpolation1", "500", &CurveGenerator::getNumPointsInsertedA, 99},
        {"numPointsInterpolation2", 7, &CurveGenerator::getNumPointsInsertedB, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value.toString().toStdString());
        // "set" returns no value, so the QVariant is invalid.
        EXPECT_FALSE(send("set", "curvegenerator", {{c.key, c.value}}).isValid());
        EXPECT_DOUBLE_EQ(c.expected, c.read(generator));
    }
    // No case ran a stage, because "set" only changes settings.
    EXPECT_EQ(0, spy.count());
}

TEST_F(CurveGeneratorWidgetTest, SetWithSeveralKeysAppliesEachAndIgnoresOthers)
{
    // The unknown key is skipped without stopping the two known keys from being applied.
    send("set", "curvegenerator", {{"numPointsInterpolation2", 9}, {"seed", 12}, {"unknown", 5}});
    EXPECT_EQ(9, generator.getNumPointsInsertedB());
    EXPECT_EQ(12, generator.getSeed());
    EXPECT_EQ(2, generator.getNumPointsInsertedA()) << "keys not named leave the generator alone";
}

TEST_F(CurveGeneratorWidgetTest, MidpointDisplacementIsASettingAndAnAction)
{
    send("set", "curvegenerator", {{"midpointDisplacement", 0.01}});
    EXPECT_FLOAT_EQ(0.01f, generator.getMidpointDistance());
    EXPECT_EQ(0, spy.count()) << "a setting runs no stage";

    // Under "action" the same key runs the displacement stage once, and that stage leaves the
    // setting as it was.
    send("action", "curvegenerator", {{"midpointDisplacement", QVariant()}});
    EXPECT_EQ(1, spy.count());
    EXPECT_FLOAT_EQ(0.01f, generator.getMidpointDistance());
}

TEST_F(CurveGeneratorWidgetTest, ActionsRunInKeyOrder)
{
    writeWavePointFile(6, 0.05f);
    // The map orders "generateRnaAll" before "interpolateBackbone": all stages first, then the
    // interpolation of the backbone that they left behind.
    send("action", "curvegenerator", {{"interpolateBackbone", QVariant()}, {"generateRnaAll", QVariant()}});
    // One emission is made for each action. The map iterates in key order, not in the order
    // written in the call.
    ASSERT_EQ(2, spy.count());
    EXPECT_FALSE(emission(0).isEmpty());
    // Interpolating the backbone of 6 wave points gives (6 - 3) * 2 = 6 points.
    EXPECT_EQ((6 - 3) * 2, emission(1).size());
}

TEST_F(CurveGeneratorWidgetTest, EveryActionKeyRunsItsStage)
{
    writeWavePointFile(8, 0.05f);
    const char* keys[] = {"generateRnaBackbone", "interpolateBackbone", "midpointDisplacement",
                          "interpolateDisplacedPoints", "generateRnaAll"};
    const int backboneSize = 8;
    const int interpolatedSize = (8 - 3) * 2;
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        spy.clear();
        // An empty receiver is accepted as an address, and "action" returns no value.
        EXPECT_FALSE(send("action", "", {{key, QVariant()}}).isValid());
        // Each key gives exactly one emission, generateRnaAll included.
        ASSERT_EQ(1, spy.count());
    }
    spy.clear();
    send("action", "curvegenerator", {{"generateRnaBackbone", QVariant()}});
    // The backbone has one point for each of the 8 wave points. The interpolated backbone has (8 -
    // 3) * 2 = 10 points.
    EXPECT_EQ(backboneSize, emission(0).size());
    send("action", "curvegenerator", {{"interpolateBackbone", QVariant()}});
    EXPECT_EQ(interpolatedSize, emission(1).size());
}

TEST_F(CurveGeneratorWidgetTest, OnlyItsOwnOrEveryReceiverIsHandled)
{
    // A command for another receiver changes nothing and answers nothing, and that holds even for
    // "get".
    EXPECT_FALSE(send("set", "moleculerenderer", {{"seed", 5}}).isValid());
    EXPECT_FALSE(send("action", "moleculerenderer", {{"generateRnaAll", QVariant()}}).isValid());
    EXPECT_FALSE(send("get", "moleculerenderer", {{"seed", QVariant()}}).isValid());
    EXPECT_EQ(8989, generator.getSeed());
    EXPECT_EQ(8990, widget->findChild<QSpinBox*>("seed")->value());
    EXPECT_EQ(0, spy.count());

    // An empty receiver counts as every receiver, so both "set" and "get" reach this form.
    send("set", "", {{"seed", 5}});
    EXPECT_EQ(5, generator.getSeed());
    EXPECT_EQ(QVariant(5), send("get", "", {{"seed", QVariant()}}));

    // An unknown verb, or a setting key sent as an action, leaves the generator and the spy
    // unchanged.
    EXPECT_FALSE(send("render", "curvegenerator", {{"seed", 7}}).isValid());
    EXPECT_FALSE(send("action", "curvegenerator", {{"seed", QVariant()}}).isValid());
    EXPECT_EQ(5, generator.getSeed());
    EXPECT_EQ(0, spy.count());
}

TEST_F(CurveGeneratorWidgetTest, ListOnlyWhenAddressed)
{
    // "list" answers only when the receiver is named, not for the empty receiver.
    EXPECT_FALSE(send("list", "", {}).isValid());
    const QStringList lines = send("list", "curvegenerator", {}).toStringList();
    // Nine keys are checked against ten lines. Each key needs only one line that starts with
    // "curvegenerator: key ".
    EXPECT_EQ(10, lines.size()) << lines.join('\n').toStdString();
    for (const char* key : {"seed", "midpointDisplacement", "midpointRoughness", "numPointsInterpolation1",
                            "numPointsInterpolation2", "generateRnaAll", "generateRnaBackbone", "interpolateBackbone",
                            "interpolateDisplacedPoints"})
        EXPECT_FALSE(lines.filter(QString("curvegenerator: %1 ").arg(key)).isEmpty()) << key;
}

// The road from the console: a typed line becomes the command the form receives.
TEST_F(CurveGeneratorWidgetTest, TypedLinesReachTheGenerator)
{
    // The console's sendCommand is wired directly to the form, so it takes the place of a
    // dispatcher.
    CommandLineWidget console(nullptr);
    QObject::connect(&console, &CommandLineWidget::sendCommand, widget.get(),
                     [this](const Command& command) { return widget->processCommand(command); });
    auto* textEdit = console.findChild<QTextEdit*>("textEdit");
    ASSERT_NE(nullptr, textEdit);
    // Simulated keystrokes reach the text edit only once its window is active, so the test fails
    // early if activation never happens.
    console.show();
    console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    const auto typeLine = [&](const QString& line) {
        // Focus is set again before each line, so every line is typed into the text edit.
        textEdit->setFocus();
        QTest::keyClicks(textEdit, line);
        QTest::keyClick(textEdit, Qt::Key_Return);
    };

    // One typed line carries two key=value pairs. Both are clamped and rounded by their controls:
    // 20000 becomes 10000 and 1.234 becomes 1.23.
    typeLine("set curvegenerator seed=20000 midpointRoughness=1.234");
    EXPECT_EQ(10000, generator.getSeed());
    EXPECT_FLOAT_EQ(1.23f, generator.getRoughness());

    // The settings that never ended the displacement before: it now ends, with bounded points.
    writeWavePointFile(12, 0.05f);
    typeLine("set curvegenerator midpointDisplacement=0 midpointRoughness=0 numPointsInterpolation1=99");
    EXPECT_EQ(0.0f, generator.getMidpointDistance());
    EXPECT_EQ(0.0f, generator.getRoughness());
    MessageCapture capture;
    typeLine("action curvegenerator generateRnaAll");
    ASSERT_EQ(1, spy.count());
    const QVector<QVector3D> curve = emission(0);
    EXPECT_FALSE(curve.isEmpty());
    // The upper bound is maximumDisplacedPoints plus (12 - 3) * 99 = 891, with that sum multiplied
    // by 4.
    EXPECT_LE(curve.size(), (CurveGenerator::maximumDisplacedPoints + (12 - 3) * 99) * 4);
}

TEST_F(CurveGeneratorWidgetTest, ButtonsAndFocusedSpinBoxesSendThroughTheWidget)
{
    // Command must be registered as a metatype before QSignalSpy can store it and value<Command>()
    // can read it back.
    qRegisterMetaType<Command>();
    QSignalSpy sent(widget.get(), &CurveGeneratorWidget::sendCommand);
    const struct {
        const char* button;
        const char* key;
    } buttons[] = {
        {"generateRnaAllAction", "generateRnaAll"},
        {"generateRnaBackboneAction", "generateRnaBackbone"},
        {"interpolateBackboneAction", "interpolateBackbone"},
        {"midpointDisplacementAction", "midpointDisplacement"},
        {"interpolateDisplacedPointsAction", "interpolateDisplacedPoints"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        sent.clear();
        // A click sends an "action" command addressed to "curvegenerator". Its only argument is
        // the button's key with a null value.
        widget->findChild<QPushButton*>(b.button)->click();
        ASSERT_EQ(1, sent.count());
        const Command command = sent.at(0).at(0).value<Command>();
        EXPECT_EQ("action", command.command);
        EXPECT_EQ("curvegenerator", command.receiver);
        EXPECT_EQ(QStringList{b.key}, QStringList(command.args.keys()));
        EXPECT_TRUE(command.args.value(b.key).isNull());
        // The sender is compared as a void* after casting to ICommand*. The address of the
        // ICommand base can differ from the form's own address.
        EXPECT_EQ(static_cast<void*>(static_cast<ICommand*>(widget.get())), command.sender);
    }
    EXPECT_EQ(0, spy.count()) << "the buttons only send; the command comes back through the dispatcher";

    widget->show();
    widget->activateWindow();
    // Keyboard focus, which the spin-box part of this test relies on, needs a shown and active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    auto* seed = widget->findChild<QSpinBox*>("seed");
    seed->setFocus();
    ASSERT_TRUE(seed->hasFocus());
    sent.clear();
    // Changing the focused spin box sends one "set" command that carries the new value under the
    // control's key.
    seed->setValue(321);
    ASSERT_EQ(1, sent.count());
    const Command command = sent.at(0).at(0).value<Command>();
    EXPECT_EQ("set", command.command);
    EXPECT_EQ(321, command.args.value("seed").toInt());

    // Feeding the sent command back into processCommand completes the round trip a dispatcher
    // would make.
    widget->processCommand(command);
    EXPECT_EQ(321, generator.getSeed());
}
