#pragma once

#include <QHash>
#include <QVector3D>
#include <QVector4D>
#include <QVector>
#include <vector>

// Atom spheres (centre in x, y, z, radius in w) sorted into cubic cells, to find the sphere whose
// surface is nearest to a point among those whose surface lies within a given reach of it.
class SphereCellIndex
{
public:
    // The spheres must outlive the index and stay where they are.
    SphereCellIndex(const std::vector<QVector4D>& spheres, float reach);

    // The sphere nearest to the point by surface distance among those closer than the reach, or null.
    const QVector4D* nearestWithinReach(QVector3D point, float* surfaceDistance) const;

private:
    qint64 cellKey(int i, int j, int k) const;
    int cellCoordinate(float value) const;

    const std::vector<QVector4D>& spheres;
    float reach;
    float cellSize;
    QHash<qint64, QVector<int>> cells;
};
