/*
 * Wraps a QTemporaryDir whose validity and every write are checked with non-fatal gtest
 * expectations, so a failure is reported and the test still goes on.
 */
#include "support/TemporaryFolder.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

TemporaryFolder::TemporaryFolder()
{
    EXPECT_TRUE(directory.isValid());
}

QString TemporaryFolder::write(const QString& relativePath, const QByteArray& content) const
{
    const QString filePath = path(relativePath);
    EXPECT_TRUE(TestFiles::write(filePath, content)) << filePath.toStdString();
    return filePath;
}

QByteArray TemporaryFolder::read(const QString& relativePath) const
{
    return TestFiles::read(path(relativePath));
}
