#include "rules/TextModelWriter.h"

#include "rules/TextModelReader.h"

#include <QIODevice>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Lines are gathered into blocks of about this size before they go to the device.
constexpr int blockBytes = 1 << 20;
// Room for the numbers of one line: seven of at most 15 characters, an index of at most 11, and
// their blanks and line end.
constexpr int numberBytesPerLine = 7 * 16 + 12 + 1;
constexpr int leastDigits = 6;
constexpr int mostDigits = 9;

bool readsBackAs(const char* text, const char* textEnd, float value)
{
    return TextModelReader::toFloat(std::string_view(text, size_t(textEnd - text))) == value;
}

// printf's "%g" (six significant digits) in the C locale, whatever the user's locale: to_chars with
// a precision writes what printf's "%.*g" writes. Six digits do not tell apart the floats of a far
// position (at x = 17,000 they step by a tenth, the floats there by 0.002) nor most of a
// rotation's: such a number gets the fewest more digits that read back as the same float. Nine
// always do, and a number six digits keep is written as before.
char* appendFewestDigitsThatReadBack(char* out, char* end, float value)
{
    for (int digits = leastDigits;; ++digits) {
        char* const written = std::to_chars(out, end, double(value), std::chars_format::general, digits).ptr;
        if (digits == mostDigits || readsBackAs(out, written, value))
            return written;
    }
}

// The shortest decimal that reads back as a float, as to_chars finds it: its significant digits,
// without trailing zeros, the decimal exponent of the first and the sign.
struct ShortestDecimal
{
    explicit ShortestDecimal(float value)
    {
        char text[32];
        const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
        const char* c = text;
        negative = *c == '-';
        for (; c < end && *c != 'e'; ++c) {
            if (*c >= '0' && *c <= '9')
                digits[digitCount++] = *c;
        }
        while (digitCount > 1 && digits[digitCount - 1] == '0')
            --digitCount;
        if (c < end && *++c == '+')
            ++c;
        std::from_chars(c, end, exponent);
    }

    char digits[16];
    int digitCount = 0;
    int exponent = 0;
    bool negative = false;
};

// The decimal as printf's "%.*g" writes it with the given precision, which is no less than its
// digits: fixed for exponents from -4 to below the precision, scientific with at least two exponent
// digits otherwise, and no trailing zeros after the point.
char* appendInGeneralForm(char* out, const ShortestDecimal& decimal, int precision)
{
    const char* const digits = decimal.digits;
    const int count = decimal.digitCount;
    const int exponent = decimal.exponent;
    if (decimal.negative)
        *out++ = '-';
    if (exponent < -4 || exponent >= precision) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        *out++ = char('0' + magnitude / 10);
        *out++ = char('0' + magnitude % 10);
        return out;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy(digits, digits + count, out);
    }
    const int wholeDigits = exponent + 1;
    out = std::copy(digits, digits + std::min(count, wholeDigits), out);
    out = std::fill_n(out, std::max(0, wholeDigits - count), '0');
    if (count > wholeDigits) {
        *out++ = '.';
        out = std::copy(digits + wholeDigits, digits + count, out);
    }
    return out;
}

// Where the floats around a value are not spaced as the shortest digits assume, they need not be
// printf's rounding to as many digits: at zero and below the least normal float, where the floats
// are far apart for their size, at the powers of two, whose float below is nearer than the one
// above, and at the infinities.
bool isSpacedUnevenly(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const quint32 exponentBits = (bits >> 23) & 0xffu;
    return exponentBits == 0 || exponentBits == 0xffu || (bits & 0x7fffffu) == 0;
}

// The fewest digits that read back (as appendFewestDigitsThatReadBack finds them) taken from the
// shortest decimal at once, without writing and reading each count in turn: most numbers of a
// scene placed by rules need eight or nine, and the save stays as fast as with six.
char* appendGeneral(char* out, char* end, float value)
{
    if (!isSpacedUnevenly(value)) {
        const ShortestDecimal shortest(value);
        char* const written = appendInGeneralForm(out, shortest, std::max(leastDigits, shortest.digitCount));
        if (readsBackAs(out, written, value))
            return written;
    }
    return appendFewestDigitsThatReadBack(out, end, value);
}

void appendLine(QByteArray& block, const QByteArray& name, const TextModelLine& line)
{
    const int start = block.size();
    block.resize(start + name.size() + numberBytesPerLine);
    char* out = block.data() + start;
    char* const end = block.data() + block.size();
    out = std::copy(name.constBegin(), name.constEnd(), out);
    const QVector3D& p = line.position;
    const QQuaternion& r = line.rotation;
    for (float value : {p.x(), p.y(), p.z(), r.scalar(), r.x(), r.y(), r.z()}) {
        *out++ = ' ';
        out = appendGeneral(out, end, value);
    }
    *out++ = ' ';
    out = std::to_chars(out, end, line.placementIndex).ptr;
    *out++ = '\n';
    block.resize(int(out - block.constData()));
}

} // namespace

QString TextModelWriter::formatLine(const TextModelLine& line)
{
    QByteArray bytes;
    appendLine(bytes, line.name.toUtf8(), line);
    bytes.chop(1);
    return QString::fromUtf8(bytes);
}

void TextModelWriter::write(QIODevice& device, float molecularScaling, const QList<TextModelLine>& lines)
{
    QByteArray block;
    block.reserve(blockBytes + numberBytesPerLine);
    char header[40] = "#scale: ";
    char* headerEnd = appendGeneral(header + 8, header + sizeof header - 1, molecularScaling);
    *headerEnd++ = '\n';
    block.append(header, int(headerEnd - header));
    // Lines of one ingredient follow each other: its name is encoded once per run.
    QString lastName;
    QByteArray lastNameBytes;
    for (const TextModelLine& line : lines) {
        if (line.name != lastName || lastNameBytes.isEmpty()) {
            lastName = line.name;
            lastNameBytes = lastName.toUtf8();
        }
        appendLine(block, lastNameBytes, line);
        if (block.size() >= blockBytes) {
            device.write(block);
            block.resize(0);
        }
    }
    device.write(block);
}
