// The command dispatcher.
//   - construction, console and receivers
//   - echo and dispatch
//   - message handler: console entry and log line
#include "commands/CommandLine.h"

#include "commands/CommandLineWidget.h"
#include "commands/TypedCommandCheck.h"
#include "core/LogFileAppender.h"
#include "core/Util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// Serialises log appends from all threads, so lines never interleave.
QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

// Set while this thread is inside messageHandler: a message raised by the handler itself
// (a Qt warning from the file or the console) must not come back into it.
thread_local bool handlingMessage = false;

} // namespace

CommandLine::CommandLine(Tavrin* core)
    : MPlugin(core)
{
    // Commands sent from worker threads cross to the dispatcher through queued connections.
    qRegisterMetaType<Command>("Command");
}

CommandLine::~CommandLine() = default;

// ---------------------------------------------------------------------------------------------
// Console and receivers

// Typed commands go straight to the dispatch, without an echo; the console gets the answer.
void CommandLine::init()
{
    widget = new CommandLineWidget(nullptr);
    connect(
        widget, &CommandLineWidget::sendCommand, this,
        [this](const Command& command) { return dispatchTyped(command); }, Qt::DirectConnection);
}

// Nobody answers a line that names nothing, exactly as for one that worked: the user is told
// what was not found before the (empty) answer comes back. A line with a value its receivers
// would misread is not dispatched at all, so that nothing changes; it is answered as a line
// nobody took.
QVariant CommandLine::dispatchTyped(const Command& command)
{
    const QString unknown = TypedCommandCheck::findUnknown(command, receivers);
    const QString wrongValues = TypedCommandCheck::findWrongValues(command, receivers);
    if (!wrongValues.isEmpty()) {
        qWarning().noquote() << (unknown.isEmpty() ? wrongValues : wrongValues + ". " + unknown);
        return QStringList();
    }
    if (!unknown.isEmpty())
        qWarning().noquote() << unknown;
    return sendCommand(command);
}

CommandLineWidget* CommandLine::getWidget() const
{
    return widget;
}

QString CommandLine::getName()
{
    return "commandline";
}

void CommandLine::registerICommand(ICommand* receiver)
{
    if (!receiver)
        return;
    // The name outlives a receiver from a plug-in, whose literal goes with its library.
    receivers[Util::ownedCopy(receiver->getName())].push_back(receiver);

    QObject* object = dynamic_cast<QObject*>(receiver);
    connect(object, SIGNAL(sendCommand(const Command)), this, SLOT(processCommand(const Command)),
            Qt::AutoConnection);
    // By the time destroyed is emitted the receiver part is gone: remember the pointer now.
    if (object)
        connect(object, &QObject::destroyed, this, [this, receiver] { dropReceiver(receiver); });
}

bool CommandLine::isRegistered(const QString& name, ICommand* receiver) const
{
    const auto found = receivers.constFind(name);
    return found != receivers.constEnd()
        && std::find(found->begin(), found->end(), receiver) != found->end();
}

void CommandLine::dropReceiver(ICommand* receiver)
{
    for (auto entry = receivers.begin(); entry != receivers.end();) {
        std::vector<ICommand*>& registered = entry.value();
        registered.erase(std::remove(registered.begin(), registered.end(), receiver), registered.end());
        if (registered.empty())
            entry = receivers.erase(entry);
        else
            ++entry;
    }
}

// ---------------------------------------------------------------------------------------------
// Echo and dispatch

QVariant CommandLine::processCommand(const Command& command)
{
    if (widget)
        widget->newCommandMessage(echoText(command));
    return sendCommand(command);
}

QString CommandLine::echoText(const Command& command)
{
    QString echo = QString("%1 %2").arg(command.command, command.receiver);
    for (auto argument = command.args.constBegin(); argument != command.args.constEnd(); ++argument) {
        const QString value = argument.value().toString();
        if (value.isEmpty())
            echo += QString(" %1").arg(argument.key());
        else
            echo += QString(" %1=\"%2\"").arg(argument.key(), value);
    }
    return echo;
}

// Lists of texts are merged over all receivers; any other answer ends the dispatch. Names and
// receivers are copied first, because a receiver may register others or dispatch again; one that
// was destroyed meanwhile is no longer asked.
QVariant CommandLine::sendCommand(const Command& command)
{
    QStringList collected;
    const QList<QString> names = receivers.keys();
    for (const QString& name : names) {
        if (!command.receiver.isEmpty() && command.receiver != name)
            continue;
        const std::vector<ICommand*> asked = receivers.value(name);
        for (ICommand* receiver : asked) {
            if (!isRegistered(name, receiver))
                continue;
            const QVariant answer = askReceiver(receiver, command);
            if (answer.isNull())
                continue;
            QList<QString> lines;
            if (answer.userType() == qMetaTypeId<QList<QString>>())
                lines = answer.value<QList<QString>>();
            if (lines.isEmpty())
                return answer;
            collected.append(lines);
        }
    }
    return collected;
}

QVariant CommandLine::askReceiver(ICommand* receiver, const Command& command)
{
    try {
        return receiver->processCommand(command);
    } catch (const std::exception& error) {
        qWarning() << "Command" << command.command << command.receiver << "failed:" << error.what();
    } catch (...) {
        qWarning() << "Command" << command.command << command.receiver << "failed";
    }
    return QVariant();
}

// ---------------------------------------------------------------------------------------------
// Messages

void CommandLine::messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (handlingMessage) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    handlingMessage = true;
    if (guiState && widget)
        showInConsole(type, message);
    if (logFile)
        appendLogLine(type, message);
    handlingMessage = false;
}

void CommandLine::showInConsole(QtMsgType type, const QString& message)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        widget->newMessage(type, message);
        return;
    }
    QMetaObject::invokeMethod(widget, "invokeMessage", Qt::QueuedConnection,
                              Q_ARG(QString, QString("%1|%2").arg(messageTypeToName(type), message)));
}

// One whole line per message, appended under the lock on the calling thread. The file is opened
// and closed each time, because the host appends to it too. A line the file does not take goes
// to standard error.
void CommandLine::appendLogLine(QtMsgType type, const QString& message)
{
    // Local time is taken under the lock: its first computations in Qt 5 are not thread-safe,
    // and threads racing there got an invalid time and lines without a stamp.
    QMutexLocker lock(&logMutex());
    const QByteArray line = QString("%1 [%2] %3\n")
                                .arg(QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss.zzz"),
                                     messageTypeToName(type), message)
                                .toUtf8();
    QString openFailure;
    if (LogFileAppender::append(*logFile, line, openFailure))
        return;
    // Never through qWarning: that would come straight back here.
    if (!openFailure.isEmpty() && !logFailureReported) {
        std::fprintf(stderr, "Cannot open the log file \"%s\": %s\n", qPrintable(logFile->fileName()),
                     qPrintable(openFailure));
        logFailureReported = true;
    }
    LogFileAppender::writeToStandardError(line);
}

QString CommandLine::messageTypeToName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "Debug";
    case QtWarningMsg:
        return "Warning";
    case QtCriticalMsg:
        return "Critical";
    case QtFatalMsg:
        return "Fatal";
    default:
        return "Info";
    }
}

void CommandLine::crossThreadMessageHandler(QtMsgType type, const QMessageLogContext& context,
                                            const QString& message)
{
    emit fireMessage(type, context, message);
}

void CommandLine::setGuiState(bool state)
{
    guiState = state;
}

void CommandLine::setLogFile(QFile* file)
{
    logFile = file;
}
