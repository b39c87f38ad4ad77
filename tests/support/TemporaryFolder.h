#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for the files a test writes and reads back; removed with everything in it
// when it goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Writes the bytes to the path under the folder, creating the folders between; returns the
    // absolute path.
    QString write(const QString& relativePath, const QByteArray& content) const;
    // The whole file under the folder, empty when it cannot be read.
    QByteArray read(const QString& relativePath) const;
    QString path(const QString& relativePath) const { return directory.filePath(relativePath); }
    QString path() const { return directory.path(); }

private:
    QTemporaryDir directory;
};
