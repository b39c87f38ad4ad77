// The dispatcher: dispatch order and merged answers, echo, receivers that go away, commands from
// worker threads, and the message handler's console entries and log lines.
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "core/Tavrin.h"
#include "gui/DataExportWidget.h"
#include "plugins/loaders/VolumeLoaderWidget.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/MoleculeRendererWidget.h"
#include "support/FileSizeCeiling.h"
#include "support/FailingSaveTarget.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/StandardErrorCapture.h"
#include "support/TypedLineCase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

using Args = QMap<QString, QVariant>;
using Lines = QList<QString>;

// Wraps the texts as a QVariant holding Lines, the list answer the dispatch tables expect to be
// merged.
QVariant lines(const Lines& texts)
{
    return QVariant::fromValue(texts);
}

// A component driven by commands, as the forms and models of the system are.
class Receiver : public QObject, public ICommand
{
    Q_OBJECT
public:
    // The label is given by addReceiver as name plus registration index, so the shared journal
    // shows which receiver was asked and when.
    Receiver(const QString& name, const QString& label, std::vector<QString>* journal, const QVariant& answer)
        : name(name)
        , label(label)
        , journal(journal)
        , answer(answer)
    {
    }

    QVariant processCommand(const Command& command) override
    {
        // Journaled before onCommand runs, so a receiver whose hook throws is still recorded as
        // asked.
        journal->push_back(label);
        received.push_back(command);
        // Kept so a test can check on which thread the dispatcher called it.
        threads.push_back(QThread::currentThread());
        if (onCommand)
            onCommand(command);
        return answer;
    }
    QString getName() override { return name; }

    QString name;
    QString label;
    std::vector<QString>* journal;
    QVariant answer;
    // Optional hook run inside processCommand, during the dispatch; tests use it to register,
    // destroy or throw mid-dispatch.
    std::function<void(const Command&)> onCommand;
    std::vector<Command> received;
    std::vector<QThread*> threads;

signals:
    // A Qt signal: emitting it sends the command through the dispatcher, and the emit returns the
    // dispatcher's answer.
    QVariant sendCommand(const Command& command);
};

// A receiver that is no Qt object: it is asked, but nothing it sends can be connected.
class PlainReceiver : public ICommand
{
public:
    QVariant processCommand(const Command&) override
    {
        ++asked;
        return QVariant();
    }
    QString getName() override { return "plain"; }
    // An ordinary override, not a signal, so there is nothing for the dispatcher to connect to.
    QVariant sendCommand(const Command&) override { return QVariant(); }
    int asked = 0;
};

class CommandLineGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared GL context is made current before the core is built on it.
        GLTestContext::makeCurrent();
        core = std::make_unique<Tavrin>(GLTestContext::context());
        commandLine = std::make_unique<CommandLine>(core.get());
        // Before init getWidget gives nullptr, so init must come before the console is taken.
        commandLine->init();
        console.reset(commandLine->getWidget());
        ASSERT_NE(nullptr, console);
    }

    void TearDown() override
    {
        // Receivers are destroyed while the dispatcher still exists, and the console only after
        // the dispatcher that made it.
        receivers.clear();
        commandLine.reset();
        console.reset();
        core.reset();
    }

    Receiver* addReceiver(const QString& name, const QVariant& answer = QVariant())
    {
        // The label counts earlier receivers: the third receiver, if named "a", gets "a2", which
        // is how the tables spell the expected journal.
        const QString label = name + QString::number(receivers.size());
        receivers.push_back(std::make_unique<Receiver>(name, label, &journal, answer));
        commandLine->registerICommand(receivers.back().get());
        return receivers.back().get();
    }

    std::vector<QString> consoleMessages() const
    {
        std::vector<QString> messages;
        for (const CmdMessage& entry : console->filteredMessages())
            messages.push_back(entry.message);
        return messages;
    }

    std::unique_ptr<Tavrin> core;
    std::unique_ptr<CommandLineWidget> console;
    std::unique_ptr<CommandLine> commandLine;
    std::vector<std::unique_ptr<Receiver>> receivers;
    std::vector<QString> journal;
};

void expectSameAnswer(const QVariant& expected, const QVariant& actual)
{
    // The user type is asserted first, so a Lines answer never equals a QStringList answer by
    // conversion; Lines values are compared after extraction, others with QVariant's ==.
    ASSERT_EQ(expected.userType(), actual.userType()) << actual.typeName();
    if (expected.userType() == qMetaTypeId<Lines>())
        EXPECT_EQ(expected.value<Lines>(), actual.value<Lines>());
    else
        EXPECT_EQ(expected, actual);
}

// ---------------------------------------------------------------------------------------------
// Dispatch table

