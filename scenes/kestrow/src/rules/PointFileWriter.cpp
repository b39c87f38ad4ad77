#include "rules/PointFileWriter.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

bool PointFileWriter::write(const QString& path, const QVector<QVector3D>& points)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning().noquote() << QStringLiteral("Cannot write the point file %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream stream(&file);
    for (const QVector3D& point : points)
        stream << QString::asprintf("%g %g %g\n", double(point.x()), double(point.y()), double(point.z()));
    return true;
}
