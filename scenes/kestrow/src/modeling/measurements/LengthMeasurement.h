#pragma once

#include "modeling/measurements/Measurement.h"

// The distance between two elements, drawn as a green line between them.
class LengthMeasurement : public Measurement
{
public:
    LengthMeasurement(SceneRuleElement* first, SceneRuleElement* second);

    // In scene units.
    float getLength() const;
    QString getText() const override;
    // Just above the midpoint.
    QVector3D getTextPosition() const override;
    void renderLines(QVector<float>& lines) const override;
};
