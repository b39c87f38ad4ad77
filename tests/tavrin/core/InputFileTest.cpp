// Files named by users and documents are read only when they are regular files, and whole reads
// stop at their bound by the bytes that arrive, whatever size the file reports.
#include "core/InputFile.h"

#include "support/TestFiles.h"
#include "support/UnwrittenFifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class InputFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QTemporaryDir folder;
};

TEST_F(InputFileTest, RegularFileIsReadWhole)
{
    const QString path = folder.filePath(QStringLiteral("plain.txt"));
    const QByteArray contents = QByteArray(200000, 'x') + "end";
    ASSERT_TRUE(TestFiles::write(path, contents));
    QByteArray bytes;
    QString problem;
    EXPECT_TRUE(InputFile::read(path, contents.size(), bytes, problem)) << problem.toStdString();
    EXPECT_EQ(bytes, contents);
    EXPECT_TRUE(problem.isEmpty());
}

// Each of these would hold a reader: a device without end, a FIFO whose open waits for a writer,
// a folder that reads as nothing.
TEST_F(InputFileTest, AnythingButARegularFileIsRefusedUnopened)
{
    const UnwrittenFifo fifo(folder.filePath(QStringLiteral("pipe")));
    if (!fifo.isMade())
        GTEST_SKIP() << "no FIFO can be made here";
    const struct
    {
        const char* name;
        QString path;
        QString problem;
    } cases[] = {
        {"endless device", QStringLiteral("/dev/zero"), QStringLiteral("it is not a regular file (a device or a pipe)")},
        {"FIFO", fifo.path(), QStringLiteral("it is not a regular file (a device or a pipe)")},
        {"folder", folder.path(), QStringLiteral("it is a folder, not a file")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QFile file(row.path);
        QString problem;
        EXPECT_FALSE(InputFile::open(file, problem));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(problem, row.problem);
        QByteArray bytes;
        EXPECT_FALSE(InputFile::read(row.path, 1 << 20, bytes, problem));
        EXPECT_TRUE(bytes.isEmpty());
    }
}

TEST_F(InputFileTest, MissingFileGivesTheSystemsReason)
{
    QFile file(folder.filePath(QStringLiteral("missing.txt")));
    QString problem;
    EXPECT_FALSE(InputFile::open(file, problem));
    EXPECT_EQ(problem, QStringLiteral("No such file or directory"));
}

// A regular file above the bound is refused before a byte is read; a device that was opened
// anyway is cut off by the bytes that arrive, since it reports a size of 0.
TEST_F(InputFileTest, ReadsStopAtTheBound)
{
    const QString path = folder.filePath(QStringLiteral("large.bin"));
    ASSERT_TRUE(TestFiles::write(path, QByteArray(1001, 'y')));
    QFile large(path);
    ASSERT_TRUE(large.open(QIODevice::ReadOnly));
    QByteArray bytes;
    QString problem;
    EXPECT_FALSE(InputFile::readAll(large, 1000, bytes, problem));
    EXPECT_EQ(problem, QStringLiteral("1001 bytes, more than the 1000 it may hold"));
    EXPECT_EQ(large.pos(), 0);

    QFile endless(QStringLiteral("/dev/zero"));
    ASSERT_TRUE(endless.open(QIODevice::ReadOnly));
    EXPECT_FALSE(InputFile::readAll(endless, 1 << 20, bytes, problem));
    EXPECT_EQ(problem, QStringLiteral("more than the 1048576 bytes it may hold"));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(InputFileTest, FileOfExactlyTheBoundIsRead)
{
    const QString path = folder.filePath(QStringLiteral("exact.bin"));
    ASSERT_TRUE(TestFiles::write(path, QByteArray(1000, 'z')));
    QByteArray bytes;
    QString problem;
    EXPECT_TRUE(InputFile::read(path, 1000, bytes, problem)) << problem.toStdString();
    EXPECT_EQ(bytes.size(), 1000);
}

} // namespace
