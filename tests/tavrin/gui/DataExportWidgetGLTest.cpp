// The export form as command receiver "export": its answers per verb and receiver, the order of
// its actions, the MRC header written to a file, failed reads that leave the target alone, and
// what its buttons send.
#include "gui/DataExportWidget.h"

#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/ModalScript.h"
#include "support/QtPrinters.h"
#include "tavrin/plugins/loaders/VolumeFileGLFixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Args = QMap<QString, QVariant>;

// Builds the form on the core from CoreGLTest and records every command the form emits through
// sendCommand in `sent`. The recording slot answers with an invalid QVariant.
class DataExportWidgetGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        form = std::make_unique<DataExportWidget>(core.get());
        // The form is also the connection's context, so the slot is dropped together with the
        // form.
        QObject::connect(form.get(), &DataExportWidget::sendCommand, form.get(), [this](const Command& command) {
            sent.push_back(command);
            return QVariant();
        });
    }
    // The form is destroyed here, while the core it was built on is still alive.
    void TearDown() override { form.reset(); }

    // Calls processCommand directly with no sender, bypassing sendCommand, so commands handled
    // this way never appear in `sent`.
    QVariant action(const Args& args) { return form->processCommand(Command(nullptr, "action", "export", args)); }

    // Arguments of one header export: the exportMRCHeader key with a null value, plus source and
    // target paths.
    Args headerExport(const QString& source, const QString& target)
    {
        return Args{{"exportMRCHeader", QVariant()}, {"source", source}, {"target", target}};
    }

    // Writes a small map into the temporary directory: dimensions 2, 3 and 4, hence 24 floats, and
    // one label that the header text must repeat. Returns the file's path.
    QString writeMap(const QString& name = "map.mrc")
    {
        MrcFile map(2, 3, 4, 2);
        map.setRange(0, 7, 3.5f).setFloats(std::vector<float>(24, 1.0f)).setLabel(0, "written by the test");
        return files.write(name, map.bytes());
    }

    // Takes the expected text straight from MRCParser, so header tests compare the form's file
    // with the parser's output rather than with fixed text.
    QString expectedHeader(const QString& source)
    {
        MRCParser parser(core.get());
        return parser.exportHeader(source);
    }

    TemporaryWorkingDirectory files;
    std::unique_ptr<DataExportWidget> form;
    std::vector<Command> sent;
};

// One row per verb. `answers` says whether processCommand returns a valid QVariant. `sizeXAfter`
// is the sizeX spin box afterwards, where 100 is its value when nothing set it.
struct VerbCase
{
    const char* name;
    const char* verb;
    const char* receiver;
    Args args;
    bool answers;
    int sizeXAfter;
};

void PrintTo(const VerbCase& row, std::ostream* out)
{
    *out << row.name;
}

class DataExportWidgetVerbGLTest : public DataExportWidgetGLTest, public ::testing::WithParamInterface<VerbCase>
{
};

// For every verb, the form must not send a command or emit exportDataSig. Only the answer and
// sizeX vary.
TEST_P(DataExportWidgetVerbGLTest, AnswersAndEffectFollowVerbAndReceiver)
{
    const VerbCase& c = GetParam();
    QSignalSpy exported(form.get(), &DataExportWidget::exportDataSig);
    const QVariant answer = form->processCommand(Command(nullptr, c.verb, c.receiver, c.args));
    EXPECT_EQ(c.answers, answer.isValid()) << answer.toString().toStdString();
    EXPECT_EQ(c.sizeXAfter, form->findChild<QSpinBox*>("sizeX")->value());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(0, exported.count());
}

