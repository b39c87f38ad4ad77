/*
 * Holds one angle-editor point: latitude and longitude are clamped and kept locally, and the
 * spread mirrors the relation's standard deviation whenever a relation is attached.
 */
#include "modeling/gui/AngleControlPoint.h"

#include "modeling/ModelingRuleRelation.h"

#include <algorithm>

AngleControlPoint::AngleControlPoint(ModelingRuleRelation* relation)
    : relation(relation)
{
}

void AngleControlPoint::setLatitude(float v)
{
    latitude = std::min(std::max(v, -90.0f), 90.0f);
}

void AngleControlPoint::setLongitude(float v)
{
    longitude = std::min(std::max(v, -180.0f), 180.0f);
}

float AngleControlPoint::getStandardDeviation()
{
    // Refreshes the cached copy, so reads follow the relation's latest value.
    if (relation)
        standardDeviation = relation->getStandardDeviation();
    return standardDeviation;
}

void AngleControlPoint::setStandardDeviation(float x)
{
    if (relation)
        relation->setStandardDeviation(x);
    standardDeviation = x;
}
