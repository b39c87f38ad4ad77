// Form binding: commands sent per control class and focus rule, sync without re-sending, reading
// values, listing, radio groups, colour buttons and dialogs.
#include "commands/GuiHelper.h"
#include "commands/ICommand.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A minimal ICommand that binding uses as the sender and receiver. Its name is a plain public
// field, so a test can change it after binding. Both command methods answer a null QVariant.
class Target : public ICommand
{
public:
    QVariant processCommand(const Command&) override { return QVariant(); }
    QString getName() override { return name; }
    QVariant sendCommand(const Command&) override { return QVariant(); }

    // Each recorded command's receiver carries this name, and so does the prefix of every
    // listCommands line.
    QString name = "kestrow";
};

// The parent takes ownership through Qt's parent-child tree. The object name is the command key
// that binding, sync and listing go by.
template <typename T>
T* add(QWidget* parent, const QString& name)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

// A settings form as the forms of the system are built: controls named after command keys,
// radio buttons in a group box named after the key plus "Group", and nested containers.
struct Form
{
    // The ranges and items set here are what controlKind and listCommands report back: count 0 to
    // 100 and scale 0.5 to 99.99. samples holds number texts, to test sync by text before index.
    // The "empty" combo box has no items. resetAction and actionSave test removing the suffix and
    // the prefix. bgColor and fgColor are the colour buttons. notes exists only to take focus.
    Form()
    {
        root.setObjectName("form");
        count = add<QSpinBox>(&root, "count");
        count->setRange(0, 100);
        scale = add<QDoubleSpinBox>(&root, "scale");
        scale->setRange(0.5, 99.99);
        level = add<QSlider>(&root, "level");
        level->setRange(0, 20);
        enableSSAO = add<QCheckBox>(&root, "enableSSAO");
        mode = add<QComboBox>(&root, "mode");
        mode->addItems({"fast", "slow"});
        samples = add<QComboBox>(&root, "samples");
        samples->addItems({"2", "4", "8", "16"});
        add<QComboBox>(&root, "empty");
        resetAction = add<QPushButton>(&root, "resetAction");
        actionSave = add<QPushButton>(&root, "actionSave");
        shadingGroup = add<QGroupBox>(&root, "shadingGroup");
        flat = add<QRadioButton>(shadingGroup, "flat");
        smooth = add<QRadioButton>(shadingGroup, "smooth");
        fps = add<QLabel>(&root, "fps");
        bgColor = add<QPushButton>(&root, "bgColor");
        fgColor = add<QPushButton>(&root, "fgColor");
        auto* inner = add<QWidget>(&root, "inner");
        nested = add<QCheckBox>(inner, "nested");
        auto* scroll = add<QScrollArea>(&root, "scroll");
        // Created without a parent because QScrollArea::setWidget takes ownership of it below.
        auto* content = new QWidget;
        content->setObjectName("content");
        deep = add<QSpinBox>(content, "deep");
        deep->setRange(0, 99);
        scroll->setWidget(content);
        auto* frame = add<QFrame>(&root, "frame");
        // A check box inside a QFrame. The tests show it is never bound, yet settingKeys and
        // listCommands still include it.
        framed = add<QCheckBox>(frame, "framed");
        notes = add<QLineEdit>(&root, "notes");
    }

    // Held by value, so deleting it deletes every control above. The pointer members do not own
    // anything.
    QWidget root;
    QSpinBox* count;
    QDoubleSpinBox* scale;
    QSlider* level;
    QCheckBox* enableSSAO;
    QComboBox* mode;
    QComboBox* samples;
    QPushButton* resetAction;
    QPushButton* actionSave;
    QGroupBox* shadingGroup;
    QRadioButton* flat;
    QRadioButton* smooth;
    QLabel* fps;
    QPushButton* bgColor;
    QPushButton* fgColor;
    QCheckBox* nested;
    QSpinBox* deep;
    QCheckBox* framed;
    QLineEdit* notes;
};

