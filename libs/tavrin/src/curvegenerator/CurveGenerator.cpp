#include "curvegenerator/CurveGenerator.h"

// Sections:
//   - random source
//   - construction, settings, widget
//   - point file, backbone, neighbours
//   - Catmull-Rom segments and cubic mixes
//   - midpoint displacement
//   - biased random walk
//   - compute and the stage handlers
//   - why a run draws nothing
//   - overlay panel

#include "core/TextLineReader.h"
#include "core/Util.h"
#include "curvegenerator/CurveGeneratorWidget.h"
#include "plugins/loaders/TextFields.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMatrix4x4>
#include <QtGlobal>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "imgui.h"

namespace {

const QString pointFileName = QStringLiteral("/data/modeling/models/bps.txt");
constexpr double pi = 3.141592653589793;
constexpr float radiansToDegrees = 57.29578f;
constexpr double computeRadius = 0.2;

// ---------------------------------------------------------------------------------------------
// Random source. qsrand/qrand are deprecated in Qt 5.15, but they are the generator the panel's
// seed is meant for; draws are cut to 0..32767 whatever the platform's RAND_MAX.

void seedRandomSource(int seed)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(uint(seed));
    QT_WARNING_POP
}

int drawRandomInteger()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand() % 32768;
    QT_WARNING_POP
}

double drawRandomUnit()
{
    return double(drawRandomInteger()) / 32767.0;
}

// ---------------------------------------------------------------------------------------------
// Helpers of the backbone and of the displacement settings

struct IndexedPoint
{
    QVector3D position;
    int index;
};

// The remaining point nearest to from: distances as QVector3D measures them, strictly nearer to
// replace, ties to the smaller input index. With no finite distance at all (overflowing
// coordinates) the first remaining point in input order.
size_t nearestRemaining(const QVector3D& from, const std::vector<IndexedPoint>& remaining)
{
    size_t nearest = 0;
    float nearestDistance = FLT_MAX;
    int nearestIndex = INT_MAX;
    for (size_t i = 0; i < remaining.size(); ++i) {
        const float distance = from.distanceToPoint(remaining[i].position);
        const int index = remaining[i].index;
        if (distance < nearestDistance || (distance == nearestDistance && index < nearestIndex)) {
            nearestDistance = distance;
            nearestIndex = index;
            nearest = i;
        }
    }
    if (nearestIndex == INT_MAX) {
        for (size_t i = 0; i < remaining.size(); ++i)
            if (remaining[i].index < remaining[nearest].index)
                nearest = i;
    }
    return nearest;
}

QString pointsText(int count)
{
    return count == 1 ? QStringLiteral("1 point") : QStringLiteral("%1 points").arg(count);
}

// The value, or the floor when the value is below it or not a number.
float atLeast(float value, float floor)
{
    return value >= floor ? value : floor;
}

} // namespace

float CurveGenerator::randomFloat()
{
    return float(drawRandomUnit());
}

QVector3D CurveGenerator::randomOnSphericalCap(QVector3D axis, float angle)
{
    axis.normalize();
    const float c = std::cos(angle);
    const float z = randomFloat() * (1.0f - c) + c;
    const float phi = float(double(randomFloat()) * 2.0 * pi);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const QVector3D drawn(r * std::cos(phi), r * std::sin(phi), z);

    const QVector3D zAxis(0.0f, 0.0f, 1.0f);
    const float cosine = std::clamp(QVector3D::dotProduct(zAxis, axis), -1.0f, 1.0f);
    QMatrix4x4 rotation;
    rotation.rotate(std::acos(cosine) * radiansToDegrees, QVector3D::crossProduct(zAxis, axis));
    return rotation.map(drawn);
}

// ---------------------------------------------------------------------------------------------
// Construction, settings, widget

CurveGenerator::CurveGenerator(Tavrin* core)
    : QObject(nullptr)
{
    Q_UNUSED(core)
}

// The widget is not deleted here: whoever docks it owns it.
CurveGenerator::~CurveGenerator() = default;

int CurveGenerator::getSeed() const
{
    return seed;
}

void CurveGenerator::setSeed(int value)
{
    seed = value;
}

float CurveGenerator::getRoughness() const
{
    return roughness;
}

void CurveGenerator::setRoughness(float value)
{
    roughness = value;
}

float CurveGenerator::getMidpointDistance() const
{
    return midpointDistance;
}

