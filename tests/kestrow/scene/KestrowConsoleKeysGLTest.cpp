// Every key a receiver of the modeling scene takes with "set", walked from the receivers the scene
// registers so that a key added later is checked too: "get" answers it on the console in the form
// "set" takes, and the answer typed back changes nothing; a key of a control that holds whole
// numbers (a spin box, a slider) takes only a whole number within the control's range.
//   - the walk over the registered receivers and what they answer
//   - every key answered, the answer typed back
//   - whole-number keys
//   - answers to the lines a user types
#include "KestrowSceneGLFixture.h"

#include "commands/CmdMessage.h"
#include "commands/CommandValueKind.h"
#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "rules/RulesManager.h"
#include "selection/SelectionsManager.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A key "set" takes, and the registered receiver that takes it.
struct SettingKey
{
    // Kept alongside the typed name so that askDirectly can call this receiver itself, bypassing
    // the command line's dispatch by name.
    ICommand* receiver;
    QString name;
    QString key;
    // Taken from valueKind("set", key). The whole-number test reads its form and its minimum and
    // maximum from here.
    CommandValueKind kind;
};

// typeLine and placeAndSelectOneProtein are public because the prepare functions in the row tables
// get the fixture by reference from outside the class and call them.
class KestrowConsoleKeysGLTest : public KestrowConsoleSceneGLTest
{
public:
    // The trailing newline ends the line, so the console handles the text as if a user had typed
    // it and pressed return.
    void typeLine(const QString& line) { console->findChild<QTextEdit*>("textEdit")->insertPlainText(line + "\n"); }

    // Places an instance of the data set's "first" protein and selects it, as typed lines.
    void placeAndSelectOneProtein()
    {
        // Copied before the addition because the set has no order: the new instance is found as
        // the one present afterwards but absent before.
        const QSet<ProteinInstanceSceneElement*> before = scene->getRulesManager()->getProteins();
        typeLine("action library addIngredient=first");
        for (ProteinInstanceSceneElement* protein : scene->getRulesManager()->getProteins()) {
            if (!before.contains(protein)) {
                // A failed ASSERT here returns only from this helper. The test is still marked
                // failed, but the caller's later lines are typed all the same.
                typeLine(QStringLiteral("action selections select=proteins:%1").arg(protein->getId()));
                ASSERT_EQ(1, scene->getSelectionsManager()->getSelectedElements().size());
                return;
            }
        }
        // Reached only when addIngredient placed no instance that was not already there.
        FAIL() << "nothing was placed";
    }

protected:
    // The keys of every receiver the scene registers with the console, in registration order.
    std::vector<SettingKey> settingKeys() const
    {
        std::vector<SettingKey> keys;
        // The receivers are walked in their registration order, and so are the keys within each.
        // That keeps everyAnswer's lines aligned index by index for changed().
        for (ICommand* receiver : scene->commandReceivers()) {
            auto* vocabulary = dynamic_cast<ICommandVocabulary*>(receiver);
            // A receiver without a vocabulary fails the test but is skipped, so the keys of the
            // remaining receivers are still checked.
            if (!vocabulary) {
                ADD_FAILURE() << receiver->getName().toStdString() << " does not say which keys it takes";
                continue;
            }
            for (const QString& key : vocabulary->settingKeys())
                keys.push_back({receiver, receiver->getName(), key, vocabulary->valueKind("set", key)});
        }
        return keys;
    }

    static QVariant askDirectly(const SettingKey& setting)
    {
        // Built with no sender, the verb "get" and an empty value, and sent straight to this
        // receiver's processCommand rather than through the command line.
        return setting.receiver->processCommand(Command(nullptr, "get", setting.name, setting.key, QVariant()));
    }

    // What each receiver itself answers for each of its keys, so that a model whose panel answers
    // the console first is seen too.
    QStringList everyAnswer() const
    {
        QStringList answers;
        for (const SettingKey& setting : settingKeys())
            answers << QStringLiteral("%1 %2=%3").arg(setting.name, setting.key, askDirectly(setting).toString());
        return answers;
    }

