/*
 * Keeps the two elements it measures and gives both render hooks empty bodies, so subclasses that
 * draw nothing need not override them.
 */
#include "modeling/measurements/Measurement.h"

Measurement::Measurement(SceneRuleElement* first, SceneRuleElement* second)
    : firstElement(first)
    , secondElement(second)
{
}

Measurement::~Measurement() = default;

void Measurement::renderLines(QVector<float>&) const {}

void Measurement::renderTriangles(QVector<float>&) const {}
