#include "LogHandlers.h"

#include "SplashScreen.h"
#include "commands/CommandLine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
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

// A log file that cannot be opened is reported once on standard error: a Qt message would come
// straight back to this function.
void logMessage(const QString& text, int level, bool stamped)
{
    if (!logFile)
        return;
    QMutexLocker lock(&logMutex);
    if (!logFile->open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (!openFailureReported) {
            std::fprintf(stderr, "cannot append to %s\n", qPrintable(logFile->fileName()));
            openFailureReported = true;
        }
        return;
    }
    QTextStream stream(logFile);
    if (stamped) {
        stream << QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss.zzz") << " [" << logLevelName(level)
               << "] " << text << "\n";
    } else {
        stream << text << "\n";
    }
    stream.flush();
    logFile->close();
}

// Every start-up message is logged as "Info", whatever its type. Only the GUI thread may touch
// the splash screen; messages from other threads are logged only.
void splashMessageHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (splash && application && QThread::currentThread() == application->thread())
        splash->setMessage(message, Qt::black);
    logMessage(message, 4, true);
}

void consoleMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (commandLine)
        commandLine->messageHandler(type, context, message);
}
