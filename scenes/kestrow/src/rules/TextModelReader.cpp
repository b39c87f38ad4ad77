#include "rules/TextModelReader.h"

#include <QDebug>
#include <QIODevice>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isAscii(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

// The lines that are not instance lines: the first few with their reasons, the rest counted.
struct SkippedLines
{
    int count = 0;
    QStringList named;

    void add(const QString& fileName, int lineNumber, const QString& problem)
    {
        if (count++ < TextModelReader::maxLineWarnings)
            named << QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNumber).arg(problem);
    }
};

void reportSkippedLines(const QString& fileName, const SkippedLines& skipped)
{
    for (const QString& text : skipped.named)
        qWarning().noquote() << text + QStringLiteral("; line skipped");
    if (skipped.count > skipped.named.size())
        qWarning().noquote() << QStringLiteral("%1: %2 lines skipped in all, the first %3 of them named above")
                                    .arg(fileName)
                                    .arg(skipped.count)
                                    .arg(skipped.named.size());
}

// The lines of a device, read in pieces: never more than a piece and one line are held. Lines are
// numbered from 1 and handed over without their "\n"; a line longer than maxLineBytes is handed
// over as too long, without its bytes.
class LineStream
{
public:
    explicit LineStream(QIODevice& device)
        : device(device)
    {
    }

    enum class Next { line, tooLong, end, failed };

    Next next(QByteArray& line)
    {
        for (;;) {
            const char* start = piece.constData() + offset;
            const char* end = piece.constData() + piece.size();
            const char* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
            if (newline) {
                const int length = int(newline - start);
                offset += length + 1;
                ++lineNumber;
                if (skippingLongLine || partial.size() + length > TextModelReader::maxLineBytes) {
                    skippingLongLine = false;
                    partial.clear();
                    return Next::tooLong;
                }
                if (partial.isEmpty()) {
                    line = QByteArray::fromRawData(start, length);
                } else {
                    line = partial + QByteArray(start, length);
                    partial.clear();
                }
                return Next::line;
            }
            if (!skippingLongLine) {
                if (partial.size() + (end - start) > TextModelReader::maxLineBytes) {
                    skippingLongLine = true;
                    partial.clear();
                } else {
                    partial.append(start, int(end - start));
                }
            }
            if (!readPiece())
                return atEnd(line);
        }
    }

    int number() const { return lineNumber; }
    qint64 bytesRead() const { return total; }
    // The offset in the file of the first zero byte read, or -1.
    qint64 zeroByteOffset() const { return zeroByte; }
    QString problem() const { return readProblem; }

private:
    static constexpr int pieceBytes = 1 << 20;

    bool readPiece()
    {
        piece.resize(pieceBytes);
        offset = 0;
        const qint64 got = device.read(piece.data(), pieceBytes);
        if (got <= 0) {
            failedRead = got < 0;
            piece.clear();
            return false;
        }
        piece.resize(int(got));
        const char* zero = static_cast<const char*>(std::memchr(piece.constData(), '\0', size_t(got)));
        if (zero && zeroByte < 0)
            zeroByte = total + (zero - piece.constData());
        total += got;
        return true;
    }

    Next atEnd(QByteArray& line)
    {
        if (failedRead) {
            readProblem = device.errorString();
            return Next::failed;
        }
        // The last line need not end with "\n"; a file that ends with one has no line after it.
        if (skippingLongLine) {
            skippingLongLine = false;
            ++lineNumber;
            return Next::tooLong;
        }
        if (partial.isEmpty())
            return Next::end;
        line = partial;
        partial.clear();
        ++lineNumber;
        return Next::line;
    }

    QIODevice& device;
    QByteArray piece;
    int offset = 0;
    QByteArray partial;
    bool skippingLongLine = false;
    bool failedRead = false;
    int lineNumber = 0;
    qint64 total = 0;
    qint64 zeroByte = -1;
    QString readProblem;
};

// The fields of a line split at single blanks, as QString::split keeps empty parts.
int splitFields(const char* text, int length, QByteArray* fields, int wanted)
{
    int count = 0;
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i == length || text[i] == ' ') {
            if (count < wanted)
                fields[count] = QByteArray::fromRawData(text + start, i - start);
            ++count;
            start = i + 1;
        }
    }
    return count;
}

