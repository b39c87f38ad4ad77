#pragma once

#include "rules/TextModelLine.h"

#include <QList>
#include <QString>
#include <string_view>

class QIODevice;

// Reads the instance lines of a text model. Lines starting with "#" (the header among them) and
// empty lines are skipped; fields are separated by single blanks, so doubled blanks make empty
// fields, which read as 0. A line with fewer than nine fields, or with a number that is not
// finite, is skipped with a log line naming the file and the line (the first few of them, then
// one line with their number). Whether a name is known is the caller's business.
// A file that is no text model gives no lines and one log line saying why: one of more than
// maxFileBytes or with more than maxInstanceLines instance lines, one holding a zero byte (binary
// data, a picture say), or one none of whose lines is an instance line.
class TextModelReader
{
public:
    static constexpr int fieldCount = 9;
    // The bounds hold every model Save Model writes of a scene the renderer culls whole, and keep
    // what a hostile file makes the reader hold below a gigabyte: 8,388,480 short lines took
    // 852 MB. Whether the instances of the lines read fit in the machine's memory (each keeps
    // about 2.5 KB, some 20 GiB at the bound) is Load Model's question, asked before any is made
    // (LoadMemoryCheck).
    //
    // The largest scene culled: the protein renderer culls its instances in at most 65,535 work
    // groups of 128 (the least count OpenGL 4.3 grants per dimension, and what Mesa grants),
    // 8,388,480 instances; its 16-byte instance arrays fill Mesa's 128 MiB storage block at
    // 8,388,608. Far fewer are drawn with all their atoms at once (ProteinRenderer::
    // instancesDrawnInFull, 838,860 of the sample ingredients); Load Model says when a file takes
    // the scene past that.
    static constexpr qint64 maxInstanceLines = qint64(65535) * 128;
    // The longest line the writer writes: an ingredient's name, at most 251 bytes (it names its
    // structure file "<name>.pdb", and a file name has at most 255), seven numbers of at most 15
    // characters (a float in "%g" with the nine digits that read back as it:
    // "-1.15004874e-10", "-0.000109769004"), a placement index of at most 11 ("-2147483648"),
    // eight blanks and the line end: 376 bytes.
    static constexpr qint64 longestWrittenLineBytes = 251 + 7 * 15 + 11 + 8 + 1;
    // The header "#scale: " with one number and its line end.
    static constexpr qint64 longestHeaderBytes = 8 + 15 + 1;
    // 24 + 8,388,480 x 376 = 3,154,068,504 bytes. The lines are read piece by piece, so the file
    // is never held whole.
    static constexpr qint64 maxFileBytes = qint64(3) << 30;
    static_assert(maxFileBytes >= longestHeaderBytes + maxInstanceLines * longestWrittenLineBytes,
                  "the largest model the writer writes must load back");
    // A longer line is no line the writer wrote; it is skipped unread.
    static constexpr int maxLineBytes = 1 << 16;
    // Skipped lines named one by one before the rest are only counted.
    static constexpr int maxLineWarnings = 5;

    // The bounds one read applies; tests use smaller ones.
    struct Bounds
    {
        qint64 fileBytes;
        qint64 instanceLines;
    };

    // isModelFile, when given, says whether the file was read as a text model; when not, nothing
    // of it is to be added.
    static QList<TextModelLine> read(QIODevice& device, const QString& fileName, bool* isModelFile = nullptr);
    static QList<TextModelLine> read(QIODevice& device, const QString& fileName, const Bounds& bounds,
                                     bool* isModelFile = nullptr);

    // The number a field reads as: the text to the nearest double, that to a float, as
    // QString::toFloat reads it (a field that is no number reads as 0). The writer asks it whether
    // a number reads back as the float it wrote.
    static float toFloat(std::string_view field);
};
