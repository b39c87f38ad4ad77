#include "TestDock.h"

#include <QDebug>

TestDock::TestDock(const QString& version)
    : QLabel("test dock " + version)
    , version(version)
{
}

TestDock::~TestDock()
{
    qDebug() << "testscene: dock destroyed" << version;
}

// Answers "list" with its version, so a test sees which scene's dock a command reached.
QVariant TestDock::processCommand(const Command& command)
{
    if (command.command != "list")
        return QVariant();
    return QVariant::fromValue(QList<QString>{"dock " + version});
}

QString TestDock::getName()
{
    return "testscene";
}