// For example, "set" with an empty receiver changes sizeX to 9, as it does for "export". For
// another receiver, and for "render" or an unknown action, it stays 100.
INSTANTIATE_TEST_SUITE_P(
    Verbs, DataExportWidgetVerbGLTest,
    ::testing::Values(VerbCase{"ListForAll", "list", "", {}, true, 100},
                      VerbCase{"ListForExport", "list", "export", {}, true, 100},
                      VerbCase{"ListForOther", "list", "volumeloader", {}, false, 100},
                      VerbCase{"GetSize", "get", "export", {{"sizeY", QVariant()}}, true, 100},
                      VerbCase{"GetForOther", "get", "volumeloader", {{"sizeY", QVariant()}}, false, 100},
                      VerbCase{"SetSize", "set", "export", {{"sizeX", 7}}, false, 7},
                      VerbCase{"SetForAll", "set", "", {{"sizeX", 9}}, false, 9},
                      VerbCase{"SetForOther", "set", "moleculerenderer", {{"sizeX", 7}}, false, 100},
                      VerbCase{"UnknownAction", "action", "export", {{"exportVolume", 1}}, false, 100},
                      VerbCase{"Render", "render", "export", {{"sizeX", 7}}, false, 100}),
    [](const ::testing::TestParamInfo<VerbCase>& info) { return info.param.name; });

// List lines read "receiver: name [type] [min - max]" for controls and "[action]" for actions.
// "get" with a key returns that spin box value, here 100.
TEST_F(DataExportWidgetGLTest, ListNamesTheBoundControlsAndGetReadsTheForm)
{
    const QStringList lines = form->processCommand(Command(nullptr, "list", "", Args())).toStringList();
    EXPECT_TRUE(lines.contains("export: sizeX [int] [0 - 2048]")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("export: exportData [action]")) << lines.join("\n").toStdString();
    EXPECT_EQ(100, form->processCommand(Command(nullptr, "get", "export", "sizeZ", QVariant())).toInt());
}

// exportData emits its value as the path even when null, which arrives as an empty string. The
// action itself returns no answer.
TEST_F(DataExportWidgetGLTest, ExportDataEmitsTheValueAsPath)
{
    QSignalSpy exported(form.get(), &DataExportWidget::exportDataSig);
    EXPECT_FALSE(action({{"exportData", "volume.raw"}}).isValid());
    EXPECT_FALSE(action({{"exportData", QVariant()}}).isValid());
    ASSERT_EQ(2, exported.count());
    EXPECT_EQ(QString("volume.raw"), exported[0][0].toString());
    EXPECT_EQ(QString(), exported[1][0].toString());
}

