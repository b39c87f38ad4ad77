// The preset editor: placing rows, slider ranges, setValue through the real slider wiring, saving
// (number formats, bare line feeds, refused names), loading (the line table, unreadable files,
// refused names, keys a preset lacks), the blend at 0 and 1, and the presets list with its watcher.
// Every test runs in a fresh working directory holding an empty "presets" folder.
#include "editor/Editor.h"
#include "editor/Value.h"
#include "support/FailingSaveTarget.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Each test builds its own editors, and the only state the helpers share is workDirectory; it is
// constructed before SetUp runs, so relative paths used below, such as "presets/a", land inside
// it.
class EditorTest : public ::testing::Test
{
protected:
    // QDir::mkdir returns false when the folder already exists, so this also stops a test whose
    // working directory does not start out empty.
    void SetUp() override { ASSERT_TRUE(QDir().mkdir(QStringLiteral("presets"))); }

    // An editor with three values on one tab: near plane 0.02, far plane 30, SSAO radius 0.5.
    static std::unique_ptr<Editor> makeEditor()
    {
        // With these scales the sliders start at 2000 (0.02 × 100000), 300 (30 × 10) and 500 (0.5
        // × 1000); farPlane's scale of 10 gives it steps of 0.1, which the setValue and blend
        // tests below work with.
        auto editor = std::make_unique<Editor>();
        editor->addTab(QStringLiteral("View"));
        editor->addGroup(QStringLiteral("Planes"));
        editor->addValue(QStringLiteral("nearPlaneNano"), new Value(QStringLiteral("Near"), 0.02, 0.001, 1.0, 100000.0));
        editor->addValue(QStringLiteral("farPlane"), new Value(QStringLiteral("Far"), 30.0, 1.0, 1000.0, 10.0));
        editor->addValue(QStringLiteral("ssao1radius"), new Value(QStringLiteral("Radius"), 0.5, 0.0, 1.0, 1000.0));
        // Ends the tab page with a spacer after the group, so the page layout holds the group and
        // then that spacer.
        editor->addStretches();
        return editor;
    }

    // Plays the user at the preset name dialog that `save` or `load` opens: the text typed, then OK.
    static ModalScript nameDialog(const std::function<void()>& open, const QString& typed)
    {
        // A modal dialog blocks `open` until it closes, so the answer is handed to play together
        // with `open` rather than given afterwards.
        ModalScript user;
        user.play(open, {modal::typeTextAndAccept(typed)});
        // Both checks sit in the helper so every caller learns when a window beyond the scripted
        // one appeared, or when the name was never asked for.
        EXPECT_EQ(user.unexpectedWindows(), QStringList());
        EXPECT_EQ(user.stepsTaken(), 1u) << "the name was asked for";
        return user;
    }

    // The offscreen platform comments on every dialog it shows; only the editor's lines count.
    static QStringList editorMessages(const MessageCapture& messages)
    {
        // Only tests that count log lines after a dialog use this filter; tests without a dialog
        // read messages.texts() directly.
        QStringList texts;
        for (const QString& text : messages.texts()) {
            if (!text.contains(QStringLiteral("propagateSizeHints")))
                texts << text;
        }
        return texts;
    }

    // Being a member, it is set up before and torn down after every test, and tests read, write
    // and resolve paths through it.
    TemporaryWorkingDirectory workDirectory;
};

// ---- building the panel ------------------------------------------------------------------------

