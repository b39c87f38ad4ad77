// The text model's lines as written and read back, its number format, and the lines a reader must
// skip without reading past the end of a line.
#include "rules/PointFileWriter.h"
#include "rules/TextModelReader.h"
#include "rules/TextModelWriter.h"

#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

QList<TextModelLine> readText(const QByteArray& text)
{
    QByteArray data = text;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return TextModelReader::read(buffer, QStringLiteral("model.txt"));
}

QByteArray writeText(float scaling, const QList<TextModelLine>& lines)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TextModelWriter::write(buffer, scaling, lines);
    buffer.close();
    return data;
}

} // namespace

TEST(TextModelFormatTest, NumbersAreWrittenAsPrintfGeneralFormat)
{
    const struct {
        TextModelLine line;
        const char* expected;
    } cases[] = {
        {{"BP", QVector3D(0.5f, 1e-05f, -0.0123456789f), QQuaternion(1, 0, 0, 0), -1},
         "BP 0.5 1e-05 -0.0123457 1 0 0 0 -1"},
        {{"2ABC", QVector3D(123456789.0f, -2.5e-7f, 100.0f), QQuaternion(0.7071068f, 0, 0.7071068f, 0), 12},
         "2ABC 1.23457e+08 -2.5e-07 100 0.707107 0 0.707107 0 12"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(TextModelWriter::formatLine(testCase.line), QString(testCase.expected));
    }
    EXPECT_EQ(writeText(0.0003f, {}), QByteArray("#scale: 0.0003\n"));
}

TEST(TextModelFormatTest, WrittenLinesReadBackToTheSameValues)
{
    const QList<TextModelLine> written = {
        {"alpha", QVector3D(0.012345f, -0.25f, 3.0f), QQuaternion(0.5f, 0.5f, -0.5f, 0.5f), 3},
        {"beta.x", QVector3D(1e-6f, 0, -7.5f), QQuaternion(1, 0, 0, 0), -1},
    };
    const QList<TextModelLine> read = readText(writeText(5e-05f, written));
    ASSERT_EQ(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].name, written[i].name);
        EXPECT_EQ(read[i].position, written[i].position);
        EXPECT_EQ(read[i].rotation, written[i].rotation);
        EXPECT_EQ(read[i].placementIndex, written[i].placementIndex);
    }
}