// One action carries both exportData and exportMRCHeader. The target is still missing when the
// signal fires, so the data export runs before the header is written.
TEST_F(DataExportWidgetGLTest, ExportDataRunsBeforeTheHeaderIsWritten)
{
    const QString source = writeMap();
    const QString target = files.path("header.txt");
    std::vector<bool> targetExistedAtSignal;
    QObject::connect(form.get(), &DataExportWidget::exportDataSig, form.get(),
                     [&](QString) { targetExistedAtSignal.push_back(QFile::exists(target)); });
    Args args = headerExport(source, target);
    args.insert("exportData", "out.raw");
    action(args);
    ASSERT_EQ(1u, targetExistedAtSignal.size());
    EXPECT_FALSE(targetExistedAtSignal[0]);
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(DataExportWidgetGLTest, HeaderTextOfTheSourceReplacesTheTarget)
{
    const QString source = writeMap();
    // 5000 'x' bytes is longer than the header text, so a write that did not truncate the target
    // would leave x's behind.
    const QString target = files.write("header.txt", QByteArray(5000, 'x'));
    action(headerExport(source, target));
    const QByteArray bytes = files.read("header.txt");
    const QString written = QString::fromUtf8(bytes.constData(), bytes.size());
    EXPECT_EQ(expectedHeader(source), written);
    EXPECT_TRUE(written.contains("map.mrc HEADER"));
    EXPECT_TRUE(written.contains("NX:2"));
    EXPECT_TRUE(written.contains("NZ:4"));
    EXPECT_TRUE(written.contains("LABEL:written by the test"));
    EXPECT_FALSE(written.contains("xxx"));
}

// `create` decides whether the source file is written with `content`. `emptyPath` clears the path
// altogether.
struct FailingSource
{
    const char* name;
    QByteArray content;
    bool create;
    bool emptyPath;
};

void PrintTo(const FailingSource& row, std::ostream* out)
{
    *out << row.name;
}

class DataExportWidgetFailingSourceGLTest : public DataExportWidgetGLTest,
                                            public ::testing::WithParamInterface<FailingSource>
{
};

TEST_P(DataExportWidgetFailingSourceGLTest, LeavesAnExistingTargetUnchangedAndWarns)
{
    // Each failing source must leave the earlier target bytes as they were and log a warning
    // containing "left unchanged".
    const FailingSource& c = GetParam();
    QString source = files.path("source.mrc");
    if (c.create)
        source = files.write("source.mrc", c.content);
    if (c.emptyPath)
        source.clear();
    const QByteArray previous = "previous export\n";
    const QString target = files.write("header.txt", previous);
    MessageCapture messages;
    action(headerExport(source, target));
    EXPECT_EQ(previous, files.read("header.txt"));
    bool warned = false;
    for (const MessageCapture::Message& message : messages.messages())
        warned = warned || (message.type == QtWarningMsg && message.text.contains("left unchanged"));
    EXPECT_TRUE(warned) << messages.texts().join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sources, DataExportWidgetFailingSourceGLTest,
                         ::testing::Values(FailingSource{"Missing", {}, false, false},
                                           FailingSource{"EmptyPath", {}, false, true},
                                           FailingSource{"EmptyFile", {}, true, false},
                                           FailingSource{"ShorterThanAHeader", QByteArray(1023, '\1'), true, false}),
                         [](const ::testing::TestParamInfo<FailingSource>& info) { return info.param.name; });

// No target, then a target in a missing folder: two refusals and two messages. Afterwards the
// directory holds only the source map.
TEST_F(DataExportWidgetGLTest, NoTargetOrAnUnwritableOneWritesNothing)
{
    const QString source = writeMap();
    MessageCapture messages;
    action(Args{{"exportMRCHeader", QVariant()}, {"source", source}});
    const QString inMissingFolder = files.path("no-such-folder/header.txt");
    action(headerExport(source, inMissingFolder));
    EXPECT_FALSE(QFile::exists(inMissingFolder));
    EXPECT_EQ(2, messages.messages().size()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(QStringList{"map.mrc"}, QDir(files.path(".")).entryList(QDir::Files));
}

// Both file choosers are cancelled, yet exactly one action still goes out, with empty source and
// target. The form itself is the sender, seen as ICommand.
TEST_F(DataExportWidgetGLTest, HeaderButtonAsksForBothFilesAndSendsOneAction)
{
    ModalScript user;
    user.play([this] { form->findChild<QPushButton*>("exportMRCHeaderAction")->click(); },
              {modal::cancelChooser(), modal::cancelChooser()});
    EXPECT_EQ(2u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QString("action"), sent[0].command);
    EXPECT_EQ(QString("export"), sent[0].receiver);
    EXPECT_EQ(headerExport("", ""), sent[0].args);
    EXPECT_EQ(static_cast<ICommand*>(form.get()), sent[0].sender);
}

// Cancelling the chooser still sends exportData, with a null value.
TEST_F(DataExportWidgetGLTest, ExportDataButtonSendsTheBoundActionAndNothingMoreWhenCancelled)
{
    ModalScript user;
    user.play([this] { form->findChild<QPushButton*>("exportDataAction")->click(); }, {modal::cancelChooser()});
    EXPECT_EQ(1u, user.stepsTaken());
    EXPECT_EQ(QStringList(), user.unexpectedWindows());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QString("action"), sent[0].command);
    EXPECT_EQ(QString("export"), sent[0].receiver);
    EXPECT_EQ((Args{{"exportData", QVariant()}}), sent[0].args);
}

// setFocus only takes in an active window, so the test waits for activation and asserts focus
// before changing the value. The change then sends one "set" command carrying sizeY.
TEST_F(DataExportWidgetGLTest, FocusedSpinBoxSendsItsSize)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* sizeY = form->findChild<QSpinBox*>("sizeY");
    sizeY->setFocus();
    ASSERT_TRUE(sizeY->hasFocus());
    sizeY->setValue(64);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QString("set"), sent[0].command);
    EXPECT_EQ(QString("export"), sent[0].receiver);
    EXPECT_EQ(64, sent[0].args.value("sizeY").toInt());
}

} // namespace
