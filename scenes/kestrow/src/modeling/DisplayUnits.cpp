// Display units
//   - scale factor and conversions
//   - decades and units shared by the length text and the scale bar
//   - length text
//   - scale bar

#include "modeling/DisplayUnits.h"

#include "core/SmoothCamera.h"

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

void computeScaleBar(float scaling, float& screenFactor, float& length, QString& text, SmoothCamera* camera,
                     bool round)
{
    if (!camera)
        return;
    const double cameraDistance = (camera->getTargetPosition() - camera->getPosition()).length();
    // The tangent is taken of the camera distance read as degrees: the bar follows the zoom.
    float barLength = static_cast<float>(std::tan(cameraDistance * M_PI / 180.0 / 2.0) * camera->getFOV() * scaling
                                         * 1e-4);
    const float barScreenFactor = 200.0f / static_cast<float>(camera->getViewport().width());
    barLength = barLength * barScreenFactor;
    // A camera on its target, an empty viewport or a zero scaling leave the last bar as it was.
    if (!isPositiveFinite(barLength) || !isPositiveFinite(barScreenFactor))
        return;

    const int decades = countDecades(barLength);
    QString unit = text;
    int shift = 0;
    if (decades >= 12) {
        unit = QStringLiteral("pm");
        shift = 14 - decades;
    } else if (decades >= 9) {
        unit = QStringLiteral("nm");
        shift = 11 - decades;
    } else if (decades >= 6) {
        unit = microMetres();
        shift = 8 - decades;
    }

    screenFactor = barScreenFactor;
    length = barLength;
    if (round) {
        const float leadingDigits = static_cast<float>(barLength * std::pow(10.0, decades));
        screenFactor = screenFactor * 10.0f / leadingDigits;
    }
    text = QStringLiteral("%1 %2").arg(std::pow(10.0, shift), 0, 'g', -1).arg(unit);
}