class GuiHelperTest : public ::testing::Test
{
protected:
    // The window must be shown and active for hasFocus to hold, which the focus-gated spin box and
    // slider cases depend on. The ASSERT stops the test if activation fails.
    void SetUp() override
    {
        // The lambda's context object is helper, so the connection ends when helper is destroyed.
        // The lambda records each command in the order it was emitted.
        QObject::connect(&helper, &GuiHelper::sendCommand, &helper, [this](const Command& command) {
            sent.push_back(command);
            return QVariant();
        });
        form.root.show();
        form.root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.root));
    }

    // The two empty lists mean no widgets and no names are excluded.
    void bind() { helper.bindGui(&target, &form.root, {}, {}); }

    // Focus on a control that sends nothing, as when the value is changed by code.
    void focusElsewhere()
    {
        form.notes->setFocus();
        ASSERT_TRUE(form.notes->hasFocus());
    }

    Target target;
    GuiHelper helper;
    Form form;
    // Each test inspects this list to see what the binding sent and in what order.
    std::vector<Command> sent;
};

// ---------------------------------------------------------------------------------------------
// Binding, one row per control class

struct BindingCase
{
    const char* name;
    std::function<QWidget*(Form&)> control;
    std::function<void(Form&)> change;
    // This is true for spin boxes and sliders, which send only while they have focus, so a value
    // changed by code is not echoed as a command.
    bool onlyWithFocus;
    QString verb;
    QString key;
    QVariant value;
};

void PrintTo(const BindingCase& row, std::ostream* out)
{
    *out << row.name;
}

class GuiHelperBindingTest : public GuiHelperTest, public ::testing::WithParamInterface<BindingCase>
{
};

// For focus-gated rows, the first change happens without focus and must send nothing. The value is
// then moved away unfocused, and the same change is repeated with focus, which must send exactly
// once.
TEST_P(GuiHelperBindingTest, ChangeSendsCommand)
{
    const BindingCase& row = GetParam();
    bind();

    focusElsewhere();
    row.change(form);
    if (row.onlyWithFocus) {
        EXPECT_TRUE(sent.empty()) << "sent without focus";
        // Back to the old value while unfocused, then the same change as the user would make it.
        if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(row.control(form)))
            spinBox->stepDown();
        else
            static_cast<QSlider*>(row.control(form))->setValue(0);
        EXPECT_TRUE(sent.empty());
        row.control(form)->setFocus();
        ASSERT_TRUE(row.control(form)->hasFocus());
        row.change(form);
    }

    // Exactly one command is expected, so a control that sends on both a value signal and an edit
    // signal fails here.
    ASSERT_EQ(1u, sent.size());
    const Command& command = sent.back();
    EXPECT_EQ(row.verb, command.command);
    EXPECT_EQ("kestrow", command.receiver);
    EXPECT_EQ(QStringList({row.key}), command.args.keys());
    const QVariant value = command.args.value(row.key);
    // The type is checked separately because QVariant equality can treat numbers of different
    // types as equal. This pins that a spin box sends a double and a slider an int.
    EXPECT_EQ(row.value.userType(), value.userType()) << value.typeName();
    EXPECT_EQ(row.value, value);
    EXPECT_EQ(&target, command.sender);
}

