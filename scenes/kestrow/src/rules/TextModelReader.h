#pragma once

#include "rules/TextModelLine.h"

#include <QList>
#include <QString>

class QIODevice;

// Reads the instance lines of a text model. Lines starting with "#" (the header among them) and
// empty lines are skipped; fields are separated by single blanks, so doubled blanks make empty
// fields, which read as 0. A line with fewer than nine fields, or with a number that is not
// finite, is skipped with a log line naming the file and the line (the first few of them, then
// one line with their number). Whether a name is known is the caller's business.
// A file that is no text model gives no lines and one log line saying why: one of more than
// maxFileBytes, one holding a zero byte (binary data, a picture say), or one none of whose lines
// is an instance line.
class TextModelReader
{
public:
    static constexpr int fieldCount = 9;
    // A larger file is refused unread (logged). Loading clones and registers one element per line
    // on the GUI thread, and the window stands still meanwhile: 200,000 written lines (78 bytes
    // each, 15.6 MB) took 2.2 s, 3.9 s with the scene's element tree (TextModelLoadBenchmark).
    // 16 MiB holds about 215,000 such lines; the earlier 1 GiB bound let the window freeze for
    // minutes.
    static constexpr qint64 maxFileBytes = qint64(16) << 20;
    // Skipped lines named one by one before the rest are only counted.
    static constexpr int maxLineWarnings = 5;

    // isModelFile, when given, says whether the file was read as a text model; when not, nothing
    // of it is to be added.
    static QList<TextModelLine> read(QIODevice& device, const QString& fileName, bool* isModelFile = nullptr);
    // Empty when the line was taken into line; otherwise why not.
    static QString parseLine(const QString& text, TextModelLine& line);
};
