// Text models: any input is read without a fault, and what is read is saved so that it reads back
// as the same lines.
#include "FuzzSupport.h"

#include "rules/TextModelReader.h"
#include "rules/TextModelWriter.h"

#include <QBuffer>
#include <cstdlib>

namespace {

// Compares lengths first, then four fields per line with exact equality; floats compared with !=
// mean positions and rotations must come back identical, not merely close.
bool sameLines(const QList<TextModelLine>& a, const QList<TextModelLine>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].position != b[i].position || a[i].rotation != b[i].rotation
            || a[i].placementIndex != b[i].placementIndex)
            return false;
    }
    return true;
}

// Writes the lines into an in-memory byte array with 0.001f as the writer's number argument, then
// reads that array back through a second buffer under another file name.
QList<TextModelLine> readBack(const QList<TextModelLine>& lines)
{
    QByteArray saved;
    QBuffer writing(&saved);
    writing.open(QIODevice::WriteOnly);
    TextModelWriter::write(writing, 0.001f, lines);
    writing.close();
    QBuffer reading(&saved);
    reading.open(QIODevice::ReadOnly);
    return TextModelReader::read(reading, QStringLiteral("saved.txt"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray text = FuzzSupport::bytes(data, size);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    const QList<TextModelLine> lines = TextModelReader::read(buffer, QStringLiteral("model.txt"));
    // Whatever the reader accepted from the raw input must survive a save and reload unchanged;
    // any difference aborts so the fuzzer keeps the input.
    if (!sameLines(readBack(lines), lines))
        std::abort();
    return 0;
}