// A QSpinBox sends its int value as a double (5.0), while a slider sends an int. Buttons send the
// verb "action" with no value, under the name without "Action" or "action". A radio button sends
// its group's name without "Group" as the key and its own name as the value.
INSTANTIATE_TEST_SUITE_P(
    Controls, GuiHelperBindingTest,
    ::testing::Values(
        BindingCase{"SpinBoxSendsDouble", [](Form& f) { return f.count; }, [](Form& f) { f.count->setValue(5); },
                    true, "set", "count", QVariant(5.0)},
        BindingCase{"DoubleSpinBoxSendsDouble", [](Form& f) { return f.scale; },
                    [](Form& f) { f.scale->setValue(2.5); }, true, "set", "scale", QVariant(2.5)},
        BindingCase{"SliderSendsInteger", [](Form& f) { return f.level; }, [](Form& f) { f.level->setValue(7); },
                    true, "set", "level", QVariant(7)},
        BindingCase{"CheckBoxSendsBoolean", [](Form& f) { return f.enableSSAO; },
                    [](Form& f) { f.enableSSAO->setChecked(true); }, false, "set", "enableSSAO", QVariant(true)},
        BindingCase{"ComboBoxSendsItemText", [](Form& f) { return f.mode; },
                    [](Form& f) { f.mode->setCurrentIndex(1); }, false, "set", "mode", QVariant(QString("slow"))},
        BindingCase{"ButtonSendsActionWithoutSuffix", [](Form& f) { return f.resetAction; },
                    [](Form& f) { f.resetAction->click(); }, false, "action", "reset", QVariant()},
        BindingCase{"ButtonSendsActionWithoutPrefix", [](Form& f) { return f.actionSave; },
                    [](Form& f) { f.actionSave->click(); }, false, "action", "Save", QVariant()},
        BindingCase{"RadioButtonSendsGroupKeyAndOwnName", [](Form& f) { return f.smooth; },
                    [](Form& f) { f.smooth->click(); }, false, "set", "shading", QVariant(QString("smooth"))},
        BindingCase{"CheckBoxInPlainWidget", [](Form& f) { return f.nested; },
                    [](Form& f) { f.nested->setChecked(true); }, false, "set", "nested", QVariant(true)},
        BindingCase{"SpinBoxInScrollArea", [](Form& f) { return f.deep; }, [](Form& f) { f.deep->setValue(9); },
                    true, "set", "deep", QVariant(9.0)}),
    [](const ::testing::TestParamInfo<BindingCase>& info) { return std::string(info.param.name); });

// A key press with focus counts as a user change. Up from 0 gives 1, which is sent as 1.0.
TEST_F(GuiHelperTest, SpinBoxStepByKeySendsDouble)
{
    bind();
    form.count->setFocus();
    QTest::keyClick(form.count, Qt::Key_Up);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QVariant(1.0), sent.front().args.value("count"));
}

// The receiver is read when the command is built, not when bindGui runs, so renaming the target
// after binding is reflected.
TEST_F(GuiHelperTest, ReceiverNameIsReadAtTheChange)
{
    bind();
    target.name = "moleculerenderer";
    form.enableSSAO->setChecked(true);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("moleculerenderer", sent.front().receiver);
}

// Checking flat unchecks smooth through the group's exclusivity. Only checked buttons send, so
// there are two commands, not three.
TEST_F(GuiHelperTest, RadioDeselectionSendsNothing)
{
    bind();
    form.smooth->click();
    form.flat->click();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(QVariant(QString("smooth")), sent[0].args.value("shading"));
    EXPECT_EQ(QVariant(QString("flat")), sent[1].args.value("shading"));
}

// Binding reaches controls in plain widgets and in scroll-area content, but not in a QFrame.
TEST_F(GuiHelperTest, ControlsInOtherContainersAreNotBound)
{
    bind();
    form.framed->setChecked(true);
    EXPECT_TRUE(sent.empty());
}

TEST_F(GuiHelperTest, ExcludedWidgetsAndNamesAreNotBound)
{
    // Excluding a group box also excludes its radio buttons, and names are excluded by objectName.
    // The later change to nested shows the rest stay bound.
    helper.bindGui(&target, &form.root, {form.enableSSAO, form.shadingGroup}, {"mode"});
    form.enableSSAO->setChecked(true);
    form.mode->setCurrentIndex(1);
    form.smooth->click();
    EXPECT_TRUE(sent.empty());
    form.nested->setChecked(true);
    EXPECT_EQ(1u, sent.size());
}