    // The answers that differ, one line each.
    static QString changed(const QStringList& before, const QStringList& after)
    {
        QStringList lines;
        // Walks to the longer list's length. QStringList::value yields an empty string past the
        // end, so a lost line shows as "x -> " and a new one as " -> x".
        for (int index = 0; index < std::max(before.size(), after.size()); ++index)
            if (before.value(index) != after.value(index))
                lines << before.value(index) + " -> " + after.value(index);
        return lines.join('\n');
    }

    // The answer the console shows for a typed "get".
    QString typedGet(const QString& receiver, const QString& key)
    {
        typeLine(QStringLiteral("get %1 %2").arg(receiver, key));
        // The answer is read back from the console's own message list, not from the return value
        // of any call.
        return lastEcho();
    }

    QString lastEcho() const
    {
        // Searching from the newest entry finds the echo of the line just typed. When nothing is
        // found the result is an empty string, which looks the same as an empty answer.
        const std::vector<CmdMessage> entries = console->filteredMessages();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            if (entry->type == QLatin1String("Command"))
                return entry->message;
        return QString();
    }

    QStringList warnings() const
    {
        QStringList texts;
        // Only QtWarningMsg entries are kept. Callers clear the capture before typing, so the list
        // concerns that line alone.
        for (const MessageCapture::Message& message : messages.messages())
            if (message.type == QtWarningMsg)
                texts << message.text;
        return texts;
    }
};

// ---------------------------------------------------------------------------------------------
// Every key answered, the answer typed back

struct SceneState
{
    const char* name;
    std::function<void(KestrowConsoleKeysGLTest&)> prepare;
};

void PrintTo(const SceneState& row, std::ostream* out)
{
    *out << row.name;
}

class EveryKeyGLTest : public KestrowConsoleKeysGLTest, public ::testing::WithParamInterface<SceneState>
{
};

