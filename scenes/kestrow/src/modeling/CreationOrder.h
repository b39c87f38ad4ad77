#pragma once

// Sets of rules and elements are hash sets of pointers: they iterate in an order that changes from
// one start to the next (heap addresses, Qt's per-process hash seed). Whoever draws random numbers
// while walking such a set walks it in creation order instead, so the same rules on the same data
// place the same scene on every start.

#include <QList>
#include <QSet>

class ModelingRule;
class SceneRuleElement;

namespace CreationOrder {

// Ascending rule Id; rules with equal Ids (made on both sides of a scene clear) by display name.
QList<ModelingRule*> rules(const QSet<ModelingRule*>& set);
// Protein instances before models, each kind by ascending id.
QList<SceneRuleElement*> elements(const QSet<SceneRuleElement*>& set);

} // namespace CreationOrder
