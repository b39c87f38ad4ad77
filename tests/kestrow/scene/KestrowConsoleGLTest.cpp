// Lines typed on the console of the modeling scene: a key that none of the selection components
// takes is warned about, the keys, verbs and buttons they do take are not.
#include "KestrowSceneGLFixture.h"

#include "commands/CommandLine.h"
#include "commands/CommandLineWidget.h"

#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

struct ConsoleLineCase
{
    const char* name;
    QString typed;
    // The one warning the line gives, or empty when it must give none.
    QString warning;
};

void PrintTo(const ConsoleLineCase& row, std::ostream* out)
{
    *out << row.name;
}

class KestrowConsoleGLTest : public KestrowSceneGLTest, public ::testing::WithParamInterface<ConsoleLineCase>
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        commandLine = std::make_unique<CommandLine>(core.get());
        commandLine->init();
        console.reset(commandLine->getWidget());
        scene->setCommandLine(commandLine.get());
    }

    void TearDown() override
    {
        commandLine.reset();
        console.reset();
        KestrowSceneGLTest::TearDown();
    }

    std::unique_ptr<CommandLine> commandLine;
    std::unique_ptr<CommandLineWidget> console;
};

TEST_P(KestrowConsoleGLTest, WarnsOnlyAboutWhatNothingTakes)
{
    const ConsoleLineCase& row = GetParam();
    messages.clear();
    console->findChild<QTextEdit*>("textEdit")->insertPlainText(row.typed + "\n");

    QStringList warnings;
    for (const MessageCapture::Message& message : messages.messages())
        if (message.type == QtWarningMsg)
            warnings << message.text;
    EXPECT_EQ(row.warning.isEmpty() ? QStringList() : QStringList({row.warning}), warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KestrowConsoleGLTest,
    ::testing::Values(
        ConsoleLineCase{"MisspeltSelectionKey", "set selections positon=\"x=1;y=2;z=3\"",
                        "Receiver \"selections\" has no key \"positon\" for \"set\""},
        ConsoleLineCase{"MisspeltSelectionAction", "action selections clearMeasurments",
                        "Receiver \"selections\" has no key \"clearMeasurments\" for \"action\""},
        ConsoleLineCase{"SelectionKey", "set selections transparency=50", ""},
        ConsoleLineCase{"SelectionAction", "action selections clearMeasurements", ""},
        ConsoleLineCase{"VisibilityButton", "action selections allVisible", ""},
        ConsoleLineCase{"VisibilitySideWithoutControl", "set selections yPosVisible=true", ""},
        ConsoleLineCase{"VisibilityVerb", "useCustomColors selections useCustomColors=true", ""},
        ConsoleLineCase{"ReceiverTakingAnyKey", "set modeling anything=1", ""}),
    [](const ::testing::TestParamInfo<ConsoleLineCase>& info) { return std::string(info.param.name); });

} // namespace