TEST_F(EditorTest, AddValueSetsTheSliderRangeAndPositionWithoutEmitting)
{
    // sliderMin and sliderMax are min and max times scale, truncated towards zero and held inside
    // the int range; position is value times scale, treated the same way.
    struct Case
    {
        const char* name;
        double value, min, max, scale;
        int sliderMin, sliderMax, position;
    };
    // Worked through: 0.00025 × 1e6 = 250, and 1e-7 × 1e6 = 0.1 truncates to 0; -1.25 × 10 = -12.5
    // gives -12, not -13; ±1e300 does not fit an int and stops at its limits.
    const Case cases[] = {
        {"two positions", 0.0, 0.0, 1.0, 1.0, 0, 1, 0},
        {"fine steps", 0.00025, 1e-7, 0.001, 1e6, 0, 1000, 250},
        {"negative truncated towards zero", -1.25, -2.5, 2.5, 10.0, -25, 25, -12},
        {"hostile limits saturate", 0.0, -1e300, 1e300, 1.0, std::numeric_limits<int>::min(),
         std::numeric_limits<int>::max(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor per case keeps getSliders() at exactly one slider, so first() is the one
        // just added.
        Editor editor;
        // The spy exists before addValue, so setting the slider's range and position while adding
        // would be counted if it emitted.
        QSignalSpy changes(&editor, &Editor::valueChanged);
        auto* value = new Value(QStringLiteral("Label"), c.value, c.min, c.max, c.scale);
        editor.addValue(QStringLiteral("key"), value);
        ASSERT_EQ(editor.getSliders().size(), 1);
        QSlider* slider = editor.getSliders().first();
        EXPECT_EQ(value->getSlider(), slider);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(slider->minimum(), c.sliderMin);
        EXPECT_EQ(slider->maximum(), c.sliderMax);
        EXPECT_EQ(slider->value(), c.position);
        // getValue returns the number given to the constructor, not one read back from the slider:
        // -1.25 stays -1.25, although position -12 divided by the scale would be -1.2.
        EXPECT_DOUBLE_EQ(editor.getValue(QStringLiteral("key")), c.value);
        EXPECT_EQ(changes.count(), 0);
    }
}

TEST_F(EditorTest, RowsAndGroupsGoIntoTheMainLayoutUntilATabOrGroupExists)
{
    Editor editor;
    QVBoxLayout* main = editor.getMainLayout();
    ASSERT_EQ(main->count(), 3); // tabs, save button, presets label and list

    // With no tab or group yet, the row is a bare layout appended as the fourth item of the main
    // layout, holding the label and then the slider.
    editor.addValue(QStringLiteral("loose"), new Value(QStringLiteral("Loose"), 0.0, 0.0, 1.0, 1.0));
    ASSERT_EQ(main->count(), 4);
    QLayout* row = main->itemAt(3)->layout();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 2);
    auto* label = qobject_cast<QLabel*>(row->itemAt(0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Loose"));
    EXPECT_EQ(row->itemAt(1)->widget(), editor.getSliders().first());

    // A group added before any tab also goes into the main layout, right after the loose row.
    editor.addGroup(QStringLiteral("Before tabs"));
    ASSERT_EQ(main->count(), 5);
    EXPECT_EQ(main->itemAt(4)->widget(), editor.getGroups().first());

    // From here on, the group goes onto the new tab's page, the value's row goes into that group,
    // and addStretches puts a spacer after the group.
    editor.addTab(QStringLiteral("Rendering"));
    editor.addGroup(QStringLiteral("SSAO"));
    editor.addValue(QStringLiteral("ssao1radius"), new Value(QStringLiteral("Radius"), 0.5, 0.0, 1.0, 1000.0));
    editor.addStretches();

    ASSERT_EQ(editor.getTabPages().size(), 1);
    QWidget* page = editor.getTabPages().first();
    EXPECT_EQ(editor.getTabs()->tabText(0), QStringLiteral("Rendering"));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Rendering"));
    QLayout* pageLayout = page->layout();
    ASSERT_EQ(pageLayout->count(), 2);
    QGroupBox* group = editor.getGroups().last();
    EXPECT_EQ(group->title(), QStringLiteral("SSAO"));
    EXPECT_EQ(pageLayout->itemAt(0)->widget(), group);
    EXPECT_NE(pageLayout->itemAt(1)->spacerItem(), nullptr);
    ASSERT_EQ(group->layout()->count(), 1);
    // Inside a group each row is a widget carrying the label-and-slider layout, unlike the loose
    // row above, which sits in the main layout as a layout of its own.
    QWidget* rowWidget = group->layout()->itemAt(0)->widget();
    ASSERT_NE(rowWidget, nullptr);
    EXPECT_EQ(rowWidget->layout()->itemAt(1)->widget(), editor.getSliders().last());
}

TEST_F(EditorTest, TheEditorDeletesItsValuesAndAValueReplacedUnderItsKey)
{
    auto editor = std::make_unique<Editor>();
    // QPointer turns null when its Value is deleted, which is how the test sees what the editor
    // destroyed.
    QPointer<Value> first = new Value(QStringLiteral("First"), 0.0, 0.0, 1.0, 1.0);
    QPointer<Value> second = new Value(QStringLiteral("Second"), 1.0, 0.0, 1.0, 1.0);
    QPointer<Value> shared = new Value(QStringLiteral("Shared"), 0.0, 0.0, 1.0, 1.0);
    editor->addValue(QStringLiteral("key"), first);
    // Adding under a key already in use deletes the Value held there, so first is gone and the key
    // now reads 1.0 from second.
    editor->addValue(QStringLiteral("key"), second);
    // One Value under two keys; the checks only ask that it is gone once the editor is.
    editor->addValue(QStringLiteral("a"), shared);
    editor->addValue(QStringLiteral("b"), shared);
    EXPECT_TRUE(first.isNull());
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("key")), 1.0);
    // Destroying the editor is what must delete second and shared.
    editor.reset();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(shared.isNull());
}

// ---- reading and moving values -----------------------------------------------------------------

TEST_F(EditorTest, SetValueThroughTheSliderEmitsAndQuantises)
{
    auto editor = makeEditor();
    QSignalSpy changes(editor.get(), &Editor::valueChanged);
    Value* far = editor->getValues().value(QStringLiteral("farPlane"));
    // The value goes through the slider: 42.37 × 10 = 423.7 truncates to position 423, and the
    // editor's slider wiring turns that back into 423 / 10 = 42.3, with one valueChanged.
    far->setValue(42.37);
    EXPECT_EQ(far->getSlider()->value(), 423);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), 42.3);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(EditorTest, SetValueOutsideTheRangeIsLimitedEvenWhenTheSliderStaysPut)
{
    Editor editor;
    // Starts at the maximum, so the slider already sits at its top position, 1.
    auto* value = new Value(QStringLiteral("Flag"), 1.0, 0.0, 1.0, 1.0);
    editor.addValue(QStringLiteral("flag"), value);
    // The spy starts after addValue, so it counts only what setValue causes.
    QSignalSpy changes(&editor, &Editor::valueChanged);
    for (double outside : {1.5, 1e300}) {
        SCOPED_TRACE(outside);
        // Both 1.5 and 1e300 are limited to 1.0 before the position is worked out, giving position
        // 1, where the slider already is; QSlider sends no signal for an unchanged value, so no
        // change is reported.
        value->setValue(outside);
        EXPECT_EQ(value->getSlider()->value(), 1);
        EXPECT_DOUBLE_EQ(editor.getValue(QStringLiteral("flag")), 1.0);
    }
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(EditorTest, GetValueOfAKeyNeverAddedAnswersZeroAndLogs)
{
    auto editor = makeEditor();
    MessageCapture messages;
    // lod0End is never added here; the call still answers 0.0, and the one log line names the key
    // in quotes.
    EXPECT_EQ(editor->getValue(QStringLiteral("lod0End")), 0.0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("\"lod0End\""))) << messages.texts().first().toStdString();
}

