#pragma once

#include <QString>
#include <QVector2D>
#include <QVector4D>
#include <vector>

class TextLineReader;

// Readers of the chromosome territory text files. Fields are separated by single blanks and two
// blanks in a row make an empty field, which reads as 0. Blank lines are not records. A line with
// too few fields or a field that is not a number is skipped with a warning naming the file and
// the line; a file that does not exist is logged and gives nothing.
class TerritoryFileReader
{
public:
    // "x y z" per line: chromosome centres (x, y, z, 1), line i being chromosome i + 1.
    static std::vector<QVector4D> readCentres(const QString& path);
    // "x y z n" per line: loci (x, y, z, n) of chromosome n, which must be a whole number from 1
    // to chromosomeCount.
    static std::vector<QVector4D> readLoci(const QString& path, int chromosomeCount);
    // One number per line.
    static std::vector<float> readBlobDistances(const QString& path);
    // "x y z" per line: directions (x, y, z, 0).
    static std::vector<QVector4D> readBlobDirections(const QString& path);
    // "r g b" per line: colours (r, g, b, 1).
    static std::vector<QVector4D> readColours(const QString& path);
    // "first end" per line: loci ranges.
    static std::vector<QVector2D> readRanges(const QString& path);

private:
    // Reads every record line of the file through parse; false when the file does not exist.
    template <typename Parse>
    static bool forEachRecord(const QString& path, Parse parse);
    // The first count fields of the line as numbers; false (after a warning) when it is short or
    // holds a field that is not a number.
    static bool readFields(const TextLineReader& reader, const QString& line, int count, float* values);
    static void logSkipped(const TextLineReader& reader, const QString& problem);
};