void CurveGenerator::setMidpointDistance(float value)
{
    midpointDistance = value;
}

int CurveGenerator::getNumPointsInsertedA() const
{
    return numPointsInsertedA;
}

void CurveGenerator::setNumPointsInsertedA(int value)
{
    numPointsInsertedA = value;
}

int CurveGenerator::getNumPointsInsertedB() const
{
    return numPointsInsertedB;
}

void CurveGenerator::setNumPointsInsertedB(int value)
{
    numPointsInsertedB = value;
}

void CurveGenerator::createWidget()
{
    if (widget)
        return;
    widget = new CurveGeneratorWidget(nullptr);
    widget->setCurveGenerator(this);
}

CurveGeneratorWidget* CurveGenerator::getWidget()
{
    return widget;
}

// ---------------------------------------------------------------------------------------------
// Point file, backbone, neighbours

QVector<QVector3D> CurveGenerator::loadPoints(QString fileName)
{
    const QString path = QDir::currentPath() + fileName;
    if (!QFileInfo::exists(path))
        qDebug().noquote() << "File: " + QFileInfo(path).absoluteFilePath() + " does not exist";

    QVector<QVector3D> points;
    TextLineReader reader(path);
    if (!reader.open()) {
        if (QFileInfo::exists(path))
            qWarning().noquote() << "CurveGenerator: cannot read" << path + ":" << reader.errorString();
        return points;
    }
    while (!reader.atEnd()) {
        const QStringList fields = reader.readLine().split(' ', Qt::KeepEmptyParts);
        // A blank line, typically the last one, or a truncated line holds no point.
        if (fields.size() < 3) {
            if (!fields.join(QString()).trimmed().isEmpty())
                qWarning().noquote() << reader.describe("fewer than three fields, line skipped");
            continue;
        }
        points.append(
            QVector3D(TextFields::toFloat(fields[0]), TextFields::toFloat(fields[1]), TextFields::toFloat(fields[2])));
    }
    return points;
}

QVector<QVector3D> CurveGenerator::generateRNABackbone(QVector<QVector3D> points)
{
    if (points.size() < 2) {
        qDebug() << "CurveGenerator::generateRNABackbone: size of input points is too small.";
        return {};
    }

    QVector<QVector3D> backbone;
    backbone.reserve(points.size());
    backbone.append(points.first());
    // The remaining points are kept packed and removed by swapping in the last one; a tie goes to
    // the smaller input index, which is the point that comes first in the remaining input order.
    std::vector<IndexedPoint> remaining;
    remaining.reserve(size_t(points.size() - 1));
    for (int i = 1; i < points.size(); ++i)
        remaining.push_back({points[i], i});
    while (!remaining.empty()) {
        const size_t nearest = nearestRemaining(backbone.last(), remaining);
        backbone.append(remaining[nearest].position);
        remaining[nearest] = remaining.back();
        remaining.pop_back();
    }
    return backbone;
}

QVector<QVector3D> CurveGenerator::generateNeighbors(QVector<QVector3D> points)
{
    QVector<QVector3D> sequence;
    if (points.isEmpty())
        return sequence;
    sequence.reserve(points.size());
    sequence.append(points.first());
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QVector3D current = sequence[i];
        int nearest = 1;
        float nearestDistance = current.distanceToPoint(points[1]);
        for (int candidate = 2; candidate < points.size(); ++candidate) {
            const float distance = current.distanceToPoint(points[candidate]);
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = candidate;
            }
        }
        sequence.append(points[nearest]);
    }
    return sequence;
}

// ---------------------------------------------------------------------------------------------
// Catmull-Rom segments and cubic mixes

bool CurveGenerator::generatePathCubic(QVector<QVector3D>& out, QVector<QVector3D> controlPoints, int count)
{
    if (controlPoints.size() < 4) {
        qWarning() << "CurveGenerator::generatePathCubic: a segment needs four control points, got"
                   << controlPoints.size();
        return true;
    }
    for (int i = 0; i < count; ++i) {
        const float t = float(i) / float(count);
        out.append(mixCatmullRom(controlPoints[0], controlPoints[1], controlPoints[2], controlPoints[3], t));
    }
    return true;
}

QVector3D CurveGenerator::mixCatmullRom(QVector3D p0, QVector3D p1, QVector3D p2, QVector3D p3, double t)
{
    const float t1 = float(t);
    const float t2 = t1 * t1;
    const float t3 = t2 * t1;
    return 0.5f * ((-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3 + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + p2) * t1) +
           p1;
}

