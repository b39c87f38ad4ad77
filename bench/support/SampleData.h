#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Copies the sample modeling data set (the folder `source`) to
// `target`, with the empty meshes folder the scene expects; false when a file cannot be copied.
inline bool copySampleData(const QString& source, const QString& target)
{
    const QDir sourceDir(source);
    QDirIterator files(sourceDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString destination = target + "/" + sourceDir.relativeFilePath(file);
        QDir().mkpath(QFileInfo(destination).path());
        if (!QFile::copy(file, destination))
            return false;
    }
    return QDir().mkpath(target + "/meshes");
}
