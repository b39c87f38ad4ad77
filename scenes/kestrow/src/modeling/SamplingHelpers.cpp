/*
 * Implements the helpers declared beside the placement sampling. Each random function makes one
 * draw from one source and passes it to a ...ForDraw function that does all the arithmetic. Angles
 * are worked in degrees, and cosines are clamped before acos. The biased draw builds a list of
 * candidates split by the low weight's share and picks one by the draw modulo the list size.
 */
#include "modeling/SamplingHelpers.h"

#include "core/RandomDraws.h"
#include "modeling/RandomSources.h"

#include <QDateTime>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

const QString pairKeySeparator = QStringLiteral("##");
const QString timestampFormat = QStringLiteral("yyyyMMddHHmmss");
const char randomCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The size minus the terminating null: 62 characters.
constexpr int randomCharacterCount = int(sizeof(randomCharacters)) - 1;
constexpr int unbiasedDrawRange = 1000;
const QVector3D yAxis(0.0f, 1.0f, 0.0f);

float arcCosineDegrees(float cosine)
{
    // Rounding can push a cosine of a unit vector just past +-1, where acos is undefined.
    return qRadiansToDegrees(std::acos(std::max(-1.0f, std::min(cosine, 1.0f))));
}

float unbiasedForDraw(int draw)
{
    // Only the last three digits count: draw 12345 gives 345 / 1000 = 0.345.
    return float(draw % unbiasedDrawRange) / float(unbiasedDrawRange);
}

} // namespace

std::string makePairKey(QString a, QString b)
{
    return (a + pairKeySeparator + b).toStdString();
}

QString currentTimestamp()
{
    return QDateTime::currentDateTime().toString(timestampFormat);
}

QString randomString(int length)
{
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(randomCharacterForDraw(uniform(modelingRandomEngine())));
    return text;
}

float biasedRandom(float lowWeight, float highWeight, int count)
{
    return biasedRandomForDraw(lowWeight, highWeight, count, RandomDraws::randUpToRandMax());
}

QPointF anglesFromQuaternion(QQuaternion q)
{
    // Only where the rotation sends +Y matters, so any spin about that direction is lost. The
    // identity gives v = (0, 1, 0): polar acos(0) = 90 and azimuth 90, so the result is (90, 90).
    const QVector3D v = q.rotatedVector(yAxis);
    const float length = v.length();
    const float planarLength = std::sqrt(v.x() * v.x() + v.y() * v.y());
    const float polar = length > 0.0f ? arcCosineDegrees(v.z() / length) : 0.0f;
    // Along the Z axis the azimuth has no direction.
    const float sign = v.y() < 0.0f ? -1.0f : 1.0f;
    const float azimuth = planarLength > 0.0f ? sign * arcCosineDegrees(v.x() / planarLength) : 0.0f;
    return QPointF(double(polar), double(azimuth));
}

QQuaternion quaternionFromAngles(float a, float b)
{
    const float polar = qDegreesToRadians(a);
    const float azimuth = qDegreesToRadians(b);
    // Polar angle from +Z and azimuth about Z from +X, so quaternionFromAngles(90, 90) gives
    // direction (0, 1, 0) and the identity. That is the inverse of the example in
    // anglesFromQuaternion.
    const QVector3D direction(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                              std::cos(polar));
    return QQuaternion::rotationTo(yAxis, direction);
}

QVector3D directionFromAngles(float a, float b)
{
    const float first = qDegreesToRadians(a);
    const float second = qDegreesToRadians(b);
    // This uses a different convention from quaternionFromAngles. The first angle lifts from the
    // XZ plane toward +Y, and the second turns about Y from +X toward +Z. So (0, 0) gives (1, 0,
    // 0), and a first angle of 90 gives (0, 1, 0).
    return QVector3D(std::cos(first) * std::cos(second), std::sin(first), std::cos(first) * std::sin(second));
}

QChar randomCharacterForDraw(float u)
{
    // A float uniform draw on [0, 1) can round up to 1 itself: keep the index on the last character.
    const int index = std::max(0, std::min(int(float(randomCharacterCount) * u), randomCharacterCount - 1));
    return QLatin1Char(randomCharacters[index]);
}

std::vector<float> biasedRandomCandidates(float lowWeight, float highWeight, int count)
{
    std::vector<float> candidates;
    // Both weights 0 give NaN here, and weights that put the share outside [0, 1] also fail the
    // check below. Either case returns no candidates.
    const float share = lowWeight / (lowWeight + highWeight);
    if (count < 1 || !(share >= 0.0f && share <= 1.0f))
        return candidates;
    const float lowCount = share * float(count);
    // The low loop runs while j - 1 < lowCount, which gives the whole part of lowCount plus one
    // more step for a fraction.
    for (int j = 1; float(j - 1) < lowCount; ++j)
        candidates.push_back(float(j) * 0.5f / lowCount);
    // The high part starts at index int(lowCount). With weights 1, 1 and count 4, lowCount is 2
    // and the list is {0.25, 0.5, 0.5, 0.75}.
    for (int index = int(lowCount), j = 0; index < count; ++index, ++j)
        candidates.push_back(0.5f + float(j) * 0.5f / (float(count) - lowCount));
    return candidates;
}

float biasedRandomForDraw(float lowWeight, float highWeight, int count, int draw)
{
    const std::vector<float> candidates = biasedRandomCandidates(lowWeight, highWeight, count);
    if (candidates.empty())
        return unbiasedForDraw(draw);
    // For the list above, draw 6 picks index 6 mod 4 = 2, which is 0.5.
    return candidates[size_t(draw) % candidates.size()];
}