double CurveGenerator::mix(double y0, double y1, double y2, double y3, double t)
{
    return Util::mix(y0, y1, y2, y3, t);
}

QVector3D CurveGenerator::mix(QVector3D p0, QVector3D p1, QVector3D p2, QVector3D p3, double t)
{
    return Util::mixVector3D(p0, p1, p2, p3, t);
}

// One point list interpolated segment by segment; the output runs from points[1] up to, not
// including, points[size - 2].
QVector<QVector3D> CurveGenerator::interpolate(const QVector<QVector3D>& points, int pointsPerSegment)
{
    QVector<QVector3D> curve;
    if (points.size() < 4)
        return curve;
    if (pointsPerSegment > 0)
        curve.reserve((points.size() - 3) * pointsPerSegment);
    for (int i = 1; i < points.size() - 2; ++i)
        generatePathCubic(curve, {points[i - 1], points[i], points[i + 1], points[i + 2]}, pointsPerSegment);
    return curve;
}

// ---------------------------------------------------------------------------------------------
// Midpoint displacement. The amplitude shrinks with the segment only when the roughness is above
// 1 and the segments are short, and a distance of 0 never stops the halving: a run therefore
// clamps both settings and stops at a depth and a point count of its own.

void CurveGenerator::midpointDisplacement(QVector3D a, QVector3D b, QVector<QVector3D>& out, float roughness,
                                          float minDistance)
{
    DisplacementRun run{atLeast(roughness, minimumRoughness), atLeast(minDistance, minimumMidpointDistance), &out};
    displace(a, b, run, 0);
    reportLimitedRun(run);
}

void CurveGenerator::displace(QVector3D a, QVector3D b, DisplacementRun& run, int depth)
{
    const float length = (a - b).length();
    if (run.minDistance > length || !std::isfinite(length))
        return;
    if (depth >= maximumDisplacementDepth || run.appended >= maximumDisplacedPoints) {
        run.limited = true;
        return;
    }

    QVector3D mid = 0.5f * a + 0.5f * b;
    const float amplitude = float(std::pow(double(length), 1.05) / double(run.roughness));
    for (int axis = 0; axis < 3; ++axis)
        mid[axis] += float((drawRandomUnit() - 0.5) * 2.0 * double(amplitude));

    displace(a, mid, run, depth + 1);
    if (run.appended >= maximumDisplacedPoints) {
        run.limited = true;
        return;
    }
    run.out->append(mid);
    ++run.appended;
    displace(mid, b, run, depth + 1);
}

void CurveGenerator::reportLimitedRun(const DisplacementRun& run) const
{
    if (run.limited)
        qWarning().nospace() << "CurveGenerator: midpoint displacement stopped early (depth " << maximumDisplacementDepth
                             << ", " << maximumDisplacedPoints << " points at most); roughness " << run.roughness
                             << " and midpoint distance " << run.minDistance << " were used";
}

// ---------------------------------------------------------------------------------------------
// Biased random walk. The cone of each step is centred on the previous step, and the remaining
// distance is measured from the point just appended, so the walk stops within half a step of end.

