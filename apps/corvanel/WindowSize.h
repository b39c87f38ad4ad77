#pragma once

#include <QSize>
#include <QString>

// The initial window size from the first line of a text file, "<width>x<height>".
class WindowSize
{
public:
    static constexpr int defaultWidth = 2800;
    static constexpr int defaultHeight = 1250;
    // Larger frame buffers than this are refused by common drivers.
    static constexpr int maximumExtent = 16384;

    static QSize read(const QString& fileName);
    static QSize parse(const QString& firstLine, const QString& fileName);
};
