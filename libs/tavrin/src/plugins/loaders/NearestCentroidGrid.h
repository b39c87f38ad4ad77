#pragma once

#include <QVector4D>
#include <vector>

// A uniform grid over a set of centroids that answers, for a point, the index of its nearest
// centroid exactly as a scan over every centroid in index order would: the distance is the same
// single-precision expression, only a strictly nearer centroid wins, so ties go to the lower
// index, and a point 999999 or more from every centroid (or with a coordinate that is not
// finite) gets -1. Cells are searched in rings around the point's cell until no unvisited cell
// can hold a centroid as near as the best one found.
class NearestCentroidGrid
{
public:
    explicit NearestCentroidGrid(const std::vector<QVector4D>& centroids);

    int nearest(const QVector4D& point) const;

    // The distance measured between a point and a centroid, shared with every reference.
    static float distance(const QVector4D& point, const QVector4D& centroid);

private:
    struct CellBox
    {
        int low[3];
        int high[3];
    };

    void chooseCells(const std::vector<int>& finiteCentroids);
    void fillCells(const std::vector<int>& finiteCentroids);
    int cellCoordinate(double position, int axis) const;
    int cellIndex(int x, int y, int z) const;
    void visitCell(int cell, const QVector4D& point, float& nearestDistance, int& nearestIndex) const;
    void visitRing(const int centre[3], int ring, const QVector4D& point, float& nearestDistance,
                   int& nearestIndex) const;
    // The least distance from the point to any cell outside the box of rings searched so far;
    // a negative value once the box covers the whole grid.
    double distanceBeyond(const CellBox& box, const QVector4D& point) const;

    const std::vector<QVector4D>& centroids;
    double origin[3] = {0.0, 0.0, 0.0};
    double cellSize = 1.0;
    // What a search bound loses before it is trusted, in the grid's units.
    double searchMargin = 0.0;
    int cellCounts[3] = {0, 0, 0};
    // Centroid indices grouped by cell: cell c holds cellCentroids[cellStarts[c] .. cellStarts[c + 1]).
    std::vector<int> cellStarts;
    std::vector<int> cellCentroids;
};
