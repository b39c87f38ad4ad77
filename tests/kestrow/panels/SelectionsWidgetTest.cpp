// The selections panel without a scene: its starting form, the command each control sends and
// under which focus condition, the commands it mirrors without sending back, the position and
// rotation display in display units, the Remove confirmation and the vector text.
#include "panels/SelectionsWidget.h"

#include "modeling/DisplayUnits.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"
#include "support/SidewaysFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

class SelectionsWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // displayScaleFactor is a global that some tests change; it is saved here and restored in
        // TearDown so later tests see the value it had before.
        savedScaleFactor = displayScaleFactor;
        // Each command the panel emits is appended to sent, and the handler answers with an
        // invalid QVariant.
        QObject::connect(&panel, &SelectionsWidget::sendCommand, [this](const Command& command) {
            sent.append(command);
            return QVariant();
        });
        panel.show();
        // The window must be active or setFocus in focus() does not give the widget focus, and
        // focus decides which controls send.
        QApplication::setActiveWindow(&panel);
    }

    void TearDown() override { displayScaleFactor = savedScaleFactor; }

    template <typename T>
    T* control(const char* name)
    {
        // A missing child fails the test with its object name and yields null, so the caller
        // decides whether to go on.
        T* found = panel.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QDoubleSpinBox* field(const char* name) { return control<QDoubleSpinBox>(name); }

    void focus(QWidget* widget)
    {
        widget->setFocus();
        // Fatal only to this helper: a control that cannot take focus would make the
        // focus-conditioned checks meaningless.
        ASSERT_TRUE(widget->hasFocus());
    }

    QVector3D row(const char* x, const char* y, const char* z)
    {
        // Reads three fields as one vector so a whole row can be compared at once.
        return QVector3D(float(field(x)->value()), float(field(y)->value()), float(field(z)->value()));
    }

    SelectionsWidget panel;
    QList<Command> sent;
    float savedScaleFactor = 0.1f;
};

TEST_F(SelectionsWidgetTest, StartsWithItsDefaultsAndSendsNothing)
{
    // A separate panel with its own counter, so the fixture's panel and its connection play no
    // part in the defaults checked here.
    SelectionsWidget fresh;
    int sentByFresh = 0;
    QObject::connect(&fresh, &SelectionsWidget::sendCommand, [&](const Command&) { return QVariant(++sentByFresh); });

    EXPECT_EQ(fresh.objectName(), QStringLiteral("SelectionsWidget"));
    EXPECT_EQ(fresh.getName(), QStringLiteral("selections"));
    EXPECT_TRUE(fresh.findChild<QCheckBox*>("enable")->isChecked());
    EXPECT_TRUE(fresh.findChild<QRadioButton*>("translation")->isChecked());
    EXPECT_TRUE(fresh.findChild<QRadioButton*>("global")->isChecked());
    EXPECT_EQ(fresh.findChild<QTreeView*>("hierarchy")->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(fresh.findChild<QSlider*>("transparency")->value(), 0);
    EXPECT_EQ(fresh.findChild<QSpinBox*>("typeIdSpin")->value(), 1);
    EXPECT_EQ(fresh.findChild<QSpinBox*>("subdivision")->value(), 200);
    EXPECT_DOUBLE_EQ(fresh.findChild<QDoubleSpinBox*>("probeSize")->value(), 100.0);
    for (const char* name : {"posX", "posY", "posZ", "rotX", "rotY", "rotZ"})
        EXPECT_DOUBLE_EQ(fresh.findChild<QDoubleSpinBox*>(name)->value(), 0.0) << name;
    EXPECT_EQ(sentByFresh, 0);
}

// The surface grid needs at least 3 cells a side and memory bounds it: the field holds the value
// within the range the modeling commands clamp to, and typing sends only the finished number.
TEST_F(SelectionsWidgetTest, SubdivisionFieldMatchesTheSurfaceClamp)
{
    QSpinBox* subdivision = control<QSpinBox>("subdivision");
    EXPECT_EQ(subdivision->minimum(), 3);
    EXPECT_EQ(subdivision->maximum(), 1024);

    focus(subdivision);
    // selectAll makes the typed digits replace the field's value instead of being added to it.
    subdivision->selectAll();
    QTest::keyClicks(subdivision, "300");
    // Typing alone sends nothing; only Return, when editing finishes, sends the completed 300.
    EXPECT_TRUE(sent.isEmpty());
    QTest::keyClick(subdivision, Qt::Key_Return);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().args.value("subdivision"), QVariant(300));
}