// ---- saving ------------------------------------------------------------------------------------

TEST_F(EditorTest, SavedPresetHoldsOneLinePerValueInTheGeneralNumberFormat)
{
    Editor editor;
    // Numbers are saved as stored, not as the slider would read them: 3.88505 × 1000 is position
    // 3885, yet the file holds 3.88505.
    editor.addValue(QStringLiteral("nearPlaneNano"), new Value(QStringLiteral("Near"), 0.01048, 0.0, 1.0, 100000.0));
    editor.addValue(QStringLiteral("ssao1radius"), new Value(QStringLiteral("Radius"), 3.88505, 0.0, 10.0, 1000.0));
    editor.addValue(QStringLiteral("lod0End"), new Value(QStringLiteral("LOD 0"), 100000.0, 0.0, 1e6, 1.0));
    editor.addValue(QStringLiteral("fogStart"), new Value(QStringLiteral("Fog"), 1e-05, 0.0, 1.0, 1e6));
    editor.addValue(QStringLiteral("sceneSize"), new Value(QStringLiteral("Size"), 1e+06, 0.0, 1e7, 0.001));
    editor.addValue(QStringLiteral("offset"), new Value(QStringLiteral("Offset"), -2.5e-07, -1.0, 1.0, 1.0));

    // Saves under the name "a", which lands in presets/a inside the working directory.
    const ModalScript user = nameDialog([&] { editor.savePreset(); }, QStringLiteral("a"));
    ASSERT_EQ(user.windows().size(), 1u);
    EXPECT_EQ(user.windows()[0].title, QStringLiteral("Save Preset"));
    EXPECT_EQ(user.windows()[0].text, QStringLiteral("Preset Name:"));

    const QByteArray content = workDirectory.read(QStringLiteral("presets/a"));
    // Lines end in a bare line feed on every platform: no carriage return anywhere, and one line
    // feed after the last line.
    EXPECT_FALSE(content.contains('\r'));
    ASSERT_TRUE(content.endsWith('\n'));
    // chopped(1) drops the final line feed, so split gives exactly one entry per saved value and
    // no empty one at the end.
    QStringList lines = QString::fromLatin1(content.chopped(1)).split(QLatin1Char('\n'));
    // Only the set of lines is checked, not their order in the file, so both sides are compared
    // sorted.
    lines.sort();
    // The general format keeps up to six significant digits and switches to an exponent for very
    // large or very small numbers: 100000 is written out, while 1000000 becomes 1e+06 and 0.00001
    // becomes 1e-05.
    const QStringList expected = {
        QStringLiteral("fogStart: 1e-05"),   QStringLiteral("lod0End: 100000"),
        QStringLiteral("nearPlaneNano: 0.01048"), QStringLiteral("offset: -2.5e-07"),
        QStringLiteral("sceneSize: 1e+06"),  QStringLiteral("ssao1radius: 3.88505"),
    };
    EXPECT_EQ(lines, expected);

    // The watcher, not the save, puts the new file into the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.getPresetsCombo()->count() == 1; }, 5000));
    EXPECT_EQ(editor.getPresetsCombo()->itemText(0), QStringLiteral("a"));
}