// Each bad line is followed by a good one: a file of bad lines alone is no text model (below).
TEST(TextModelFormatTest, LinesThatAreNoInstancesAreSkipped)
{
    const struct {
        const char* name;
        QByteArray text;
        int expectedLines;
        QString expectedLog;
    } cases[] = {
        {"header and comment", "#scale: 0.0003\n# a comment\nA 1 2 3 1 0 0 0 -1\n", 1, QString()},
        {"empty lines", "\n\nA 1 2 3 1 0 0 0 -1\n\n", 1, QString()},
        {"windows line ends", "#scale: 1\r\nA 1 2 3 1 0 0 0 -1\r\n", 1, QString()},
        {"one field", "A\nB 1 2 3 1 0 0 0 -1\n", 1, "model.txt:1: expected 9 fields, found 1; line skipped"},
        {"eight fields", "A 1 2 3 1 0 0 0\nB 1 2 3 1 0 0 0 -1\n", 1,
         "model.txt:1: expected 9 fields, found 8; line skipped"},
        {"indented comment is no comment", "# x\n #x 1 2\nB 1 2 3 1 0 0 0 -1\n", 1,
         "model.txt:2: expected 9 fields, found 4; line skipped"},
        {"not finite", "A 1 nan 3 1 0 0 0 -1\nB 1 2 3 1 0 0 0 -1\n", 1,
         "model.txt:1: field 3 \"nan\" is not a finite number; line skipped"},
        {"infinite", "A 1 2 3 inf 0 0 0 -1\nB 1 2 3 1 0 0 0 -1\n", 1,
         "model.txt:1: field 5 \"inf\" is not a finite number; line skipped"},
        {"empty file", "", 0, QString()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        MessageCapture capture;
        EXPECT_EQ(readText(testCase.text).size(), testCase.expectedLines);
        if (testCase.expectedLog.isEmpty())
            EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join("|").toStdString();
        else
            EXPECT_EQ(capture.texts(), QStringList{testCase.expectedLog});
    }
}

// A picture or any other file that is no text model: one warning for the file, not one per
// line, and the caller is told it is no text model.
TEST(TextModelFormatTest, FileThatIsNoTextModelWarnsOnce)
{
    // A PNG's signature and header chunk; its compressed data may hold lines of nine fields.
    QByteArray picture("\x89PNG\r\n\x1a\n");
    picture.append(QByteArray("\0\0\0\rIHDR\0\0\x01\0", 12));
    picture += QByteArray(40, ' ') + '\n';
    QByteArray settings;
    for (int line = 0; line < 805; ++line)
        settings += "key = value\n";
    const struct {
        const char* name;
        QByteArray text;
        QString expectedLog;
    } cases[] = {
        {"picture", picture, "model.txt: binary data (a zero byte at offset 8), no text model; not read"},
        {"other text", settings, "model.txt: 805 of 805 lines are not model lines (model.txt:1: expected 9 fields, "
                                 "found 3); not read"},
        {"one bad line", "#scale: 1\nA 1 2\n", "model.txt: 1 of 1 lines are not model lines (model.txt:2: expected 9 "
                                                 "fields, found 3); not read"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QByteArray data = testCase.text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        bool isModelFile = true;
        MessageCapture capture;
        EXPECT_TRUE(TextModelReader::read(buffer, QStringLiteral("model.txt"), &isModelFile).isEmpty());
        EXPECT_FALSE(isModelFile);
        EXPECT_EQ(capture.texts(), QStringList{testCase.expectedLog});
    }
}

// A model with a few damaged lines keeps its good ones; the warnings name the first few lines
// and count the rest.
TEST(TextModelFormatTest, ManySkippedLinesAreNamedUpToABoundAndCounted)
{
    QByteArray text = "A 1 2 3 1 0 0 0 -1\n";
    for (int line = 0; line < 12; ++line)
        text += "B 1 2\n";
    MessageCapture capture;
    bool isModelFile = false;
    QByteArray data = text;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(TextModelReader::read(buffer, QStringLiteral("model.txt"), &isModelFile).size(), 1);
    EXPECT_TRUE(isModelFile);
    QStringList expected;
    for (int line = 2; line < 2 + TextModelReader::maxLineWarnings; ++line)
        expected << QStringLiteral("model.txt:%1: expected 9 fields, found 3; line skipped").arg(line);
    expected << QStringLiteral("model.txt: 12 lines skipped in all, the first 5 of them named above");
    EXPECT_EQ(capture.texts(), expected);
}

// The file is sparse: its size is what the reader checks before it reads a byte.
TEST(TextModelFormatTest, FileAboveTheSizeBoundIsRefusedUnread)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("huge.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("A 1 2 3 1 0 0 0 -1\n");
    ASSERT_TRUE(file.resize(TextModelReader::maxFileBytes + 1));
    ASSERT_TRUE(file.seek(0));
    MessageCapture capture;
    bool isModelFile = true;
    EXPECT_TRUE(TextModelReader::read(file, QStringLiteral("huge.txt"), &isModelFile).isEmpty());
    EXPECT_FALSE(isModelFile);
    EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("huge.txt: %1 bytes, more than the %2 it may hold; not read")
                                               .arg(TextModelReader::maxFileBytes + 1)
                                               .arg(TextModelReader::maxFileBytes)});
    EXPECT_EQ(file.pos(), 0);
}

// The longest line the writer can write: a name as long as a structure file's name allows, the
// longest "%g" texts of a float, and the longest index.
TextModelLine longestLine()
{
    return {QString(251, QLatin1Char('N')), QVector3D(-1.17549435e-38f, -3.40282347e+38f, -1.23456789e-12f),
            QQuaternion(-1.17549435e-38f, -3.40282347e+38f, -9.87654e-37f, -1.11111e+11f),
            std::numeric_limits<int>::min()};
}

// The bound is proved against what the writer writes, not restated: the largest scene (every
// instance the renderer holds) of longest lines fits under it.
TEST(TextModelFormatTest, BoundHoldsTheLargestModelTheWriterWrites)
{
    const qint64 lineBytes = TextModelWriter::formatLine(longestLine()).toUtf8().size() + 1;
    EXPECT_EQ(lineBytes, TextModelReader::longestWrittenLineBytes);
    for (float value : {-1.17549435e-38f, -1.4e-45f, -3.40282347e+38f, -0.000123457f, -123457.0f, -1e6f}) {
        SCOPED_TRACE(value);
        TextModelLine line{"A", QVector3D(value, value, value), QQuaternion(value, value, value, value), -1};
        EXPECT_LE(TextModelWriter::formatLine(line).size(), 1 + 7 * 13 + 3);
    }
    const qint64 headerBytes = writeText(-1.17549435e-38f, {}).size();
    EXPECT_LE(headerBytes, TextModelReader::longestHeaderBytes);
    // The renderer culls its instances in at most 65,535 work groups of 128.
    EXPECT_GE(TextModelReader::maxInstanceLines, qint64(65535) * 128);
    EXPECT_GE(TextModelReader::maxFileBytes, headerBytes + TextModelReader::maxInstanceLines * lineBytes);
}