struct DispatchCase
{
    const char* name;
    // Name and answer of each receiver, registered in this order, so the i-th gets the label name
    // plus i.
    std::vector<std::pair<QString, QVariant>> registered;
    // The receiver named in the command; empty addresses every receiver.
    QString addressed;
    // Labels in the exact order the receivers must be asked.
    std::vector<QString> expectedAsked;
    QVariant expectedAnswer;
};

void PrintTo(const DispatchCase& row, std::ostream* out)
{
    *out << row.name;
}

class CommandLineDispatchGLTest : public CommandLineGLTest, public ::testing::WithParamInterface<DispatchCase>
{
};

TEST_P(CommandLineDispatchGLTest, AsksReceiversInOrderAndMergesAnswers)
{
    const DispatchCase& row = GetParam();
    for (const auto& [name, answer] : row.registered)
        addReceiver(name, answer);

    // The command has no sender, so only the registered receivers are asked.
    const QVariant answer = commandLine->sendCommand(Command(nullptr, "list", row.addressed, Args()));

    EXPECT_EQ(row.expectedAsked, journal);
    expectSameAnswer(row.expectedAnswer, answer);
}

// Registered as b0, a1, c2, a3: the name order differs from the registration order, and c answers
// null.
const std::vector<std::pair<QString, QVariant>> mixedReceivers = {
    {"b", lines({"b0"})}, {"a", lines({"a1"})}, {"c", QVariant()}, {"a", lines({"a3x", "a3y"})}};

