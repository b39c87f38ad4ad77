// Genome loader:
//   - palette and sphere helpers
//   - fibre-scale, TAD and territory readers
//   - the TAD document
#include "plugins/loaders/GenomeLoader.h"

#include "core/FileSaver.h"
#include "core/TextLineReader.h"
#include "data/FiberData.h"
#include "plugins/loaders/TextFields.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdio>

namespace {

struct Rgb
{
    int r, g, b;
};

// Chromosome c has entry c - 1.
const std::array<Rgb, 45> chromosomePalette = {{
    {228, 149, 112}, {103, 94, 209},  {104, 194, 67},  {167, 82, 206},  {166, 190, 53},  {79, 122, 219},
    {208, 181, 53},  {167, 127, 224}, {75, 155, 48},   {203, 64, 154},  {83, 195, 108},  {225, 122, 216},
    {67, 128, 54},   {143, 68, 155},  {164, 165, 55},  {96, 92, 158},   {224, 161, 53},  {72, 142, 203},
    {220, 78, 40},   {77, 188, 223},  {228, 125, 40},  {74, 201, 189},  {199, 52, 56},   {94, 192, 143},
    {223, 61, 113},  {52, 124, 82},   {235, 115, 101}, {57, 152, 131},  {174, 81, 33},   {160, 152, 220},
    {114, 143, 46},  {162, 101, 164}, {155, 185, 111}, {160, 72, 112},  {204, 181, 97},  {219, 140, 188},
    {148, 122, 27},  {223, 123, 145}, {95, 107, 41},   {168, 68, 81},   {154, 145, 81},  {173, 91, 72},
    {205, 162, 108}, {137, 95, 42},   {204, 132, 57},
}};

// The grey used for chromosome numbers that have no palette entry.
constexpr float defaultGrey = 0.7f;
// File coordinates are multiplied by this factor, so 12345 becomes 1.2345.
constexpr double coordinateScale = 0.0001;
// Minimum piece counts: 10 per fibre-scale locus, 9 per TAD line, 3 per TAD-list line, and 4
// '>'-separated parts per structure locus.
constexpr int fiberScalePieces = 10;
constexpr int tadPieces = 9;
constexpr int tadInputPieces = 3;
constexpr int structureParts = 4;
// The demonstration scene reads the TAD document from here.
const char* const tadDocument = "data/tad/human_tads.txt";

float scaled(const QString& piece)
{
    return float(double(TextFields::toFloat(piece)) * coordinateScale);
}

// Removes every copy of both tags wherever they are, so "<lt>42</lt>" leaves "42".
QString removeTags(QString line, const char* open, const char* close)
{
    return line.remove(QLatin1String(open)).remove(QLatin1String(close));
}

QString structureFilePath(int structureNumber)
{
    return QStringLiteral("data/loci/genome.chr%1.ls.gss").arg(structureNumber);
}

void logSkipped(const TextLineReader& reader, const QString& problem)
{
    qWarning().noquote() << reader.describe(problem + QStringLiteral("; skipped"));
}

// %g writes six significant digits, so a start of 1234567 is written as 1.23457e+06.
QString formatTadLine(int chromosome, float start, float end, const QVector3D& first, const QVector3D& second)
{
    char line[512];
    std::snprintf(line, sizeof(line), "%d %g %g %g %g %g %g %g %g\n", chromosome, double(start), double(end),
                  double(first.x()), double(first.y()), double(first.z()), double(second.x()), double(second.y()),
                  double(second.z()));
    return QString::fromLatin1(line);
}

} // namespace

GenomeLoader::GenomeLoader(Tavrin* core)
    : MLoaderPlugin(core)
{
}

// Chromosome 1 takes entry 0 and chromosome 45 takes entry 44. The numbers 0 and 46 get the grey.
QVector3D GenomeLoader::chromosomeColor(int chromosome)
{
    if (chromosome < 1 || chromosome > int(chromosomePalette.size()))
        return QVector3D(defaultGrey, defaultGrey, defaultGrey);
    const Rgb& rgb = chromosomePalette[size_t(chromosome - 1)];
    return QVector3D(rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f);
}

QString GenomeLoader::tadDocumentPath()
{
    return QString::fromLatin1(tadDocument);
}

// The chromosome number doubles as the fibre id, so all spheres of one chromosome share a fibre.
Sphere GenomeLoader::chromosomeSphere(QVector3D position, double radius, int chromosome)
{
    Sphere sphere(position, radius, chromosomeColor(chromosome));
    sphere.fiberId = chromosome;
    return sphere;
}

// Reads pieces first to first + 2. The caller must make sure they exist.
QVector3D GenomeLoader::scaledPoint(const QStringList& pieces, int first)
{
    return QVector3D(scaled(pieces[first]), scaled(pieces[first + 1]), scaled(pieces[first + 2]));
}

void GenomeLoader::getBoundingBox(QList<Sphere> spheres, QVector3D& center, QVector3D& size)
{
    FiberData::sampledBoundingBox(spheres, center, size);
}