// With repeated object names, including the empty one, only the first widget of each name is
// bound. So the two changes that reach the first widgets give exactly two commands.
TEST_F(GuiHelperTest, OnlyTheFirstOfNamesakesIsBound)
{
    QWidget root;
    auto* first = add<QCheckBox>(&root, "twin");
    auto* second = add<QCheckBox>(&root, "twin");
    auto* unnamedFirst = add<QCheckBox>(&root, "");
    auto* unnamedSecond = add<QCheckBox>(&root, "");
    helper.bindGui(&target, &root, {}, {});
    second->setChecked(true);
    unnamedSecond->setChecked(true);
    EXPECT_TRUE(sent.empty());
    first->setChecked(true);
    unnamedFirst->setChecked(true);
    EXPECT_EQ(2u, sent.size());
}

// Each bindGui call adds its own connections, so one change is sent once per binding.
TEST_F(GuiHelperTest, BindingTwiceSendsTwice)
{
    bind();
    bind();
    form.enableSSAO->setChecked(true);
    EXPECT_EQ(2u, sent.size());
}

// ---------------------------------------------------------------------------------------------
// Sync

TEST_F(GuiHelperTest, SyncSendsNothingAlsoInNestedContainers)
{
    bind();
    // Focus is on count, so without suppression its sync would send. After sync, the Up key goes
    // from 9 to 10 and sends 10.0, which shows suppression ends when syncGui returns.
    form.count->setFocus();
    helper.syncGui(&form.root, {{"count", 9},
                                {"scale", 1.5},
                                {"level", 3},
                                {"enableSSAO", true},
                                {"mode", "slow"},
                                {"nested", true},
                                {"deep", 4},
                                {"shading", "smooth"}});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(9, form.count->value());
    EXPECT_EQ(1.5, form.scale->value());
    EXPECT_EQ(3, form.level->value());
    EXPECT_TRUE(form.enableSSAO->isChecked());
    EXPECT_EQ("slow", form.mode->currentText());
    EXPECT_TRUE(form.nested->isChecked());
    EXPECT_EQ(4, form.deep->value());
    EXPECT_TRUE(form.smooth->isChecked());

    // Sending works again once the sync is over.
    QTest::keyClick(form.count, Qt::Key_Up);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QVariant(10.0), sent.front().args.value("count"));
}

// This is the round trip a form sees when its own command comes back as a state update: the texts
// already match, and nothing is sent again.
TEST_F(GuiHelperTest, SyncOfTheFormsOwnEchoSendsNothing)
{
    bind();
    form.mode->setCurrentIndex(1);
    ASSERT_EQ(1u, sent.size());
    helper.syncGui(&form.root, sent.front().args);
    EXPECT_EQ(1u, sent.size());
    EXPECT_EQ("slow", form.mode->currentText());
}

struct ComboCase
{
    const char* name;
    QVariant value;
    QString expectedText;
};

void PrintTo(const ComboCase& row, std::ostream* out)
{
    *out << row.name;
}

class GuiHelperComboTest : public GuiHelperTest, public ::testing::WithParamInterface<ComboCase>
{
};

// The echo of a combo box of numbers carries the item text: it must not be read as an index.
TEST_P(GuiHelperComboTest, SyncSelectsByTextFirstThenIndex)
{
    const ComboCase& row = GetParam();
    bind();
    MessageCapture capture;
    helper.syncGui(&form.root, {{"samples", row.value}});
    EXPECT_EQ(row.expectedText, form.samples->currentText());
    EXPECT_TRUE(sent.empty());
}

// The items are "2", "4", "8" and "16". "8" and the int 4 match item texts. "1" matches no text,
// so it is read as an index and selects "4". "99" and "many" match neither, so the combo stays on
// its initial item "2".
INSTANTIATE_TEST_SUITE_P(Values, GuiHelperComboTest,
                         ::testing::Values(ComboCase{"ItemText", "8", "8"}, ComboCase{"NumberThatIsAnItem", 4, "4"},
                                           ComboCase{"IndexThatIsNoItem", "1", "4"},
                                           ComboCase{"IndexOutOfRange", "99", "2"},
                                           ComboCase{"TextOfNoItem", "many", "2"}),
                         [](const ::testing::TestParamInfo<ComboCase>& info) { return std::string(info.param.name); });

