#pragma once

#include <QString>
#include <QStringList>

// Reading pieces of text lines the way the fibre, genome and sphere-tree files need it.
class TextFields
{
public:
    // Splits at runs of white space, empty pieces dropped.
    static QStringList splitAtWhitespace(const QString& line);
    // A piece that is not a finite number reads as 0.
    static float toFloat(const QString& piece);
    // A piece that is not an integer reads as 0.
    static int toInt(const QString& piece);
};
