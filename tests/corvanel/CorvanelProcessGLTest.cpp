// The program as a user starts it: its own process in a working directory laid out with a test
// plug-in, run unattended (screenshot, then Escape) through the environment.

#include "PluginLayoutFixture.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Sixty-one '=' characters: the line that the program writes above and below its banner line when
// it starts.
const QString rule(61, '=');
const QRegularExpression stampedLine(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} \[(\w+)\] (.*)$)");

class CorvanelProcessGLTest : public ::testing::Test
{
protected:
    // Runs before each test's launch(), so the program finds both files when it starts. log.txt
    // already holds a line, which lets the first test check that a new run appends to the log
    // instead of replacing it.
    void SetUp() override
    {
        writeWorkFile("window-size.txt", "640x400\n");
        writeWorkFile("log.txt", "earlier run\n");
    }

    void writeWorkFile(const QString& name, const QByteArray& content) const
    {
        // An ASSERT inside a void helper returns only from the helper: the test is marked failed,
        // but SetUp goes on.
        ASSERT_TRUE(TestFiles::write(layout.workDirectory() + "/" + name, content));
    }

    void launch(int runMs)
    {
        // Each launch makes a new QProcess and replaces any earlier one held by the fixture.
        process = std::make_unique<QProcess>();
        process->setWorkingDirectory(layout.workDirectory());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Dropped so that the child does not inherit a platform that the test runner may have set;
        // it then starts on Qt's default platform.
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("CORVANEL_SCREENSHOT", screenshotFile());
        environment.insert("CORVANEL_RUN_MS", QString::number(runMs));
        process->setProcessEnvironment(environment);
        // Standard output carries the running frame count only.
        process->setStandardOutputFile(QProcess::nullDevice());
        // Started with no arguments; the relative paths the program uses resolve against the
        // working directory set above.
        process->start(CORVANEL_EXECUTABLE, QStringList());
        ASSERT_TRUE(process->waitForStarted(programWaitMs)) << process->errorString().toStdString();
    }

    void expectCleanExit()
    {
        // On a timeout, the log written so far is printed, because stdout is discarded. stderr is
        // shown only when the exit status is wrong.
        ASSERT_TRUE(process->waitForFinished(programWaitMs)) << "still running; log:\n" << logLines().join('\n').toStdString();
        EXPECT_EQ(QProcess::NormalExit, process->exitStatus()) << process->readAllStandardError().toStdString();
        EXPECT_EQ(0, process->exitCode());
    }

    QStringList logLines() const
    {
        QFile file(layout.workDirectory() + "/log.txt");
        // A missing log gives an empty list, so callers fail on counts or order instead of
        // crashing.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        // SkipEmptyParts drops blank lines, so lines[0] is the first non-empty line of the file.
        return QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // "[Level] message" of every stamped line, in order.
    QStringList stampedMessages() const
    {
        QStringList messages;
        for (const QString& line : logLines()) {
            const auto match = stampedLine.match(line);
            if (match.hasMatch())
                messages << "[" + match.captured(1) + "] " + match.captured(2);
        }
        return messages;
    }

    // A negative `from` is clamped to 0. Returns -1 when no text at or after `from` starts with
    // `prefix`.
    int indexOfPrefix(const QStringList& texts, const QString& prefix, int from = 0) const
    {
        for (int i = qMax(0, from); i < texts.size(); ++i) {
            if (texts[i].startsWith(prefix))
                return i;
        }
        return -1;
    }

    void expectInOrder(const QStringList& texts, const QStringList& prefixes) const
    {
        int position = -1;
        for (const QString& prefix : prefixes) {
            // Each prefix is searched only after the previous match. For example, if one prefix is
            // found at index 3, the next search starts at 4.
            const int found = indexOfPrefix(texts, prefix, position + 1);
            EXPECT_GT(found, position) << "missing or out of order: " << prefix.toStdString();
            // A missing prefix (found is -1) fails the EXPECT but keeps `position`, so later
            // prefixes are still checked after the last match.
            position = qMax(position, found);
        }
    }

    // Kept in the root directory, outside the program's working directory.
    QString screenshotFile() const { return layout.rootDirectory() + "/corvanel.png"; }

    // Share of the screenshot's pixels that have exactly this colour.
    double shareOfColour(const QColor& colour) const
    {
        const QImage shot(screenshotFile());
        // A missing or unreadable file counts as no match, so checks that need more than 0.05
        // fail.
        if (shot.isNull())
            return 0;
        int matching = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                matching += shot.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
        }
        // The share is matches divided by all pixels. On a 640x400 image, a share above 0.05 means
        // more than 12800 matching pixels.
        return double(matching) / (shot.width() * shot.height());
    }

    PluginLayout layout;
    // Owned by the fixture and deleted with it at the end of the test.
    std::unique_ptr<QProcess> process;
};
}

