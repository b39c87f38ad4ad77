#pragma once

#include "core/MLoaderPlugin.h"
#include "data/Sphere.h"

#include <QList>
#include <QString>
#include <QVector3D>

class FiberData;
class TextLineReader;

// Turns genome-structure text files into fibre data sets, one sphere per locus coloured by
// chromosome: fibre-scale files, TAD files and chromosome-territory files. Also writes the TAD
// document from per-chromosome genome structure files.
class GenomeLoader : public MLoaderPlugin
{
    Q_OBJECT
public:
    explicit GenomeLoader(Tavrin* core);

    // Each returns a data set the caller owns, or null when the file cannot be opened.
    FiberData* loadFiberScale(QString path, double radius);
    FiberData* loadTads(QString path, double radius);
    FiberData* loadTerritory(QString path, double radius);

    // Writes "data/tad/human_tads.txt". chromosomeList[k - 1] is the chromosome of genome
    // structure file k.
    void createTadDocument(QString path, QList<int> chromosomeList);

    void getBoundingBox(QList<Sphere> spheres, QVector3D& center, QVector3D& size);

    // The palette colour of a chromosome; grey for numbers outside 1 to 45.
    static QVector3D chromosomeColor(int chromosome);
    static QString tadDocumentPath();

private:
    void readFiberScaleLines(TextLineReader& reader, FiberData* data, double radius);
    void readTadLines(TextLineReader& reader, FiberData* data, double radius);
    void readTerritoryBlock(TextLineReader& reader, FiberData* data, double radius);
    void finish(FiberData* data);

    static Sphere chromosomeSphere(QVector3D position, double radius, int chromosome);
    static QVector3D scaledPoint(const QStringList& pieces, int first);
    static bool findTadStart(int structureNumber, float start, QVector3D& point);
};
