#pragma once

// The host's log file and its two Qt message handlers: the splash handler during start-up and
// the console handler once the command dispatcher has taken over.

#include <QPointer>
#include <QString>
#include <QtGlobal>

class CommandLine;
class QFile;
class SplashScreen;

extern QFile* logFile;
extern SplashScreen* splash;
extern QPointer<CommandLine> commandLine;

// Appends one line to `logFile`: stamped "dd.MM.yyyy hh:mm:ss.zzz [Level] text", or plain.
void logMessage(const QString& text, int level, bool stamped);
QString logLevelName(int level);
void splashMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
void consoleMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
