/*
 * Turns a hash set of pointers into a list sorted by the objects' own fields, so the order no
 * longer depends on addresses or the hash seed.
 */
#include "modeling/CreationOrder.h"

#include "modeling/ModelingRule.h"
#include "modeling/SceneRuleElement.h"

#include <algorithm>
#include <tuple>

QList<ModelingRule*> CreationOrder::rules(const QSet<ModelingRule*>& set)
{
    QList<ModelingRule*> ordered = set.values();
    std::sort(ordered.begin(), ordered.end(), [](const ModelingRule* a, const ModelingRule* b) {
        // Tuples compare by Id first and by name only on equal Ids: (2, "b") comes before (3,
        // "a").
        return std::make_tuple(a->getId(), a->getName()) < std::make_tuple(b->getId(), b->getName());
    });
    return ordered;
}

QList<SceneRuleElement*> CreationOrder::elements(const QSet<SceneRuleElement*>& set)
{
    QList<SceneRuleElement*> ordered = set.values();
    std::sort(ordered.begin(), ordered.end(), [](const SceneRuleElement* a, const SceneRuleElement* b) {
        return std::make_tuple(a->getType(), a->getId()) < std::make_tuple(b->getType(), b->getId());
    });
    return ordered;
}
