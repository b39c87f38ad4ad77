#include "LogHandlers.h"
#include "SplashScreen.h"

#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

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

// During start-up every message is logged as Info, whatever its type, and shown on the splash.
TEST_F(LogHandlersTest, SplashHandlerLogsInfoAndShowsMessage)
{
    splash = new SplashScreen(QPixmap(64, 32));
    splashMessageHandler(QtWarningMsg, QMessageLogContext(), "disk is slow");
    EXPECT_EQ("disk is slow", splash->getMessage());
    const auto line = stamped.match(lines().last());
    ASSERT_TRUE(line.hasMatch());
    EXPECT_EQ("Info", line.captured(1));
    EXPECT_EQ("disk is slow", line.captured(2));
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

TEST_F(LogHandlersTest, UnwritableLogFileIsSkippedQuietly)
{
    QFile unwritable(directory.filePath("missing-folder/log.txt"));
    logFile = &unwritable;
    logMessage("lost", 4, true);
    splashMessageHandler(QtWarningMsg, QMessageLogContext(), "also lost");
    logFile = file;
    EXPECT_EQ(1, lines().size());
}