bool CurveGenerator::generatePath(QVector<QVector3D>& path, QVector3D start, QVector3D end, int seed,
                                  float stepLength)
{
    seedRandomSource(seed);
    path.append(start);

    float remaining = (end - start).length();
    qDebug() << remaining;
    if (!(stepLength > 0.0f) || !std::isfinite(stepLength) || !std::isfinite(remaining)) {
        qWarning() << "CurveGenerator::generatePath: no walk with step length" << stepLength << "over distance"
                   << remaining;
        return true;
    }

    const float cosine = std::clamp(float(std::exp(-stepLength / pathLengthScale)), 0.0f, 1.0f);
    const float coneAngle = std::acos(cosine);
    QVector3D direction(1.0f, 0.0f, 0.0f);
    float bias = 0.1f;
    for (int step = 0; remaining > stepLength / 2.0f; ++step) {
        if (step == maximumPathSteps) {
            qWarning() << "CurveGenerator::generatePath: stopped after" << maximumPathSteps << "steps,"
                       << remaining << "from the end";
            break;
        }
        const QVector3D drawn = randomOnSphericalCap(direction, coneAngle);
        const QVector3D towardsEnd = (end - path.last()).normalized();
        direction = (drawn + bias * towardsEnd).normalized();
        bias += 0.05f;
        path.append(path.last() + direction * stepLength);
        remaining = (end - path.last()).length();
        qDebug() << remaining;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// compute and the stage handlers

QVector<QVector3D> CurveGenerator::compute(QVector<QVector3D> points)
{
    qDebug().nospace() << "points: " << points.size();
    QVector<QVector3D> near;
    near.reserve(points.size());
    for (const QVector3D& point : points) {
        if (double(point.length()) <= computeRadius)
            near.append(point);
    }
    qDebug().nospace() << "points: " << near.size();
    const QVector<QVector3D> curve = interpolate(generateRNABackbone(near), numPointsInsertedA);
    emit curvePointsGenerated(curve);
    return curve;
}

QVector<QVector3D> CurveGenerator::loadBackbone(int& pointCount)
{
    const QVector<QVector3D> points = loadPoints(pointFileName);
    qDebug().nospace() << "input points size: " << points.size();
    pointCount = points.size();
    return generateRNABackbone(points);
}

void CurveGenerator::computeInterpolatedBackbone()
{
    interpolatedBackbonePoints = interpolate(backbonePoints, numPointsInsertedA);
}

void CurveGenerator::computeDisplacedPoints()
{
    displacedPoints.clear();
    // Each segment's interior points follow its first point directly; one run bounds the stage.
    DisplacementRun run{atLeast(roughness, minimumRoughness), atLeast(midpointDistance, minimumMidpointDistance),
                        &displacedPoints};
    const QVector<QVector3D>& source = interpolatedBackbonePoints;
    for (int j = 0; j < source.size() - 1; ++j) {
        displacedPoints.append(source[j]);
        displace(source[j], source[j + 1], run, 0);
    }
    reportLimitedRun(run);
}

void CurveGenerator::computeInterpolatedDisplacedPoints()
{
    interpolatedDisplacedPoints = interpolate(displacedPoints, numPointsInsertedB);
}

void CurveGenerator::generateRBABackboneHandler()
{
    backbonePoints.clear();
    qDebug() << "Generate RNA...";
    int pointCount = 0;
    backbonePoints = loadBackbone(pointCount);
    warnWhenNothingDrawn("Generate RNA Backbone", backbonePoints, {pointFileShortfall(pointCount, 2)});
    emit curvePointsGenerated(backbonePoints);
}

void CurveGenerator::interpolatBackboneHandler()
{
    qDebug().nospace() << "input points size: " << backbonePoints.size();
    computeInterpolatedBackbone();
    warnWhenNothingDrawn("Interpolate Backbone", interpolatedBackbonePoints, {backboneShortfall()});
    emit curvePointsGenerated(interpolatedBackbonePoints);
}

void CurveGenerator::midpointDisplacementHandler()
{
    computeDisplacedPoints();
    warnWhenNothingDrawn("Midpoint Displacement", displacedPoints, {interpolatedBackboneShortfall()});
    emit curvePointsGenerated(displacedPoints);
}

void CurveGenerator::interpolateDisplacedPointsHandler()
{
    computeInterpolatedDisplacedPoints();
    warnWhenNothingDrawn("Interpolate Displaced Points", interpolatedDisplacedPoints, {displacedPointsShortfall()});
    emit curvePointsGenerated(interpolatedDisplacedPoints);
}

void CurveGenerator::generateAllHandler()
{
    qDebug() << "Generate RNA...";
    backbonePoints.clear();
    int pointCount = 0;
    backbonePoints = loadBackbone(pointCount);
    computeInterpolatedBackbone();
    computeDisplacedPoints();
    computeInterpolatedDisplacedPoints();
    // The interpolation after the backbone needs four points of the file.
    warnWhenNothingDrawn("Generate RNA (All Stages)", interpolatedDisplacedPoints,
                         {pointFileShortfall(pointCount, 4), backboneShortfall(), interpolatedBackboneShortfall(),
                          displacedPointsShortfall()});
    emit curvePointsGenerated(interpolatedDisplacedPoints);
}

// ---------------------------------------------------------------------------------------------
// Why a run draws nothing. The curve is drawn as a line through the emitted points, so fewer than
// two draw nothing. A run the user started (a button, a command) then says why in a warning: the
// first stage that came up short, in words the user can act on (the point file, a setting, an
// earlier stage to run). Each shortfall is empty when its stage had what it needs.

void CurveGenerator::warnWhenNothingDrawn(const char* run, const QVector<QVector3D>& emitted,
                                          const QStringList& shortfalls) const
{
    if (emitted.size() >= 2)
        return;
    QString reason = QStringLiteral("it gives %1, a line needs at least 2").arg(pointsText(emitted.size()));
    for (const QString& shortfall : shortfalls) {
        if (!shortfall.isEmpty()) {
            reason = shortfall;
            break;
        }
    }
    qWarning().noquote() << QStringLiteral("CurveGenerator: %1 draws nothing: %2").arg(QLatin1String(run), reason);
}

QString CurveGenerator::pointFileShortfall(int pointCount, int needed) const
{
    const QString path = QFileInfo(QDir::currentPath() + pointFileName).absoluteFilePath();
    if (!QFileInfo::exists(path))
        return QStringLiteral("the point file %1 does not exist").arg(path);
    if (pointCount < needed)
        return QStringLiteral("the point file %1 holds %2, at least %3 are needed")
            .arg(path, pointsText(pointCount))
            .arg(needed);
    return QString();
}

QString CurveGenerator::backboneShortfall() const
{
    if (backbonePoints.isEmpty())
        return QStringLiteral("there is no backbone; run \"Generate RNA Backbone\" first");
    if (backbonePoints.size() < 4)
        return QStringLiteral("the backbone has %1, the interpolation needs at least 4")
            .arg(pointsText(backbonePoints.size()));
    if (numPointsInsertedA < 1)
        return QStringLiteral("\"Num Inserted Points (Interpolation) 1\" is %1, at least 1 is needed")
            .arg(numPointsInsertedA);
    return QString();
}

QString CurveGenerator::interpolatedBackboneShortfall() const
{
    if (interpolatedBackbonePoints.isEmpty())
        return QStringLiteral("there is no interpolated backbone; run \"Interpolate Backbone\" first");
    if (interpolatedBackbonePoints.size() < 2)
        return QStringLiteral("the interpolated backbone has 1 point, the displacement needs at least 2");
    return QString();
}

QString CurveGenerator::displacedPointsShortfall() const
{
    if (displacedPoints.isEmpty())
        return QStringLiteral("there are no displaced points; run \"Midpoint Displacement\" first");
    if (displacedPoints.size() < 4)
        return QStringLiteral("the displacement gave %1, the interpolation needs at least 4")
            .arg(pointsText(displacedPoints.size()));
    if (numPointsInsertedB < 1)
        return QStringLiteral("\"Num Inserted Points (Interpolation) 2\" is %1, at least 1 is needed")
            .arg(numPointsInsertedB);
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Overlay panel. The window is begun and ended here, so callers need not balance it.

void CurveGenerator::createImGui()
{
    ImGui::Begin("Curve Generator");

    int shownSeed = seed;
    if (ImGui::InputInt("Seed", &shownSeed, 1, 100))
        setSeed(shownSeed);
    float shownDistance = midpointDistance;
    if (ImGui::InputFloat("Midpoint Distance", &shownDistance, 0.001f, 1.0f, "%.3f"))
        setMidpointDistance(shownDistance);
    float shownRoughness = roughness;
    if (ImGui::InputFloat("Midpoint Roughness", &shownRoughness, 0.1f, 1.5f, "%.3f"))
        setRoughness(shownRoughness);
    int shownPointsA = numPointsInsertedA;
    if (ImGui::InputInt("Num Inserted Points (Interpolation) 1", &shownPointsA, 1, 100))
        setNumPointsInsertedA(shownPointsA);
    int shownPointsB = numPointsInsertedB;
    if (ImGui::InputInt("Num Inserted Points (Interpolation) 2", &shownPointsB, 1, 100))
        setNumPointsInsertedB(shownPointsB);

    seedRandomSource(seed);

    if (ImGui::Button("Generate RNA (All Stages)"))
        generateAllHandler();
    if (ImGui::Button("Generate RNA Backbone"))
        generateRBABackboneHandler();
    if (ImGui::Button("Interpolate Backbone"))
        interpolatBackboneHandler();
    if (ImGui::Button("Midpoint Displacement"))
        midpointDisplacementHandler();
    if (ImGui::Button("Interpolate Displaced Points"))
        interpolateDisplacedPointsHandler();

    ImGui::End();
}