TEST_F(SelectionsWidgetTest, ScaleFieldsStayDisabledAtOne)
{
    panel.setScale(QVector3D(2.0f, 2.0f, 2.0f));
    // Both a program-written scale and a mirrored set command reach the fields, but the scale
    // action does not enable them.
    panel.processCommand(Command(nullptr, "set", "selections", "scaleX", 1.5));
    panel.processCommand(Command(nullptr, "action", "selections", "scale", QVariant()));
    for (const char* name : {"scaleX", "scaleY", "scaleZ"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(field(name)->isEnabled());
    }
    // Values written by the program still land in the fields; they are never sent.
    EXPECT_EQ(row("scaleX", "scaleY", "scaleZ"), QVector3D(1.5f, 2.0f, 2.0f));
    EXPECT_TRUE(sent.isEmpty());
}

struct SentCase
{
    // Used as the instance name, so each case's result reads as Controls/.../name.
    const char* name;
    // Drives the control the way a user would; the fixture is passed as its base and cast back
    // where needed.
    std::function<void(SelectionsWidgetTest&)> act;
    const char* verb;
    const char* receiver;
    const char* key;
    // The single argument expected; an invalid QVariant for the plain action buttons.
    QVariant value;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SentCase& row, std::ostream* out)
{
    *out << row.name;
}

// The using declarations make the protected helpers public, so the free click function and the
// case lambdas can call them after casting the fixture back to this class.
class SentCommandTest : public SelectionsWidgetTest, public ::testing::WithParamInterface<SentCase>
{
public:
    using SelectionsWidgetTest::control;
    using SelectionsWidgetTest::field;
    using SelectionsWidgetTest::focus;
};

TEST_P(SentCommandTest, ControlSendsOneCommand)
{
    const SentCase& expected = GetParam();
    // The fixture object really is a SentCommandTest, which is what makes the casts inside the
    // case lambdas valid.
    expected.act(*this);
    ASSERT_EQ(sent.size(), 1);
    const Command& command = sent.last();
    EXPECT_EQ(command.command, QString::fromLatin1(expected.verb));
    EXPECT_EQ(command.receiver, QString::fromLatin1(expected.receiver));
    // Exactly one key is allowed, so a control that sends extra arguments fails here.
    ASSERT_EQ(command.args.keys(), QStringList{QString::fromLatin1(expected.key)});
    const QVariant value = command.args.first();
    EXPECT_EQ(value.isValid(), expected.value.isValid());
    // The type is checked apart from the value so that, for example, an int 300 is not accepted
    // when sent as a double or a string.
    EXPECT_EQ(value.userType(), expected.value.userType());
    EXPECT_EQ(value, expected.value);
    // Commands carry the panel, seen as an ICommand, as their sender.
    EXPECT_EQ(command.sender, static_cast<ICommand*>(&panel));
}

void click(SentCommandTest& test, const char* name)
{
    test.control<QAbstractButton>(name)->click();
}

std::function<void(SelectionsWidgetTest&)> clicking(const char* name)
{
    // The lambda holds the name pointer, which is a string literal and so lives for the whole run.
    return [name](SelectionsWidgetTest& test) { click(static_cast<SentCommandTest&>(test), name); };
}

SentCase buttonCase(const char* button, const char* key)
{
    // Plain buttons send an action to selections with no value at all.
    return {button, clicking(button), "action", "selections", key, QVariant()};
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SentCommandTest,
    ::testing::Values(
        SentCase{"enable", clicking("enable"), "set", "selections", "enable", QVariant(false)},
        buttonCase("clearSceneAction", "clearScene"), buttonCase("copySelectedAction", "copySelected"),
        SentCase{"rotation", clicking("rotation"), "set", "selections", "transform", QVariant(QString("rotation"))},
        SentCase{"scale", clicking("scale"), "set", "selections", "transform", QVariant(QString("scale"))},
        SentCase{"local", clicking("local"), "set", "selections", "coordinates", QVariant(QString("local"))},
        buttonCase("alignYAction", "alignY"), buttonCase("normPosXAction", "normPosX"),
        buttonCase("normNegZAction", "normNegZ"), buttonCase("resetPositionAction", "resetPosition"),
        buttonCase("resetRotationAction", "resetRotation"), buttonCase("measureDistanceAction", "measureDistance"),
        buttonCase("measureAngleAction", "measureAngle"), buttonCase("clearMeasurementsAction", "clearMeasurements"),
        buttonCase("testLeastSquaresAction", "testLeastSquares"),
        SentCase{"transparency",
                 [](SelectionsWidgetTest& test) {
                     auto& self = static_cast<SentCommandTest&>(test);
                     QSlider* slider = self.control<QSlider>("transparency");
                     self.focus(slider);
                     // The slider is focused first; set without focus, as in
                     // FieldsWrittenWithoutFocusSendNothing, it would send nothing.
                     slider->setValue(40);
                 },
                 "set", "selections", "transparency", QVariant(40)},
        SentCase{"positionTyped",
                 [](SelectionsWidgetTest& test) {
                     auto& self = static_cast<SentCommandTest&>(test);
                     // posY is written without focus, so it sends nothing but its value still
                     // appears in the row text, giving y=3.
                     self.field("posY")->setValue(3.0);
                     QDoubleSpinBox* posX = self.field("posX");
                     self.focus(posX);
                     posX->setValue(12.5);
                 },
                 "set", "selections", "position", QVariant(QString("x=12.5;y=3;z=0"))},
        SentCase{"rotationTyped",
                 [](SelectionsWidgetTest& test) {
                     auto& self = static_cast<SentCommandTest&>(test);
                     self.focus(self.field("rotZ"));
                     self.field("rotZ")->setValue(90.0);
                 },
                 "set", "selections", "rotation", QVariant(QString("x=0;y=0;z=90"))},
        SentCase{"subdivision",
                 [](SelectionsWidgetTest& test) {
                     // The surface fields have no focus condition, so setting the value alone
                     // sends it, to the modeling receiver.
                     static_cast<SentCommandTest&>(test).control<QSpinBox>("subdivision")->setValue(300);
                 },
                 "action", "modeling", "subdivision", QVariant(300)},
        SentCase{"probeSize",
                 [](SelectionsWidgetTest& test) {
                     static_cast<SentCommandTest&>(test).field("probeSize")->setValue(50.5);
                 },
                 "action", "modeling", "probeSize", QVariant(50.5)},
        SentCase{"testSurface", clicking("testSurface"), "action", "modeling", "surface", QVariant(QString(""))},
        SentCase{"selectTypeId",
                 [](SelectionsWidgetTest& test) {
                     auto& self = static_cast<SentCommandTest&>(test);
                     // Setting the type id spin sends nothing; the button then sends the spin's
                     // current value, 7, with an empty receiver.
                     self.control<QSpinBox>("typeIdSpin")->setValue(7);
                     click(self, "selectTypeIdAction");
                 },
                 "action", "", "selectTypeId", QVariant(7)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionsWidgetTest, EveryKeystrokeInAPositionFieldSendsTheWholeRow)
{
    field("posY")->setValue(3.0);
    QDoubleSpinBox* posX = field("posX");
    focus(posX);
    posX->selectAll();
    // Each keystroke sends the whole row, so the first command already holds x=1 and the last
    // x=12.5.
    QTest::keyClicks(posX, "12.5");

    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first().args.value("position").toString(), QStringLiteral("x=1;y=3;z=0"));
    EXPECT_EQ(sent.last().args.value("position").toString(), QStringLiteral("x=12.5;y=3;z=0"));
}

TEST_F(SelectionsWidgetTest, FieldsWrittenWithoutFocusSendNothing)
{
    // Program-written values and values set on unfocused controls, slider included, never send.
    panel.setPosition(QVector3D(0.1f, 0.2f, 0.3f));
    panel.setRotation(QVector3D(10.0f, 20.0f, 30.0f));
    field("posX")->setValue(4.0);
    field("rotY")->setValue(5.0);
    control<QSlider>("transparency")->setValue(30);
    EXPECT_TRUE(sent.isEmpty());
}

// Scrolling the panel with the wheel over a number field must neither change it nor send anything;
// the wheel reaches a field only once it has keyboard focus.
TEST_F(SelectionsWidgetTest, WheelChangesOnlyTheFocusedNumberField)
{
    // The list mixes double spin boxes, spin boxes and a slider; each is read through its "value"
    // property so one loop covers all kinds.
    const char* fieldNames[] = {"posX", "posY", "posZ", "rotX", "rotY", "rotZ", "transparency", "typeIdSpin",
                                "subdivision", "probeSize"};
    for (const char* name : fieldNames) {
        SCOPED_TRACE(name);
        QWidget* widget = control<QWidget>(name);
        // StrongFocus means a wheel turn does not give the widget focus, which a wheel focus
        // policy would.
        EXPECT_EQ(Qt::StrongFocus, widget->focusPolicy());
        // Focus is moved to the checkbox so that the field under the wheel does not have it.
        focus(control<QCheckBox>("enable"));
        const QVariant before = widget->property("value");
        const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
        // An angle delta of 120 is one wheel notch.
        QWheelEvent wheel(inside, widget->mapToGlobal(inside.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        EXPECT_FALSE(widget->hasFocus());
        EXPECT_EQ(before, widget->property("value"));
    }
    EXPECT_TRUE(sent.isEmpty());

    QDoubleSpinBox* posX = field("posX");
    focus(posX);
    QWheelEvent wheel(QPointF(5, 5), posX->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(posX, &wheel);
    ASSERT_FALSE(sent.isEmpty()) << "a focused field still takes the wheel";
    // One notch on the focused posX moves it one step, from 0 to 0.01, and the whole row is sent.
    EXPECT_EQ(sent.last().args.value("position").toString(), QStringLiteral("x=0.01;y=0;z=0"));
}

struct DisplayCase
{
    const char* name;
    // Written into the global displayScaleFactor before the position is set.
    float scaleFactor;
    QVector3D position;
    // Values expected in the fields: position times the factor, kept within the fields' range.
    QVector3D shown;
};

void PrintTo(const DisplayCase& row, std::ostream* out)
{
    *out << row.name;
}

class PositionDisplayTest : public SelectionsWidgetTest, public ::testing::WithParamInterface<DisplayCase>
{
};

TEST_P(PositionDisplayTest, PositionIsShownInDisplayUnits)
{
    displayScaleFactor = GetParam().scaleFactor;
    panel.setPosition(GetParam().position);
    const QVector3D shown = row("posX", "posY", "posZ");
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(shown[axis], GetParam().shown[axis], 1e-6) << axis;
}

INSTANTIATE_TEST_SUITE_P(
    Factors, PositionDisplayTest,
    ::testing::Values(DisplayCase{"beforeModel", 0.1f, {0.001f, 0.0f, -0.002f}, {0.0001f, 0.0f, -0.0002f}},
                      DisplayCase{"afterModel", 300.0f, {0.001f, 0.0f, -0.002f}, {0.3f, 0.0f, -0.6f}},
                      DisplayCase{"heldInRange", 300.0f, {10.0f, -10.0f, 0.5f}, {1000.0f, -1000.0f, 150.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionsWidgetTest, FocusedRowIsLeftAloneWhileTheOtherRowRefreshes)
{
    displayScaleFactor = 300.0f;
    // While any position field has focus the whole position row is left alone, not just posY.
    focus(field("posY"));

    panel.setPosition(QVector3D(0.001f, 0.002f, 0.003f));
    // Rotation is shown as given, with no display factor applied.
    panel.setRotation(QVector3D(10.0f, -20.0f, 45.5f));

    EXPECT_EQ(row("posX", "posY", "posZ"), QVector3D());
    EXPECT_EQ(row("rotX", "rotY", "rotZ"), QVector3D(10.0f, -20.0f, 45.5f));

    focus(field("rotX"));
    panel.setPosition(QVector3D(0.001f, 0.0f, 0.0f));
    panel.setRotation(QVector3D(1.0f, 1.0f, 1.0f));
    // Once focus moves to the rotation row the position row refreshes, 0.001 × 300 = 0.3, and the
    // rotation row keeps its old values.
    EXPECT_NEAR(field("posX")->value(), 0.3, 1e-6);
    EXPECT_EQ(row("rotX", "rotY", "rotZ"), QVector3D(10.0f, -20.0f, 45.5f));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SelectionsWidgetTest, MirroredSetCommandsWriteTheFormWithoutSendingBack)
{
    // A set command is applied but answered with an invalid QVariant.
    EXPECT_FALSE(panel.processCommand(Command(nullptr, "set", "selections", "transform", QString("rotation"))).isValid());
    EXPECT_TRUE(control<QRadioButton>("rotation")->isChecked());
    panel.processCommand(Command(nullptr, "set", "selections", "coordinates", QString("local")));
    EXPECT_TRUE(control<QRadioButton>("local")->isChecked());
    panel.processCommand(Command(nullptr, "set", "selections", "enable", false));
    EXPECT_FALSE(control<QCheckBox>("enable")->isChecked());
    // An empty receiver is accepted for transparency.
    panel.processCommand(Command(nullptr, "set", "", "transparency", 40));
    EXPECT_EQ(control<QSlider>("transparency")->value(), 40);
    panel.processCommand(Command(nullptr, "set", "selections", "position", QString("x=1;y=2;z=3")));
    // A mirrored position command does not write the position fields; they stay at zero.
    EXPECT_EQ(row("posX", "posY", "posZ"), QVector3D());
    EXPECT_TRUE(sent.isEmpty());

    // The rotation fields' own command shares its key with the "Rotation" button but is no switch.
    control<QRadioButton>("translation")->setChecked(true);
    panel.processCommand(Command(nullptr, "set", "selections", "rotation", QString("x=90;y=0;z=0")));
    // The rotation fields' command does not check the Rotation button, and its vector is not
    // written to the rotation fields either.
    EXPECT_TRUE(control<QRadioButton>("translation")->isChecked());
    EXPECT_EQ(row("rotX", "rotY", "rotZ"), QVector3D());
    sent.clear();

    // A command for another receiver changes nothing.
    panel.processCommand(Command(nullptr, "set", "modeling", "enable", true));
    EXPECT_FALSE(control<QCheckBox>("enable")->isChecked());

    // The surface fields have no focus condition: a mirrored value is passed on to the engine.
    panel.processCommand(Command(nullptr, "set", "selections", "subdivision", 300));
    EXPECT_EQ(control<QSpinBox>("subdivision")->value(), 300);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().receiver, QStringLiteral("modeling"));
    EXPECT_EQ(sent.first().args.value("subdivision"), QVariant(300));
}

TEST_F(SelectionsWidgetTest, AnswersListAndGetButNoActionOrOtherReceiver)
{
    // A list with an empty receiver returns one line per entry, and each name appears with a space
    // on either side.
    const QStringList lines = panel.processCommand(Command(nullptr, "list", "", "", QVariant())).toStringList();
    for (const char* name : {"enable", "posX", "rotZ", "scaleY", "typeIdSpin", "selectTypeId", "removeSelected",
                             "testSurface", "probeSize", "subdivision", "alignX"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [name](const QString& line) {
            return line.contains(QStringLiteral(" %1 ").arg(name));
        }));
    }
    // A list addressed to another receiver gets no answer.
    EXPECT_EQ(panel.processCommand(Command(nullptr, "list", "modeling", "", QVariant())), QVariant());

    // get returns the field's current value, the default 200 here, and an unknown key gives an
    // invalid answer.
    EXPECT_EQ(panel.processCommand(Command(nullptr, "get", "selections", "subdivision", QVariant())).toInt(), 200);
    EXPECT_FALSE(panel.processCommand(Command(nullptr, "get", "selections", "nothing", QVariant())).isValid());
    // The remove action arriving as a command is not carried out: no answer, no dialog, nothing
    // sent.
    EXPECT_FALSE(panel.processCommand(Command(nullptr, "action", "selections", "removeSelected", QVariant())).isValid());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SelectionsWidgetTest, RemoveSelectedAsksFirstAndSendsOnlyOnYes)
{
    QPushButton* remove = control<QPushButton>("removeSelectedAction");

    ModalScript no;
    // ModalScript clicks Remove and answers the question box that opens with No.
    no.play([remove] { remove->click(); }, {modal::answerQuestion(QMessageBox::No)});
    EXPECT_EQ(no.unexpectedWindows(), QStringList());
    ASSERT_EQ(no.windows().size(), 1u);
    EXPECT_EQ(no.windows()[0].text, QStringLiteral("Do you really want to perform selected action?"));
    EXPECT_TRUE(sent.isEmpty());

    ModalScript yes;
    yes.play([remove] { remove->click(); }, {modal::answerQuestion(QMessageBox::Yes)});
    EXPECT_EQ(yes.unexpectedWindows(), QStringList());
    ASSERT_EQ(yes.windows().size(), 1u);
    EXPECT_FALSE(yes.windows()[0].text.isEmpty());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().command, QStringLiteral("action"));
    // The remove action goes out with an empty receiver, one key, and no value.
    EXPECT_EQ(sent.first().receiver, QString());
    EXPECT_EQ(sent.first().args.keys(), QStringList{"removeSelected"});
    EXPECT_FALSE(sent.first().args.value("removeSelected").isValid());
}

TEST(SelectionsWidgetVectorText, SixSignificantDigits)
{
    // Six significant digits, as in printf %g: 0.0001234567 rounds to 0.000123457; 123456789 needs
    // seven digits so it becomes 1.23457e+08; 1000000 has exponent 6 and becomes 1e+06, while
    // 999999 stays; 0.00001 has exponent −5 and becomes 1e-05, while 0.0001 stays.
    const struct
    {
        QVector3D vector;
        const char* text;
    } cases[] = {
        {{1.5f, -2.0f, 0.0001234567f}, "x=1.5;y=-2;z=0.000123457"},
        {{0.0f, 0.0f, 90.0f}, "x=0;y=0;z=90"},
        {{0.00001f, 123456789.0f, -0.1f}, "x=1e-05;y=1.23457e+08;z=-0.1"},
        {{999999.0f, 1000000.0f, 0.0001f}, "x=999999;y=1e+06;z=0.0001"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(SelectionsWidget::vectorToText(entry.vector), QString::fromLatin1(entry.text));
    }
}

} // namespace

namespace {

// The narrowest column the host gives a side dock beside its smallest view (a 500 pixels wide
// window): the panel must show whole in it.
constexpr int narrowestDockWidth = 300;

// From its minimum width up, every button, field and title of the panel shows whole across it:
// rows wrap and long titles shorten rather than run past the right edge.
TEST(SelectionsWidgetLayoutTest, ShowsWholeAcrossAnyWidthFromItsMinimum)
{
    SelectionsWidget panel;
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // The pending layout is processed before the minimum width is read, so the hint reflects the
    // shown panel.
    QApplication::processEvents();
    const int minimum = panel.minimumSizeHint().width();
    EXPECT_LE(minimum, narrowestDockWidth);
    for (const int width : {minimum, narrowestDockWidth, 372, 600}) {
        SCOPED_TRACE(width);
        // std::max keeps every tried width at or above the panel's minimum.
        panel.resize(std::max(width, minimum), 700);
        QApplication::processEvents();
        // Whatever the helper reports as cut at the side is joined into the failure message.
        const QStringList cut = widgetsCutSideways(&panel);
        EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
        for (QGroupBox* box : panel.findChildren<QGroupBox*>()) {
            SCOPED_TRACE(box->objectName().toStdString());
            // The title's drawn width must be less than the box's width.
            const bool whole = box->fontMetrics().horizontalAdvance(box->title()) < box->width();
            EXPECT_TRUE(whole) << box->title().toStdString();
            // A box with a tooltip is expected to have had its title shortened, so the title must
            // end with the marker character checked here.
            if (!box->toolTip().isEmpty()) {
                EXPECT_TRUE(box->title().endsWith(QChar(0x2026)));
            }
        }
    }
}

} // namespace
