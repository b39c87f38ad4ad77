/*
 * Splits text lines at white space and turns the pieces into numbers. Any piece that does not
 * parse, and any float that is not finite, becomes 0.
 */
#include "plugins/loaders/TextFields.h"

#include <QRegularExpression>
#include <cmath>

QStringList TextFields::splitAtWhitespace(const QString& line)
{
    static const QRegularExpression whitespace("\\s+");
    return line.split(whitespace, Qt::SkipEmptyParts);
}

float TextFields::toFloat(const QString& piece)
{
    bool ok = false;
    const float value = piece.trimmed().toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

int TextFields::toInt(const QString& piece)
{
    return piece.trimmed().toInt();
}