// For the first row all names are asked ascending, same names in registration order: a1, a3, b0,
// c2; list answers concatenate to a1, a3x, a3y, b0 and c's null adds nothing. A non-list answer
// ("stop", 7) or an empty list ends the dispatch and is the answer, a QStringList answer is not
// merged, and when no receiver answers the result is an empty QStringList.
INSTANTIATE_TEST_SUITE_P(
    Answers, CommandLineDispatchGLTest,
    ::testing::Values(
        DispatchCase{"EmptyReceiverAsksAllNamesAscendingThenInRegistrationOrder", mixedReceivers, "",
                     {"a1", "a3", "b0", "c2"}, QStringList({"a1", "a3x", "a3y", "b0"})},
        DispatchCase{"NamedReceiverAsksOnlyThatName", mixedReceivers, "a", {"a1", "a3"},
                     QStringList({"a1", "a3x", "a3y"})},
        DispatchCase{"FirstNonListAnswerEndsDispatch",
                     {{"a", lines({"x"})}, {"b", QString("stop")}, {"c", lines({"y"})}}, "", {"a0", "b1"},
                     QString("stop")},
        DispatchCase{"FirstNonNullValueIsTheAnswer", {{"f", QVariant()}, {"f", 7}, {"f", 8}}, "f", {"f0", "f1"},
                     QVariant(7)},
        DispatchCase{"EmptyListAnswerEndsDispatch", {{"a", lines({})}, {"b", lines({"y"})}}, "", {"a0"}, lines({})},
        DispatchCase{"StringListAnswerIsNotMerged", {{"a", QStringList({"x"})}, {"b", lines({"y"})}}, "", {"a0"},
                     QStringList({"x"})},
        DispatchCase{"UnknownNameGivesEmptyStringList", {{"a", lines({"x"})}}, "nobody", {}, QStringList()},
        DispatchCase{"NamesAreCaseSensitive", {{"kestrow", lines({"x"})}}, "Kestrow", {}, QStringList()},
        DispatchCase{"OnlyNullAnswersGiveEmptyStringList", {{"a", QVariant()}, {"b", QVariant()}}, "", {"a0", "b1"},
                     QStringList()}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineGLTest, NameIsCommandline)
{
    EXPECT_EQ("commandline", commandLine->getName());
}

TEST_F(CommandLineGLTest, SenderReceivesItsOwnCommandAndTheAnswer)
{
    Receiver* form = addReceiver("kestrow", lines({"kestrow: x [bool]"}));
    // The emitting form is itself asked, and the merged answer comes back as a QStringList though
    // the form answered Lines.
    const QVariant answer = emit form->sendCommand(Command(form, "list", "kestrow", Args()));
    expectSameAnswer(QStringList({"kestrow: x [bool]"}), answer);
    ASSERT_EQ(1u, form->received.size());
    EXPECT_EQ("list", form->received.front().command);
    EXPECT_EQ(form, form->received.front().sender);
}

TEST_F(CommandLineGLTest, ReceiverRegisteredTwiceIsAskedTwiceAndDispatchesTwice)
{
    Receiver* form = addReceiver("kestrow");
    commandLine->registerICommand(form);
    // Two registrations of one object: asked twice.
    commandLine->sendCommand(Command(nullptr, "set", "k", 1));
    EXPECT_EQ(2u, form->received.size());
    // From 2 to 6: the signal is connected once per registration, and each of the two deliveries
    // asks both registrations, 2 x 2 = 4 more.
    emit form->sendCommand(Command(form, "set", "k", 1));
    EXPECT_EQ(6u, form->received.size());
}

TEST_F(CommandLineGLTest, NullReceiverIsIgnoredAndPlainReceiverIsAsked)
{
    commandLine->registerICommand(nullptr);
    PlainReceiver plain;
    {
        // Whatever registering a receiver that is no QObject reports is captured here and kept out
        // of the output.
        MessageCapture capture;
        commandLine->registerICommand(&plain);
    }
    commandLine->sendCommand(Command(nullptr, "get", "", Args()));
    EXPECT_EQ(1, plain.asked);
}

TEST_F(CommandLineGLTest, ReceiverRegisteredDuringDispatchIsAskedFromTheNextDispatch)
{
    Receiver* first = addReceiver("a");
    // Only the first call adds a second "a"; the size check stops it adding one on every dispatch.
    first->onCommand = [this](const Command&) {
        if (receivers.size() == 1)
            addReceiver("a");
    };
    commandLine->sendCommand(Command(nullptr, "get", "a", Args()));
    // The receiver added mid-dispatch is not asked in that dispatch, only from the next one,
    // giving a0, then a0 and a1.
    EXPECT_EQ(std::vector<QString>({"a0"}), journal);
    commandLine->sendCommand(Command(nullptr, "get", "a", Args()));
    EXPECT_EQ(std::vector<QString>({"a0", "a0", "a1"}), journal);
}

TEST_F(CommandLineGLTest, DestroyedReceiverIsDropped)
{
    addReceiver("a");
    addReceiver("a");
    addReceiver("b");
    // Destroyed without unregistering: the dispatcher must skip them, leaving a0, whose null
    // answer gives an empty QStringList.
    receivers[1].reset();
    receivers[2].reset();
    const QVariant answer = commandLine->sendCommand(Command(nullptr, "get", "", Args()));
    EXPECT_EQ(std::vector<QString>({"a0"}), journal);
    expectSameAnswer(QStringList(), answer);
}

TEST_F(CommandLineGLTest, ReceiverDestroyedDuringDispatchIsNotAsked)
{
    Receiver* first = addReceiver("a");
    addReceiver("a");
    addReceiver("b");
    first->onCommand = [this](const Command&) {
        // Destroyed while a0 is being asked: later receivers in the same dispatch must not be
        // called.
        receivers[1].reset();
        receivers[2].reset();
    };
    commandLine->sendCommand(Command(nullptr, "get", "", Args()));
    EXPECT_EQ(std::vector<QString>({"a0"}), journal);
}

TEST_F(CommandLineGLTest, ThrowingReceiverIsLoggedAndDispatchGoesOn)
{
    Receiver* failing = addReceiver("a", lines({"never"}));
    // The dispatcher must catch the throw and report one message with its text; b is still asked,
    // so the answer is b1 alone.
    failing->onCommand = [](const Command&) { throw std::runtime_error("broken form"); };
    addReceiver("b", lines({"b1"}));
    MessageCapture capture;
    const QVariant answer = commandLine->sendCommand(Command(nullptr, "list", "", Args()));
    expectSameAnswer(QStringList({"b1"}), answer);
    ASSERT_EQ(1, capture.messages().size());
    EXPECT_TRUE(capture.texts().front().contains("broken form"));
}

// ---------------------------------------------------------------------------------------------
// Echo

struct EchoCase
{
    const char* name;
    Command command;
    QString echo;
};

void PrintTo(const EchoCase& row, std::ostream* out)
{
    *out << row.name;
}

class CommandLineEchoGLTest : public CommandLineGLTest, public ::testing::WithParamInterface<EchoCase>
{
};

TEST_P(CommandLineEchoGLTest, CommandSentByReceiverIsEchoedBeforeDispatch)
{
    Receiver* form = addReceiver("moleculerenderer");
    std::vector<QString> seenAtDispatch;
    // Records the console as seen from inside the dispatch, to prove the echo is written before
    // receivers are asked.
    form->onCommand = [&](const Command&) { seenAtDispatch = consoleMessages(); };

    emit form->sendCommand(GetParam().command);

    const std::vector<CmdMessage> entries = console->filteredMessages();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Command", entries.front().type);
    EXPECT_EQ(GetParam().echo, entries.front().message);
    // The form is asked only when the command addresses every receiver or moleculerenderer;
    // otherwise seenAtDispatch stays empty and is not checked.
    if (GetParam().command.receiver.isEmpty() || GetParam().command.receiver == "moleculerenderer") {
        EXPECT_EQ(std::vector<QString>({GetParam().echo}), seenAtDispatch);
    }
}

// Echo is verb, receiver, then key="value" with keys ascending: an empty receiver leaves two
// blanks, and a null value, empty text, an image or a list of several strings gives the bare key,
// while a one-item string list gives its one text.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandLineEchoGLTest,
    ::testing::Values(
        EchoCase{"ValueInQuotes", Command(nullptr, "set", "moleculerenderer", "enableSSAO", true),
                 "set moleculerenderer enableSSAO=\"true\""},
        EchoCase{"EmptyReceiverLeavesTrailingBlank", Command(nullptr, "set", "a", 1), "set  a=\"1\""},
        EchoCase{"BareKey", Command(nullptr, "action", "modeling", "reset", QVariant()), "action modeling reset"},
        EchoCase{"KeysAscendingEmptyTextIsBare",
                 Command(nullptr, "set", "f", Args{{"b", QString("")}, {"a", 2.5}, {"c", "x y"}}),
                 "set f a=\"2.5\" b c=\"x y\""},
        EchoCase{"ImageIsBare", Command(nullptr, "render", "f", "image", QImage(2, 2, QImage::Format_RGB32)),
                 "render f image"},
        EchoCase{"StringListOfOneItemIsItsText", Command(nullptr, "set", "f", "l", QStringList({"one"})),
                 "set f l=\"one\""},
        EchoCase{"LongerStringListIsBare", Command(nullptr, "set", "f", "l", QStringList({"a", "b"})), "set f l"}),
    [](const ::testing::TestParamInfo<EchoCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineGLTest, TypedCommandIsDispatchedWithoutEcho)
{
    Receiver* form = addReceiver("kestrow", lines({"kestrow: x [bool]"}));
    // Typed as a pasted line: the console reacts to its text, whichever window has the focus.
    console->findChild<QTextEdit*>("textEdit")->insertPlainText("list kestrow\n");

    // A typed command has the console as sender and is not echoed; only its answer, written as the
    // list text, reaches the console.
    ASSERT_EQ(1u, form->received.size());
    EXPECT_EQ(console.get(), form->received.front().sender);
    EXPECT_EQ(std::vector<QString>({"[kestrow: x [bool]]"}), consoleMessages());
}

// ---------------------------------------------------------------------------------------------
// Typed lines that name nothing

// The molecule renderer and its form answer to one name, as in the running program; "kestrow"
// is a receiver without a vocabulary, which takes any key.
class TypedLineWarningGLTest : public CommandLineGLTest, public ::testing::WithParamInterface<TypedLineCase>
{
protected:
    void SetUp() override
    {
        CommandLineGLTest::SetUp();
        renderer = std::make_unique<MoleculeRenderer>(core.get());
        commandLine->registerICommand(renderer.get());
        commandLine->registerICommand(&form);
        addReceiver("kestrow");
    }

    void TearDown() override
    {
        // The renderer goes before the base tears down the dispatcher and the core it was built
        // on.
        renderer.reset();
        CommandLineGLTest::TearDown();
    }

    void expectWarningAndAnswerOf(const TypedLineCase& row)
    {
        // A fresh capture for each row, so only this line's warnings are counted.
        MessageCapture messages;
        expectWarningOfTypedLine(*console, row, messages);
        ASSERT_FALSE(consoleMessages().empty()) << "the line still gets its answer";
    }

    MoleculeRendererWidget form;
    std::unique_ptr<MoleculeRenderer> renderer;
};

TEST_P(TypedLineWarningGLTest, WarnsOnceAboutWhatWasNotFound)
{
    expectWarningAndAnswerOf(GetParam());
}

// Follows the semicolon of each unknown-verb warning, naming the five verbs.
const QString commandsHint = " the commands are \"list\", \"get\", \"set\", \"action\", \"render\"";

// Warnings name the unknown verb, the unknown receiver with the registered names ascending, or the
// keys a known receiver lacks, several in one warning sorted ascending (cutPlan before stlye).
// Lines with nothing unknown give none, as do the echo of a click typed back and a line that
// addresses every receiver.
INSTANTIATE_TEST_SUITE_P(
    Lines, TypedLineWarningGLTest,
    ::testing::Values(
        TypedLineCase{"Help", "help", "Unknown command \"help\";" + commandsHint},
        TypedLineCase{"UnknownVerbWithArgument", "foo bar=1", "Unknown command \"foo\";" + commandsHint},
        TypedLineCase{"UnknownReceiver", "set foo bar=1",
                      "No receiver \"foo\" for \"set\"; the receivers are \"kestrow\", \"moleculerenderer\""},
        TypedLineCase{"MisspeltKey", "set moleculerenderer enableSSOA=true",
                      "Receiver \"moleculerenderer\" has no key \"enableSSOA\" for \"set\""},
        TypedLineCase{"TwoMisspeltKeysOneWarning", "set moleculerenderer stlye=Ghosting cutPlan=1",
                      "Receiver \"moleculerenderer\" has no keys \"cutPlan\", \"stlye\" for \"set\""},
        TypedLineCase{"KeyNobodyReadsBack", "get moleculerenderer mFadeCurrentAlpha",
                      "Receiver \"moleculerenderer\" has no key \"mFadeCurrentAlpha\" for \"get\""},
        TypedLineCase{"EmptyLine", "", ""},
        TypedLineCase{"BareList", "list", ""},
        TypedLineCase{"ListOfOneReceiver", "list moleculerenderer", ""},
        TypedLineCase{"KeyOfTheRenderer", "set moleculerenderer enableSSAO=true", ""},
        TypedLineCase{"KeyOnlyTheRendererTakes", "set moleculerenderer enableContours=true", ""},
        TypedLineCase{"KeyOnlyTheFormShows", "set moleculerenderer showOcclusionBuffer=true", ""},
        TypedLineCase{"ReadingAControl", "get moleculerenderer cutPlane", ""},
        TypedLineCase{"EchoOfAClickTypedBack",
                      CommandLine::echoText(Command(nullptr, "set", "moleculerenderer", "cutPlane", 0.5)), ""},
        TypedLineCase{"ReceiverTakingAnyKey", "action kestrow anything=1", ""},
        TypedLineCase{"AllReceivers", "set   enableSSAO=true", ""}),
    [](const ::testing::TestParamInfo<TypedLineCase>& info) { return std::string(info.param.name); });

// The export and volume loader forms are offered to scenes but docked by none of ours: they meet
// the console here.
class TypedLineToExportGLTest : public TypedLineWarningGLTest
{
protected:
    void SetUp() override
    {
        TypedLineWarningGLTest::SetUp();
        exportForm = std::make_unique<DataExportWidget>(core.get());
        commandLine->registerICommand(exportForm.get());
        commandLine->registerICommand(&volumeForm);
    }

    void TearDown() override
    {
        exportForm.reset();
        TypedLineWarningGLTest::TearDown();
    }

    // What a "set" of the two forms may change.
    QString formsState() const
    {
        QStringList values;
        // The three size spin boxes of the export form, found by object name.
        for (const char* size : {"sizeX", "sizeY", "sizeZ"})
            values << QString::number(exportForm->findChild<QSpinBox*>(size)->value());
        values << QString::number(volumeForm.getSizeX()) << QString::number(double(volumeForm.getRatioY()))
               << QString::number(volumeForm.isLittleEndian()) << QString::number(volumeForm.isSigned());
        // Seven values, three sizes and four loader settings, in one string so a single comparison
        // shows any change.
        return values.join(' ');
    }

    std::unique_ptr<DataExportWidget> exportForm;
    VolumeLoaderWidget volumeForm;
};

// A refused line changes no control: read leniently, a number that is no number was set as 0 and
// a switch that is no switch as true.
TEST_P(TypedLineToExportGLTest, WarnsOnceAboutWhatWasNotFound)
{
    const QString before = formsState();
    expectWarningAndAnswerOf(GetParam());
    // Checked only for refused rows, since an accepted line such as sizeX=5 may change a control.
    if (!GetParam().warning.isEmpty()) {
        EXPECT_EQ(before, formsState());
    }
}

// Values are checked against the control: "abc" is no whole number in 0..2048, a bare ratioY has
// no value, and "yes" is no switch; each such line is refused whole and leaves the forms as they
// were.
INSTANTIATE_TEST_SUITE_P(
    Lines, TypedLineToExportGLTest,
    ::testing::Values(TypedLineCase{"MisspeltSize", "set export sizeW=5",
                                    "Receiver \"export\" has no key \"sizeW\" for \"set\""},
                      TypedLineCase{"MisspeltAction", "action export exportDat=out.raw",
                                    "Receiver \"export\" has no key \"exportDat\" for \"action\""},
                      TypedLineCase{"Size", "set export sizeX=5", ""},
                      TypedLineCase{"ActionWithValue", "action export exportData=out.raw", ""},
                      TypedLineCase{"FilesOfTheHeaderExport", "action export source=in.mrc target=out.txt", ""},
                      TypedLineCase{"ReadingASize", "get export sizeZ", ""},
                      TypedLineCase{"SizeNoNumber", "set export sizeY=abc",
                                    "Refused \"set export\": \"sizeY\" takes a whole number from 0 to 2048, not the "
                                    "value \"abc\"; nothing was changed"},
                      TypedLineCase{"VolumeSizeNoNumber", "set volumeloader sizeX=big",
                                    "Refused \"set volumeloader\": \"sizeX\" takes a whole number from 0 to 2048, "
                                    "not the value \"big\"; nothing was changed"},
                      TypedLineCase{"VolumeRatioWithoutValue", "set volumeloader ratioY",
                                    "Refused \"set volumeloader\": \"ratioY\" takes a number, not a bare key; "
                                    "nothing was changed"},
                      TypedLineCase{"VolumeSwitch", "set volumeloader isSigned=yes",
                                    "Refused \"set volumeloader\": \"isSigned\" takes a switch (true or false), not "
                                    "the value \"yes\"; nothing was changed"},
                      TypedLineCase{"VolumeSettings", "set volumeloader sizeX=64 littleEndian=false", ""}),
    [](const ::testing::TestParamInfo<TypedLineCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineGLTest, BeforeInitCommandsAreDispatchedWithoutConsole)
{
    CommandLine bare(core.get());
    // Without init there is no console, yet dispatch works and the emit still returns the merged
    // answer.
    EXPECT_EQ(nullptr, bare.getWidget());
    Receiver form("a", "a", &journal, lines({"x"}));
    bare.registerICommand(&form);
    expectSameAnswer(QStringList({"x"}), emit form.sendCommand(Command(&form, "list", "a", Args())));
}

// A command sent from a worker thread crosses to the dispatcher on the GUI thread.
TEST_F(CommandLineGLTest, CommandFromWorkerThreadIsDispatchedOnTheGuiThread)
{
    Receiver* form = addReceiver("volumeloader");
    MessageCapture capture;
    // Emitted off the GUI thread, so the call must cross to the dispatcher's thread as an event.
    std::thread worker([form] { emit form->sendCommand(Command(form, "set", "volumeloader", "loaded", true)); });
    worker.join();
    // Nothing is delivered until the GUI thread's event loop runs, which nothing has done yet.
    EXPECT_TRUE(form->received.empty());

    // Spins the event loop for up to 5000 ms until the crossed command is delivered.
    QTRY_COMPARE_WITH_TIMEOUT(form->received.size(), size_t(1), 5000);
    EXPECT_EQ(QApplication::instance()->thread(), form->threads.front());
    EXPECT_EQ(QVariant(true), form->received.front().args.value("loaded"));
    // The crossed command is echoed like any command a receiver sends.
    EXPECT_EQ(std::vector<QString>({"set volumeloader loaded=\"true\""}), consoleMessages());
    // The crossing must raise no Qt message at all.
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join("\n").toStdString();
}

// ---------------------------------------------------------------------------------------------
// Messages

const QRegularExpression stampedLine(R"(^\d\d\.\d\d\.\d\d\d\d \d\d:\d\d:\d\d\.\d\d\d \[(\w+)\] (.*)$)");

class LogFileGLTest : public CommandLineGLTest
{
protected:
    void SetUp() override
    {
        CommandLineGLTest::SetUp();
        ASSERT_TRUE(directory.isValid());
        logFile = std::make_unique<QFile>(directory.filePath("log.txt"));
        // Given unopened: the handler has to open the file itself.
        commandLine->setLogFile(logFile.get());
    }

    QStringList logLines() const
    {
        QFile file(logFile->fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Splitting on '\n' leaves a last empty element when the file ends with a line end, so
        // "a\nb\n" gives a, b and "", and the "" is checked and dropped.
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        EXPECT_EQ("", lines.last()) << "the log ends with a line end";
        lines.removeLast();
        return lines;
    }

    void log(QtMsgType type, const QString& message)
    {
        // Calls the handler as Qt would, with an empty context.
        commandLine->messageHandler(type, QMessageLogContext(), message);
    }

    QTemporaryDir directory;
    std::unique_ptr<QFile> logFile;
};

TEST_F(LogFileGLTest, LinesAreStampedWithTheLevelName)
{
    const std::vector<std::pair<QtMsgType, QString>> rows = {{QtDebugMsg, "Debug"},
                                                             {QtWarningMsg, "Warning"},
                                                             {QtCriticalMsg, "Critical"},
                                                             {QtFatalMsg, "Fatal"},
                                                             {QtInfoMsg, "Info"}};
    for (const auto& [type, name] : rows)
        log(type, "message of type " + name + " with %1 and <b>");

    const QStringList lines = logLines();
    ASSERT_EQ(int(rows.size()), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QRegularExpressionMatch match = stampedLine.match(lines[i]);
        ASSERT_TRUE(match.hasMatch());
        EXPECT_EQ(rows[i].second, match.captured(1));
        EXPECT_EQ("message of type " + rows[i].second + " with %1 and <b>", match.captured(2));
        EXPECT_EQ(rows[i].second, CommandLine::messageTypeToName(rows[i].first));
    }
    // The stamp takes the first 23 characters, dd.MM.yyyy (10), a blank and hh:mm:ss.zzz (12), and
    // must lie within a minute of now.
    const QDateTime stamp = QDateTime::fromString(lines.last().left(23), "dd.MM.yyyy hh:mm:ss.zzz");
    ASSERT_TRUE(stamp.isValid());
    EXPECT_LT(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 60);

    // Every level, Fatal included, also reaches the console, in the order logged.
    const std::vector<CmdMessage> entries = console->filteredMessages();
    ASSERT_EQ(rows.size(), entries.size());
    EXPECT_EQ("Info", entries.back().type);
}

TEST_F(LogFileGLTest, ExistingLogIsAppended)
{
    // Written and closed beforehand: the handler must append to the file rather than truncate it.
    ASSERT_TRUE(logFile->open(QIODevice::WriteOnly));
    logFile->write("banner\n");
    logFile->close();
    log(QtDebugMsg, "after");
    const QStringList lines = logLines();
    ASSERT_EQ(2, lines.size());
    EXPECT_EQ("banner", lines[0]);
    EXPECT_TRUE(lines[1].endsWith(" [Debug] after"));
}

TEST_F(LogFileGLTest, ConsoleOffStillLogs)
{
    // With the console off, entries stop but the log keeps its lines.
    commandLine->setGuiState(false);
    log(QtWarningMsg, "quiet");
    EXPECT_TRUE(console->filteredMessages().empty());
    EXPECT_EQ(1, logLines().size());
}

TEST_F(LogFileGLTest, WorkerMessageReachesFileAtOnceAndConsoleAfterEvents)
{
    // From a worker thread the line reaches the file at once, while the console entry waits for
    // the GUI thread's event loop.
    std::thread worker([this] { log(QtWarningMsg, "volume|loaded|late"); });
    worker.join();

    const QStringList lines = logLines();
    ASSERT_EQ(1, lines.size());
    EXPECT_TRUE(lines[0].endsWith(" [Warning] volume|loaded|late"));
    EXPECT_TRUE(console->filteredMessages().empty());

    QCoreApplication::processEvents();
    const std::vector<CmdMessage> entries = console->filteredMessages();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Warning", entries.front().type);
    EXPECT_EQ("volume|loaded|late", entries.front().message);
}

TEST_F(LogFileGLTest, ManyThreadsLeaveOnlyWholeLines)
{
    // Console off, so only the file's lines are checked.
    commandLine->setGuiState(false);
    const int threadCount = 8;
    const int messagesPerThread = 200;
    // 300 characters of padding make each line long, so interleaved writes would show as broken
    // lines.
    const QString padding(300, QLatin1Char('x'));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // The threads start writing together only once all are ready, so their writes overlap.
            ++ready;
            while (ready < threadCount)
                std::this_thread::yield();
            for (int i = 0; i < messagesPerThread; ++i)
                log(QtDebugMsg, QString("thread %1 message %2 %3").arg(t).arg(i).arg(padding));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QStringList lines = logLines();
    // 8 threads x 200 messages = 1600 whole lines.
    ASSERT_EQ(threadCount * messagesPerThread, lines.size());
    const QRegularExpression payload(QString(R"(^thread (\d) message (\d+) x{300}$)"));
    std::vector<int> nextPerThread(threadCount, 0);
    for (const QString& line : lines) {
        const QRegularExpressionMatch stamped = stampedLine.match(line);
        ASSERT_TRUE(stamped.hasMatch()) << line.toStdString();
        const QRegularExpressionMatch match = payload.match(stamped.captured(2));
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // The thread index is one digit, 0 to 7, as (\d) in the pattern takes it.
        const int thread = match.captured(1).toInt();
        // Threads interleave, but each thread's messages must appear in the order it logged them,
        // 0 to 199.
        EXPECT_EQ(nextPerThread[thread]++, match.captured(2).toInt());
    }
}


TEST_F(LogFileGLTest, UnopenableLogIsReportedOnceOnStandardError)
{
    // The folder does not exist, so the file cannot be opened.
    QFile missing(directory.filePath("no-such-folder/log.txt"));
    commandLine->setLogFile(&missing);
    MessageCapture capture;
    StandardErrorCapture standardError;
    log(QtDebugMsg, "first");
    log(QtDebugMsg, "second");
    const QString reported = standardError.text();
    // Two lines but one report, on standard error and not as a Qt message; both lines still reach
    // the console.
    EXPECT_EQ(1, reported.count("Cannot open the log file")) << reported.toStdString();
    EXPECT_TRUE(reported.contains("no-such-folder/log.txt"));
    EXPECT_TRUE(capture.texts().isEmpty());
    EXPECT_EQ(2u, console->filteredMessages().size());
}

// Once the dispatcher logs, a full disk or a log that cannot be made used to lose every line
// (the log stopped mid-line): each line the file does not take goes whole to standard error.
TEST_F(LogFileGLTest, LinesTheLogDoesNotTakeGoToStandardError)
{
    for (const SaveFailure failure : {SaveFailure::FullDevice, SaveFailure::ParentIsFile}) {
        SCOPED_TRACE(saveFailureName(failure));
        const FailingSaveTarget target(failure, directory.filePath(QString(saveFailureName(failure)) + "/log.txt"));
        // Skipped when this failure cannot be set up on the running machine.
        if (!target.unavailable().isEmpty())
            GTEST_SKIP() << target.unavailable().toStdString();
        QFile failingLog(target.path());
        commandLine->setLogFile(&failingLog);
        StandardErrorCapture standardError;
        log(QtWarningMsg, "Cannot save the ingredient cache to c.bin: No space left on device");
        log(QtDebugMsg, "the next line");
        const QString written = standardError.text();
        // The dispatcher is pointed back at the fixture's file before failingLog goes out of scope
        // at the end of the iteration.
        commandLine->setLogFile(logFile.get());

        QStringList lines;
        // Only stamped lines are kept, as level and text, so any other standard error text is
        // ignored.
        for (const QString& line : written.split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = stampedLine.match(line);
            if (match.hasMatch())
                lines << match.captured(1) + " " + match.captured(2);
        }
        EXPECT_EQ(lines, (QStringList{"Warning Cannot save the ingredient cache to c.bin: No space left on device",
                                      "Debug the next line"}))
            << written.toStdString();
        // The failing target must be left as it was found.
        EXPECT_TRUE(target.leftIntact());
    }
}

// A full disk took part of a line; once there is room again, the next line starts on a line of
// its own instead of being glued to the cut one.
TEST_F(LogFileGLTest, LineAfterACutOneStartsOnALineOfItsOwn)
{
    const int cutLength = 10;
    log(QtDebugMsg, "before");
    {
        // The line goes whole to standard error, which the limit would cut as well: kept out of the output.
        const StandardErrorCapture standardError;
        // Caps the file at its current size plus 10 bytes, so only the first 10 characters of the
        // warning line are written.
        const FileSizeCeiling diskFull(rlim_t(logFile->size() + cutLength));
        log(QtWarningMsg, "a line the disk cuts");
    }
    log(QtDebugMsg, "the next line");
    const QStringList lines = logLines();
    ASSERT_EQ(3, lines.size()) << lines.join('\n').toStdString();
    // Three lines: "before", the 10-character cut piece, and the next line, which must start
    // afresh with its own stamp.
    EXPECT_EQ(cutLength, lines[1].size()) << lines[1].toStdString();
    const QRegularExpressionMatch next = stampedLine.match(lines[2]);
    ASSERT_TRUE(next.hasMatch()) << lines[2].toStdString();
    EXPECT_EQ("the next line", next.captured(2));
}

// A plain function pointer cannot capture, so the installed handler reaches the dispatcher through
// this pointer, set before installing.
CommandLine* installedCommandLine = nullptr;

void forwardToCommandLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    installedCommandLine->messageHandler(type, context, message);
}

// Qt's own warning about a file without a name comes back into the handler: it must not loop.
TEST_F(LogFileGLTest, WarningRaisedWhileLoggingDoesNotComeBack)
{
    // A QFile with no name, whose failing open makes Qt raise its own warning inside the handler.
    QFile unnamed;
    commandLine->setLogFile(&unnamed);
    installedCommandLine = commandLine.get();
    StandardErrorCapture standardError;
    const QtMessageHandler previous = qInstallMessageHandler(forwardToCommandLine);
    qWarning() << "through the handler";
    // The previous handler is restored before any check, so a failing expectation is not routed
    // through the dispatcher.
    qInstallMessageHandler(previous);
    const QString reported = standardError.text();
    EXPECT_EQ(1, reported.count("Cannot open the log file")) << reported.toStdString();
    // The warning raised while logging is reported once on standard error, and the console holds
    // only the original message.
    EXPECT_EQ(std::vector<QString>({"through the handler"}), consoleMessages());
}

TEST_F(LogFileGLTest, CrossThreadHandlerOnlyEmits)
{
    int fired = 0;
    QObject::connect(commandLine.get(), &CommandLine::fireMessage, commandLine.get(),
                     [&](QtMsgType type, const QMessageLogContext&, const QString& message) {
                         ++fired;
                         EXPECT_EQ(QtWarningMsg, type);
                         EXPECT_EQ("text", message);
                     });
    // Called on the GUI thread, so the connection runs the lambda at once; yet nothing is logged
    // or shown, since this handler only emits fireMessage.
    commandLine->crossThreadMessageHandler(QtWarningMsg, QMessageLogContext(), "text");
    EXPECT_EQ(1, fired);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(console->filteredMessages().empty());
}

} // namespace

#include "CommandLineGLTest.moc"
