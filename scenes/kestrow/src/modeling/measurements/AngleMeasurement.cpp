/*
 * Computes and draws an angle measurement from three element positions, with the second element as
 * the vertex. The text, the text position and the wedge all derive from the two arms running from
 * the vertex to the first and third elements. Positions are read again on every call, so the
 * output follows elements as they move.
 */
#include "modeling/measurements/AngleMeasurement.h"

#include "modeling/LayerGeometry.h"
#include "modeling/SceneRuleElement.h"

#include <QChar>
#include <cmath>

namespace {
// Equals 180/π.
const float radiansToDegrees = 57.29578f;
const float markerSize = 0.006f;
const float textOffset = 0.005f;
} // namespace

AngleMeasurement::AngleMeasurement(SceneRuleElement* first, SceneRuleElement* vertex, SceneRuleElement* third)
    : Measurement(first, vertex)
    , thirdElement(third)
{
}

AngleMeasurement::AngleMeasurement(SceneRuleElement* first, SceneRuleElement* vertex)
    : AngleMeasurement(first, vertex, nullptr)
{
}

float AngleMeasurement::angleInDegrees() const
{
    const QVector3D vertex = secondElement->getPosition();
    const QVector3D u = firstElement->getPosition() - vertex;
    const QVector3D v = thirdElement->getPosition() - vertex;
    // Takes the arc cosine of the normalized dot product. For example, u=(1,0,0) and v=(0,2,0)
    // give 0/(1·2)=0, and acos(0)=π/2, which becomes 90 degrees.
    return std::acos(QVector3D::dotProduct(u, v) / (u.length() * v.length())) * radiansToDegrees;
}

QString AngleMeasurement::getText() const
{
    if (!thirdElement)
        return QString();
    // Formats two decimals followed by the degree sign.
    return QStringLiteral("%1%2").arg(static_cast<double>(angleInDegrees()), 0, 'f', 2).arg(QChar(0x00B0));
}

QVector3D AngleMeasurement::getTextPosition() const
{
    const QVector3D vertex = secondElement->getPosition();
    if (!thirdElement)
        return vertex;
    // Sums the raw arms, so the longer arm pulls the label toward itself. If the arms cancel out,
    // normalized() returns the zero vector and the text sits on the vertex.
    const QVector3D bisector = (firstElement->getPosition() - vertex) + (thirdElement->getPosition() - vertex);
    return vertex + textOffset * bisector.normalized();
}

void AngleMeasurement::renderLines(QVector<float>& lines) const
{
    const QVector4D green(0.0f, 1.0f, 0.0f, 1.0f);
    addLine(lines, firstElement->getPosition(), secondElement->getPosition(), green);
    if (thirdElement)
        addLine(lines, secondElement->getPosition(), thirdElement->getPosition(), green);
}

void AngleMeasurement::renderTriangles(QVector<float>& triangles) const
{
    if (!thirdElement)
        return;
    const QVector4D yellow(1.0f, 1.0f, 0.0f, 0.75f);
    const QVector3D vertex = secondElement->getPosition();
    const QVector3D u = (firstElement->getPosition() - vertex).normalized();
    const QVector3D v = (thirdElement->getPosition() - vertex).normalized();
    // The three vertices form one triangle whose arms are markerSize long, so the wedge keeps the
    // same size however long the arms are.
    addLayerVertex(triangles, vertex, yellow, -1, 2.0f, 10.0f);
    addLayerVertex(triangles, vertex + markerSize * u, yellow, -1, 2.0f, 10.0f);
    addLayerVertex(triangles, vertex + markerSize * v, yellow, -1, 2.0f, 10.0f);
}
