#pragma once

#include "modeling/measurements/Measurement.h"

// The angle at a vertex element between the directions to two other elements, drawn as two green
// lines and a yellow wedge at the vertex. Coinciding elements make the angle undefined: the text
// then shows "nan" and the wedge collapses onto the vertex.
class AngleMeasurement : public Measurement
{
public:
    AngleMeasurement(SceneRuleElement* first, SceneRuleElement* vertex, SceneRuleElement* third);
    // Leaves the third element null: such a measurement shows an empty text at the vertex, the first
    // arm and no wedge.
    AngleMeasurement(SceneRuleElement* first, SceneRuleElement* vertex);

    // In degrees, e.g. "90.00°".
    QString getText() const override;
    // Slightly off the vertex along the bisector of the two arms.
    QVector3D getTextPosition() const override;
    void renderLines(QVector<float>& lines) const override;
    void renderTriangles(QVector<float>& triangles) const override;

private:
    float angleInDegrees() const;

    SceneRuleElement* thirdElement;
};
