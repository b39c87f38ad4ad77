#pragma once

#include "commands/Command.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

class ICommand;

// Finds what a typed command names that nothing takes: a verb outside the system's verbs and
// those its receivers declare, a receiver name nobody registered, or keys that none of the
// addressed receivers knows (receivers without a vocabulary know every key), and values that a
// receiver taking their key cannot read as the key's kind. Only typed lines are checked: commands
// built in code may carry keys no one acts on, as forms do.
class TypedCommandCheck
{
public:
    using Receivers = QMap<QString, std::vector<ICommand*>>;

    // One warning text for the first kind of part that was not found; empty when all were.
    static QString findUnknown(const Command& command, const Receivers& receivers);
    // One warning text naming every value that a receiver taking its key cannot read as the
    // key's kind (CommandValueKind); empty when all can. Such a line must not be dispatched.
    static QString findWrongValues(const Command& command, const Receivers& receivers);

private:
    static std::vector<ICommand*> addressed(const Command& command, const Receivers& receivers);
    static bool knowsVerb(const QString& verb, const std::vector<ICommand*>& asked);
    static bool knowsKey(const QString& verb, const QString& key, const std::vector<ICommand*>& asked);
    static QStringList unknownKeys(const Command& command, const std::vector<ICommand*>& asked);
    static QString wrongValue(const QString& verb, const QString& key, const QVariant& value,
                              const std::vector<ICommand*>& asked);
    static QString quotedList(const QStringList& texts);
};
