#pragma once

#include "commands/CommandValueKind.h"

#include <QString>
#include <QStringList>

// What a receiver takes, so that the console can tell a mistyped line from one that worked.
// Optional beside ICommand, whose layout plug-ins rely on: a receiver without it is taken to
// accept every key. Implemented by the models and forms whose keys are a fixed set.
class ICommandVocabulary
{
public:
    virtual ~ICommandVocabulary() = default;
    // Verbs the receiver acts on besides "list", "get", "set", "action" and "render".
    virtual QStringList extraVerbs() { return {}; }
    // Whether the receiver does something with the key under the verb.
    virtual bool acceptsKey(const QString& verb, const QString& key) = 0;
    // What the value of a key the receiver takes must read as; any text unless it says more.
    virtual CommandValueKind valueKind(const QString& verb, const QString& key)
    {
        Q_UNUSED(verb)
        Q_UNUSED(key)
        return CommandValueKind::text();
    }
    // The keys "set" takes. "get" answers each of them, in the form "set" takes, so that an
    // answer typed back changes nothing.
    virtual QStringList settingKeys() = 0;
};
