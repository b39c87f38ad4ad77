#pragma once

// A curve generator working in a temporary current directory, where the tests write the point
// file the stage handlers read, and a way to seed and read the random source it draws from.

#include "curvegenerator/CurveGenerator.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QString>
#include <QVector>
#include <QVector3D>
#include <QtGlobal>
#include <cmath>
#include <gtest/gtest.h>

inline void seedRandomSource(int seed)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(uint(seed));
    QT_WARNING_POP
}

inline int drawRandomInteger()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

class CurveGeneratorFixture : public ::testing::Test
{
protected:
    // The generator reads the point file at the current directory followed by pointFileName.
    void writePointFile(const QByteArray& content) { workingDirectory.write(pointFileName.mid(1), content); }

    static QByteArray pointLines(const QVector<QVector3D>& points)
    {
        QByteArray lines;
        for (const QVector3D& p : points)
            lines += QString("%1 %2 %3\n").arg(double(p.x())).arg(double(p.y())).arg(double(p.z())).toUtf8();
        return lines;
    }

    // Points along a gentle wave, spacing apart in x: each one's nearest unused neighbour is the
    // next, so the backbone keeps the file order.
    void writeWavePointFile(int count, float spacing)
    {
        QVector<QVector3D> points;
        for (int i = 0; i < count; ++i)
            points.append(QVector3D(spacing * i, 0.4f * spacing * std::sin(float(i)), 0.0f));
        writePointFile(pointLines(points));
    }

    const QString pointFileName = QStringLiteral("/data/modeling/models/bps.txt");
    TemporaryWorkingDirectory workingDirectory;
    CurveGenerator generator{nullptr};
};