TEST_F(EditorTest, CancelledOrEmptyNameWritesNothing)
{
    auto editor = makeEditor();
    // Two ways to leave the dialog: cancel after typing a name, or confirm an empty name; neither
    // may create a file.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "empty name confirmed" : "cancelled");
        ModalScript user;
        user.play([&] { editor->savePreset(); },
                  {accept ? modal::typeTextAndAccept(QString()) : modal::typeTextAndCancel(QStringLiteral("named"))});
        EXPECT_EQ(user.unexpectedWindows(), QStringList());
        EXPECT_EQ(user.stepsTaken(), 1u);
        // QDir::Hidden makes the check see dot files too, so a file whose name starts with a dot
        // would also count.
        EXPECT_TRUE(QDir(QStringLiteral("presets")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(EditorTest, NamesThatLeaveThePresetsFolderAreRefusedOnSaveAndLoad)
{
    // With presets/sub/inner and outside both present, each refused name points at a real file, so
    // an accepted load would fill the targets and an accepted save would change that file's bytes.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("presets/sub")));
    const QByteArray outsidePreset = "farPlane: 500\n";
    workDirectory.write(QStringLiteral("outside"), outsidePreset);
    workDirectory.write(QStringLiteral("presets/sub/inner"), outsidePreset);
    const QString absolute = workDirectory.path(QStringLiteral("outside"));

    // Parent steps, an absolute path, and a subfolder written with either separator; every one
    // must be refused both on load and on save.
    const QString hostileNames[] = {QStringLiteral("../outside"), absolute, QStringLiteral("sub/inner"),
                                    QStringLiteral("sub\\inner"), QStringLiteral("..")};
    for (const QString& name : hostileNames) {
        SCOPED_TRACE(name.toStdString());
        // A fresh editor per name keeps the targets empty, so any accepted load shows up at the
        // next check.
        auto editor = makeEditor();
        QSignalSpy loaded(editor.get(), &Editor::presetChanged);
        MessageCapture messages;

        editor->loadPresetFromFile(name);
        EXPECT_EQ(loaded.count(), 0);
        EXPECT_TRUE(editor->getTargetValues().isEmpty());

        // Moving farPlane to 77 means an accepted save would write "farPlane: 77", which the byte
        // comparisons that follow would catch.
        editor->getValues().value(QStringLiteral("farPlane"))->setValue(77.0);
        nameDialog([&] { editor->savePreset(); }, name);
        EXPECT_EQ(workDirectory.read(QStringLiteral("outside")), outsidePreset);
        EXPECT_EQ(workDirectory.read(QStringLiteral("presets/sub/inner")), outsidePreset);

        // One line comes from the refused load and one from the refused save.
        const QStringList texts = editorMessages(messages);
        ASSERT_EQ(texts.size(), 2);
        for (const QString& text : texts)
            EXPECT_TRUE(text.contains(QStringLiteral("plain file name"))) << text.toStdString();
    }
    // After all five names, the presets folder holds no file and the working directory still holds
    // only outside, so "../outside" and the absolute path created nothing new either.
    EXPECT_EQ(QDir(QStringLiteral("presets")).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("outside")});
}

TEST_F(EditorTest, SavingIntoAMissingPresetsFolderCreatesAndWatchesIt)
{
    // The save has to make the folder itself, and doing so must produce no log line.
    ASSERT_TRUE(QDir(QStringLiteral("presets")).removeRecursively());
    auto editor = makeEditor();
    MessageCapture messages;
    nameDialog([&] { editor->savePreset(); }, QStringLiteral("a"));
    EXPECT_TRUE(editorMessages(messages).isEmpty()) << editorMessages(messages).join('\n').toStdString();
    EXPECT_FALSE(workDirectory.read(QStringLiteral("presets/a")).isEmpty());
    QComboBox* combo = editor->getPresetsCombo();
    // The entry showing up proves the list follows the folder the save created.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 1; }, 5000));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("a"));
    // The folder made by the save is watched like one that was there from the start.
    workDirectory.write(QStringLiteral("presets/b"), "farPlane: 100\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 2; }, 5000));
}

TEST_F(EditorTest, APresetsFolderThatCannotBeMadeIsLogged)
{
    ASSERT_TRUE(QDir(QStringLiteral("presets")).removeRecursively());
    // A plain file named presets makes the folder impossible to create, and the save reports that
    // in its single log line.
    workDirectory.write(QStringLiteral("presets"), "a file where the folder should be");
    auto editor = makeEditor();
    MessageCapture messages;
    nameDialog([&] { editor->savePreset(); }, QStringLiteral("a"));
    const QStringList texts = editorMessages(messages);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Cannot save preset"))) << texts.first().toStdString();
}

// A save that cannot be written keeps the preset saved before and says so.
class EditorPresetSaveFailureTest : public EditorTest, public ::testing::WithParamInterface<SaveFailure>
{
};

TEST_P(EditorPresetSaveFailureTest, OldPresetStaysAndTheFailureIsLogged)
{
    const QString presetPath = QStringLiteral("presets/a");
    // FailingSaveTarget arranges the failure named by the parameter at presets/a; unavailable() is
    // non-empty when it cannot do so here, and path() may differ from the path asked for.
    const FailingSaveTarget target(GetParam(), presetPath);
    // Skipping keeps the suite runnable where this failure cannot be produced.
    if (!target.unavailable().isEmpty() || target.path() != presetPath)
        GTEST_SKIP() << "the preset target cannot be made to fail here";
    auto editor = makeEditor();
    MessageCapture messages;
    // The name dialog is played inside runSave, so the failure is in place while the editor
    // writes.
    target.runSave([&](const QString&) {
        nameDialog([&] { editor->savePreset(); }, QStringLiteral("a"));
        return true;
    });
    EXPECT_TRUE(target.leftIntact());
    const QStringList texts = editorMessages(messages);
    ASSERT_EQ(texts.size(), 1);
    // The single log line names the preset in quotes.
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Cannot save preset \"a\""))) << texts.first().toStdString();
}

