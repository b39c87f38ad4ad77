#include "LogHandlers.h"
#include "SplashScreen.h"
#include "support/FileSizeCeiling.h"
#include "support/FailingSaveTarget.h"
#include "support/StandardErrorCapture.h"

#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Points the host's log file at a temporary "log.txt" that already holds a line of an earlier run.
class LogHandlersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = new QFile(directory.filePath("log.txt"));
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        file->write("earlier run\n");
        file->close();
        logFile = file;
    }

    void TearDown() override
    {
        logFile = nullptr;
        delete splash;
        splash = nullptr;
        delete file;
    }

    QStringList lines() const
    {
        QFile reader(file->fileName());
        EXPECT_TRUE(reader.open(QIODevice::ReadOnly | QIODevice::Text));
        return QString::fromLocal8Bit(reader.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir directory;
    QFile* file = nullptr;
};

const QRegularExpression stamped(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3} \[(\w+)\] (.*)$)");
}

TEST_F(LogHandlersTest, LinesAreAppendedPlainOrStamped)
{
    logMessage("=====", 4, false);
    logMessage("careful", 1, true);
    logMessage("odd level", 17, true);
    const QStringList written = lines();
    ASSERT_EQ(4, written.size());
    EXPECT_EQ("earlier run", written[0]);
    EXPECT_EQ("=====", written[1]);
    const auto warning = stamped.match(written[2]);
    ASSERT_TRUE(warning.hasMatch()) << written[2].toStdString();
    EXPECT_EQ("Warning", warning.captured(1));
    EXPECT_EQ("careful", warning.captured(2));
    EXPECT_EQ("Info", stamped.match(written[3]).captured(1));
}

TEST_F(LogHandlersTest, LevelNamesFollowMessageType)
{
    EXPECT_EQ("Debug", logLevelName(QtDebugMsg));
    EXPECT_EQ("Warning", logLevelName(QtWarningMsg));
    EXPECT_EQ("Critical", logLevelName(QtCriticalMsg));
    EXPECT_EQ("Fatal", logLevelName(QtFatalMsg));
    EXPECT_EQ("Info", logLevelName(QtInfoMsg));
}

// During start-up every message is shown on the splash and logged with the level of its type: a
// refusal at start-up used to read as Info.
TEST_F(LogHandlersTest, SplashHandlerLogsTheMessageLevelAndShowsMessage)
{
    splash = new SplashScreen(QPixmap(64, 32));
    const struct
    {
        QtMsgType type;
        const char* level;
    } cases[] = {{QtWarningMsg, "Warning"}, {QtCriticalMsg, "Critical"}, {QtDebugMsg, "Debug"}, {QtInfoMsg, "Info"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.level);
        splashMessageHandler(row.type, QMessageLogContext(), "disk is slow");
        EXPECT_EQ("disk is slow", splash->getMessage());
        const auto line = stamped.match(lines().last());
        ASSERT_TRUE(line.hasMatch());
        EXPECT_EQ(row.level, line.captured(1));
        EXPECT_EQ("disk is slow", line.captured(2));
    }
}

// On a full disk the log takes no more lines; a failed cache write at start-up was then reported
// nowhere. The device of /dev/full stands for the full disk.
TEST_F(LogHandlersTest, LinesTheLogDoesNotTakeGoToStandardError)
{
    const FailingSaveTarget full(SaveFailure::FullDevice, directory.filePath("full/log.txt"));
    if (!full.unavailable().isEmpty())
        GTEST_SKIP() << full.unavailable().toStdString();
    QFile fullLog(full.path());
    logFile = &fullLog;
    StandardErrorCapture standardError;
    splashMessageHandler(QtWarningMsg, QMessageLogContext(), "Cannot save the ingredient cache to c.bin: No space left on device");
    const QStringList written = standardError.text().split('\n', Qt::SkipEmptyParts);
    logFile = file;
    ASSERT_EQ(1, written.size()) << written.join('\n').toStdString();
    const auto line = stamped.match(written.first());
    ASSERT_TRUE(line.hasMatch()) << written.first().toStdString();
    EXPECT_EQ("Warning", line.captured(1));
    EXPECT_EQ("Cannot save the ingredient cache to c.bin: No space left on device", line.captured(2));
}

TEST_F(LogHandlersTest, SplashHandlerOnWorkerThreadOnlyLogs)
{
    splash = new SplashScreen(QPixmap(64, 32));
    splashMessageHandler(QtDebugMsg, QMessageLogContext(), "from the GUI thread");
    QThread* worker = QThread::create([] { splashMessageHandler(QtDebugMsg, QMessageLogContext(), "from a worker"); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ("from the GUI thread", splash->getMessage());
    EXPECT_EQ("from a worker", stamped.match(lines().last()).captured(2));
}

TEST_F(LogHandlersTest, MessagesWithoutSplashAreStillLogged)
{
    splashMessageHandler(QtCriticalMsg, QMessageLogContext(), "no splash");
    EXPECT_EQ("no splash", stamped.match(lines().last()).captured(2));
}

// A log that cannot be opened is named once on standard error, and its lines go there instead.
TEST_F(LogHandlersTest, UnwritableLogFileIsSkippedForStandardError)
{
    QFile unwritable(directory.filePath("missing-folder/log.txt"));
    logFile = &unwritable;
    StandardErrorCapture standardError;
    logMessage("lost", 4, true);
    splashMessageHandler(QtWarningMsg, QMessageLogContext(), "also lost");
    const QString written = standardError.text();
    logFile = file;
    EXPECT_EQ(1, lines().size());
    EXPECT_LE(written.count("cannot append to " + unwritable.fileName()), 1);
    EXPECT_TRUE(written.contains("[Info] lost\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("[Warning] also lost\n")) << written.toStdString();
}

// The log ends inside a line: a full disk took part of one, or a run ended while writing it. The
// next line starts on a line of its own instead of being glued to the cut one.
TEST_F(LogHandlersTest, LineAfterACutOneStartsOnALineOfItsOwn)
{
    const int cutLength = 10;
    const struct
    {
        const char* name;
        std::function<void()> cut;
    } rows[] = {
        {"a full disk took part of a line",
         [this, cutLength] {
             // The line goes whole to standard error, which the limit would cut as well: kept out of the output.
             const StandardErrorCapture standardError;
             const FileSizeCeiling diskFull(rlim_t(file->size() + cutLength));
             logMessage("a line the disk cuts", 1, true);
         }},
        {"an earlier run ended inside a line",
         [this, cutLength] {
             ASSERT_TRUE(file->open(QIODevice::Append));
             file->write(QByteArray(cutLength, 'x'));
             file->close();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        file->write("earlier run\n");
        file->close();
        row.cut();
        logMessage("the next line", 1, true);
        const QStringList written = lines();
        ASSERT_EQ(3, written.size()) << written.join('\n').toStdString();
        EXPECT_EQ(cutLength, written[1].size()) << written[1].toStdString();
        const auto next = stamped.match(written[2]);
        ASSERT_TRUE(next.hasMatch()) << written[2].toStdString();
        EXPECT_EQ("the next line", next.captured(2));
    }
}