// The shared last step of the three loaders: it logs the count and sets the bounding box from all
// spheres.
void GenomeLoader::finish(FiberData* data)
{
    qDebug() << "loaded" << data->spheres.size() << "metaballs.";
    QVector3D center;
    QVector3D size;
    getBoundingBox(data->spheres, center, size);
    data->setBoundingBox(center, size);
}

// ---------------------------------------------------------------------------------------------
// Readers

FiberData* GenomeLoader::loadFiberScale(QString path, double radius)
{
    qDebug().noquote() << "Loading fiber scale: " + path;
    TextLineReader reader(path);
    if (!reader.open()) {
        qWarning() << "Fibre-scale file" << path << "cannot be opened:" << reader.errorString();
        return nullptr;
    }
    auto* data = new FiberData();
    data->lastFiberId = 0;
    // The first line of a fibre-scale file is discarded unread.
    reader.readLine();
    readFiberScaleLines(reader, data, radius);
    finish(data);
    return data;
}

// Pieces 3 to 5 are the coordinates and piece 9 is the chromosome. lastFiberId ends as the
// chromosome of the last accepted line, not the largest one.
void GenomeLoader::readFiberScaleLines(TextLineReader& reader, FiberData* data, double radius)
{
    while (!reader.atEnd()) {
        const QStringList pieces = TextFields::splitAtWhitespace(reader.readLine());
        if (pieces.size() < fiberScalePieces) {
            logSkipped(reader,
                       QStringLiteral("%1 values where a locus needs %2").arg(pieces.size()).arg(fiberScalePieces));
            continue;
        }
        const int chromosome = TextFields::toInt(pieces[9]);
        data->spheres.append(chromosomeSphere(scaledPoint(pieces, 3), radius, chromosome));
        data->lastFiberId = chromosome;
    }
}

// Unlike loadFiberScale, no first line is discarded: every line is a domain.
FiberData* GenomeLoader::loadTads(QString path, double radius)
{
    qDebug().noquote() << "Loading tads: " + path;
    TextLineReader reader(path);
    if (!reader.open()) {
        qWarning() << "TAD file" << path << "cannot be opened:" << reader.errorString();
        return nullptr;
    }
    auto* data = new FiberData();
    data->lastFiberId = 0;
    readTadLines(reader, data, radius);
    finish(data);
    return data;
}

// A domain whose start or end point lies exactly at the origin has no known place: the line
// adds no sphere, though its chromosome still counts as the last one read.
void GenomeLoader::readTadLines(TextLineReader& reader, FiberData* data, double radius)
{
    while (!reader.atEnd()) {
        const QStringList pieces = TextFields::splitAtWhitespace(reader.readLine());
        if (pieces.size() < tadPieces) {
            logSkipped(reader, QStringLiteral("%1 values where a domain needs %2").arg(pieces.size()).arg(tadPieces));
            continue;
        }
        const int chromosome = TextFields::toInt(pieces[0]);
        const QVector3D first = scaledPoint(pieces, 3);
        const QVector3D second = scaledPoint(pieces, 6);
        data->lastFiberId = chromosome;
        // The comparison is exact and made after scaling. A point that findTadStart could not find
        // is written as 0 0 0, and its domain lands here.
        if (first == QVector3D(0, 0, 0) || second == QVector3D(0, 0, 0))
            continue;
        // Each domain adds two spheres, its first point and then its second.
        data->spheres.append(chromosomeSphere(first, radius, chromosome));
        data->spheres.append(chromosomeSphere(second, radius, chromosome));
    }
}

FiberData* GenomeLoader::loadTerritory(QString path, double radius)
{
    qDebug().noquote() << "Loading territory: " + path;
    TextLineReader reader(path);
    if (!reader.open()) {
        qWarning() << "Territory file" << path << "cannot be opened:" << reader.errorString();
        return nullptr;
    }
    auto* data = new FiberData();
    data->lastFiberId = 0;
    // closestPoint tracks the locus of smallest z and farthestPoint the one of largest z. Their
    // start values stay when no locus has z below 25, or above -25, respectively.
    data->closestPoint = QVector3D(0, 0, 25);
    data->farthestPoint = QVector3D(0, 0, -25);
    // Each call consumes one block. A block cut short returns early, and the loop ends once the
    // reader is at the end.
    while (!reader.atEnd())
        readTerritoryBlock(reader, data, radius);
    finish(data);
    return data;
}