// Each failure kind runs as a test of its own, named through saveFailureName so the output shows
// which one ran.
INSTANTIATE_TEST_SUITE_P(FailingTargets, EditorPresetSaveFailureTest,
                         ::testing::Values(SaveFailure::FullDevice, SaveFailure::ParentIsFile,
                                           SaveFailure::FileSizeLimit),
                         [](const ::testing::TestParamInfo<SaveFailure>& info) {
                             return std::string(saveFailureName(info.param));
                         });

// ---- loading and blending ----------------------------------------------------------------------

TEST_F(EditorTest, LoadingReadsEveryWellFormedLine)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        QHash<QString, double> targets;
        double nearAfter, farAfter, radiusAfter; // after interpolate(1)
        QString log;                             // part of the one expected log line, or empty
    };
    // Worked through: "farPlane:1:2" is split at each colon and the last part, 2, is the number; "
    // farPlane" keeps its blank, matches no value and leaves farPlane at 30; bad, missing,
    // infinite and NaN numbers each become target 0 with one log line; 1e300 stays the target but
    // the blend stops at max, 1000.
    const Case cases[] = {
        {"all keys", "nearPlaneNano: 0.05\nfarPlane: 100\nssao1radius: 0.75\n",
         {{"nearPlaneNano", 0.05}, {"farPlane", 100.0}, {"ssao1radius", 0.75}}, 0.05, 100.0, 0.75, {}},
        {"duplicate key, the later line wins", "nearPlaneNano: 0.02\nnearPlaneNano: 0.03\n",
         {{"nearPlaneNano", 0.03}}, 0.03, 30.0, 0.5, {}},
        {"k:1:2 takes the last part", "farPlane:1:2\n", {{"farPlane", 2.0}}, 0.02, 2.0, 0.5, {}},
        {"leading blank keeps the blank in the key", " farPlane: 5\n", {{" farPlane", 5.0}}, 0.02, 30.0, 0.5, {}},
        {"CRLF line ends", "farPlane: 5\r\nssao1radius: 0.25\r\n", {{"farPlane", 5.0}, {"ssao1radius", 0.25}},
         0.02, 5.0, 0.25, {}},
        {"no final line end", "farPlane: 5", {{"farPlane", 5.0}}, 0.02, 5.0, 0.5, {}},
        {"blank lines are skipped quietly", "\n\nfarPlane: 5\n\n", {{"farPlane", 5.0}}, 0.02, 5.0, 0.5, {}},
        {"line without a colon", "just words\nfarPlane: 5\n", {{"farPlane", 5.0}}, 0.02, 5.0, 0.5,
         QStringLiteral("line 1: no \":\"")},
        // Blending to a target of 0 stops at the value's minimum, 1 for farPlane.
        {"bad number gives the target 0", "farPlane: abc\nssao1radius: 0.25\n",
         {{"farPlane", 0.0}, {"ssao1radius", 0.25}}, 0.02, 1.0, 0.25,
         QStringLiteral("line 1: \"abc\" is not a finite number; target 0.")},
        {"missing number gives the target 0", "farPlane:\n", {{"farPlane", 0.0}}, 0.02, 1.0, 0.5,
         QStringLiteral("line 1: \"\" is not a finite number; target 0.")},
        {"inf gives the target 0", "farPlane: inf\n", {{"farPlane", 0.0}}, 0.02, 1.0, 0.5,
         QStringLiteral("\"inf\" is not a finite number; target 0.")},
        {"nan gives the target 0", "farPlane: nan\n", {{"farPlane", 0.0}}, 0.02, 1.0, 0.5,
         QStringLiteral("\"nan\" is not a finite number; target 0.")},
        {"huge number is limited to max", "farPlane: 1e300\n", {{"farPlane", 1e300}}, 0.02, 1000.0, 0.5, {}},
        {"unknown key plays no part", "lod0End: 7\n", {{"lod0End", 7.0}}, 0.02, 30.0, 0.5, {}},
        {"empty file", "", {}, 0.02, 30.0, 0.5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten for each case and a fresh editor reads it, so no case sees
        // targets or start values left by another.
        workDirectory.write(QStringLiteral("presets/p"), c.file);
        auto editor = makeEditor();
        QSignalSpy loaded(editor.get(), &Editor::presetChanged);
        MessageCapture messages;
        // A bare name is read from the presets folder; presetChanged fires once even for an empty
        // file, whose targets stay empty.
        editor->loadPresetFromFile(QStringLiteral("p"));
        EXPECT_EQ(loaded.count(), 1);
        // Targets hold every well-formed key read, including keys no value uses, such as lod0End.
        EXPECT_EQ(editor->getTargetValues(), c.targets);
        if (c.log.isEmpty()) {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
        } else {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().first().contains(c.log)) << messages.texts().first().toStdString();
        }
        // interpolate(1) moves each value that has a target to it, limited to the value's range;
        // values without a target keep their starting numbers.
        editor->interpolate(1.0);
        EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("nearPlaneNano")), c.nearAfter);
        EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), c.farAfter);
        EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("ssao1radius")), c.radiusAfter);
    }
}

