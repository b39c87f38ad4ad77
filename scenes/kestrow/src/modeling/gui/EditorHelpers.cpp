/*
 * Implements the marker square and the normalisation of a rule's relation probabilities; null
 * relations are skipped both when summing and when dividing.
 */
#include "modeling/gui/EditorHelpers.h"

#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"

QRectF rectAround(QPointF centre, float radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);
}

void normalizeProbabilities(ModelingRule* rule)
{
    if (!rule)
        return;
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    float sum = 0.0f;
    for (const ModelingRuleRelation* relation : relations) {
        if (relation)
            sum += relation->getProbability();
    }
    // The comparison is negated so that a NaN sum, which compares false with everything, also
    // returns early.
    if (!(sum > 0.0f))
        return;
    for (ModelingRuleRelation* relation : relations) {
        if (relation)
            relation->setProbability(relation->getProbability() / sum);
    }
}
