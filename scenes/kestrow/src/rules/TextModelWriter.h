#pragma once

#include "rules/TextModelLine.h"

#include <QList>

class QIODevice;

// Writes a text model: the header "#scale: <molecular scaling>", then one line per instance with
// nine blank-separated fields (name, x, y, z, rotation scalar, x, y, z, placement index). Numbers
// are written as printf's "%g" writes them, with more significant digits than its six (up to nine)
// where six would read back as another float.
class TextModelWriter
{
public:
    static void write(QIODevice& device, float molecularScaling, const QList<TextModelLine>& lines);
    static QString formatLine(const TextModelLine& line);
};
