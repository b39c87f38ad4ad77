/*
 * Constructors only: the three-argument form sets the closest index, distance and rotation, and
 * every other field keeps its declared default.
 */
#include "modeling/ModelingRuleRelation.h"

ModelingRuleRelation::ModelingRuleRelation() = default;

ModelingRuleRelation::ModelingRuleRelation(QQuaternion rotation, float distance, int closestIndex)
    : closestIndex(closestIndex)
    , distance(distance)
    , rotation(rotation)
{
}
