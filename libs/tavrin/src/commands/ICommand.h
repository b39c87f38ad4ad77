#pragma once

#include "commands/Command.h"

#include <QString>
#include <QVariant>

// A component that can be driven by commands. Qt implementers declare sendCommand as a signal,
// so the generated signal body is the override and the dispatcher's answer comes back through it.
class ICommand
{
public:
    virtual ~ICommand() = default;
    virtual QVariant processCommand(const Command& command) = 0;
    virtual QString getName() = 0;
    virtual QVariant sendCommand(const Command& command) = 0;
};