TEST_F(GuiHelperTest, SyncShowsNumbersInLabels)
{
    // The rows show numbers written with four significant digits, and 12345.6 switching to
    // exponent form. Non-numeric text gives "0", true gives "1", and a null value gives an empty
    // label.
    const std::vector<std::pair<QVariant, QString>> rows = {
        {3.14159, "3.142"}, {"abc", "0"}, {true, "1"}, {QVariant(), ""}, {"12345.6", "1.235e+04"}};
    for (const auto& [value, text] : rows) {
        SCOPED_TRACE(value.toString().toStdString());
        helper.syncGui(&form.root, {{"fps", value}});
        EXPECT_EQ(text, form.fps->text());
    }
}

// The value names the radio button to check. Group exclusivity clears the one checked before.
TEST_F(GuiHelperTest, SyncSelectsTheRadioButtonNamedByTheValue)
{
    form.smooth->setChecked(true);
    helper.syncGui(&form.root, {{"shading", "flat"}});
    EXPECT_TRUE(form.flat->isChecked());
    EXPECT_FALSE(form.smooth->isChecked());
}

TEST_F(GuiHelperTest, SyncLeavesUnnamedKeysAlone)
{
    bind();
    // A key naming no control is skipped, and the keys after it are still applied.
    helper.syncGui(&form.root, {{"nothing", 3}, {"count", 2}});
    EXPECT_EQ(2, form.count->value());
    EXPECT_TRUE(sent.empty());
}

// Each colour button takes its own value, also when several are synchronised at once.
TEST_F(GuiHelperTest, SyncColoursColourButtons)
{
    // A colour name is written into the style sheet as #rrggbb, and parseBackgroundColor reads
    // that back as the same colour.
    helper.syncGui(&form.root, {{"bgColor", "red"}, {"fgColor", "#00ff00"}});
    EXPECT_EQ("background-color: #ff0000; border: 1px solid gray;", form.bgColor->styleSheet());
    EXPECT_EQ("background-color: #00ff00; border: 1px solid gray;", form.fgColor->styleSheet());
    EXPECT_EQ(QColor(255, 0, 0), GuiHelper::parseBackgroundColor(form.bgColor->styleSheet()));
}

TEST_F(GuiHelperTest, ParseBackgroundColor)
{
    // When there is no background-color declaration, the result is the fixed colour this row
    // expects. Surrounding spaces and other declarations are skipped, and an unknown name gives an
    // invalid colour.
    EXPECT_EQ(QColor(1, 1, 1, 1), GuiHelper::parseBackgroundColor("border: 1px solid gray;"));
    EXPECT_EQ(QColor(0, 0, 255), GuiHelper::parseBackgroundColor("color: red; background-color:  blue ; x: y"));
    EXPECT_EQ(QColor(0x12, 0x34, 0x56), GuiHelper::parseBackgroundColor("background-color: #123456"));
    EXPECT_FALSE(GuiHelper::parseBackgroundColor("background-color: nocolour;").isValid());
    EXPECT_FALSE(GuiHelper::parseColor("nocolour").isValid());
}

// ---------------------------------------------------------------------------------------------
// Reading and listing

