#pragma once

#include <QString>
#include <QTime>

// One entry of the console's history: a log message or a command echo or answer.
struct CmdMessage
{
    CmdMessage(const QString& type, const QString& message)
        : type(type)
        , message(message)
        , time(QTime::currentTime().toString("hh:mm:ss.zzz"))
    {
    }

    QString type;
    QString message;
    QString time;
};
