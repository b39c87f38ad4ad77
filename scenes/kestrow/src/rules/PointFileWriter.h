#pragma once

#include <QString>
#include <QVector>
#include <QVector3D>

// A point file: one point per line, x, y and z separated by single blanks, each as printf's "%g"
// writes it; no header, so an empty list gives an empty file.
class PointFileWriter
{
public:
    // Creates or truncates the file; false (logged) when it cannot be opened.
    static bool write(const QString& path, const QVector<QVector3D>& points);
};