TEST_F(EditorTest, InterpolateBlendsFromTheNumbersAtLoadingToTheFilesNumbers)
{
    workDirectory.write(QStringLiteral("presets/p"), "nearPlaneNano: 0.05\nfarPlane: 100\nssao1radius: 0.75\n");
    auto editor = makeEditor();
    // A number the user moved by hand before loading is where the blend starts.
    editor->getValues().value(QStringLiteral("farPlane"))->setValue(60.0);
    // Start values are taken at this moment: 0.02, 60 and 0.5.
    editor->loadPresetFromFile(QStringLiteral("p"));

    editor->interpolate(1.0);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("nearPlaneNano")), 0.05);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), 100.0);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("ssao1radius")), 0.75);

    // interpolate(0) goes back to those start values, so each call blends from the stored starts,
    // not from the previous call's result.
    editor->interpolate(0.0);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("nearPlaneNano")), 0.02);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), 60.0);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("ssao1radius")), 0.5);

    // Halfway from 60 to 100 is 60 + 0.5 × (100 − 60) = 80, which farPlane's scale of 10 holds
    // exactly as position 800.
    editor->interpolate(0.5);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), 80.0);
}

TEST_F(EditorTest, KeysThePresetLacksKeepTheirCurrentNumber)
{
    workDirectory.write(QStringLiteral("presets/old"), "farPlane: 100\n");
    auto editor = makeEditor();
    editor->loadPresetFromFile(QStringLiteral("old"));
    // The loop ends with t = 1, which is why farPlane's arrival at 100 is checked only after it.
    for (double t : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(t);
        editor->interpolate(t);
        EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("nearPlaneNano")), 0.02);
        EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("ssao1radius")), 0.5);
    }
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), 100.0);
}