TEST_F(GuiHelperTest, GetReadsTheFirstKeyThatNamesAControl)
{
    // These values are written first so that each read below has something definite to return.
    helper.syncGui(&form.root, {{"count", 9}, {"scale", 1.5}, {"mode", "slow"}, {"enableSSAO", true}, {"nested", true},
                                {"level", 12}, {"shading", "smooth"}});
    using Keys = QMap<QString, QVariant>;
    // QMap orders keys alphabetically, so "aaa" is tried before "count". Keys naming no control,
    // or only a plain widget, are passed over. A group box key itself, or a key naming nothing,
    // gives a null QVariant. A spin box is read back as an int even though binding sends a double.
    const std::vector<std::pair<Keys, QVariant>> rows = {
        {{{"count", {}}}, QVariant(9)},
        {{{"scale", {}}}, QVariant(1.5)},
        {{{"mode", {}}}, QVariant(QString("slow"))},
        {{{"enableSSAO", {}}}, QVariant(true)},
        {{{"flat", {}}}, QVariant(false)},
        // A slider and a radio group answer what their "set" takes.
        {{{"level", {}}}, QVariant(12)},
        {{{"shading", {}}}, QVariant(QString("smooth"))},
        {{{"aaa", {}}, {"count", {}}, {"mode", {}}}, QVariant(9)},
        {{{"inner", {}}, {"nested", {}}}, QVariant(true)},
        {{{"shadingGroup", {}}}, QVariant()},
        {{{"nothing", {}}}, QVariant()},
    };
    for (const auto& [keys, expected] : rows) {
        SCOPED_TRACE(keys.keys().join(",").toStdString());
        const QVariant value = helper.getValueFromGui(&form.root, keys);
        EXPECT_EQ(expected.userType(), value.userType());
        EXPECT_EQ(expected, value);
    }
}

// What syncGui can write into each control is what a typed "set" of its key may carry.
TEST_F(GuiHelperTest, ControlKindIsWhatSyncGuiWrites)
{
    // Each expected text follows the Form constructor: count's range gives 0 to 100, a double spin
    // box is just "a number", and the combo box takes an index while the radio group does not. A
    // button or line edit takes any text.
    const QString colour = CommandValueKind::color().expectation();
    const std::vector<std::pair<const char*, QString>> rows = {
        {"count", "a whole number from 0 to 100"},
        {"scale", "a number"},
        {"level", "a whole number from 0 to 20"},
        {"deep", "a whole number from 0 to 99"},
        {"enableSSAO", "a switch (true or false)"},
        {"mode", "one of \"fast\", \"slow\" (or its number, 0 to 1)"},
        {"shading", "one of \"flat\", \"smooth\""},
        {"bgColor", colour},
        {"resetAction", "any text"},
        {"notes", "any text"},
    };
    for (const auto& [key, expected] : rows) {
        SCOPED_TRACE(key);
        EXPECT_EQ(expected, GuiHelper::controlKind(&form.root, "set", key).expectation());
    }
    EXPECT_EQ("any text", GuiHelper::controlKind(&form.root, "action", "reset").expectation());
}

// The keys of settings are the controls that hold a value: labels, line edits, plain buttons and
// containers are not, and a group box is a radio group only through radio buttons of its own.
TEST_F(GuiHelperTest, SettingKeysAreTheControlsThatHoldAValue)
{
    // holderGroup has no radio buttons of its own, so "holder" is not a key. The nested frontGroup
    // contributes "front" and its button "inside", placed last in the expected list because they
    // are added last.
    auto* holderGroup = add<QGroupBox>(&form.root, "holderGroup");
    add<QRadioButton>(add<QGroupBox>(holderGroup, "frontGroup"), "inside");
    const QStringList expected = {"count", "scale", "level", "enableSSAO", "mode", "samples", "empty", "shading",
                                  "flat", "smooth", "bgColor", "fgColor", "nested", "deep", "framed", "front",
                                  "inside"};
    EXPECT_EQ(expected, GuiHelper::settingKeys(&form.root));

    // namesControl answers the same for "set" and "get". Labels, line edits, plain buttons and
    // group boxes without radio buttons of their own name no control.
    const std::vector<std::pair<const char*, bool>> setRows = {
        {"count", true}, {"shading", true}, {"bgColor", true}, {"fps", false},
        {"notes", false}, {"resetAction", false}, {"shadingGroup", false}, {"holder", false}};
    for (const auto& [key, named] : setRows) {
        SCOPED_TRACE(key);
        EXPECT_EQ(named, GuiHelper::namesControl(&form.root, "set", key));
        EXPECT_EQ(named, GuiHelper::namesControl(&form.root, "get", key));
    }
    EXPECT_TRUE(GuiHelper::namesControl(&form.root, "action", "reset"));
}

