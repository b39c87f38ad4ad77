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
#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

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

struct SavedNumber
{
    const char* name;
    float value;
    const char* expectedText;
};

void PrintTo(const SavedNumber& row, std::ostream* out)
{
    *out << row.name;
}

class TextModelSavedNumberTest : public testing::TestWithParam<SavedNumber>
{
};

// Six significant digits where they read back as the float saved, the fewest more where they do
// not. Six digits used to be written always: every instance of a shell moved to x = 17,000 was
// saved at one x, a radius-1 shell at a million on 7 positions for 3,237 instances.
const SavedNumber savedNumbers[] = {
    {"half", 0.5f, "0.5"},
    {"small", 1e-05f, "1e-05"},
    {"scaling", 0.0003f, "0.0003"},
    {"negative small", -2.5e-7f, "-2.5e-07"},
    {"hundred", 100.0f, "100"},
    {"million", 1e6f, "1e+06"},
    {"far whole", 17000.0f, "17000"},
    {"far hundredth", 17000.01f, "17000.01"},
    {"far two hundredths", 17000.02f, "17000.02"},
    {"far negative tenth", -123456.7f, "-123456.7"},
    {"million and a sixteenth", 1000000.0625f, "1000000.06"},
    {"negative million less a sixteenth", -999999.9375f, "-999999.94"},
    {"above 2^24", 123456789.0f, "1.2345679e+08"},
    {"rotation component", 0.70710677f, "0.70710677"},
    {"fine fraction", -0.0123456789f, "-0.012345679"},
    {"nine digits with exponent", -1.15004874e-10f, "-1.15004874e-10"},
    {"nine digits without exponent", -0.000109769004f, "-0.000109769004"},
    {"largest float", std::numeric_limits<float>::max(), "3.4028235e+38"},
    {"negative largest float", -std::numeric_limits<float>::max(), "-3.4028235e+38"},
    {"least normal float", -std::numeric_limits<float>::min(), "-1.1754944e-38"},
    {"least float", std::numeric_limits<float>::denorm_min(), "1.4013e-45"},
    {"negative zero", -0.0f, "-0"},
};

// Each number in all seven fields, written into a file and read back from it.
TEST_P(TextModelSavedNumberTest, IsWrittenWithTheDigitsThatReadBackAsIt)
{
    const SavedNumber& row = GetParam();
    const float v = row.value;
    const QString number = QString::fromLatin1(row.expectedText);
    const QByteArray text = writeText(0.0003f, {{"BP", QVector3D(v, v, v), QQuaternion(v, v, v, v), 12}});
    EXPECT_EQ(text, QStringLiteral("#scale: 0.0003\nBP %1 %1 %1 %1 %1 %1 %1 12\n").arg(number).toLatin1());
    const QList<TextModelLine> read = readText(text);
    ASSERT_EQ(read.size(), 1);
    const QQuaternion& r = read[0].rotation;
    for (float readValue : {read[0].position.x(), read[0].position.y(), read[0].position.z(), r.scalar(), r.x(), r.y(), r.z()}) {
        EXPECT_EQ(readValue, v);
        EXPECT_EQ(std::signbit(readValue), std::signbit(v));
    }
}

INSTANTIATE_TEST_SUITE_P(SavedNumbers, TextModelSavedNumberTest, testing::ValuesIn(savedNumbers));

// Neighbouring floats at far positions (a shell of radius 1 around them) stay apart: each is read
// back as the float saved, not as the six-digit number they share.
TEST(TextModelFormatTest, NeighbouringFarPositionsReadBackApart)
{
    QList<TextModelLine> written;
    for (float start : {17000.0f, -123456.7f, 1e6f, -1e6f, 3.0e7f}) {
        float x = start;
        for (int step = 0; step < 200; ++step) {
            written.append({"A", QVector3D(x, -x, x), QQuaternion::fromAxisAndAngle(0, 1, 1, float(step)), step});
            x = std::nextafter(x, std::numeric_limits<float>::infinity());
        }
    }
    const QList<TextModelLine> read = readText(writeText(0.0003f, written));
    ASSERT_EQ(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(TextModelWriter::formatLine(written[i]).toStdString());
        EXPECT_EQ(read[i].position, written[i].position);
        EXPECT_EQ(read[i].rotation, written[i].rotation);
    }
}

