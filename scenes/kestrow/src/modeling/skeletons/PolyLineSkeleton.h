#pragma once

#include "modeling/skeletons/LineBasedSkeleton.h"

class QIODevice;

// A chain through a list of points, given by the rules engine or read from the backbone point
// file. A file-loaded chain stores its points relative to their bounding-sphere centre, which
// becomes its position; the segments sit on the stored points as they are, without the chain's
// own pose.
class PolyLineSkeleton : public LineBasedSkeleton
{
public:
    // Reads the backbone point file.
    PolyLineSkeleton();
    // An empty list reads the backbone point file too.
    explicit PolyLineSkeleton(QList<QVector3D> points);

    // Drops the segments and builds them anew through points.
    void setPoints(QList<QVector3D> points);
    const QList<QVector3D>& getPoints() const { return points; }

    void renderLines(QVector<float>& lines, bool showNormals) override;
    QVector3D getVertex(int index) const override;
    int normalizeIndex(int index) const override;
    bool occupyVertex(int index) override;
    QVector3D getNormal() const override;
    QVector3D getLocalNormal() const override;
    // (radius, 0, 0, 0); the radius is shown and stored only.
    QVector4D getParams() const override;
    void setParams(QVector4D value) override;
    // Also takes the points of a poly-line source.
    void copyShapeFrom(const Skeleton& source) override;
    QStringList getParamsNames() const override;
    void update() override;

    static QString backboneFileName();

private:
    // Reads the backbone file into points and centres them; false when it cannot be opened.
    bool loadBackboneFile();
    static QList<QVector3D> readPoints(QIODevice& device, const QString& fileName);
    void createSegments();
    void placeSegments();

    QList<QVector3D> points;
    float radius;
};
