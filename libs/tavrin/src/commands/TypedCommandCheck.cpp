/*
 * Checks a line typed at the console against the registered receivers before it is dispatched.
 * findUnknown reports the first thing nothing takes, in the order verb, receiver name, keys;
 * findWrongValues names every "set" or "action" value that a receiver taking its key cannot read.
 * Both start from addressed, which picks the named receiver's entries or every entry when no
 * receiver is named, and both ask each receiver through ICommandVocabulary when it has one. A
 * receiver without a vocabulary counts as knowing every key and is never asked about values.
 */
#include "commands/TypedCommandCheck.h"

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

namespace {

// The verbs every receiver understands, whether or not it acts on them.
const QStringList systemVerbs = {"list", "get", "set", "action", "render"};

// Verbs whose keys name settings, values or operations of the receiver.
bool verbTakesKeys(const QString& verb)
{
    // "list" and "render" carry no keys that could be mistyped, so their arguments are never
    // checked. "get", "set", "action" and extra verbs are checked.
    return verb != QLatin1String("list") && verb != QLatin1String("render");
}

} // namespace

QString TypedCommandCheck::findUnknown(const Command& command, const Receivers& receivers)
{
    // Enter on an empty line sends nothing anyone could have mistyped.
    if (command.command.isEmpty())
        return QString();
    const std::vector<ICommand*> asked = addressed(command, receivers);
    // An extra verb counts only if an addressed receiver declares it. When the receiver name is
    // unknown, asked is empty, so a non-system verb sent to it is reported as an unknown command
    // before the receiver check runs.
    if (!knowsVerb(command.command, asked))
        return QStringLiteral("Unknown command \"%1\"; the commands are %2")
            .arg(command.command, quotedList(systemVerbs));
    // Reached only with a known verb, so this message is about the name alone.
    if (!command.receiver.isEmpty() && asked.empty())
        return QStringLiteral("No receiver \"%1\" for \"%2\"; the receivers are %3")
            .arg(command.receiver, command.command, quotedList(receivers.keys()));
    const QStringList keys = unknownKeys(command, asked);
    if (keys.isEmpty())
        return QString();
    // For example, keys "a" and "b" under "set" with no receiver named give: No receiver has the
    // keys "a", "b" for "set".
    const QString noun = keys.size() == 1 ? QStringLiteral("key") : QStringLiteral("keys");
    if (command.receiver.isEmpty())
        return QStringLiteral("No receiver has the %1 %2 for \"%3\"").arg(noun, quotedList(keys), command.command);
    return QStringLiteral("Receiver \"%1\" has no %2 %3 for \"%4\"")
        .arg(command.receiver, noun, quotedList(keys), command.command);
}

// Every receiver that takes a key must be able to read its value: a form and its model read the
// same value, and one that misreads it would show or do something else than the other.
QString TypedCommandCheck::findWrongValues(const Command& command, const Receivers& receivers)
{
    // Only these verbs hand values on to be acted on, so every other verb passes.
    if (command.command != QLatin1String("set") && command.command != QLatin1String("action"))
        return QString();
    const std::vector<ICommand*> asked = addressed(command, receivers);
    QStringList problems;
    // Every argument is checked rather than stopping at the first, so one message lists all the
    // wrong values.
    for (auto argument = command.args.constBegin(); argument != command.args.constEnd(); ++argument) {
        const QString problem = wrongValue(command.command, argument.key(), argument.value(), asked);
        if (!problem.isEmpty())
            problems << problem;
    }
    if (problems.isEmpty())
        return QString();
    // A named receiver gives, for example, Refused "set view": ...; with no receiver named, the
    // verb stands alone.
    const QString target = command.receiver.isEmpty() ? QString() : QStringLiteral(" ") + command.receiver;
    return QStringLiteral("Refused \"%1%2\": %3; nothing was changed")
        .arg(command.command, target, problems.join(QStringLiteral("; ")));
}

QString TypedCommandCheck::wrongValue(const QString& verb, const QString& key, const QVariant& value,
                                      const std::vector<ICommand*>& asked)
{
    for (ICommand* receiver : asked) {
        auto* vocabulary = dynamic_cast<ICommandVocabulary*>(receiver);
        // Receivers that do not take the key, or have no vocabulary, put no demand on its value.
        if (!vocabulary || !vocabulary->acceptsKey(verb, key))
            continue;
        const CommandValueKind kind = vocabulary->valueKind(verb, key);
        if (kind.accepts(value))
            continue;
        // A null value is a key typed without any value.
        const QString shown = value.isNull() ? QStringLiteral("a bare key")
                                             : QStringLiteral("the value \"%1\"").arg(value.toString());
        // The first receiver that misreads the value decides the message.
        return QStringLiteral("\"%1\" takes %2, not %3").arg(key, kind.expectation(), shown);
    }
    return QString();
}

std::vector<ICommand*> TypedCommandCheck::addressed(const Command& command, const Receivers& receivers)
{
    std::vector<ICommand*> asked;
    // Entries come in the map's key order, and all receivers registered under one name are added.
    for (auto entry = receivers.constBegin(); entry != receivers.constEnd(); ++entry)
        if (command.receiver.isEmpty() || command.receiver == entry.key())
            asked.insert(asked.end(), entry.value().begin(), entry.value().end());
    return asked;
}

bool TypedCommandCheck::knowsVerb(const QString& verb, const std::vector<ICommand*>& asked)
{
    if (systemVerbs.contains(verb))
        return true;
    for (ICommand* receiver : asked)
        if (auto* vocabulary = dynamic_cast<ICommandVocabulary*>(receiver))
            if (vocabulary->extraVerbs().contains(verb))
                return true;
    return false;
}

bool TypedCommandCheck::knowsKey(const QString& verb, const QString& key, const std::vector<ICommand*>& asked)
{
    for (ICommand* receiver : asked) {
        auto* vocabulary = dynamic_cast<ICommandVocabulary*>(receiver);
        // One receiver without a vocabulary among those asked makes every key known. With nothing
        // asked, no key is known.
        if (!vocabulary || vocabulary->acceptsKey(verb, key))
            return true;
    }
    return false;
}

QStringList TypedCommandCheck::unknownKeys(const Command& command, const std::vector<ICommand*>& asked)
{
    QStringList unknown;
    if (!verbTakesKeys(command.command))
        return unknown;
    for (auto argument = command.args.constBegin(); argument != command.args.constEnd(); ++argument)
        if (!knowsKey(command.command, argument.key(), asked))
            unknown << argument.key();
    return unknown;
}

QString TypedCommandCheck::quotedList(const QStringList& texts)
{
    QStringList quoted;
    for (const QString& text : texts)
        quoted << QStringLiteral("\"%1\"").arg(text);
    return quoted.join(QStringLiteral(", "));
}