// A block: a line, the chromosome as "<ens-chr>n</ens-chr>", two lines, the locus count as
// "<lt>n</lt>", then one locus per line with x y z between its first and second ">".
void GenomeLoader::readTerritoryBlock(TextLineReader& reader, FiberData* data, double radius)
{
    // The skipped lines carry nothing this reader uses. The chromosome line "<ens-chr>7</ens-chr>"
    // gives 7.
    reader.readLine();
    const int chromosome = TextFields::toInt(removeTags(reader.readLine(), "<ens-chr>", "</ens-chr>"));
    data->lastFiberId = chromosome;
    reader.readLine();
    reader.readLine();
    const int locusCount = TextFields::toInt(removeTags(reader.readLine(), "<lt>", "</lt>"));
    for (int locus = 0; locus < locusCount; ++locus) {
        if (reader.atEnd()) {
            const QString problem = QStringLiteral("the file ends after %1 of the %2 loci of chromosome %3");
            qWarning().noquote() << reader.describe(problem.arg(locus).arg(locusCount).arg(chromosome));
            return;
        }
        // The coordinates are the text between the first and second '>', which is parts[1].
        const QStringList parts = reader.readLine().split(QLatin1Char('>'));
        const QStringList coordinates =
            parts.size() > 1 ? TextFields::splitAtWhitespace(parts[1]) : QStringList();
        if (coordinates.size() < 3) {
            // A skipped locus still counts toward locusCount, so the block never reads past its
            // own lines.
            logSkipped(reader, QStringLiteral("a locus needs x y z after its first \">\""));
            continue;
        }
        const QVector3D position = scaledPoint(coordinates, 0);
        if (position.z() < data->closestPoint.z())
            data->closestPoint = position;
        if (position.z() > data->farthestPoint.z())
            data->farthestPoint = position;
        data->spheres.append(chromosomeSphere(position, radius, chromosome));
    }
}

// ---------------------------------------------------------------------------------------------
// The TAD document

void GenomeLoader::createTadDocument(QString path, QList<int> chromosomeList)
{
    TextLineReader input(path);
    if (!input.open()) {
        qWarning() << "TAD list" << path << "cannot be opened:" << input.errorString();
        return;
    }
    QByteArray document;
    while (!input.atEnd()) {
        const QStringList pieces = TextFields::splitAtWhitespace(input.readLine());
        if (pieces.size() < tadInputPieces) {
            logSkipped(input, QStringLiteral("a domain needs a chromosome, a start and an end"));
            continue;
        }
        // mid(3) drops the first three characters, so "chr7" gives chromosome 7.
        const int chromosome = TextFields::toInt(pieces[0].mid(3));
        const float start = TextFields::toFloat(pieces[1]);
        const float end = TextFields::toFloat(pieces[2]);
        QVector3D first;
        QVector3D second;
        // indexOf picks the first structure file listed for the chromosome and lastIndexOf the
        // last; + 1 turns a list index into a file number. For the list {1, 1, 2}, chromosome 1
        // uses files 1 and 2. A chromosome not in the list asks for file 0. The first structure
        // file that cannot be opened stops the reading, and the lines gathered so far are still
        // saved.
        if (!findTadStart(chromosomeList.indexOf(chromosome) + 1, start, first)
            || !findTadStart(chromosomeList.lastIndexOf(chromosome) + 1, start, second))
            break;
        // The points are written unscaled; loadTads applies coordinateScale when it reads them
        // back.
        document += formatTadLine(chromosome, start, end, first, second).toLatin1();
    }
    // Creates data/tad if needed before saving.
    QDir().mkpath(QFileInfo(tadDocumentPath()).path());
    FileSaver::save(tadDocumentPath(), QStringLiteral("the TAD document"), document);
}

// The first locus of the structure whose position lies beyond start; (0, 0, 0) when none does.
// False when the structure file cannot be opened.
bool GenomeLoader::findTadStart(int structureNumber, float start, QVector3D& point)
{
    // Starts at the origin, so a structure with no locus beyond start yields 0 0 0.
    point = QVector3D();
    TextLineReader structure(structureFilePath(structureNumber));
    if (!structure.open()) {
        qWarning() << "Genome structure" << structure.path() << "cannot be opened:" << structure.errorString()
                   << "; the TAD document ends here";
        return false;
    }
    while (!structure.atEnd()) {
        const QString line = structure.readLine();
        // "</cs>" ends the search; the lines after it are not read.
        if (line.contains(QLatin1String("</cs>")))
            return true;
        // Only lines whose second character is 'u' are loci.
        if (line.size() < 2 || line[1] != QLatin1Char('u'))
            continue;
        const QStringList parts = line.split(QLatin1Char('>'));
        // parts[1] holds x y z and parts[3] the locus position, so a locus needs at least 4 parts.
        const QStringList coordinates =
            parts.size() >= structureParts ? TextFields::splitAtWhitespace(parts[1]) : QStringList();
        const QStringList positionPieces =
            parts.size() >= structureParts ? TextFields::splitAtWhitespace(parts[3]) : QStringList();
        if (coordinates.size() < 3 || positionPieces.isEmpty()) {
            logSkipped(structure, QStringLiteral("a locus needs x y z and a position"));
            continue;
        }
        const int position = TextFields::toInt(positionPieces[0]);
        // The test is strict: a locus exactly at start does not count.
        if (float(position) > start) {
            point = QVector3D(TextFields::toFloat(coordinates[0]), TextFields::toFloat(coordinates[1]),
                              TextFields::toFloat(coordinates[2]));
            return true;
        }
    }
    return true;
}