TEST_F(CorvanelProcessGLTest, StartsLogsComposesSceneAndClosesOnEscape)
{
    ASSERT_TRUE(layout.install("v1"));
    launch(2500);
    expectCleanExit();

    const QStringList lines = logLines();
    // At least the earlier-run line plus the rule, banner and rule that the program adds.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ("earlier run", lines[0]);
    EXPECT_EQ(rule, lines[1]);
    EXPECT_EQ("========================= tavrin ============================", lines[2]);
    EXPECT_EQ(rule, lines[3]);

    // Start-up messages, like those after the set-up, are logged with the level of their type.
    expectInOrder(stampedMessages(),
                  {"[Debug] Extensions===========================", "[Debug] /Extensions===========================",
                   "[Debug] Loading Scenes...", "[Debug] DynamicLibrary Reload", "[Debug] testscene: created \"v1\"",
                   "[Debug] testscene: start 0", "[Debug] testscene: end 0", "[Debug] testscene: init \"v1\" core true context true",
                   "[Debug] testscene: command line true", "[Debug] testscene: parameters 4 true 65535 1",
                   "[Debug] testscene: first render \"v1\"", "[Debug] Ready: first frame with \"kestrow\" drawn",
                   "[Debug] Screenshot of \"testscene v1\" saved to",
                   "[Debug] testscene: key pressed 16777216", "[Debug] testscene: dock destroyed \"v1\"",
                   "[Debug] testscene: cleanup \"v1\"", "[Debug] testscene: destroyed \"v1\" context true"});

    EXPECT_GT(shareOfColour(Qt::red), 0.05) << "the scene's colour fills the canvas";
}

// The plug-in file is rewritten in place while the program runs (several change notifications).
TEST_F(CorvanelProcessGLTest, RewrittenPluginIsReloadedOnceWhileRunning)
{
    ASSERT_TRUE(layout.install("v1"));
    launch(6000);
    // The file is overwritten only after v1 has rendered, so the reload replaces a scene that is
    // already running.
    ASSERT_TRUE(waitUntil([this] { return indexOfPrefix(stampedMessages(), "[Debug] testscene: first render") >= 0; },
                          programWaitMs))
        << logLines().join('\n').toStdString();
    // Rewriting the same file in place can raise several change notifications.
    ASSERT_TRUE(layout.overwriteInPlace("v2"));
    expectCleanExit();

    const QStringList messages = stampedMessages();
    // The new scene is made first; then the old one's docks go before the old scene is deleted.
    expectInOrder(messages, {"[Debug] testscene: first render \"v1\"", "[Debug] DynamicLibrary Reload",
                             "[Debug] testscene: created \"v2\"", "[Debug] testscene: dock destroyed \"v1\"",
                             "[Debug] testscene: destroyed \"v1\" context true", "[Debug] unloaded",
                             "[Debug] testscene: start 0",
                             "[Debug] testscene: end 0", "[Debug] testscene: init \"v2\" core true context true",
                             "[Debug] testscene: first render \"v2\"", "[Debug] Ready: first frame with \"kestrow\" drawn",
                             "[Debug] Screenshot of \"testscene v2\"",
                             "[Debug] testscene: destroyed \"v2\" context true"});
    // Exactly two reloads: the one at start-up and one for the rewrite, however many notifications
    // came.
    EXPECT_EQ(2, messages.filter(QRegularExpression(R"(^\[\w+\] DynamicLibrary Reload)")).size());
    // No warning about keeping the old library: v1's docks are gone before it is unloaded.
    EXPECT_EQ(-1, indexOfPrefix(messages, "[Warning] DynamicLibrary: keeping"));
    EXPECT_GT(shareOfColour(Qt::green), 0.05);
    // None of v1's red pixels are left, so the whole canvas was redrawn by v2.
    EXPECT_EQ(0.0, shareOfColour(Qt::red));
}

TEST_F(CorvanelProcessGLTest, MissingPluginRunsWithTheConsole)
{
    // No plug-in is installed, yet the program must start, draw its own frame and exit with status
    // 0.
    launch(2000);
    expectCleanExit();

    expectInOrder(stampedMessages(),
                  {"[Debug] Loading Scenes...", "[Warning] DynamicLibrary Error: the plug-in file",
                   "[Debug] DynamicLibrary Error: Failed to create instance.", "[Warning] No scene for \"kestrow\"",
                   "[Debug] Ready: first frame without \"kestrow\" drawn", "[Debug] Screenshot of \"Lumivane\" saved to"});
    EXPECT_FALSE(QImage(screenshotFile()).isNull());
}

// A plug-in built from the documented scene interface alone: it draws, and Escape ends the program
// with status 0 without asking anything (the scene offers no unsaved-work questions).
TEST_F(CorvanelProcessGLTest, MinimalPluginDrawsAndEscapeEndsWithStatusZero)
{
    // This variant logs without version numbers, so its expected messages are matched without
    // them.
    ASSERT_TRUE(layout.install("minimal"));
    launch(2000);
    expectCleanExit();

    expectInOrder(stampedMessages(),
                  {"[Debug] minimalscene: created", "[Debug] minimalscene: init true", "[Debug] minimalscene: first render",
                   "[Debug] Ready: first frame with \"kestrow\" drawn", "[Debug] Screenshot of \"minimalscene v0\"",
                   "[Debug] minimalscene: key pressed 16777216", "[Debug] minimalscene: cleanup",
                   "[Debug] minimalscene: destroyed"});
    // Blue is this variant's colour, in the same way that red marks v1 and green marks v2.
    EXPECT_GT(shareOfColour(Qt::blue), 0.05) << "the scene's colour fills the canvas";
}