// Whatever the controls hold, "get" answers each setting in a form that "set" takes back without
// changing anything or sending: the empty text of a combo box without items and a translucent
// colour included.
TEST_F(GuiHelperTest, EverySettingReadBackAndSetAgainChangesNothing)
{
    bind();
    helper.syncGui(&form.root, {{"count", 9}, {"scale", 1.25}, {"level", 12}, {"mode", "slow"}, {"shading", "smooth"},
                                {"bgColor", "#80336699"}, {"fgColor", "white"}, {"nested", true}, {"deep", 98}});
    // Every key must answer something non-null. The joined "key=value" texts let the states before
    // and after be compared as a whole.
    const auto answers = [this] {
        QStringList texts;
        for (const QString& key : GuiHelper::settingKeys(&form.root)) {
            const QVariant answer = helper.getValueFromGui(&form.root, {{key, QVariant()}});
            EXPECT_FALSE(answer.isNull()) << key.toStdString();
            texts << key + "=" + answer.toString();
        }
        return texts;
    };
    const QStringList before = answers();
    // A translucent colour is read back with its alpha in this form, and the name "white" comes
    // back as #ffffff.
    EXPECT_TRUE(before.contains("bgColor=#80336699"));
    EXPECT_TRUE(before.contains("fgColor=#ffffff"));
    EXPECT_TRUE(before.contains("empty="));

    // The capture must still be empty at the end, so no value that is read back and set again may
    // give rise to a message.
    MessageCapture capture;
    for (const QString& key : GuiHelper::settingKeys(&form.root)) {
        SCOPED_TRACE(key.toStdString());
        // The answer is turned into text as a user would type it. The control's kind must accept
        // that text before it is written back.
        const QString typedBack = helper.getValueFromGui(&form.root, {{key, QVariant()}}).toString();
        EXPECT_TRUE(GuiHelper::controlKind(&form.root, "set", key).accepts(typedBack));
        helper.syncGui(&form.root, {{key, typedBack}});
    }
    EXPECT_EQ(before, answers());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(GuiHelperTest, ListDescribesEveryControl)
{
    // Each line reads "receiver: key [type]", with the range for spin boxes and the items for
    // combo boxes. Radio buttons are listed one by one and colour buttons as actions. resetAction
    // loses its suffix but actionSave is listed whole. The slider, label and line edit do not
    // appear.
    const QList<QString> expected = {
        "kestrow: count [int] [0 - 100]",
        "kestrow: scale [float] [0.5 - 99.99]",
        "kestrow: enableSSAO [bool]",
        "kestrow: mode [int|enum] [fast; slow]",
        "kestrow: samples [int|enum] [2; 4; 8; 16]",
        "kestrow: empty [int|enum] []",
        "kestrow: reset [action]",
        "kestrow: actionSave [action]",
        "kestrow: flat [bool]",
        "kestrow: smooth [bool]",
        "kestrow: bgColor [action]",
        "kestrow: fgColor [action]",
        "kestrow: nested [bool]",
        "kestrow: deep [int] [0 - 99]",
        "kestrow: framed [bool]",
    };
    EXPECT_EQ(expected, helper.listCommands(&target, &form.root));

    QWidget emptyForm;
    EXPECT_TRUE(helper.listCommands(&target, &emptyForm).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Dialogs

TEST_F(GuiHelperTest, ConfirmationAnswersYesOnlyForYes)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* title;
        QMessageBox::StandardButton answer;
        bool confirmed;
        const char* shownText;
    } rows[] = {
        {"default text, yes", "", "Reset", QMessageBox::Yes, true, "Do you really want to perform selected action?"},
        {"own text, no", "Delete?", "", QMessageBox::No, false, "Delete?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting from the opposite of the expected answer shows that the call really assigned
        // it.
        bool confirmed = !row.confirmed;
        ModalScript user;
        user.play([&] { confirmed = helper.confirmation(nullptr, row.text, "details", row.title); },
                  {modal::answerQuestion(row.answer)});
        EXPECT_EQ(row.confirmed, confirmed);
        EXPECT_EQ(QStringList(), user.unexpectedWindows());
        ASSERT_EQ(1u, user.windows().size());
        EXPECT_EQ(row.shownText, user.windows()[0].text);
        EXPECT_EQ(row.title, user.windows()[0].title);
        EXPECT_EQ(QMessageBox::Yes, user.windows()[0].defaultButton);
    }
}

TEST_F(GuiHelperTest, FileDialogsReturnTheSelection)
{
    QTemporaryDir directory;
    QString chosen;
    ModalScript forWriting;
    forWriting.play([&] { chosen = helper.selectFileForWriting("JSON (*.json)"); },
                    {modal::typeNameAndAccept("scene.json", directory.path())});
    EXPECT_EQ(QDir(directory.path()).absoluteFilePath("scene.json"), chosen);

    const QString folder = QDir(directory.path()).absolutePath();
    ModalScript forSaving;
    forSaving.play([&] { chosen = helper.selectDirForSaving(); }, {modal::chooseFolder(folder)});
    // The chosen directory comes back with a trailing slash.
    EXPECT_EQ(folder + "/", chosen);

    ModalScript cancelled;
    cancelled.play([&] { chosen = helper.selectFileForReading("JSON (*.json)"); }, {modal::cancelChooser()});
    // Cancelling gives a null QString, not merely an empty one.
    EXPECT_TRUE(chosen.isNull());

    for (const ModalScript* user : {&forWriting, &forSaving, &cancelled}) {
        EXPECT_EQ(1u, user->stepsTaken());
        EXPECT_EQ(QStringList(), user->unexpectedWindows());
    }
}

struct SaveDialogCall
{
    const char* name;
    std::function<QString(GuiHelper&)> open;
    const char* answered;
};

// A save dialog given a default suffix adds it to a name typed without an extension; the calls
// without one answer the name as typed.
TEST_F(GuiHelperTest, SaveDialogsGiveANameTypedWithoutExtensionTheDefaultSuffix)
{
    const SaveDialogCall calls[] = {
        {"selectFileForWriting", [](GuiHelper& helper) { return helper.selectFileForWriting("Text (*.txt)"); },
         "notes"},
        {"selectFileForWriting with suffix",
         [](GuiHelper& helper) { return helper.selectFileForWriting("Text (*.txt)", "txt"); }, "notes.txt"},
        {"chooseFileDialog",
         [](GuiHelper& helper) { return helper.chooseFileDialog(nullptr, "Save As...", "Text (*.txt)"); }, "notes"},
        {"chooseFileDialog with suffix",
         [](GuiHelper& helper) { return helper.chooseFileDialog(nullptr, "Save As...", "Text (*.txt)", "txt"); },
         "notes.txt"},
    };
    QTemporaryDir directory;
    for (const SaveDialogCall& call : calls) {
        SCOPED_TRACE(call.name);
        // This starts at AcceptOpen, so the check below fails unless the file dialog reports save
        // mode. Windows that are not file dialogs leave it unchanged.
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        const ModalScript::Step typeNotes = modal::typeNameAndAccept("notes", directory.path());
        QString answered;
        ModalScript user;
        user.play([&] { answered = call.open(helper); },
                  {[&](QWidget* modal) {
                      if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                          mode = dialog->acceptMode();
                      typeNotes(modal);
                  }});
        EXPECT_EQ(QStringList(), user.unexpectedWindows());
        EXPECT_EQ(QFileDialog::AcceptSave, mode);
        // Only the calls given "txt" as the default suffix add it to the typed "notes". The others
        // answer the name as typed.
        EXPECT_EQ(QDir(directory.path()).absoluteFilePath(call.answered), answered);
    }
}

} // namespace
