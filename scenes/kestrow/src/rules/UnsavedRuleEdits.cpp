/*
 * Keeps each rule's JSON text as last read or exported, and compares it with the rule's text now.
 * noteRead and noteWritten fill that table, noteRemoved queues rules the files still hold, and a
 * complete export or forgetAll empties the queue.
 */
#include "rules/UnsavedRuleEdits.h"

#include "modeling/ModelingRule.h"
#include "modeling/rules/RuleJsonWriter.h"

#include <algorithm>

void UnsavedRuleEdits::noteRead(ModelingRule* rule)
{
    if (rule && !knows(rule))
        keep(rule);
}

void UnsavedRuleEdits::noteWritten(const QSet<ModelingRule*>& rules, bool complete)
{
    for (ModelingRule* rule : rules) {
        if (rule)
            keep(rule);
    }
    if (complete)
        removed.clear();
}

// A rule made since the last export and removed again leaves nothing in the files.
void UnsavedRuleEdits::noteRemoved(ModelingRule* rule)
{
    // Only a rule with a kept document is queued, and only once.
    if (knows(rule) && !removed.contains(rule))
        removed.append(rule);
}

void UnsavedRuleEdits::forgetAll()
{
    documents.clear();
    removed.clear();
}

QList<ModelingRule*> UnsavedRuleEdits::changedAmong(const QSet<ModelingRule*>& rules) const
{
    QList<ModelingRule*> changed;
    for (ModelingRule* rule : rules) {
        // A rule with no kept document counts as changed.
        if (rule && (!knows(rule) || documents.value(rule).text != ruleToJsonText(rule)))
            changed.append(rule);
    }
    std::sort(changed.begin(), changed.end(),
              [](const ModelingRule* a, const ModelingRule* b) { return a->getName() < b->getName(); });
    return changed;
}

QStringList UnsavedRuleEdits::removedNames() const
{
    QStringList names;
    // A removed rule destroyed since then has a null pointer and is skipped.
    for (const QPointer<ModelingRule>& rule : removed) {
        if (rule)
            names.append(rule->getName());
    }
    names.sort();
    return names;
}

bool UnsavedRuleEdits::knows(const ModelingRule* rule) const
{
    const auto document = documents.constFind(rule);
    // The pointer check rejects a stale entry whose rule died and whose address was reused.
    return document != documents.constEnd() && document->rule == rule;
}

void UnsavedRuleEdits::keep(ModelingRule* rule)
{
    // insert replaces any earlier document at this address.
    documents.insert(rule, {rule, ruleToJsonText(rule)});
}