// A key nobody answered used to be refused as unknown ("get selections position") or answered
// with nothing ("get kestrow backgroundColor").
TEST_P(EveryKeyGLTest, GetAnswersEveryKeyAndTheAnswerTypedBackChangesNothing)
{
    // Warnings are checked before the walk so that a fault in building the state is not blamed on
    // the first key.
    GetParam().prepare(*this);
    ASSERT_EQ(QStringList(), warnings()) << "while the state was made";
    const std::vector<SettingKey> keys = settingKeys();
    // Stops the loop from passing without testing anything when the scene registers few or no
    // receivers.
    ASSERT_GT(keys.size(), 50u);
    // Taken once for the whole walk, so a value changed by any key's round trip is still caught on
    // every key after it.
    const QStringList before = everyAnswer();
    for (const SettingKey& setting : keys) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(setting.name, setting.key).toStdString());
        EXPECT_FALSE(askDirectly(setting).isNull()) << "the receiver answers its own key";
        const QVariant dispatched = commandLine->sendCommand(Command(nullptr, "get", setting.name, setting.key, {}));
        // A QStringList result is taken as the sign that no receiver answered the dispatched
        // "get".
        EXPECT_NE(QMetaType::QStringList, dispatched.userType()) << "no receiver answered";

        messages.clear();
        const QString answer = typedGet(setting.name, setting.key);
        EXPECT_EQ(dispatched.toString(), answer);
        // The answer is quoted, so values holding ';' or '=', such as "x=0;y=0;z=0", arrive as one
        // value.
        typeLine(QStringLiteral("set %1 %2=\"%3\"").arg(setting.name, setting.key, answer));
        EXPECT_EQ(QStringList(), warnings());
        EXPECT_EQ(QString(), changed(before, everyAnswer()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, EveryKeyGLTest,
    ::testing::Values(
        SceneState{"AtStart", [](KestrowConsoleKeysGLTest&) {}},
        SceneState{"AfterChanges",
                   [](KestrowConsoleKeysGLTest& test) {
                       // With an instance selected, the selection keys have something to act on.
                       // Each line then moves a value away from its default, including a
                       // translucent background and the tiny z of 1e-05, so that the answers are
                       // round-tripped as well.
                       test.placeAndSelectOneProtein();
                       for (const char* line :
                            {"set kestrow backgroundColor=#80336699", "set kestrow showAllGizmos=true",
                             "set kestrow repplyOnMouse=true", "set kestrow pointsSize=5 showGrid=false",
                             "set curvegenerator seed=7 midpointRoughness=1.234",
                             "set selections transform=rotation coordinates=local transparency=79",
                             "set selections position=x=0.33;y=-2;z=1e-05", "set selections rotation=x=10;y=20;z=30",
                             "set selections xPosVisible=false useCustomColors=true",
                             "set moleculerenderer style=contours enableContours=false visibilityFlagToCull=3",
                             "set modeling ruleType=fill"})
                           test.typeLine(line);
                   }}),
    [](const ::testing::TestParamInfo<SceneState>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Whole-number keys

// Read leniently, "seed=7.5" and "seed=1e30" set 0, "pointsSize=2.5" set 1 and "seed=99999" was
// clamped to 10000, none with a word.
TEST_F(KestrowConsoleKeysGLTest, WholeNumberKeysTakeOnlyWholeNumbersInTheirRange)
{
    // Records each whole-number key visited, so the list at the end can confirm that the walk
    // reached keys known to hold whole numbers.
    QStringList walked;
    for (const SettingKey& setting : settingKeys()) {
        if (setting.kind.form() != CommandValueKind::Form::WholeNumber)
            continue;
        walked << setting.name + " " + setting.key;
        SCOPED_TRACE(walked.last().toStdString());
        const qint64 minimum = setting.kind.minimum();
        const qint64 maximum = setting.kind.maximum();
        const QString start = typedGet(setting.name, setting.key);
        const QStringList before = everyAnswer();
        // A fraction, two exponent forms that are far beyond any range, and one value just outside
        // each bound: all five must be refused.
        for (const QString& value : {QStringLiteral("2.5"), QStringLiteral("1e30"), QStringLiteral("1e300"),
                                     QString::number(minimum - 1), QString::number(maximum + 1)}) {
            SCOPED_TRACE(value.toStdString());
            messages.clear();
            typeLine(QStringLiteral("set %1 %2=%3").arg(setting.name, setting.key, value));
            // Exactly one warning, naming the receiver, the key, the range and the value, and
            // nothing else logged.
            EXPECT_EQ(QStringList(QStringLiteral("Refused \"set %1\": \"%2\" takes a whole number from %3 to %4, not "
                                                 "the value \"%5\"; nothing was changed")
                                      .arg(setting.name, setting.key)
                                      .arg(minimum)
                                      .arg(maximum)
                                      .arg(value)),
                      warnings());
            EXPECT_EQ(start, typedGet(setting.name, setting.key));
            EXPECT_EQ(QString(), changed(before, everyAnswer()));
        }

        // One step inside the range from the current value: a start of 7 under a maximum of 10000
        // gives 8, while a start at the maximum steps down instead.
        const qint64 taken = start.toLongLong() < maximum ? start.toLongLong() + 1 : start.toLongLong() - 1;
        messages.clear();
        typeLine(QStringLiteral("set %1 %2=%3").arg(setting.name, setting.key).arg(taken));
        EXPECT_EQ(QStringList(), warnings());
        EXPECT_EQ(QString::number(taken), typedGet(setting.name, setting.key));
    }
    // If one of these keys lost its whole-number kind, the walk above would skip it without a
    // word; this check fails the test instead.
    for (const char* key : {"curvegenerator seed", "curvegenerator numPointsInterpolation1", "kestrow pointsSize",
                            "kestrow linesWidth", "selections transparency", "moleculerenderer visibilityFlagToCull"})
        EXPECT_TRUE(walked.contains(QLatin1String(key))) << key;
}

// ---------------------------------------------------------------------------------------------
// Answers to the lines a user types

struct AnswerCase
{
    const char* name;
    std::function<void(KestrowConsoleKeysGLTest&)> prepare;
    // The line typed after prepare. The answer field holds the expected newest "Command" echo.
    QString get;
    QString answer;
};

void PrintTo(const AnswerCase& row, std::ostream* out)
{
    *out << row.name;
}

class AnswerGLTest : public KestrowConsoleKeysGLTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(AnswerGLTest, GetShowsTheValueInTheFormSetTakes)
{
    // A null prepare means the line is typed on the scene exactly as the fixture set it up.
    if (GetParam().prepare)
        GetParam().prepare(*this);
    typeLine(GetParam().get);
    EXPECT_EQ(GetParam().answer, lastEcho());
    EXPECT_EQ(QStringList(), warnings());
}

std::function<void(KestrowConsoleKeysGLTest&)> typed(std::initializer_list<const char*> lines)
{
    // Copied into a vector because an initializer_list's backing array ends with the full
    // expression that built it, and the lambda outlives that.
    const std::vector<const char*> kept(lines);
    return [kept](KestrowConsoleKeysGLTest& test) {
        for (const char* line : kept)
            test.typeLine(line);
    };
}

std::function<void(KestrowConsoleKeysGLTest&)> selectedAndTyped(const char* line)
{
    // String literals have static storage duration, so capturing only the pointer keeps the text
    // valid for the whole run.
    return [line](KestrowConsoleKeysGLTest& test) {
        test.placeAndSelectOneProtein();
        test.typeLine(line);
    };
}

// Colours are answered as lower-case "#rrggbb", or "#aarrggbb" once alpha is below full, as in
// #80336699. With nothing selected the position reads x=0;y=0;z=0, and a list with no rule or mesh
// answers an empty string.
INSTANTIATE_TEST_SUITE_P(
    Lines, AnswerGLTest,
    ::testing::Values(
        AnswerCase{"BackgroundAtStart", nullptr, "get kestrow backgroundColor", "#0d1c24"},
        AnswerCase{"BackgroundNamed", typed({"set kestrow backgroundColor=white"}), "get kestrow backgroundColor",
                   "#ffffff"},
        AnswerCase{"BackgroundTranslucent", typed({"set kestrow backgroundColor=#80336699"}),
                   "get kestrow backgroundColor", "#80336699"},
        AnswerCase{"GizmoSwitchWithoutControl", typed({"set kestrow showAllGizmos=true"}),
                   "get kestrow showAllGizmos", "true"},
        AnswerCase{"ReapplySwitchWithoutControl", nullptr, "get kestrow repplyOnMouse", "false"},
        AnswerCase{"PositionOfNothingSelected", nullptr, "get selections position", "x=0;y=0;z=0"},
        AnswerCase{"PositionTyped", selectedAndTyped("set selections position=x=1;y=2;z=3"),
                   "get selections position", "x=1;y=2;z=3"},
        AnswerCase{"RotationTyped", selectedAndTyped("set selections rotation=x=10;y=20;z=30"),
                   "get selections rotation", "x=10;y=20;z=30"},
        AnswerCase{"TransparencyOfTheSelection", selectedAndTyped("set selections transparency=79"),
                   "get selections transparency", "79"},
        AnswerCase{"SideWithoutSwitch", nullptr, "get selections yPosVisible", "true"},
        AnswerCase{"RendererKeyWithoutControl", typed({"set moleculerenderer enableContours=false"}),
                   "get moleculerenderer enableContours", "false"},
        AnswerCase{"RuleType", typed({"set modeling ruleType=fill"}), "get modeling ruleType", "fill"},
        AnswerCase{"NoRuleSelected", nullptr, "get modeling rules", ""},
        AnswerCase{"NoMeshChosen", nullptr, "get library mesh", ""},
        AnswerCase{"WholeNumber", typed({"set curvegenerator seed=7"}), "get curvegenerator seed", "7"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace
