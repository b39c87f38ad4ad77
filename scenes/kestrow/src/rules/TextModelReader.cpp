#include "rules/TextModelReader.h"

#include <QDebug>
#include <QIODevice>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

bool isAscii(std::string_view bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

// The lines that are not instance lines: the first few with their reasons, the rest counted. A
// reason is put into words only for a line that is named: a file of a billion lines of junk is
// refused at the cost of reading them.
struct SkippedLines
{
    qint64 count = 0;
    QStringList named;

    template <typename Describe>
    void add(const QString& fileName, qint64 lineNumber, const Describe& describeProblem)
    {
        if (count++ < TextModelReader::maxLineWarnings)
            named << QStringLiteral("%1:%2: %3").arg(fileName).arg(lineNumber).arg(describeProblem());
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
// numbered from 1 and handed over without their "\n", as views that hold until the next line is
// asked for; a line longer than maxLineBytes is handed over as too long, without its bytes. A file
// within the size bound may hold more lines than an int counts. Once more than the byte bound has
// been read, whatever line it is in, the stream says so and hands over nothing more of it: a
// growing file, or a device, may deliver bytes without end, and without a line end too.
class LineStream
{
public:
    LineStream(QIODevice& device, qint64 byteBound)
        : device(device)
        , byteBound(byteBound)
    {
    }

    enum class Next { line, tooLong, end, failed, beyondBound };

    Next next(std::string_view& line)
    {
        for (;;) {
            const char* start = piece.constData() + offset;
            const char* end = piece.constData() + piece.size();
            if (partial.isEmpty() && !skippingLongLine && start < end && *start == '\n')
                return passEmptyLines(start, end, line);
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
                    line = std::string_view(start, size_t(length));
                } else {
                    partial.append(start, length);
                    line = takePartial();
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
            if (total > byteBound)
                return Next::beyondBound;
        }
    }

    qint64 number() const { return lineNumber; }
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

    // A run of empty lines in a piece is handed over as one empty line, numbered as the last: a file
    // of them is read at the speed of its bytes, and the reader still sees a line, and checks the
    // bytes read, for every piece.
    Next passEmptyLines(const char* start, const char* end, std::string_view& line)
    {
        const char* text = start;
        while (text < end && *text == '\n')
            ++text;
        lineNumber += text - start;
        offset += int(text - start);
        line = std::string_view();
        return Next::line;
    }

    // The line gathered across pieces; its bytes stay until the next line is asked for.
    std::string_view takePartial()
    {
        gathered.swap(partial);
        partial.clear();
        return std::string_view(gathered.constData(), size_t(gathered.size()));
    }

    Next atEnd(std::string_view& line)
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
        line = takePartial();
        ++lineNumber;
        return Next::line;
    }

    QIODevice& device;
    const qint64 byteBound;
    QByteArray piece;
    int offset = 0;
    QByteArray partial;
    QByteArray gathered;
    bool skippingLongLine = false;
    bool failedRead = false;
    qint64 lineNumber = 0;
    qint64 total = 0;
    qint64 zeroByte = -1;
    QString readProblem;
};

// The fields of a line split at single blanks, as QString::split keeps empty parts.
int splitFields(std::string_view text, std::string_view* fields, int wanted)
{
    int count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            if (count < wanted)
                fields[count] = text.substr(start, i - start);
            ++count;
            start = i + 1;
        }
    }
    return count;
}

// Plain decimals as "%g" writes them ("-0.0123457", "1e-05", "1.23457e+08") are read here; any other
// field takes QString::toFloat's way, so both give the same number: the text to the nearest double,
// that to a float.
bool isPlainDecimal(std::string_view field)
{
    size_t i = 0;
    const size_t length = field.size();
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

QString toQString(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

// The writer writes the largest float as "3.4028235e+38", a little above it. C's strtof reads that
// as the largest float, QString::toFloat as infinite; a number that rounds to the largest float is
// read as the largest float, so that the writer's numbers all read back.
constexpr double largestFloat = double(std::numeric_limits<float>::max());
// Halfway between the largest float and the power of two above it: what lies below rounds down.
constexpr double roundsToLargestFloat = largestFloat + 0x1p103;

int toPlacementIndex(std::string_view field)
{
    int value = 0;
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    if (result.ec == std::errc() && result.ptr == end && !field.empty() && field[0] != '+')
        return value;
    bool isNumber = false;
    const int parsed = toQString(field).toInt(&isNumber);
    return isNumber ? parsed : -1;
}

// Why a line is no instance line, kept as figures: the words are made only for the lines that are
// named.
struct LineProblem
{
    enum class Kind { none, tooFewFields, notFinite };
    Kind kind = Kind::none;
    int fieldsFound = 0;
    // The field that is no finite number, counted from 1, and its text in the line.
    int field = 0;
    std::string_view fieldText;

    QString describe() const
    {
        if (kind == Kind::tooFewFields)
            return QStringLiteral("expected %1 fields, found %2").arg(TextModelReader::fieldCount).arg(fieldsFound);
        return QStringLiteral("field %1 \"%2\" is not a finite number").arg(field).arg(toQString(fieldText));
    }
};

// Instance lines read straight from their bytes. The fields and the line read into are kept from
// line to line, so that a line of junk costs little more than looking for its blanks; the name of
// the line before is kept when it repeats, so a large model holds each ingredient's name once.
class InstanceLineParser
{
public:
    LineProblem parse(std::string_view text)
    {
        LineProblem problem;
        const int count = splitFields(text, fields, TextModelReader::fieldCount);
        if (count < TextModelReader::fieldCount) {
            problem.kind = LineProblem::Kind::tooFewFields;
            problem.fieldsFound = count;
            return problem;
        }
        float numbers[7];
        for (int i = 0; i < 7; ++i) {
            numbers[i] = TextModelReader::toFloat(fields[i + 1]);
            if (!std::isfinite(numbers[i])) {
                problem.kind = LineProblem::Kind::notFinite;
                problem.field = i + 2;
                problem.fieldText = fields[i + 1];
                return problem;
            }
        }
        takeName(fields[0]);
        line.position = QVector3D(numbers[0], numbers[1], numbers[2]);
        line.rotation = QQuaternion(numbers[3], numbers[4], numbers[5], numbers[6]);
        line.placementIndex = toPlacementIndex(fields[8]);
        return problem;
    }

    // The line the last parse read, when it found no problem.
    const TextModelLine& parsed() const { return line; }

private:
    void takeName(std::string_view name)
    {
        if (line.name.size() != int(name.size()) || line.name != QLatin1String(name.data(), int(name.size()))
            || !isAscii(name))
            line.name = toQString(name);
    }

    std::string_view fields[TextModelReader::fieldCount];
    TextModelLine line;
};

} // namespace

float TextModelReader::toFloat(std::string_view field)
{
    if (isPlainDecimal(field)) {
        double value = 0.0;
        const char* end = field.data() + field.size();
        const auto result = std::from_chars(field.data(), end, value);
        const double magnitude = std::fabs(value);
        if (result.ec == std::errc() && result.ptr == end) {
            if (magnitude == 0.0 || (magnitude >= double(std::numeric_limits<float>::min()) && magnitude <= largestFloat))
                return float(value);
            if (magnitude > largestFloat && magnitude < roundsToLargestFloat)
                return float(std::copysign(largestFloat, value));
        }
    }
    return toQString(field).toFloat();
}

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
    LineStream stream(device, bounds.fileBytes);
    SkippedLines skipped;
    InstanceLineParser parser;
    std::string_view text;
    for (LineStream::Next next; (next = stream.next(text)) != LineStream::Next::end;) {
        if (next == LineStream::Next::beyondBound)
            return refuse(QStringLiteral("more than the %1 bytes it may hold").arg(bounds.fileBytes));
        // The writer writes text only: a zero byte marks a binary file (a picture, say), whose
        // lines could by chance hold nine blank-separated fields.
        if (stream.zeroByteOffset() >= 0)
            return refuse(QStringLiteral("binary data (a zero byte at offset %1), no text model").arg(stream.zeroByteOffset()));
        if (next == LineStream::Next::failed)
            return refuse(stream.problem());
        if (next == LineStream::Next::tooLong) {
            skipped.add(fileName, stream.number(), [] { return QStringLiteral("longer than %1 bytes").arg(maxLineBytes); });
            continue;
        }
        // Files saved on Windows end their lines with "\r\n".
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (text.empty() || text.front() == '#')
            continue;
        const LineProblem lineProblem = parser.parse(text);
        if (lineProblem.kind != LineProblem::Kind::none) {
            skipped.add(fileName, stream.number(), [&lineProblem] { return lineProblem.describe(); });
            continue;
        }
        if (lines.size() >= bounds.instanceLines)
            return refuse(QStringLiteral("more than %1 instance lines, more than a scene holds").arg(bounds.instanceLines));
        lines.append(parser.parsed());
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
