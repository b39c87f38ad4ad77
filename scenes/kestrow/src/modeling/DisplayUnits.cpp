// Display units
//   - scale factor and conversions
//   - decades and units shared by the length text and the scale bar
//   - length text
//   - scale bar

#include "modeling/DisplayUnits.h"

#include "core/SmoothCamera.h"

#include <QList>
#include <QRect>

#include <algorithm>
#include <cmath>

float displayScaleFactor = 0.1f;

// ---------------------------------------------------------------------------------------------
// Scale factor and conversions

float toDisplayUnits(float v)
{
    return v * displayScaleFactor;
}

QVector3D toDisplayUnits(QVector3D v)
{
    return v * displayScaleFactor;
}

float fromDisplayUnits(float v)
{
    return v / displayScaleFactor;
}

QVector3D fromDisplayUnits(QVector3D v)
{
    return v / displayScaleFactor;
}

// ---------------------------------------------------------------------------------------------
// Decades and units

namespace {

// A float reaches 1 from its smallest positive value in 46 decades; the bound only guards the loop.
const int maxDecades = 64;

bool isPositiveFinite(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// How many times value must be multiplied by ten to reach 1 (0 for values from 1 on).
int countDecades(float value)
{
    int decades = 0;
    float scaled = value;
    while (scaled < 1.0f && decades < maxDecades) {
        ++decades;
        scaled *= 10.0f;
    }
    return decades;
}

QString microMetres()
{
    return QStringLiteral("%1m").arg(QChar(0x00B5));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Length text

QString lengthToString(float scaling, float length, SmoothCamera* camera)
{
    Q_UNUSED(scaling);
    Q_UNUSED(camera);
    const float metres = static_cast<float>(static_cast<double>(length) * 1e-9 * 3.0);
    if (!isPositiveFinite(metres))
        return std::isfinite(length) ? QStringLiteral("0.00 nm") : QStringLiteral("--");

    const int decades = countDecades(metres);
    QString unit;
    int shift = 0;
    if (decades >= 12) {
        unit = QStringLiteral("pm");
        shift = decades - 12;
    } else if (decades >= 9) {
        unit = QStringLiteral("nm");
        shift = decades - 9;
    } else if (decades >= 6) {
        unit = microMetres();
        shift = decades - 6;
    }
    float value = metres * static_cast<float>(std::pow(10.0, decades));
    value = value * static_cast<float>(std::pow(10.0, 2 - shift));
    return QStringLiteral("%1 %2").arg(static_cast<double>(value), 0, 'f', 2).arg(unit);
}

// ---------------------------------------------------------------------------------------------
// Scale bar

namespace {

struct LengthUnit
{
    int decade;
    QString name;
};

// From the largest down; a length is named in the largest unit it reaches, pm below that.
QList<LengthUnit> scaleBarUnits()
{
    return {{0, QStringLiteral("m")},
            {-3, QStringLiteral("mm")},
            {-6, microMetres()},
            {-9, QStringLiteral("nm")},
            {-12, QStringLiteral("pm")}};
}

// 1 fm to 100 m: beyond, the scene is not a molecular one and no bar is drawn.
const int smallestBarDecade = -15;
const int largestBarDecade = 2;

QString powerOfTenText(int decade)
{
    const QList<LengthUnit> units = scaleBarUnits();
    LengthUnit unit = units.last();
    for (const LengthUnit& candidate : units) {
        if (decade >= candidate.decade) {
            unit = candidate;
            break;
        }
    }
    return QStringLiteral("%1 %2").arg(std::pow(10.0, decade - unit.decade), 0, 'g', -1).arg(unit.name);
}

// The decade of the largest power of ten not above value; log10 of an exact power of ten may come
// out a hair low, so the result is checked against the value itself.
int decadeAtMost(double value)
{
    int decade = int(std::floor(std::log10(value)));
    if (std::pow(10.0, decade + 1) <= value)
        ++decade;
    if (std::pow(10.0, decade) > value)
        --decade;
    return decade;
}

// Depth of the pivot in front of the camera: the picture's scale is taken there.
double pivotDepth(const SmoothCamera& camera)
{
    return -double(camera.getModelViewMatrix().map(camera.getPivot()).z());
}

} // namespace

ScaleBarChoice chooseScaleBar(double sceneUnitsPerPixel, double maximumPixels)
{
    const double metresPerPixel = sceneUnitsPerPixel * metresPerSceneUnit;
    const double maximumMetres = metresPerPixel * maximumPixels;
    if (!(std::isfinite(maximumMetres) && metresPerPixel > 0.0 && maximumPixels > 0.0))
        return {};
    if (maximumMetres < std::pow(10.0, smallestBarDecade))
        return {};
    const int decade = std::min(decadeAtMost(maximumMetres), largestBarDecade);
    const double metres = std::pow(10.0, decade);
    return {metres / metresPerSceneUnit, metres / metresPerPixel, powerOfTenText(decade)};
}

void computeScaleBar(float scaling, float& screenFactor, float& length, QString& text, SmoothCamera* camera,
                     bool round)
{
    if (!camera || !isPositiveFinite(scaling))
        return;
    const QRect viewport = camera->getViewport();
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    // The vertical field of view spans the viewport's height at the pivot's depth.
    const double halfAngle = double(camera->getFOV()) * M_PI / 180.0 / 2.0;
    const double sceneUnitsPerPixel = 2.0 * pivotDepth(*camera) * std::tan(halfAngle) / viewport.height();
    const double maximumPixels = scaleBarMaximumWidthShare * viewport.width();
    ScaleBarChoice bar = chooseScaleBar(sceneUnitsPerPixel, maximumPixels);
    if (bar.pixels <= 0.0)
        return;
    if (!round) {
        bar.pixels = maximumPixels;
        bar.sceneLength = maximumPixels * sceneUnitsPerPixel;
        bar.text = lengthToString(scaling, float(bar.sceneLength), camera);
    }
    screenFactor = float(bar.pixels / viewport.width());
    length = float(bar.sceneLength);
    text = bar.text;
}
