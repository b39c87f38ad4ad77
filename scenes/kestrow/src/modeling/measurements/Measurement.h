#pragma once

#include <QString>
#include <QVector>
#include <QVector3D>

class SceneRuleElement;

// A distance or an angle between placed elements, shown as a label and as geometry in the
// selection layer. It reads the elements' positions on every call, so it follows them as they
// move; it does not own them, and its owner drops it before any of them is deleted.
class Measurement
{
public:
    Measurement(SceneRuleElement* first, SceneRuleElement* second);
    virtual ~Measurement();

    virtual QString getText() const = 0;
    virtual QVector3D getTextPosition() const = 0;
    // Append to the layer's line and triangle buffers; the base appends nothing.
    virtual void renderLines(QVector<float>& lines) const;
    virtual void renderTriangles(QVector<float>& triangles) const;

protected:
    SceneRuleElement* firstElement;
    // The vertex of an angle.
    SceneRuleElement* secondElement;
};
