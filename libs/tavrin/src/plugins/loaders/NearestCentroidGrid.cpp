#include "plugins/loaders/NearestCentroidGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A point this far or farther from every centroid belongs to no cluster.
const float unreachableDistance = 999999.0f;
// Distances are measured in single precision and the search bound in double: before it may end a
// search the bound is shrunk by more than the rounding error of a float distance, by the most
// that squares flushed to zero can hide, and by far more than the rounding of a centroid that
// lies on a cell face into the cell beyond (relative to the grid's coordinates).
const double boundRelativeMargin = 1e-5;
const double boundAbsoluteMargin = 1e-20;
const double boundScaleMargin = 1e-9;

bool isFinite(const QVector4D& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z());
}

double coordinate(const QVector4D& point, int axis)
{
    return double(point[axis]);
}

} // namespace

NearestCentroidGrid::NearestCentroidGrid(const std::vector<QVector4D>& centroids)
    : centroids(centroids)
{
    // A centroid with a coordinate that is not finite is never nearer than the unreachable
    // distance, so it takes no cell.
    std::vector<int> finiteCentroids;
    finiteCentroids.reserve(centroids.size());
    for (size_t index = 0; index < centroids.size(); ++index) {
        if (isFinite(centroids[index]))
            finiteCentroids.push_back(int(index));
    }
    if (finiteCentroids.empty())
        return;
    chooseCells(finiteCentroids);
    fillCells(finiteCentroids);
}

float NearestCentroidGrid::distance(const QVector4D& point, const QVector4D& centroid)
{
    const float dx = point.x() - centroid.x();
    const float dy = point.y() - centroid.y();
    const float dz = point.z() - centroid.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// About one cubic cell per centroid over the centroids' bounding box. The cell volume comes from
// the box's volume with every side at least 1/m of the longest, so that a flat or rod-like set
// (a sheet of atoms, a fibrous protein) still gets about m cells rather than a few crowded ones.
void NearestCentroidGrid::chooseCells(const std::vector<int>& finiteCentroids)
{
    double low[3];
    double high[3];
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = coordinate(centroids[size_t(finiteCentroids.front())], axis);
        high[axis] = low[axis];
    }
    for (const int index : finiteCentroids) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], coordinate(centroids[size_t(index)], axis));
            high[axis] = std::max(high[axis], coordinate(centroids[size_t(index)], axis));
        }
    }
    const double centroidCount = double(finiteCentroids.size());
    const double largestExtent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    double boxVolume = 1.0;
    for (int axis = 0; axis < 3; ++axis)
        boxVolume *= std::max(high[axis] - low[axis], largestExtent / centroidCount);
    cellSize = largestExtent > 0.0 ? std::cbrt(boxVolume / centroidCount) : 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        origin[axis] = low[axis];
        const double cells = std::floor((high[axis] - low[axis]) / cellSize) + 1.0;
        cellCounts[axis] = int(std::min(cells, centroidCount + 1.0));
    }
    const double largestCoordinate = std::max({std::abs(low[0]), std::abs(low[1]), std::abs(low[2]),
                                               std::abs(high[0]), std::abs(high[1]), std::abs(high[2])});
    searchMargin = boundScaleMargin * (largestCoordinate + largestExtent) + boundAbsoluteMargin;
}

// A counting sort of the centroid indices by cell.
void NearestCentroidGrid::fillCells(const std::vector<int>& finiteCentroids)
{
    const size_t cellCount = size_t(cellCounts[0]) * size_t(cellCounts[1]) * size_t(cellCounts[2]);
    std::vector<int> cellOfCentroid;
    cellOfCentroid.reserve(finiteCentroids.size());
    cellStarts.assign(cellCount + 1, 0);
    for (const int index : finiteCentroids) {
        const QVector4D& centroid = centroids[size_t(index)];
        const int cell = cellIndex(cellCoordinate(coordinate(centroid, 0), 0),
                                   cellCoordinate(coordinate(centroid, 1), 1),
                                   cellCoordinate(coordinate(centroid, 2), 2));
        cellOfCentroid.push_back(cell);
        ++cellStarts[size_t(cell) + 1];
    }
    for (size_t cell = 0; cell < cellCount; ++cell)
        cellStarts[cell + 1] += cellStarts[cell];
    std::vector<int> nextSlot(cellStarts.begin(), cellStarts.end() - 1);
    cellCentroids.resize(finiteCentroids.size());
    for (size_t position = 0; position < finiteCentroids.size(); ++position)
        cellCentroids[size_t(nextSlot[size_t(cellOfCentroid[position])]++)] = finiteCentroids[position];
}

