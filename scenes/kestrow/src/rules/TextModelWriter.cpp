#include "rules/TextModelWriter.h"

#include "rules/TextModelReader.h"

#include <QIODevice>
#include <algorithm>
#include <charconv>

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

// The significant digits of the shortest text that reads back as the value, found without trying
// each count in turn: most numbers of a scene placed by rules need eight or nine.
int shortestDigits(float value)
{
    char text[32];
    const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
    const char* const mantissaEnd = std::find(static_cast<const char*>(text), end, 'e');
    int digits = 0;
    int trailingZeros = 0;
    for (const char* c = text; c < mantissaEnd; ++c) {
        if (*c < '0' || *c > '9' || (*c == '0' && digits == 0))
            continue;
        ++digits;
        trailingZeros = *c == '0' ? trailingZeros + 1 : 0;
    }
    return digits - trailingZeros;
}

// printf's "%g" (six significant digits) in the C locale, whatever the user's locale: to_chars with
// a precision writes what printf's "%.*g" writes. Six digits do not tell apart the floats of a far
// position (at x = 17,000 they step by a tenth, the floats there by 0.002) nor most of a
// rotation's: such a number gets the fewest more digits that read back as the same float. Nine
// always do, and a number six digits keep is written as before.
char* appendGeneral(char* out, char* end, float value)
{
    for (int digits = std::max(leastDigits, shortestDigits(value));; ++digits) {
        char* const written = std::to_chars(out, end, double(value), std::chars_format::general, digits).ptr;
        if (digits >= mostDigits || readsBackAs(out, written, value))
            return written;
    }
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
