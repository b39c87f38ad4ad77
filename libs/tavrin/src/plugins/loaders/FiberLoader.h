#pragma once

#include "core/MLoaderPlugin.h"
#include "data/Sphere.h"

#include <QList>
#include <QString>
#include <QVector3D>

class FiberData;
class TextLineReader;

// Reads the POINTS and LINES sections of a legacy VTK polygon-data text file into fibres of
// evenly spaced, smoothed spheres of one colour and one radius.
class FiberLoader : public MLoaderPlugin
{
    Q_OBJECT
public:
    explicit FiberLoader(Tavrin* core);

    // Returns a data set the caller owns, or null when the file cannot be opened.
    FiberData* load(QString path, QVector3D color, double radius);
    void getBoundingBox(QList<Sphere> spheres, QVector3D& center, QVector3D& size);

    // Maps a raw point of the file into the cell's normalised space.
    static QVector3D normalizePoint(QVector3D raw);

private:
    struct ReadState;

    void readFile(TextLineReader& reader, ReadState& state);
    void readPointValues(const QStringList& pieces, TextLineReader& reader, ReadState& state);
    void readFiberLine(const QStringList& pieces, ReadState& state);
    void logMaximumTextureSize();

    static QList<Sphere> sortedByFiber(QList<Sphere> spheres);
    static QList<Sphere> densified(const QList<Sphere>& spheres);
    static QList<Sphere> smoothed(const QList<Sphere>& spheres);
    static void smoothRun(const QList<Sphere>& spheres, int first, int count, QList<Sphere>& result);
};