TEST_F(EditorTest, InterpolateBeforeAnyLoadChangesNothing)
{
    auto editor = makeEditor();
    QSignalSpy changes(editor.get(), &Editor::valueChanged);
    // Without a load there are neither start values nor targets, so interpolate has nothing to
    // move and sends no signal.
    editor->interpolate(1.0);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("nearPlaneNano")), 0.02);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), 30.0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(EditorTest, APresetThatCannotBeOpenedChangesNothingAndEmitsNothing)
{
    workDirectory.write(QStringLiteral("presets/good"), "nearPlaneNano: 0.05\nfarPlane: 100\n");
    auto editor = makeEditor();
    editor->loadPresetFromFile(QStringLiteral("good"));
    // Copies of the state left by a good load, compared after each failed one.
    const QHash<QString, double> starts = editor->getStartValues();
    const QHash<QString, double> targets = editor->getTargetValues();
    QSignalSpy loaded(editor.get(), &Editor::presetChanged);
    // A folder named like a preset cannot be read as a file, the second way a load can fail
    // besides a missing name.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("presets/folder")));

    for (const QString& name : {QStringLiteral("missing"), QStringLiteral("folder")}) {
        SCOPED_TRACE(name.toStdString());
        MessageCapture messages;
        editor->loadPresetFromFile(name);
        EXPECT_EQ(loaded.count(), 0);
        EXPECT_EQ(editor->getStartValues(), starts);
        EXPECT_EQ(editor->getTargetValues(), targets);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Cannot load preset"))) << messages.texts().first().toStdString();
    }
    // The blend still leads to the good preset's numbers, 0.05 and 100, because its targets
    // survived both failed loads.
    editor->interpolate(1.0);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("nearPlaneNano")), 0.05);
    EXPECT_DOUBLE_EQ(editor->getValue(QStringLiteral("farPlane")), 100.0);
}

