// The console widget: typed-line grammar (driven by keys), view lines, filters, search, limit,
// list answers, Clear, and the plain-text view.
#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Args = QMap<QString, QVariant>;

class CommandLineWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        widget = std::make_unique<CommandLineWidget>(nullptr);
        // The view is looked up by object name, and ASSERT_NE stops the test at once if no child
        // has that name, before anything uses the pointer.
        textEdit = widget->findChild<QTextEdit*>("textEdit");
        ASSERT_NE(nullptr, textEdit);
        widget->show();
        widget->activateWindow();
        // Key clicks and the focus check in chooseItem need a window that really has focus, so
        // setup waits until the shown widget is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget.get()));
    }

    // Answers every typed command with `answer` and remembers what was sent.
    void connectDispatcher()
    {
        // The widget itself is the context object, so the connection ends when the widget is
        // destroyed. The lambda reads `answer` each time it runs, so a test may set the answer
        // after connecting, as AnswerReplacesTheTypedText does.
        QObject::connect(widget.get(), &CommandLineWidget::sendCommand, widget.get(), [this](const Command& command) {
            sent.push_back(command);
            return answer;
        });
    }

    void typeLine(const QString& line)
    {
        // Focus comes first so the key events reach the edit and go through the widget's own key
        // handling, the path a user's typing takes.
        textEdit->setFocus();
        QTest::keyClicks(textEdit, line);
        QTest::keyClick(textEdit, Qt::Key_Return);
    }

    // What the user does: focus the control, then pick.
    void chooseItem(const char* comboName, const QString& text)
    {
        // findText gives -1 for an unknown text, and setCurrentIndex(-1) leaves the combo with no
        // item chosen.
        auto* combo = widget->findChild<QComboBox*>(comboName);
        combo->setFocus();
        // FilterChangedByCodeIsIgnored shows that changes made while the control lacks focus do
        // not rebuild the view, so the pick must follow a confirmed focus.
        ASSERT_TRUE(combo->hasFocus());
        combo->setCurrentIndex(combo->findText(text));
    }

    QStringList viewLines() const
    {
        // A final newline leaves an empty last piece, which is dropped so "a\nb\n" counts as two
        // lines. Empty lines in the middle are kept.
        QStringList lines = textEdit->toPlainText().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // The message part of every view line.
    QStringList viewMessages() const
    {
        QStringList messages;
        // Keeps what follows the first "] ", so "12:00:00.000 > [Debug] loaded" gives "loaded".
        // With no "] " in the line, indexOf gives -1 and mid(1) drops only the first character.
        for (const QString& line : viewLines())
            messages << line.mid(line.indexOf("] ") + 2);
        return messages;
    }

    std::unique_ptr<CommandLineWidget> widget;
    QTextEdit* textEdit = nullptr;
    // Every command the dispatcher lambda received, in order.
    std::vector<Command> sent;
    // Starts as an empty string list, so a test that sets no answer gets an empty list back for
    // each typed line.
    QVariant answer = QStringList();
};

// ---------------------------------------------------------------------------------------------
// Grammar

struct GrammarCase
{
    const char* name;
    // The exact text typed, blanks included.
    QString typed;
    QString verb;
    QString receiver;
    // Expected arguments. A key mapped to `bare` was typed with no "=" and must arrive with an
    // invalid value.
    Args args;
};

// Lets gtest print the row name instead of raw bytes when a row fails.
void PrintTo(const GrammarCase& row, std::ostream* out)
{
    *out << row.name;
}

// Default-constructed and therefore invalid; rows use it for keys that carry no value.
const QVariant bare;

class CommandGrammarTest : public CommandLineWidgetTest, public ::testing::WithParamInterface<GrammarCase>
{
};

