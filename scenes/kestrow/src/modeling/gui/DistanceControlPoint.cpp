/*
 * Forwards the values of one distance-editor point to its relation, and keeps local copies that
 * are read only when there is no relation.
 */
#include "modeling/gui/DistanceControlPoint.h"

#include "modeling/ModelingRuleRelation.h"

DistanceControlPoint::DistanceControlPoint(ModelingRuleRelation* relation)
    : relation(relation)
{
}

float DistanceControlPoint::getDistance() const
{
    return relation ? relation->getDistance() : distance;
}

float DistanceControlPoint::getStandardDeviation() const
{
    return relation ? relation->getStandardDeviation() : standardDeviation;
}

float DistanceControlPoint::getProbability() const
{
    return relation ? relation->getProbability() : probability;
}

void DistanceControlPoint::setDistance(float x)
{
    distance = x;
    // For example, a relation at -2.0 dragged to 3.0 stores -3.0; at 2.0 or 0 it stores 3.0.
    if (relation)
        relation->setDistance(relation->getDistance() < 0.0f ? -x : x);
}

void DistanceControlPoint::setStandardDeviation(float x)
{
    standardDeviation = x;
    if (relation)
        relation->setStandardDeviation(x);
}

void DistanceControlPoint::setProbability(float x)
{
    probability = x;
    if (relation)
        relation->setProbability(x);
}
