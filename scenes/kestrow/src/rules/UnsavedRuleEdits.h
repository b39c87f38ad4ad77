#pragma once

// Which rules differ from their documents on disk. Rules reach a file only through an export, and
// the scene's text model holds none of them, so an edited rule is lost at the end unless it is
// exported. A rule's document is kept as it was read from a file or last written by an export and
// compared with the rule's document now: every way of changing a rule (the rule editor with its
// distance and angle tabs, the modeling form, a typed line) ends in that document, so the comparison
// finds them all without each of them having to report. A change that the document does not hold is
// nothing an export would keep, and is not counted.
// Rules are held weakly: a destroyed rule is forgotten, and a new rule made at its address is new.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class ModelingRule;

class UnsavedRuleEdits
{
public:
    // The rule as the file it was read from has it. A rule already known keeps its document: a load
    // may bring back a rule the scene holds, edits and all.
    void noteRead(ModelingRule* rule);
    // The rules as an export has just written them; a complete export also wrote every removal.
    void noteWritten(const QSet<ModelingRule*>& rules, bool complete);
    // A rule the user took out of the scene: the files still hold it until the next export.
    void noteRemoved(ModelingRule* rule);
    // The scene was cleared: no rule is left to keep, and the rules loaded next are read anew.
    void forgetAll();

    // Of the rules, those whose document differs from the one on disk or that have none, sorted by
    // name.
    QList<ModelingRule*> changedAmong(const QSet<ModelingRule*>& rules) const;
    // The names of the removed rules that the files still hold, sorted.
    QStringList removedNames() const;

private:
    struct Document
    {
        QPointer<ModelingRule> rule;
        QString text;
    };

    bool knows(const ModelingRule* rule) const;
    void keep(ModelingRule* rule);

    QHash<const ModelingRule*, Document> documents;
    QList<QPointer<ModelingRule>> removed;
};
