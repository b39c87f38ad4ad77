#pragma once

#include "commands/Command.h"
#include "commands/ICommand.h"
#include "core/MPlugin.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

class CommandLineWidget;
class QFile;

// The one dispatcher of commands: receivers register under their names, every command is handed
// to the receivers of its name (all of them for an empty name) and their answers are merged.
// It owns the console and, once the host has handed it over, is the sink of all Qt messages:
// each one is shown in the console and appended to the log file.
class CommandLine : public MPlugin, public ICommand
{
    Q_OBJECT
public:
    explicit CommandLine(Tavrin* core);
    ~CommandLine() override;

    void init();
    CommandLineWidget* getWidget() const;
    QString getName() override;

    void registerICommand(ICommand* receiver);
    QVariant sendCommand(const Command& command) override;

    void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static QString messageTypeToName(QtMsgType type);
    // The console line a sent command is echoed as; typed back, it gives the same command.
    static QString echoText(const Command& command);
    void crossThreadMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void setGuiState(bool state);
    void setLogFile(QFile* file);

signals:
    void fireMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

public slots:
    QVariant processCommand(const Command& command) override;

private:
    QVariant dispatchTyped(const Command& command);
    QVariant askReceiver(ICommand* receiver, const Command& command);
    bool isRegistered(const QString& name, ICommand* receiver) const;
    void dropReceiver(ICommand* receiver);
    void showInConsole(QtMsgType type, const QString& message);
    void appendLogLine(QtMsgType type, const QString& message);

    // Guarded: the dock that holds the console may be deleted before the dispatcher.
    QPointer<CommandLineWidget> widget;
    QMap<QString, std::vector<ICommand*>> receivers;
    QFile* logFile = nullptr;
    bool guiState = true;
    bool logFailureReported = false;
};
