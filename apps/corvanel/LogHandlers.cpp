#include "LogHandlers.h"

#include "SplashScreen.h"
#include "commands/CommandLine.h"
#include "core/LogFileAppender.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>

QFile* logFile = nullptr;
SplashScreen* splash = nullptr;
QPointer<CommandLine> commandLine;

namespace {
// Handlers may run on any thread; the file object is shared, so appends go one at a time.
QMutex logMutex;
bool openFailureReported = false;
}

QString logLevelName(int level)
{
    switch (level) {
    case 0:
        return "Debug";
    case 1:
        return "Warning";
    case 2:
        return "Critical";
    case 3:
        return "Fatal";
    default:
        return "Info";
    }
}

namespace {

QByteArray logLine(const QString& text, int level, bool stamped)
{
    if (!stamped)
        return (text + "\n").toLocal8Bit();
    return (QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss.zzz") + " [" + logLevelName(level) + "] " + text
            + "\n")
        .toLocal8Bit();
}

} // namespace

// A line the log file does not take (a full disk, a log that cannot be opened) goes to standard
// error instead: a failure at start-up must be reported somewhere.
void logMessage(const QString& text, int level, bool stamped)
{
    if (!logFile)
        return;
    QMutexLocker lock(&logMutex);
    const QByteArray line = logLine(text, level, stamped);
    QString openFailure;
    if (LogFileAppender::append(*logFile, line, openFailure))
        return;
    if (!openFailure.isEmpty() && !openFailureReported) {
        std::fprintf(stderr, "cannot append to %s\n", qPrintable(logFile->fileName()));
        openFailureReported = true;
    }
    LogFileAppender::writeToStandardError(line);
}

// Each message is logged with the level of its type, so refusals at start-up read as warnings.
// Only the GUI thread may touch the splash screen; messages from other threads are logged only.
void splashMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (splash && application && QThread::currentThread() == application->thread())
        splash->setMessage(message, Qt::black);
    logMessage(message, int(type), true);
}

void consoleMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (commandLine)
        commandLine->messageHandler(type, context, message);
}
