#pragma once

// The rules scene with a real CommandLine holding the receivers registered in the scene's order,
// and a probe that records what reaches a receiver name.

#include "commands/CommandLine.h"
#include "commands/ICommand.h"
#include "kestrow/support/RulesSceneGLFixture.h"

#include <QList>
#include <QObject>
#include <memory>

// Registered after the real receivers of a name: records every command that reaches the name.
class CommandProbe : public QObject, public ICommand
{
    Q_OBJECT
public:
    explicit CommandProbe(QString name)
        : name(name)
    {
    }

    QVariant processCommand(const Command& command) override
    {
        received.append(command);
        return QVariant();
    }
    QString getName() override { return name; }

    QList<Command> received;

signals:
    QVariant sendCommand(const Command& command) override;

private:
    QString name;
};

class PanelsGLTest : public RulesSceneGLTest
{
protected:
    void SetUp() override
    {
        RulesSceneGLTest::SetUp();
        commandLine = std::make_unique<CommandLine>(core.get());
    }

    void TearDown() override
    {
        RulesSceneGLTest::TearDown();
        commandLine.reset();
    }

    std::unique_ptr<CommandLine> commandLine;
};