// The plain rule: printf's "%g" (as to_chars writes it in any locale), with six digits or the
// fewest more that read back.
QByteArray fewestDigitsThatReadBack(float value)
{
    for (int digits = 6;; ++digits) {
        char text[64];
        const char* const end = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, digits).ptr;
        const std::string_view written(text, size_t(end - text));
        if (digits == 9 || TextModelReader::toFloat(written) == value)
            return QByteArray(written.data(), int(written.size()));
    }
}

// Floats of every magnitude, drawn from their bits: each reads back as itself, is written as the
// plain rule writes it (the writer takes the digits from the shortest text at once), and none takes
// more characters than the line bound counts.
TEST(TextModelFormatTest, EveryFloatReadsBackAsWritten)
{
    std::mt19937 engine(7);
    std::uniform_int_distribution<quint32> bits;
    QList<TextModelLine> written;
    while (written.size() < 100000) {
        float numbers[7];
        for (float& number : numbers) {
            do {
                const quint32 pattern = bits(engine);
                std::memcpy(&number, &pattern, sizeof number);
            } while (!std::isfinite(number));
        }
        written.append({"A", QVector3D(numbers[0], numbers[1], numbers[2]),
                        QQuaternion(numbers[3], numbers[4], numbers[5], numbers[6]), -1});
    }
    const QByteArray text = writeText(0.0003f, written);
    const QList<TextModelLine> read = readText(text);
    ASSERT_EQ(read.size(), written.size());
    int differing = 0;
    for (int i = 0; i < read.size(); ++i) {
        if (read[i].position != written[i].position || read[i].rotation != written[i].rotation) {
            if (++differing <= 3)
                ADD_FAILURE() << TextModelWriter::formatLine(written[i]).toStdString() << " reads back as "
                              << TextModelWriter::formatLine(read[i]).toStdString();
        }
    }
    EXPECT_EQ(differing, 0);
    qsizetype longestNumber = 0;
    int unlikePlainRule = 0;
    const QList<QByteArray> textLines = text.split('\n');
    for (int i = 0; i < written.size(); ++i) {
        const QList<QByteArray> fields = textLines[i + 1].split(' ');
        const QVector3D& p = written[i].position;
        const QQuaternion& r = written[i].rotation;
        const float numbers[] = {p.x(), p.y(), p.z(), r.scalar(), r.x(), r.y(), r.z()};
        for (int field = 0; field < 7; ++field) {
            longestNumber = std::max(longestNumber, qsizetype(fields[field + 1].size()));
            const QByteArray expected = fewestDigitsThatReadBack(numbers[field]);
            if (fields[field + 1] != expected && ++unlikePlainRule <= 3)
                ADD_FAILURE() << fields[field + 1].toStdString() << " written, " << expected.toStdString() << " expected";
        }
    }
    EXPECT_EQ(unlikePlainRule, 0);
    EXPECT_LE(longestNumber, 15);
}