TEST_F(EditorTest, AnEmptyNameLoadsNothing)
{
    auto editor = makeEditor();
    QSignalSpy loaded(editor.get(), &Editor::presetChanged);
    // An empty name is dropped before anything is read: no signal, and no start values taken.
    editor->loadPresetFromFile(QString());
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_TRUE(editor->getStartValues().isEmpty());
}

TEST_F(EditorTest, LoadPresetAsksForTheNameAndLoadsIt)
{
    workDirectory.write(QStringLiteral("presets/p"), "farPlane: 100\n");
    auto editor = makeEditor();
    QSignalSpy loaded(editor.get(), &Editor::presetChanged);
    // loadPreset asks through the same kind of dialog as save, with its own title, and then loads
    // the typed name from the presets folder.
    const ModalScript user = nameDialog([&] { editor->loadPreset(); }, QStringLiteral("p"));
    ASSERT_EQ(user.windows().size(), 1u);
    EXPECT_EQ(user.windows()[0].title, QStringLiteral("Load Preset"));
    EXPECT_EQ(user.windows()[0].text, QStringLiteral("Preset Name:"));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(editor->getTargetValues().value(QStringLiteral("farPlane")), 100.0);
}

// ---- the presets list --------------------------------------------------------------------------

TEST_F(EditorTest, PresetsListShowsRegularFilesSortedByCharacterCode)
{
    // An upper and a lower case letter, a dot file and an underscore; by character code they order
    // as ., B, _, a, b.
    for (const char* name : {"b", "B", "a", ".hidden", "_under"})
        workDirectory.write(QStringLiteral("presets/") + QLatin1String(name), "farPlane: 5\n");
    // A folder and a symbolic link inside presets must stay out of the list, which shows regular
    // files only.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("presets/folder")));
    ASSERT_TRUE(QFile::link(QStringLiteral("a"), QStringLiteral("presets/link")));

    // The list is filled while the editor is built, before any watcher notice arrives.
    Editor editor;
    QComboBox* combo = editor.getPresetsCombo();
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        shown << combo->itemText(i);
        // Entries carry text only, with no item data.
        EXPECT_FALSE(combo->itemData(i).isValid());
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral(".hidden"), QStringLiteral("B"), QStringLiteral("_under"),
                                  QStringLiteral("a"), QStringLiteral("b")}));
    // The first entry becomes the current one.
    EXPECT_EQ(combo->currentText(), QStringLiteral(".hidden"));
}

TEST_F(EditorTest, TheWatcherRefreshesTheListAndChoosingAnItemLoadsIt)
{
    auto editor = makeEditor();
    QComboBox* combo = editor->getPresetsCombo();
    // The presets folder starts empty, so the list does too.
    EXPECT_EQ(combo->count(), 0);

    workDirectory.write(QStringLiteral("presets/fresh"), "farPlane: 100\n");
    // Writing a file into the watched folder is enough; the list updates through the event loop,
    // which qWaitFor keeps running for up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 1; }, 5000));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("fresh"));

    QSignalSpy loaded(editor.get(), &Editor::presetChanged);
    // Emitting textActivated by hand stands for the user picking the entry, which loads the preset
    // of that name.
    emit combo->textActivated(combo->itemText(0));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(editor->getTargetValues().value(QStringLiteral("farPlane")), 100.0);

    // Removing the file empties the list again through the same watcher.
    ASSERT_TRUE(QFile::remove(QStringLiteral("presets/fresh")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->count() == 0; }, 5000));
}

TEST_F(EditorTest, AMissingPresetsFolderLeavesTheListEmpty)
{
    // Without the folder the editor still builds, with an empty list and no log line; only a save
    // makes the folder.
    ASSERT_TRUE(QDir(QStringLiteral("presets")).removeRecursively());
    MessageCapture messages;
    Editor editor;
    EXPECT_EQ(editor.getPresetsCombo()->count(), 0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

}
