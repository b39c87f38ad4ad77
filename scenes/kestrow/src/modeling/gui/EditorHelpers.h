#pragma once

// Helpers shared by the painted distribution editors of a rule (distances and angles).

#include <QRectF>

class ModelingRule;

// The square of side 2 x radius centred on centre: a point marker and its hit area.
QRectF rectAround(QPointF centre, float radius);

// Divides the Probability of every relation of the rule by their sum, so they add up to 1. A sum
// that is not positive (all zero, negative weights, not a number) leaves the rule untouched:
// dividing by it would write NaN, or flipped signs, into every relation merely by opening an editor.
void normalizeProbabilities(ModelingRule* rule);