// A model of longest lines written up to the bounds loads back whole; a byte or a line more is
// refused. The bounds are smaller than the real ones so that the file stays small.
TEST(TextModelFormatTest, ModelSavedAtTheBoundLoadsBackWhole)
{
    constexpr int lineCount = 100000;
    QList<TextModelLine> written;
    written.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        TextModelLine line = longestLine();
        line.position.setX(float(i) * 1e-7f);
        line.placementIndex = -i;
        written.append(line);
    }
    const QByteArray text = writeText(-1.17549435e-38f, written);
    const TextModelReader::Bounds exact{text.size(), lineCount};
    const struct {
        const char* name;
        TextModelReader::Bounds bounds;
        int expectedLines;
        QString expectedLog;
    } cases[] = {
        {"at the bounds", exact, lineCount, QString()},
        {"one byte over", {exact.fileBytes - 1, lineCount}, 0,
         QStringLiteral("model.txt: %1 bytes, more than the %2 it may hold; not read").arg(text.size()).arg(text.size() - 1)},
        {"one line over", {exact.fileBytes, lineCount - 1}, 0,
         QStringLiteral("model.txt: more than %1 instance lines, more than a scene holds; not read").arg(lineCount - 1)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QByteArray data = text;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        MessageCapture capture;
        const QList<TextModelLine> read = TextModelReader::read(buffer, QStringLiteral("model.txt"), row.bounds);
        ASSERT_EQ(read.size(), row.expectedLines);
        EXPECT_EQ(capture.texts(), row.expectedLog.isEmpty() ? QStringList() : QStringList{row.expectedLog});
        // Six digits are kept: a line read back writes the line it was read from.
        for (int i = 0; i < read.size(); i += 997) {
            SCOPED_TRACE(i);
            EXPECT_EQ(TextModelWriter::formatLine(read[i]), TextModelWriter::formatLine(written[i]));
        }
    }
}

// A line far longer than any the writer writes is skipped without being held whole; the reader
// goes on after it, also when it ends the file without a line end.
TEST(TextModelFormatTest, OverlongLinesAreSkippedUnheld)
{
    const QByteArray overlong(3 * TextModelReader::maxLineBytes, 'x');
    const QString expected = QStringLiteral("model.txt:2: longer than %1 bytes; line skipped").arg(TextModelReader::maxLineBytes);
    for (const QByteArray& text : {"A 1 2 3 1 0 0 0 -1\n" + overlong + "\nB 1 2 3 1 0 0 0 -1\n",
                                   "A 1 2 3 1 0 0 0 -1\n" + overlong}) {
        MessageCapture capture;
        EXPECT_EQ(readText(text).size(), text.endsWith('\n') ? 2 : 1);
        EXPECT_EQ(capture.texts(), QStringList{expected});
    }
}

TEST(TextModelFormatTest, DoubledBlanksAndNonNumbersReadAsZero)
{
    // Doubled blanks make an empty field, which shifts the later fields: the writer never makes them.
    const QList<TextModelLine> lines = readText("A 1  3 x 0 0 0 -1 9\nB 1 2 3 1 0 0 0 seven\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].position, QVector3D(1, 0, 3));
    EXPECT_EQ(lines[0].rotation, QQuaternion(0, 0, 0, 0));
    EXPECT_EQ(lines[0].placementIndex, -1);
    EXPECT_EQ(lines[1].position, QVector3D(1, 2, 3));
    EXPECT_EQ(lines[1].placementIndex, -1);
}

TEST(PointFileWriterTest, WritesOnePointPerLineAndTruncates)
{
    const TemporaryFolder folder;
    const QString path =
        folder.write(QStringLiteral("points.txt"), "an older and much longer content than the new one\n");
    EXPECT_TRUE(PointFileWriter::write(path, {QVector3D(0.5f, -1e-05f, 3), QVector3D(0.0123456789f, 100, -1234567.0f)}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("0.5 -1e-05 3\n0.0123457 100 -1.23457e+06\n"));
    file.close();

    EXPECT_TRUE(PointFileWriter::write(path, {}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 0);

    MessageCapture capture;
    EXPECT_FALSE(PointFileWriter::write(folder.path(QStringLiteral("missing/points.txt")), {QVector3D()}));
    EXPECT_EQ(capture.texts().size(), 1);
}
