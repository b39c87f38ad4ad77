#pragma once

#include "support/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary working directory for loaders that read paths relative to it. Fixture files are
// written by the test; the previous working directory comes back when the fixture goes.
class TemporaryWorkingDirectory
{
public:
    TemporaryWorkingDirectory()
        : previous(QDir::currentPath())
    {
        EXPECT_TRUE(directory.isValid());
        EXPECT_TRUE(QDir::setCurrent(directory.path()));
    }
    ~TemporaryWorkingDirectory() { QDir::setCurrent(previous); }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    // Writes the bytes to the path under the directory; returns the absolute path.
    QString write(const QString& relativePath, const QByteArray& content) const
    {
        const QString path = directory.filePath(relativePath);
        EXPECT_TRUE(TestFiles::write(path, content)) << path.toStdString();
        return path;
    }

    QByteArray read(const QString& relativePath) const
    {
        QFile file(directory.filePath(relativePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString path(const QString& relativePath) const { return directory.filePath(relativePath); }

private:
    QTemporaryDir directory;
    QString previous;
};
