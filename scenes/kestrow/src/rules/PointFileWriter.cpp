/*
 * Formats each point as a "%g %g %g" line in Latin-1 and hands the whole text to FileSaver in a
 * single call.
 */
#include "rules/PointFileWriter.h"

#include "core/FileSaver.h"

bool PointFileWriter::write(const QString& path, const QVector<QVector3D>& points)
{
    QByteArray text;
    for (const QVector3D& point : points)
        text += QString::asprintf("%g %g %g\n", double(point.x()), double(point.y()), double(point.z())).toLatin1();
    return FileSaver::save(path, QStringLiteral("the point file"), text);
}
