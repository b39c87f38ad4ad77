/*
 * Measures the straight distance between two element positions and derives its label and green
 * line from those same positions on every call.
 */
#include "modeling/measurements/LengthMeasurement.h"

#include "modeling/LayerGeometry.h"
#include "modeling/SceneRuleElement.h"

LengthMeasurement::LengthMeasurement(SceneRuleElement* first, SceneRuleElement* second)
    : Measurement(first, second)
{
}

float LengthMeasurement::getLength() const
{
    return (secondElement->getPosition() - firstElement->getPosition()).length();
}

QString LengthMeasurement::getText() const
{
    // Uses up to six significant digits; for example, 1.23456789 becomes "1.23457".
    return QString::number(getLength(), 'g', 6);
}

QVector3D LengthMeasurement::getTextPosition() const
{
    // Places the label at the midpoint, lifted 0.0001 along y.
    return (firstElement->getPosition() + secondElement->getPosition()) * 0.5f + QVector3D(0.0f, 0.0001f, 0.0f);
}

void LengthMeasurement::renderLines(QVector<float>& lines) const
{
    addLine(lines, firstElement->getPosition(), secondElement->getPosition(), QVector4D(0.0f, 1.0f, 0.0f, 1.0f));
}