// Plain decimals as "%g" writes them ("-0.0123457", "1e-05", "1.23457e+08") are read here; any other
// field takes QString::toFloat's way, so both give the same number: the text to the nearest double,
// that to a float.
bool isPlainDecimal(const QByteArray& field)
{
    int i = 0;
    const int length = field.size();
    if (i < length && field[i] == '-')
        ++i;
    int digits = 0;
    while (i < length && field[i] >= '0' && field[i] <= '9')
        ++i, ++digits;
    if (i < length && field[i] == '.') {
        ++i;
        while (i < length && field[i] >= '0' && field[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < length && field[i] == 'e') {
        ++i;
        if (i < length && (field[i] == '-' || field[i] == '+'))
            ++i;
        int exponentDigits = 0;
        while (i < length && field[i] >= '0' && field[i] <= '9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0 || exponentDigits > 3)
            return false;
    }
    return i == length;
}

float toFloat(const QByteArray& field)
{
    if (isPlainDecimal(field)) {
        double value = 0.0;
        const char* end = field.constData() + field.size();
        const auto result = std::from_chars(field.constData(), end, value);
        const double magnitude = std::fabs(value);
        const bool normalFloat = magnitude == 0.0
            || (magnitude >= double(std::numeric_limits<float>::min()) && magnitude <= double(std::numeric_limits<float>::max()));
        if (result.ec == std::errc() && result.ptr == end && normalFloat)
            return float(value);
    }
    return QString::fromUtf8(field).toFloat();
}

int toPlacementIndex(const QByteArray& field)
{
    int value = 0;
    const char* end = field.constData() + field.size();
    const auto result = std::from_chars(field.constData(), end, value);
    if (result.ec == std::errc() && result.ptr == end && !field.isEmpty() && field[0] != '+')
        return value;
    bool isNumber = false;
    const int parsed = QString::fromUtf8(field).toInt(&isNumber);
    return isNumber ? parsed : -1;
}

// One instance line read straight from its bytes. The name of the line before is kept when it
// repeats, so a large model holds each ingredient's name once.
QString parseBytes(const QByteArray& text, TextModelLine& line, QString& lastName)
{
    QByteArray fields[TextModelReader::fieldCount];
    const int count = splitFields(text.constData(), text.size(), fields, TextModelReader::fieldCount);
    if (count < TextModelReader::fieldCount)
        return QStringLiteral("expected %1 fields, found %2").arg(TextModelReader::fieldCount).arg(count);
    float numbers[7];
    for (int i = 0; i < 7; ++i) {
        numbers[i] = toFloat(fields[i + 1]);
        if (!std::isfinite(numbers[i]))
            return QStringLiteral("field %1 \"%2\" is not a finite number").arg(i + 2).arg(QString::fromUtf8(fields[i + 1]));
    }
    if (lastName.size() != fields[0].size() || lastName != QLatin1String(fields[0]) || !isAscii(fields[0]))
        lastName = QString::fromUtf8(fields[0]);
    line.name = lastName;
    line.position = QVector3D(numbers[0], numbers[1], numbers[2]);
    line.rotation = QQuaternion(numbers[3], numbers[4], numbers[5], numbers[6]);
    line.placementIndex = toPlacementIndex(fields[8]);
    return QString();
}

} // namespace

QList<TextModelLine> TextModelReader::read(QIODevice& device, const QString& fileName, bool* isModelFile)
{
    return read(device, fileName, Bounds{maxFileBytes, maxInstanceLines}, isModelFile);
}

QList<TextModelLine> TextModelReader::read(QIODevice& device, const QString& fileName, const Bounds& bounds,
                                           bool* isModelFile)
{
    if (isModelFile)
        *isModelFile = false;
    QList<TextModelLine> lines;
    const auto refuse = [&](const QString& problem) {
        qWarning().noquote() << QStringLiteral("%1: %2; not read").arg(fileName, problem);
        lines.clear();
        return lines;
    };
    // A file that says it is too large is refused unread; the bound is still counted in the bytes
    // that arrive, since a device or a growing file may deliver more than it reports.
    if (!device.isSequential() && device.size() - device.pos() > bounds.fileBytes)
        return refuse(QStringLiteral("%1 bytes, more than the %2 it may hold").arg(device.size()).arg(bounds.fileBytes));
    LineStream stream(device);
    SkippedLines skipped;
    QString lastName;
    QByteArray text;
    for (LineStream::Next next; (next = stream.next(text)) != LineStream::Next::end;) {
        if (stream.bytesRead() > bounds.fileBytes)
            return refuse(QStringLiteral("more than the %1 bytes it may hold").arg(bounds.fileBytes));
        // The writer writes text only: a zero byte marks a binary file (a picture, say), whose
        // lines could by chance hold nine blank-separated fields.
        if (stream.zeroByteOffset() >= 0)
            return refuse(QStringLiteral("binary data (a zero byte at offset %1), no text model").arg(stream.zeroByteOffset()));
        if (next == LineStream::Next::failed)
            return refuse(stream.problem());
        if (next == LineStream::Next::tooLong) {
            skipped.add(fileName, stream.number(), QStringLiteral("longer than %1 bytes").arg(maxLineBytes));
            continue;
        }
        // Files saved on Windows end their lines with "\r\n".
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.isEmpty() || text.startsWith('#'))
            continue;
        TextModelLine line;
        const QString lineProblem = parseBytes(text, line, lastName);
        if (!lineProblem.isEmpty()) {
            skipped.add(fileName, stream.number(), lineProblem);
            continue;
        }
        if (lines.size() >= bounds.instanceLines)
            return refuse(QStringLiteral("more than %1 instance lines, more than a scene holds").arg(bounds.instanceLines));
        lines.append(line);
    }
    // A file of which no line is an instance line is some other kind of file: its lines are not
    // worth a warning each, and it makes no (empty) model.
    if (lines.isEmpty() && skipped.count > 0) {
        qWarning().noquote() << QStringLiteral("%1: %2 of %2 lines are not model lines (%3); not read")
                                    .arg(fileName)
                                    .arg(skipped.count)
                                    .arg(skipped.named.first());
        return lines;
    }
    reportSkippedLines(fileName, skipped);
    if (isModelFile)
        *isModelFile = true;
    return lines;
}
