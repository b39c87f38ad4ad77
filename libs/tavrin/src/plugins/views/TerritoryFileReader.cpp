/*
 * Parses the territory text files into vectors of points, colours, distances and ranges. Each
 * public reader passes a lambda to forEachRecord, which walks the file's non-blank lines. The
 * lambda splits the line with readFields, or parses it whole, and appends a value only when the
 * line passes, so a bad line is logged through logSkipped and dropped without ending the read.
 * Results keep file order, so an index is the record's position among the accepted lines.
 */
#include "plugins/views/TerritoryFileReader.h"

#include "core/TextLineReader.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>
#include <cmath>

template <typename Parse>
bool TerritoryFileReader::forEachRecord(const QString& path, Parse parse)
{
    TextLineReader reader(path);
    // Either failure gives this one message and an empty result; the absolute path shows where the
    // file was looked for.
    if (!QFileInfo::exists(path) || !reader.open()) {
        qDebug().noquote() << "File: " + QFileInfo(path).absoluteFilePath() + " does not exist";
        return false;
    }
    while (!reader.atEnd()) {
        const QString line = reader.readLine();
        // Only the emptiness test uses the trimmed text; parse receives the line as read, so a
        // leading blank yields an empty first field.
        if (line.trimmed().isEmpty())
            continue;
        parse(reader, line);
    }
    return true;
}

bool TerritoryFileReader::readFields(const TextLineReader& reader, const QString& line, int count, float* values)
{
    // Splitting on each single blank keeps empty fields: " 1 2" splits into "", "1", "2" and reads
    // as 0, 1, 2 when three are needed. Fields past count are ignored.
    const QStringList fields = line.split(QLatin1Char(' '));
    if (fields.size() < count) {
        logSkipped(reader, QStringLiteral("%1 fields, %2 needed").arg(fields.size()).arg(count));
        return false;
    }
    for (int index = 0; index < count; ++index) {
        const QString& field = fields.at(index);
        if (field.isEmpty()) {
            values[index] = 0.0f;
            continue;
        }
        bool ok = false;
        values[index] = field.toFloat(&ok);
        // isfinite also rejects text that converts to inf or nan, so every stored value is finite.
        if (!ok || !std::isfinite(values[index])) {
            logSkipped(reader, QStringLiteral("field %1 \"%2\" is not a number").arg(index + 1).arg(field));
            return false;
        }
    }
    return true;
}

void TerritoryFileReader::logSkipped(const TextLineReader& reader, const QString& problem)
{
    qWarning().noquote() << reader.describe(problem + QStringLiteral("; line skipped"));
}

std::vector<QVector4D> TerritoryFileReader::readCentres(const QString& path)
{
    std::vector<QVector4D> centres;
    forEachRecord(path, [&](const TextLineReader& reader, const QString& line) {
        float xyz[3];
        if (readFields(reader, line, 3, xyz))
            centres.emplace_back(xyz[0], xyz[1], xyz[2], 1.0f);
    });
    return centres;
}

std::vector<QVector4D> TerritoryFileReader::readLoci(const QString& path, int chromosomeCount)
{
    std::vector<QVector4D> loci;
    forEachRecord(path, [&](const TextLineReader& reader, const QString& line) {
        float fields[4];
        if (!readFields(reader, line, 4, fields))
            return;
        const float chromosome = fields[3];
        // Example with chromosomeCount 23: 2.5 fails the whole-number test, 0 and 24 fall outside
        // 1 to 23, and 7 passes and is stored as w.
        if (chromosome != std::floor(chromosome) || chromosome < 1.0f || chromosome > float(chromosomeCount)) {
            logSkipped(reader, QStringLiteral("chromosome %1 is not one of the %2 with a centre")
                                   .arg(double(chromosome))
                                   .arg(chromosomeCount));
            return;
        }
        loci.emplace_back(fields[0], fields[1], fields[2], chromosome);
    });
    return loci;
}

std::vector<float> TerritoryFileReader::readBlobDistances(const QString& path)
{
    std::vector<float> distances;
    forEachRecord(path, [&](const TextLineReader& reader, const QString& line) {
        bool ok = false;
        // The whole trimmed line must be a single number: "1.5 2" is rejected rather than read as
        // 1.5.
        const float distance = line.trimmed().toFloat(&ok);
        if (!ok || !std::isfinite(distance)) {
            logSkipped(reader, QStringLiteral("\"%1\" is not a number").arg(line));
            return;
        }
        distances.push_back(distance);
    });
    return distances;
}

std::vector<QVector4D> TerritoryFileReader::readBlobDirections(const QString& path)
{
    std::vector<QVector4D> directions;
    forEachRecord(path, [&](const TextLineReader& reader, const QString& line) {
        float xyz[3];
        if (readFields(reader, line, 3, xyz))
            directions.emplace_back(xyz[0], xyz[1], xyz[2], 0.0f);
    });
    return directions;
}

std::vector<QVector4D> TerritoryFileReader::readColours(const QString& path)
{
    std::vector<QVector4D> colours;
    forEachRecord(path, [&](const TextLineReader& reader, const QString& line) {
        float rgb[3];
        if (readFields(reader, line, 3, rgb))
            colours.emplace_back(rgb[0], rgb[1], rgb[2], 1.0f);
    });
    return colours;
}

std::vector<QVector2D> TerritoryFileReader::readRanges(const QString& path)
{
    std::vector<QVector2D> ranges;
    forEachRecord(path, [&](const TextLineReader& reader, const QString& line) {
        float bounds[2];
        // Both bounds are stored as read; nothing tests that first does not exceed end.
        if (readFields(reader, line, 2, bounds))
            ranges.emplace_back(bounds[0], bounds[1]);
    });
    return ranges;
}