// A file saved before numbers took more than six digits is written back as it was read, byte for
// byte: each six-digit number reads as a float whose six digits read back as it.
TEST(TextModelFormatTest, SixDigitFileIsWrittenBackByteForByte)
{
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> near(-0.3f, 0.3f);
    std::uniform_real_distribution<float> far(-2e6f, 2e6f);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    QByteArray text = "#scale: 0.0003\n";
    const char* const names[] = {"1ABC", "2DEF", "BP"};
    for (int i = 0; i < 20000; ++i) {
        std::uniform_real_distribution<float>& position = i % 2 ? near : far;
        const QQuaternion rotation =
            QQuaternion(component(engine), component(engine), component(engine), component(engine)).normalized();
        text += QString::asprintf("%s %g %g %g %g %g %g %g %d\n", names[i % 3], double(position(engine)),
                                  double(position(engine)), double(position(engine)), double(rotation.scalar()),
                                  double(rotation.x()), double(rotation.y()), double(rotation.z()), i - 1)
                    .toLatin1();
    }
    text += "BP 17000 -123457 1e+06 0.707107 -0.707107 1e-05 -1.17549e-38 -1\n";
    EXPECT_EQ(writeText(0.0003f, readText(text)), text);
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

// The longest line the writer can write: a name as long as a structure file's name allows, floats
// that take nine digits in their longest forms, and the longest index.
TextModelLine longestLine()
{
    return {QString(251, QLatin1Char('N')), QVector3D(-1.15004874e-10f, -0.000109769004f, -1.21065815e-20f),
            QQuaternion(-1.15004874e-10f, -0.000109769004f, -1.21065815e-20f, -1.15004874e-10f),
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
        EXPECT_LE(TextModelWriter::formatLine(line).size(), 1 + 7 * 16 + 3);
    }
    const qint64 headerBytes = writeText(-1.15004874e-10f, {}).size();
    EXPECT_EQ(headerBytes, TextModelReader::longestHeaderBytes);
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
    const QByteArray text = writeText(-1.15004874e-10f, written);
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
        // A line read back writes the line it was read from.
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

namespace {

// A file of empty lines and a last line of junk, made as it is read and never held: more lines
// than an int counts.
class EmptyLinesDevice : public QIODevice
{
public:
    explicit EmptyLinesDevice(qint64 emptyLines)
        : remaining(emptyLines)
    {
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (remaining > 0) {
            const qint64 count = std::min(remaining, maxSize);
            std::memset(data, '\n', size_t(count));
            remaining -= count;
            return count;
        }
        if (lastLineRead)
            return 0;
        lastLineRead = true;
        std::memcpy(data, "x\n", 2);
        return 2;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 remaining;
    bool lastLineRead = false;
};

} // namespace

// The reader used to count lines in an int: after 2^31 lines it named line -2147483647.
TEST(TextModelFormatTest, LinesBeyondWhatAnIntCountsAreNamedRight)
{
    const qint64 emptyLines = (qint64(1) << 31) + 5;
    EmptyLinesDevice device(emptyLines);
    device.open(QIODevice::ReadOnly);
    MessageCapture capture;
    EXPECT_TRUE(TextModelReader::read(device, QStringLiteral("model.txt")).isEmpty());
    EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("model.txt: 1 of 1 lines are not model lines (model.txt:%1: "
                                                          "expected 9 fields, found 1); not read")
                                               .arg(emptyLines + 1)});
}

// Empty lines are passed over in runs; a device that delivers them without end is still refused at
// the byte bound.
TEST(TextModelFormatTest, EndlessEmptyLinesAreRefusedAtTheByteBound)
{
    EmptyLinesDevice device(qint64(1) << 50);
    device.open(QIODevice::ReadOnly);
    MessageCapture capture;
    bool isModelFile = true;
    const TextModelReader::Bounds bounds{qint64(8) << 20, 1000};
    EXPECT_TRUE(TextModelReader::read(device, QStringLiteral("model.txt"), bounds, &isModelFile).isEmpty());
    EXPECT_FALSE(isModelFile);
    EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("model.txt: more than the 8388608 bytes it may hold; not read")});
}

namespace {

// A file that keeps growing without a line end after its first line, as a log written into it
// would: bytes arrive for as long as they are read. It ends after `endAfter` bytes only so that a
// reader that does not stop fails instead of reading on for ever.
class GrowingLineDevice : public QIODevice
{
public:
    explicit GrowingLineDevice(qint64 endAfter)
        : endAfter(endAfter)
    {
    }

    bool isSequential() const override { return true; }
    qint64 delivered() const { return deliveredBytes; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        static const QByteArray firstLine = "A 1 2 3 1 0 0 0 -1\n";
        const qint64 count = std::min(maxSize, endAfter - deliveredBytes);
        for (qint64 i = 0; i < count; ++i) {
            const qint64 offset = deliveredBytes + i;
            data[i] = offset < firstLine.size() ? firstLine[int(offset)] : 'x';
        }
        deliveredBytes += count;
        return count;
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 endAfter;
    qint64 deliveredBytes = 0;
};

} // namespace

// The bytes of an over-long line are passed over unheld; the reader used to pass over them
// without counting them against the byte bound, so a growing file was read for as long as it grew.
TEST(TextModelFormatTest, AGrowingLineIsRefusedAtTheByteBound)
{
    const TextModelReader::Bounds bounds{qint64(8) << 20, 1000};
    GrowingLineDevice device(64 * bounds.fileBytes);
    device.open(QIODevice::ReadOnly);
    MessageCapture capture;
    bool isModelFile = true;
    EXPECT_TRUE(TextModelReader::read(device, QStringLiteral("model.txt"), bounds, &isModelFile).isEmpty());
    EXPECT_FALSE(isModelFile);
    EXPECT_EQ(capture.texts(), QStringList{QStringLiteral("model.txt: more than the 8388608 bytes it may hold; not read")});
    // The reader reads in pieces of a mebibyte: it stops within one piece past the bound.
    EXPECT_LE(device.delivered(), bounds.fileBytes + (qint64(1) << 20));
}