TEST_P(CommandGrammarTest, TypedLineBecomesCommand)
{
    const GrammarCase& row = GetParam();
    connectDispatcher();
    typeLine(row.typed);

    ASSERT_EQ(1u, sent.size());
    const Command& command = sent.front();
    EXPECT_EQ(row.verb, command.command);
    EXPECT_EQ(row.receiver, command.receiver);
    // QMap keys come in ascending order, so equal lists mean the same set of keys.
    EXPECT_EQ(row.args.keys(), command.args.keys());
    for (auto expected = row.args.begin(); expected != row.args.end(); ++expected) {
        SCOPED_TRACE(expected.key().toStdString());
        const QVariant value = command.args.value(expected.key());
        if (expected.value().isValid()) {
            // A typed value is always text, even "true" or "1", because the typed line carries no
            // types.
            EXPECT_EQ(QMetaType::QString, value.userType());
            EXPECT_EQ(expected.value().toString(), value.toString());
        } else {
            // A bare key must be present but hold no value, not an empty string.
            EXPECT_FALSE(value.isValid());
        }
    }
    // The widget signs the command as its sender, and the time stamp stays invalid.
    EXPECT_EQ(widget.get(), command.sender);
    EXPECT_FALSE(command.timestamp.isValid());
}

// One blank after the verb separates it from the receiver. A second blank ends an empty receiver,
// so in "set  f  a=1" f becomes a bare key. Blanks after the receiver collapse. Quotes group words
// and are removed. The first "=" splits key from value, and a repeated key keeps its last value.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandGrammarTest,
    ::testing::Values(
        GrammarCase{"Full", "set moleculerenderer enableSSAO=true", "set", "moleculerenderer", {{"enableSSAO", "true"}}},
        GrammarCase{"EmptyLine", "", "", "", {}},
        GrammarCase{"OnlyBlanks", "   ", "", "", {}},
        GrammarCase{"VerbAlone", "list", "list", "", {}},
        GrammarCase{"VerbAndReceiver", "get kestrow", "get", "kestrow", {}},
        GrammarCase{"BareKeys", "action modeling reset clear", "action", "modeling", {{"clear", bare}, {"reset", bare}}},
        GrammarCase{"KeysInAscendingOrder", "set f b=2 a=1", "set", "f", {{"a", "1"}, {"b", "2"}}},
        GrammarCase{"TwoBlanksActAsOneAfterTheReceiver", "set f  a=1  b=2", "set", "f", {{"a", "1"}, {"b", "2"}}},
        GrammarCase{"TwoBlanksAfterTheVerbLeaveEmptyReceiver", "set  f  a=1", "set", "", {{"a", "1"}, {"f", bare}}},
        GrammarCase{"ThreeBlanksLeaveEmptyReceiver", "set   a=1", "set", "", {{"a", "1"}}},
        GrammarCase{"FourBlanksLeaveEmptyReceiver", "set    a=1", "set", "", {{"a", "1"}}},
        GrammarCase{"LeadingAndTrailingBlanks", "  get f x  ", "get", "f", {{"x", bare}}},
        GrammarCase{"QuotesAreRemovedFromValues", "set f name=\"pdb\"", "set", "f", {{"name", "pdb"}}},
        GrammarCase{"QuotesGroupWords", "set f name=\"big file\"", "set", "f", {{"name", "big file"}}},
        GrammarCase{"QuotedValueKeepsItsBlanks", "set f name=\"a  b\" c=1", "set", "f", {{"c", "1"}, {"name", "a  b"}}},
        GrammarCase{"UnclosedQuoteRunsToTheEnd", "set f name=\"a b c", "set", "f", {{"name", "a b c"}}},
        GrammarCase{"EmptyValue", "set f a=", "set", "f", {{"a", ""}}},
        GrammarCase{"EmptyKey", "set f =v", "set", "f", {{"", "v"}}},
        GrammarCase{"ValueKeepsLaterEquals", "set f a=1=2", "set", "f", {{"a", "1=2"}}},
        GrammarCase{"VectorValue", "set selections position=x=1;y=2;z=3", "set", "selections",
                    {{"position", "x=1;y=2;z=3"}}},
        GrammarCase{"LaterKeyReplaces", "set f a=1 a=2", "set", "f", {{"a", "2"}}}),
    [](const ::testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Round trip: the echo of a command the panels send, typed back, gives the same command. Typed
// values arrive as text, so each value is compared by its text form.

struct RoundTripCase
{
    const char* name;
    // Built as a panel would build it, with typed values such as bool, double, int, text or
    // invalid.
    Command sent;
};

void PrintTo(const RoundTripCase& row, std::ostream* out)
{
    *out << row.name;
}

class CommandRoundTripTest : public CommandLineWidgetTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(CommandRoundTripTest, EchoTypedBackGivesTheSameCommand)
{
    const Command& original = GetParam().sent;
    connectDispatcher();
    // The echo is typed back like any user line, so the whole grammar must read echoText's output
    // correctly.
    const QString echo = CommandLine::echoText(original);
    typeLine(echo);

    ASSERT_EQ(1u, sent.size()) << echo.toStdString();
    const Command& typed = sent.front();
    EXPECT_EQ(original.command, typed.command);
    EXPECT_EQ(original.receiver, typed.receiver);
    EXPECT_EQ(original.args.keys(), typed.args.keys());
    for (auto argument = original.args.begin(); argument != original.args.end(); ++argument) {
        SCOPED_TRACE(argument.key().toStdString());
        // Compared as text because typed values arrive as strings. For example, true must come
        // back as "true" and 0.375 as "0.375".
        EXPECT_EQ(argument.value().toString(), typed.args.value(argument.key()).toString());
    }
    // Echoing the typed command must give the same text again, so the text form is stable across
    // one round trip.
    EXPECT_EQ(echo, CommandLine::echoText(typed));
}

Command panelCommand(const char* verb, const char* receiver, const char* key, const QVariant& value)
{
    // Uses the key-and-value constructor, which gives a command with exactly one argument. The
    // sender stays null.
    return Command(nullptr, verb, receiver, key, value);
}

// The rows cover values with blanks, "=" and ";" inside them, an empty receiver, bare keys and
// commands with two arguments.
INSTANTIATE_TEST_SUITE_P(
    PanelCommands, CommandRoundTripTest,
    ::testing::Values(
        RoundTripCase{"SelectionsPosition", panelCommand("set", "selections", "position", "x=0.125;y=-2;z=3e-05")},
        RoundTripCase{"SelectionsRotation", panelCommand("set", "selections", "rotation", "x=90;y=0;z=-45")},
        RoundTripCase{"SelectionsScale", panelCommand("set", "selections", "scale", "x=1;y=1;z=2")},
        RoundTripCase{"SelectionsSelect", panelCommand("action", "selections", "select", "3,7,12")},
        RoundTripCase{"SelectionsDeselectAll", panelCommand("action", "selections", "deselect", "*")},
        RoundTripCase{"SelectionsTransform", panelCommand("set", "selections", "transform", "rotation")},
        RoundTripCase{"SelectionsClearScene", panelCommand("action", "selections", "clearScene", QVariant())},
        RoundTripCase{"RendererSwitch", panelCommand("set", "moleculerenderer", "enableSSAO", true)},
        RoundTripCase{"RendererNumber", panelCommand("set", "moleculerenderer", "cutPlane", 0.375)},
        RoundTripCase{"ModelingSubdivision", panelCommand("action", "modeling", "subdivision", 240)},
        RoundTripCase{"ModelingRuleName", panelCommand("set", "modeling", "rules", "shell()+(1HPV)")},
        RoundTripCase{"LibraryIngredientWithSpaces", panelCommand("action", "library", "addIngredient", "HIV capsid protein")},
        RoundTripCase{"LibraryModel", panelCommand("action", "library", "addModel", "shell.model")},
        RoundTripCase{"SceneBackground", panelCommand("set", "kestrow", "backgroundColor", "#1a2b3c")},
        RoundTripCase{"FileWithSpaces", panelCommand("action", "modeling", "saveModel", "my models/shell copy.txt")},
        RoundTripCase{"AllReceiversNumber", panelCommand("action", "", "selectTypeId", 7)},
        RoundTripCase{"AllReceiversBareKey", panelCommand("action", "", "removeSelected", QVariant())},
        RoundTripCase{"AllReceiversSeveralArguments",
                      Command(nullptr, "set", "", QMap<QString, QVariant>{{"enable", true}, {"transparency", 40}})},
        RoundTripCase{"SeveralArguments", Command(nullptr, "set", "selections",
                                                  QMap<QString, QVariant>{{"enable", true}, {"transparency", 40}})}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// However low its dock is made, the console keeps room for six lines of text.
TEST_F(CommandLineWidgetTest, TextAreaShowsSixLinesAtTheSmallestSize)
{
    // A height of 0 is raised to the smallest height the widget allows, so the viewport is
    // measured at its minimum.
    widget->resize(widget->minimumSizeHint().width(), 0);
    // Lets the layout apply the new size before the viewport is measured.
    QApplication::processEvents();
    // If lineSpacing is 16, for example, the viewport must be at least 96 pixels tall.
    EXPECT_GE(textEdit->viewport()->height(), 6 * textEdit->fontMetrics().lineSpacing());
}

// Typing that must not reach the dispatcher.
struct SilentCase
{
    const char* name;
    // Gets the widget as well as the edit, because one row must add a message before it types.
    std::function<void(CommandLineWidget*, QTextEdit*)> type;
};

void PrintTo(const SilentCase& row, std::ostream* out)
{
    *out << row.name;
}

class SilentTypingTest : public CommandLineWidgetTest, public ::testing::WithParamInterface<SilentCase>
{
};

TEST_P(SilentTypingTest, RunsNothing)
{
    connectDispatcher();
    textEdit->setFocus();
    GetParam().type(widget.get(), textEdit);
    EXPECT_TRUE(sent.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Typing, SilentTypingTest,
    ::testing::Values(SilentCase{"LineWithGreaterThan",
                                 [](CommandLineWidget*, QTextEdit* edit) {
                                     // A typed line containing '>' must not be sent, even though
                                     // it is otherwise valid grammar.
                                     QTest::keyClicks(edit, "set f path=a>b");
                                     QTest::keyClick(edit, Qt::Key_Return);
                                 }},
                      SilentCase{"EnterInTheMiddle",
                                 [](CommandLineWidget*, QTextEdit* edit) {
                                     QTest::keyClicks(edit, "list");
                                     // Home puts the cursor at the start of the line, so Return is
                                     // pressed in the middle of the text, not at its end.
                                     QTest::keyClick(edit, Qt::Key_Home);
                                     QTest::keyClick(edit, Qt::Key_Return);
                                 }},
                      SilentCase{"EnterBelowTheView",
                                 [](CommandLineWidget* widget, QTextEdit* edit) {
                                     // Only a message line is present and nothing has been typed.
                                     // Unlike an empty typed line in an empty view, which
                                     // EmptyAnswerAddsAnEmptyCommandEntry shows is sent, this
                                     // Return must not send.
                                     widget->newMessage(QtDebugMsg, "loaded");
                                     edit->setFocus();
                                     QTest::keyClick(edit, Qt::Key_Return);
                                 }}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLineWidgetTest, PastedTextRunsItsLastNonEmptyLine)
{
    connectDispatcher();
    textEdit->setFocus();
    // Inserted with no key events, as a paste. Of three lines, the last blank, only "list b" runs,
    // and it runs once.
    textEdit->insertPlainText("get a\nlist b\n  \n");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("list", sent.front().command);
    EXPECT_EQ("b", sent.front().receiver);
}

TEST_F(CommandLineWidgetTest, AnswerReplacesTheTypedText)
{
    connectDispatcher();
    widget->newMessage(QtDebugMsg, "loaded");
    answer = QString("done");
    typeLine("action modeling reset");
    // The typed line is gone from the view, and the answer takes its place as a new entry.
    EXPECT_EQ(QStringList({"loaded", "done"}), viewMessages());
    // The answer is tagged as a Command entry, in the time, " > ", "[Type] " form.
    EXPECT_TRUE(viewLines().last().contains("> [Command] done"));
}

TEST_F(CommandLineWidgetTest, EmptyAnswerAddsAnEmptyCommandEntry)
{
    connectDispatcher();
    // An empty line is still sent, as the EmptyLine grammar row shows. The default empty-list
    // answer then becomes a Command entry with an empty message.
    typeLine("");
    ASSERT_EQ(1u, widget->filteredMessages().size());
    EXPECT_EQ("Command", widget->filteredMessages().front().type);
    EXPECT_EQ("", widget->filteredMessages().front().message);
}

TEST_F(CommandLineWidgetTest, UnconnectedConsoleAddsNothingAndKeepsTheText)
{
    typeLine("list");
    EXPECT_TRUE(widget->filteredMessages().empty());
    // With no slot connected, no entry is added, and the typed text and the newline from Return
    // stay in the view.
    EXPECT_EQ("list\n", textEdit->toPlainText());
}

// ---------------------------------------------------------------------------------------------
// Entries and the view

TEST_F(CommandLineWidgetTest, ViewLineFormat)
{
    widget->newMessage(QtWarningMsg, "careful");
    widget->newMessage(QtInfoMsg, "note");
    const QStringList lines = viewLines();
    ASSERT_EQ(2, lines.size());
    // Time as hh:mm:ss.zzz, then " > ", then the type in brackets, then the message.
    EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d\.\d\d\d > \[Warning\] careful$)").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" > [Info] note"));
    const QString untyped = widget->formatMessage(CmdMessage("", "x"));
    // With an empty type, the whole bracket part is left out, not printed as "[]".
    EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d\.\d\d\d > x$)").match(untyped).hasMatch()) << untyped.toStdString();
}

// File contents in log messages (PDB headers, JSON names, paths) must never be read as markup.
TEST_F(CommandLineWidgetTest, LogTextIsShownAsPlainText)
{
    // Tags, an entity and angle brackets. viewMessages reads the plain text, so any markup reading
    // would change or drop characters.
    const QString text = "<b>HEADER</b> &amp; <file.pdb> <html><body>x</body></html>";
    widget->newMessage(QtDebugMsg, text);
    EXPECT_EQ(QStringList({text}), viewMessages());
    // Choosing "All" rebuilds the view, so the rebuild path is checked as well as the append path.
    chooseItem("historySize", "All");
    EXPECT_EQ(QStringList({text}), viewMessages());
}

TEST_F(CommandLineWidgetTest, MessageFromAnotherThreadKeepsItsBars)
{
    // The type ends at the first bar only. Later bars, including the empty piece between "||",
    // stay in the message.
    widget->invokeMessage("Warning|a|b||c");
    ASSERT_EQ(1u, widget->filteredMessages().size());
    EXPECT_EQ("Warning", widget->filteredMessages().front().type);
    EXPECT_EQ("a|b||c", widget->filteredMessages().front().message);
}

TEST_F(CommandLineWidgetTest, ListAnswersOfUpToTenItemsShowOnOneLine)
{
    // Up to ten items are joined with ", " inside brackets.
    widget->newCommandMessage(QStringList({"a: x [bool]", "a: y [int] [0 - 10]"}));
    // Mixed item types are shown as text, so 3.5 becomes "3.5".
    widget->newCommandMessage(QVariantList({1, "two", 3.5}));
    // An empty list gives an empty message, not "[]".
    widget->newCommandMessage(QStringList());
    const auto entries = widget->filteredMessages();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("[a: x [bool], a: y [int] [0 - 10]]", entries[0].message);
    EXPECT_EQ("[1, two, 3.5]", entries[1].message);
    EXPECT_EQ("", entries[2].message);
}

TEST_F(CommandLineWidgetTest, ListAnswersOfMoreThanTenItemsShowOnePerLine)
{
    QStringList items;
    // Eleven items, one over the limit for the single-line form.
    for (int i = 0; i < 11; ++i)
        items << QString("kestrow: item%1 [bool]").arg(i);
    widget->newCommandMessage(items);
    ASSERT_EQ(1u, widget->filteredMessages().size());
    // The entry stores the items joined by "\r\n", and the view shows one line per item.
    EXPECT_EQ(items.join("\r\n"), widget->filteredMessages().front().message);

    const QStringList lines = viewLines();
    ASSERT_EQ(11, lines.size());
    // Only the first line carries the time and the [Command] tag. The other lines are compared
    // trimmed.
    EXPECT_TRUE(lines[0].endsWith(" > [Command] kestrow: item0 [bool]"));
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ(items[i], lines[i].trimmed());
}

TEST_F(CommandLineWidgetTest, ClearEmptiesHistoryAndView)
{
    widget->newMessage(QtDebugMsg, "one");
    widget->newMessage(QtDebugMsg, "two");
    widget->findChild<QPushButton*>("clearButton")->click();
    EXPECT_TRUE(textEdit->toPlainText().isEmpty());
    EXPECT_TRUE(widget->filteredMessages().empty());

    // After Clear, appending starts from an empty view with no leftover lines.
    widget->newMessage(QtDebugMsg, "three");
    EXPECT_EQ(QStringList({"three"}), viewMessages());
}

TEST_F(CommandLineWidgetTest, TypeFilterRebuildsButNewEntriesAreAppended)
{
    widget->newMessage(QtDebugMsg, "d1");
    widget->newMessage(QtWarningMsg, "w1");
    widget->newCommandMessage(QString("c1"));

    // A user's pick rebuilds the view from the whole history.
    chooseItem("messageType", "Warning");
    EXPECT_EQ(QStringList({"w1"}), viewMessages());

    // New entries are appended without applying the filter, so d2 shows under Warning until the
    // next rebuild.
    widget->newMessage(QtDebugMsg, "d2");
    EXPECT_EQ(QStringList({"w1", "d2"}), viewMessages());

    // Switching away and back forces a rebuild, which drops d2 again.
    chooseItem("messageType", "Debug");
    chooseItem("messageType", "Warning");
    EXPECT_EQ(QStringList({"w1"}), viewMessages());

    chooseItem("messageType", "Command");
    EXPECT_EQ(QStringList({"c1"}), viewMessages());

    // Info entries have no filter item of their own: only "All" shows them.
    widget->newMessage(QtInfoMsg, "i1");
    chooseItem("messageType", "All");
    // "All" lists every entry in arrival order.
    EXPECT_EQ(QStringList({"d1", "w1", "c1", "d2", "i1"}), viewMessages());
}

TEST_F(CommandLineWidgetTest, FilterChangedByCodeIsIgnored)
{
    widget->newMessage(QtDebugMsg, "d1");
    widget->newMessage(QtWarningMsg, "w1");
    // Focus sits in the view, not on the controls about to be changed.
    textEdit->setFocus();
    widget->findChild<QComboBox*>("messageType")->setCurrentIndex(2);
    widget->findChild<QLineEdit*>("search")->setText("w");
    widget->findChild<QComboBox*>("historySize")->setCurrentIndex(0);
    EXPECT_EQ(QStringList({"d1", "w1"}), viewMessages());
    // None of the three changes by code rebuilt the view or filtered the entries.
    EXPECT_EQ(2u, widget->filteredMessages().size());
}

TEST_F(CommandLineWidgetTest, SearchIsCaseSensitiveAndRebuilds)
{
    widget->newMessage(QtDebugMsg, "Loading scene");
    widget->newMessage(QtDebugMsg, "loading proteins");
    widget->newMessage(QtWarningMsg, "no such fbo");

    auto* search = widget->findChild<QLineEdit*>("search");
    search->setFocus();
    // Matching is case-sensitive, so "load" finds "loading proteins" but not "Loading scene".
    // Typing with focus counts as a user change.
    QTest::keyClicks(search, "load");
    EXPECT_EQ(QStringList({"loading proteins"}), viewMessages());

    widget->newMessage(QtDebugMsg, "unrelated");
    // "unrelated" lacks "load" yet shows, because new entries are appended unfiltered.
    EXPECT_EQ(QStringList({"loading proteins", "unrelated"}), viewMessages());

    // clear() runs while the search box still has focus, so it counts as a user change and the
    // rebuild shows all four entries.
    search->clear();
    EXPECT_EQ(QStringList({"Loading scene", "loading proteins", "no such fbo", "unrelated"}), viewMessages());
}

TEST_F(CommandLineWidgetTest, HistoryLimitKeepsTheNewestOnRebuild)
{
    for (int i = 0; i < 120; ++i)
        widget->newMessage(QtDebugMsg, QString("m%1").arg(i));
    // Between rebuilds the view keeps growing.
    EXPECT_EQ(120, viewLines().size());

    // The default limit is "50", yet 120 lines were shown, because the limit is applied only on a
    // rebuild.
    EXPECT_EQ("50", widget->findChild<QComboBox*>("historySize")->currentText());
    chooseItem("historySize", "100");
    QStringList messages = viewMessages();
    ASSERT_EQ(100, messages.size());
    // The newest 100 of 120 entries: m20 to m119.
    EXPECT_EQ("m20", messages.first());
    EXPECT_EQ("m119", messages.last());

    chooseItem("historySize", "50");
    messages = viewMessages();
    ASSERT_EQ(50, messages.size());
    // The newest 50 entries: m70 to m119.
    EXPECT_EQ("m70", messages.first());

    chooseItem("historySize", "All");
    EXPECT_EQ(120, viewLines().size());
}

TEST_F(CommandLineWidgetTest, LimitAppliesAfterFilterAndSearch)
{
    for (int i = 0; i < 60; ++i)
        widget->newMessage(i % 2 ? QtWarningMsg : QtDebugMsg, QString("m%1").arg(i));
    chooseItem("messageType", "Warning");
    const QStringList messages = viewMessages();
    // The limit of 50 counts filtered entries, so all 30 warnings stay. Counting before the filter
    // would keep m10 to m59 and only 25 warnings.
    ASSERT_EQ(30, messages.size());
    EXPECT_EQ("m1", messages.first());
    EXPECT_EQ("m59", messages.last());
}

// A partly typed line goes when the next entry arrives; an edited view is written whole again.
TEST_F(CommandLineWidgetTest, NewEntryRestoresTheView)
{
    widget->newMessage(QtDebugMsg, "one");
    textEdit->setFocus();
    QTest::keyClicks(textEdit, "set f a=");
    widget->newMessage(QtDebugMsg, "two");
    // The half-typed text stays below the new entry.
    EXPECT_TRUE(textEdit->toPlainText().endsWith("] two\nset f a="));

    QTextCursor cursor = textEdit->textCursor();
    cursor.setPosition(0);
    textEdit->setTextCursor(cursor);
    // The cursor is placed at the very start of the view, so Delete removes the first digit of the
    // time stamp and "zz" is typed there.
    QTest::keyClick(textEdit, Qt::Key_Delete);
    QTest::keyClicks(textEdit, "zz");
    widget->newMessage(QtDebugMsg, "three");
    // The next entry rewrites the whole view. Only the three messages remain, without the edit or
    // the half-typed text.
    EXPECT_EQ(QStringList({"one", "two", "three"}), viewMessages());
    // The first line starts with its time stamp again.
    EXPECT_TRUE(viewLines().first().at(0).isDigit());
}

// Messages arriving while a line is half typed go above it; the line, once finished, runs whole
// and its answer replaces it.
TEST_F(CommandLineWidgetTest, MessagesKeepTheHalfTypedLine)
{
    connectDispatcher();
    answer = QString("done");
    widget->newMessage(QtDebugMsg, "one");
    textEdit->setFocus();
    QTest::keyClicks(textEdit, "set f a=");
    widget->newMessage(QtWarningMsg, "two");
    // A message from invokeMessage lands in the same place as one from newMessage.
    widget->invokeMessage("Debug|three");
    // The pattern strips everything up to the "[Type] " tag. The typed line has no tag, so it
    // stays whole.
    EXPECT_EQ(QStringList({"one", "two", "three", "set f a="}), viewLines().replaceInStrings(QRegularExpression("^.* > \\[\\w+\\] "), ""));

    // Completes the line as "set f a=1", which is sent as one command.
    QTest::keyClicks(textEdit, "1");
    QTest::keyClick(textEdit, Qt::Key_Return);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(Args({{"a", "1"}}), sent.front().args);
    // The answer replaces the typed line. The messages that arrived in between stay above it.
    EXPECT_EQ(QStringList({"one", "two", "three", "done"}), viewMessages());
}

} // namespace
