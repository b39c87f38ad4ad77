#pragma once

#include "commands/ICommand.h"

#include <QLabel>

// The test scene's one dock: a label that is also a command receiver named "testscene".
class TestDock : public QLabel, public ICommand
{
    Q_OBJECT
public:
    explicit TestDock(const QString& version);
    ~TestDock() override;

    QVariant processCommand(const Command& command) override;
    QString getName() override;

signals:
    QVariant sendCommand(const Command& command) override;

private:
    QString version;
};
