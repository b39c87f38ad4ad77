/*
 * Small helpers for the selections layer: choosing the dominant id among read-back pixels, testing
 * a position's x/z quadrant against a side mask, writing and reading colour lines, and parsing and
 * printing typed coordinates. Printing uses the fewest digits, from six up, whose parsed value
 * converts back to the stored one.
 */
#include "selection/SelectionHelpers.h"

#include <QMap>
#include <QStringList>
#include <cmath>
#include <limits>

int mostFrequentPickId(const QVector4D* pixels, int count)
{
    QMap<int, int> counts;
    for (int i = 0; i < count; ++i) {
        const float red = pixels[i].x();
        // A cleared or garbage pixel must not become an id: NaN and huge values are undefined as int.
        if (!std::isfinite(red) || red < 0.0f || red >= float(std::numeric_limits<int>::max()))
            continue;
        ++counts[int(red)];
    }
    int bestId = -1;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Id 0 never wins; when no other id is present the answer is -1.
        if (it.key() == 0)
            continue;
        // Strictly greater keeps the smallest id on a tie, as the map iterates keys in ascending
        // order: counts {3:2, 5:2} give 3.
        if (it.value() > bestCount) {
            bestId = it.key();
            bestCount = it.value();
        }
    }
    return bestId;
}

int quadrantBit(QVector3D position)
{
    // Zero counts as positive on both axes, so the origin falls in quadrantPosXPosZ.
    if (position.x() >= 0.0f)
        return position.z() >= 0.0f ? quadrantPosXPosZ : quadrantPosXNegZ;
    return position.z() < 0.0f ? quadrantNegXNegZ : quadrantNegXPosZ;
}

bool isFlaggedBySideMask(int mask, QVector3D position)
{
    // Flagged means the position's quadrant bit is clear in the mask.
    return (mask & quadrantBit(position)) == 0;
}

QString formatColorLine(const QString& name, QVector4D color)
{
    const auto number = [](float value) { return QString::number(double(value), 'g', 6); };
    return QStringLiteral("%1:(%2, %3, %4, %5)\n")
        .arg(name, number(color.x()), number(color.y()), number(color.z()), number(color.w()));
}

bool parseColorLine(const QString& line, QString* name, QVector4D* color)
{
    // Splitting at the last colon lets a name contain colons: "a:b:(1, 0, 0)" names "a:b".
    const int colon = line.lastIndexOf(QLatin1Char(':'));
    if (line.isEmpty() || colon < 0)
        return false;
    QString numbers = line.mid(colon + 1);
    numbers.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(' '));
    const QStringList pieces = numbers.split(QLatin1Char(','));
    // Fewer than three components fail; a missing alpha becomes 1, and a piece that is not a
    // number reads as 0.
    if (pieces.size() < 3)
        return false;
    *name = line.left(colon);
    *color = QVector4D(pieces[0].toFloat(), pieces[1].toFloat(), pieces[2].toFloat(),
                       pieces.size() > 3 ? pieces[3].toFloat() : 1.0f);
    return true;
}

QString readTypedCoordinates(const QString& text, QVector3D* coordinates)
{
    static const QString axes = QStringLiteral("xyz");
    QVector3D read;
    bool namesAxis = false;
    // Empty parts are skipped, so a trailing ';' is accepted; a repeated axis keeps its last value
    // and unnamed axes stay 0, so "x=1;z=2" gives (1, 0, 2).
    for (const QString& part : text.split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        if (part.isEmpty())
            continue;
        const QStringList pieces = part.split(QLatin1Char('='), Qt::KeepEmptyParts);
        const int axis = pieces.size() == 2 && pieces[0].size() == 1 ? axes.indexOf(pieces[0].toLower()) : -1;
        if (axis < 0)
            return QStringLiteral("\"%1\" names no coordinate x, y or z").arg(part);
        bool isNumber = false;
        const float value = pieces[1].toFloat(&isNumber);
        if (!isNumber || !std::isfinite(value))
            return QStringLiteral("\"%1\" is not a finite number for %2").arg(pieces[1], axes.at(axis));
        read[axis] = value;
        namesAxis = true;
    }
    if (!namesAxis)
        return QStringLiteral("no coordinate is named");
    *coordinates = read;
    // An empty string means success; coordinates is written only in this case.
    return QString();
}

QString numberText(float shown, float stored, ShownToStored toStored)
{
    // Tries 6, 7 and 8 significant digits and returns the first whose parsed value converts
    // exactly to the stored float; 9 digits is the fallback.
    for (int digits = 6; digits < 9; ++digits) {
        const QString text = QString::number(double(shown), 'g', digits);
        if (toStored(text.toFloat()) == stored)
            return text;
    }
    return QString::number(double(shown), 'g', 9);
}

QString coordinatesText(QVector3D shown, QVector3D stored, ShownToStored toStored)
{
    return QStringLiteral("x=%1;y=%2;z=%3")
        .arg(numberText(shown.x(), stored.x(), toStored), numberText(shown.y(), stored.y(), toStored),
             numberText(shown.z(), stored.z(), toStored));
}

// Plain six-digit form, with no round-trip check against a stored value.
QString coordinatesText(QVector3D shown)
{
    return QStringLiteral("x=%1;y=%2;z=%3")
        .arg(QString::number(double(shown.x()), 'g', 6), QString::number(double(shown.y()), 'g', 6),
             QString::number(double(shown.z()), 'g', 6));
}