int NearestCentroidGrid::cellCoordinate(double position, int axis) const
{
    const double cell = std::floor((position - origin[axis]) / cellSize);
    return int(std::clamp(cell, 0.0, double(cellCounts[axis] - 1)));
}

int NearestCentroidGrid::cellIndex(int x, int y, int z) const
{
    return (z * cellCounts[1] + y) * cellCounts[0] + x;
}

int NearestCentroidGrid::nearest(const QVector4D& point) const
{
    if (cellStarts.empty() || !isFinite(point))
        return -1;
    int centre[3];
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = cellCoordinate(coordinate(point, axis), axis);
    float nearestDistance = unreachableDistance;
    int nearestIndex = -1;
    for (int ring = 0;; ++ring) {
        visitRing(centre, ring, point, nearestDistance, nearestIndex);
        CellBox searched;
        for (int axis = 0; axis < 3; ++axis) {
            searched.low[axis] = std::max(centre[axis] - ring, 0);
            searched.high[axis] = std::min(centre[axis] + ring, cellCounts[axis] - 1);
        }
        const double bound = distanceBeyond(searched, point);
        if (bound * (1.0 - boundRelativeMargin) - searchMargin > double(nearestDistance))
            return nearestIndex;
    }
}

// The cells whose largest offset from the centre cell along any axis is exactly `ring`.
void NearestCentroidGrid::visitRing(const int centre[3], int ring, const QVector4D& point, float& nearestDistance,
                                    int& nearestIndex) const
{
    const int lowX = std::max(centre[0] - ring, 0);
    const int highX = std::min(centre[0] + ring, cellCounts[0] - 1);
    for (int z = std::max(centre[2] - ring, 0); z <= std::min(centre[2] + ring, cellCounts[2] - 1); ++z) {
        for (int y = std::max(centre[1] - ring, 0); y <= std::min(centre[1] + ring, cellCounts[1] - 1); ++y) {
            if (std::abs(z - centre[2]) == ring || std::abs(y - centre[1]) == ring) {
                for (int x = lowX; x <= highX; ++x)
                    visitCell(cellIndex(x, y, z), point, nearestDistance, nearestIndex);
                continue;
            }
            if (centre[0] - ring >= 0)
                visitCell(cellIndex(centre[0] - ring, y, z), point, nearestDistance, nearestIndex);
            if (centre[0] + ring < cellCounts[0])
                visitCell(cellIndex(centre[0] + ring, y, z), point, nearestDistance, nearestIndex);
        }
    }
}

// The cells are visited out of index order, so an equal distance goes to the lower index here
// as the strict comparison of an in-order scan would give it.
void NearestCentroidGrid::visitCell(int cell, const QVector4D& point, float& nearestDistance, int& nearestIndex) const
{
    for (int slot = cellStarts[size_t(cell)]; slot < cellStarts[size_t(cell) + 1]; ++slot) {
        const int index = cellCentroids[size_t(slot)];
        const float candidate = distance(point, centroids[size_t(index)]);
        if (candidate < nearestDistance || (candidate == nearestDistance && index < nearestIndex)) {
            nearestDistance = candidate;
            nearestIndex = index;
        }
    }
}

// Faces of the box on the grid's border have nothing beyond them; a point outside the grid was
// clamped into a border cell, so it lies on the inner side of every other face.
double NearestCentroidGrid::distanceBeyond(const CellBox& box, const QVector4D& point) const
{
    double bound = std::numeric_limits<double>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        if (box.low[axis] > 0)
            bound = std::min(bound, coordinate(point, axis) - (origin[axis] + box.low[axis] * cellSize));
        if (box.high[axis] < cellCounts[axis] - 1)
            bound = std::min(bound, origin[axis] + (box.high[axis] + 1) * cellSize - coordinate(point, axis));
    }
    return bound;
}
