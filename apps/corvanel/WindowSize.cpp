/*
 * Reads the initial window size from the first line of a text file. The line is split on a
 * lowercase 'x', and each extent is clamped to between 1 and maximumExtent with a warning. A file
 * that cannot be opened gives the defaults without any warning.
 */
#include "WindowSize.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace {
int clampExtent(int value, int fallback, const char* what, const QString& fileName)
{
    // For example, 0 or -3 gives the fallback, while 20000 gives 16384.
    if (value <= 0) {
        qWarning() << fileName << ": the window" << what << "is not a positive number; using" << fallback;
        return fallback;
    }
    if (value > WindowSize::maximumExtent) {
        qWarning() << fileName << ": the window" << what << value << "is too large; using" << WindowSize::maximumExtent;
        return WindowSize::maximumExtent;
    }
    return value;
}
}

QSize WindowSize::read(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QSize(defaultWidth, defaultHeight);
    QTextStream stream(&file);
    return parse(stream.readLine(), fileName);
}

// Parts after the height are ignored; a part that is not a decimal integer reads as 0.
QSize WindowSize::parse(const QString& firstLine, const QString& fileName)
{
    // For example, "1920x1080x2" gives 1920x1080, "1920X1080" is a single part and so gives the
    // defaults, and "x1080" gives a width of 0, which is replaced by 2800.
    const QStringList parts = firstLine.split("x", Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() < 2) {
        qWarning() << fileName << ": the first line" << firstLine << "does not hold <width>x<height>; using"
                   << defaultWidth << "x" << defaultHeight;
        return QSize(defaultWidth, defaultHeight);
    }
    const int width = clampExtent(parts[0].toInt(), defaultWidth, "width", fileName);
    const int height = clampExtent(parts[1].toInt(), defaultHeight, "height", fileName);
    return QSize(width, height);
}
