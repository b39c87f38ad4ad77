#pragma once

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One command: a verb ("list", "get", "set", "action", "render"), the receiver it is addressed to
// (empty for every receiver) and its arguments in ascending key order. A bare key holds a null value.
struct Command
{
    Command() = default;

    Command(void* sender, const QString& command, const QString& receiver, const QMap<QString, QVariant>& args)
        : command(command)
        , receiver(receiver)
        , args(args)
        , sender(sender)
    {
    }

    Command(void* sender, const QString& command, const QString& receiver, const QString& key, const QVariant& value)
        : command(command)
        , receiver(receiver)
        , sender(sender)
    {
        args.insert(key, value);
    }

    Command(void* sender, const QString& command, const QString& key, const QVariant& value)
        : command(command)
        , sender(sender)
    {
        args.insert(key, value);
    }

    QString command;
    QString receiver;
    QMap<QString, QVariant> args;
    QDateTime timestamp = QDateTime().toLocalTime();
    void* sender = nullptr;
};

Q_DECLARE_METATYPE(Command)
