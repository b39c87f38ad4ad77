/*
 * Builds a microtubule as rings of 13 units along the polyline through its control points.
 * assembleThisMicrotubule resamples the polyline evenly, takes a frame per sample from MathHelper
 * and lets appendRing lay one ring between neighbouring samples. Each unit adds one entry to each
 * of the four output arrays, which keeps them parallel. selectAll and unselectAll only set the w
 * of each instance info.
 */
#include "data/Microtubule.h"

#include "core/MathHelper.h"

#include <QDebug>
#include <climits>
#include <cmath>

namespace {

// Units in one ring; appendRing turns the radial direction by 360/13 degrees, about 27.7, between
// units.
constexpr int unitsPerRing = 13;
// A tangent whose x and y are this small against its length runs along z.
constexpr float alongZTolerance = 1e-6f;

} // namespace

Microtubule::Microtubule(int id, std::vector<QVector3D> controlPoints)
    : id(id)
    , controlPoints(std::move(controlPoints))
{
}

// Units along the tube: the quotient in float, truncated; one that is not a finite number
// within the int range (a scale of 0) gives none.
int Microtubule::resampledCount(float length, float scale) const
{
    // Samples lie 2 × spacing × scale apart: spacing 40, scale 0.5 and length 200 give 200 / 40 =
    // 5.
    const float quotient = length / (scale * 2.0f * spacing);
    if (!std::isfinite(quotient) || quotient < 0.0f || quotient >= float(INT_MAX))
        return 0;
    return int(quotient);
}

void Microtubule::assembleThisMicrotubule(float scale)
{
    if (controlPoints.empty()) {
        qDebug() << "Cannot assemble microtubule: no control points!";
        return;
    }
    // Exits after this point leave all four arrays empty; the exit above keeps an earlier result.
    positions.clear();
    rotations.clear();
    instanceInfos.clear();
    unitTransforms.clear();
    std::vector<float> lengths;
    float total = 0.0f;
    for (size_t k = 0; k + 1 < controlPoints.size(); ++k) {
        lengths.push_back((controlPoints[k] - controlPoints[k + 1]).length());
        total += lengths.back();
    }
    const int count = resampledCount(total, scale);
    std::vector<std::pair<QVector3D, QVector3D>> resampled;
    if (count > 0) {
        // Parameters are j/count and never reach 1: count 5 gives 0, 0.2, ..., 0.8.
        const float step = float(1.0 / double(count));
        for (int j = 0; j < count; ++j)
            resampled.push_back(MathHelper::linearInterpolation(float(j) * step, controlPoints, lengths, total));
    }
    if (resampled.empty()) {
        qDebug().noquote() << QString("No circles will be assembled for this microtubule! (id = %1)").arg(id);
        return;
    }
    const std::vector<std::pair<QMatrix4x4, QQuaternion>> frames = MathHelper::getRotationsToVectors(resampled);
    // N samples give N-1 rings, each with its first sample's frame; a single sample gives none.
    for (size_t i = 0; i + 1 < resampled.size(); ++i)
        appendRing(resampled[i].first, resampled[i + 1].first, resampled[i].second, frames[i].second, scale);
}

// Perpendicular to the tangent in the xy plane; a tangent along z has none there, so the
// perpendicular is taken in the yz plane instead and the ring keeps its radius.
QVector3D Microtubule::radialDirection(QVector3D tangent)
{
    // (y, -x, 0) has a zero dot product with the tangent, so it is perpendicular to it.
    const QVector3D inPlane(tangent.y(), -tangent.x(), 0.0f);
    if (inPlane.length() > alongZTolerance * tangent.length())
        return inPlane.normalized();
    return QVector3D::crossProduct(tangent, QVector3D(1.0f, 0.0f, 0.0f)).normalized();
}

void Microtubule::appendRing(QVector3D start, QVector3D end, QVector3D tangent, const QQuaternion& frame,
                             float scale)
{
    const float ringRadius = scale * radius;
    QVector3D radial = radialDirection(tangent);
    // fraction runs from 0 to 1 in steps of 1/12. Unit 0 sits at start and unit 12 a whole step
    // further along the axis.
    const QVector3D axialStep = (end - start).normalized() * 3.0f * spacing * scale;
    const QQuaternion turn =
        QQuaternion::fromAxisAndAngle(tangent.normalized(), float(360.0 / double(unitsPerRing)));
    const QVector3D up = frame.rotatedVector(QVector3D(0.0f, 1.0f, 0.0f));
    for (int unit = 0; unit < unitsPerRing; ++unit) {
        const float fraction = float(unit) / float(unitsPerRing - 1);
        const QVector3D position = start + fraction * axialStep + ringRadius * radial;
        // frame is applied first; its rotated up vector is then turned onto the unit's radial
        // direction.
        const QQuaternion rotation = QQuaternion::rotationTo(up, ringRadius * radial) * frame;
        positions.emplace_back(position, 1.0f);
        rotations.push_back(rotation);
        // w is the selection flag that selectAll and unselectAll set.
        instanceInfos.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
        unitTransforms.push_back(UnitTransform{QVector4D(position, 1.0f), rotation, 30.0f});
        radial = turn.rotatedVector(radial);
    }
}

std::vector<QVector4D> Microtubule::getInstanceInfos() const
{
    return instanceInfos;
}

std::vector<QVector4D> Microtubule::getPositions() const
{
    return positions;
}

std::vector<QQuaternion> Microtubule::getRotations() const
{
    return rotations;
}

std::vector<UnitTransform> Microtubule::getUnitTransforms() const
{
    return unitTransforms;
}

void Microtubule::selectAll()
{
    for (QVector4D& info : instanceInfos)
        info.setW(1.0f);
}

void Microtubule::unselectAll()
{
    for (QVector4D& info : instanceInfos)
        info.setW(0.0f);
}
