#pragma once

// Helpers shared by the painted distribution editors of a rule (distances and angles).

#include <QList>
#include <QPoint>
#include <QRectF>

class ModelingRule;

// The square of side 2 x radius centred on centre: a point marker and its hit area.
QRectF rectAround(QPointF centre, float radius);

// The first of the points whose marker of the given radius covers the cursor pixel, or nullptr.
template <typename ControlPoint>
ControlPoint* pointUnderCursor(const QList<ControlPoint*>& points, QPoint cursor, float radius)
{
    const QRectF cursorRect(cursor, QSizeF(1, 1));
    for (ControlPoint* point : points) {
        if (rectAround(point->getPosition(), radius).intersects(cursorRect))
            return point;
    }
    return nullptr;
}

// Divides the Probability of every relation of the rule by their sum, so they add up to 1. A sum
// that is not positive (all zero, negative weights, not a number) leaves the rule untouched:
// dividing by it would write NaN, or flipped signs, into every relation merely by opening an editor.
void normalizeProbabilities(ModelingRule* rule);
