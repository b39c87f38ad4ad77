#pragma once

#include "rules/TextModelLine.h"

#include <QList>
#include <QString>

class QIODevice;

// Reads the instance lines of a text model. Lines starting with "#" (the header among them) and
// empty lines are skipped; fields are separated by single blanks, so doubled blanks make empty
// fields, which read as 0. A line with fewer than nine fields, or with a number that is not
// finite, is skipped with a log line naming the file and the line. Whether a name is known is the
// caller's business. A file of more than maxFileBytes gives no lines.
class TextModelReader
{
public:
    static constexpr int fieldCount = 9;
    // A larger file is refused unread (logged): about ten million instance lines.
    static constexpr qint64 maxFileBytes = qint64(1) << 30;

    static QList<TextModelLine> read(QIODevice& device, const QString& fileName);
    // False (with a log line) when the line cannot be taken.
    static bool parseLine(const QString& text, TextModelLine& line, const QString& fileName, int lineNumber);
};
