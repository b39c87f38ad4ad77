#include "modeling/surface/SphereCellIndex.h"

#include <algorithm>
#include <cmath>

namespace {
// Cell coordinates are packed into 21 bits each.
constexpr qint64 coordinateBias = 1 << 20;
}

SphereCellIndex::SphereCellIndex(const std::vector<QVector4D>& spheres, float reach)
    : spheres(spheres)
    , reach(reach)
{
    float largestRadius = 0.0f;
    for (const QVector4D& sphere : spheres)
        largestRadius = std::max(largestRadius, sphere.w());
    // A sphere whose surface is within the reach has its centre within the largest radius plus the
    // reach, so the 27 cells around a point hold every candidate.
    cellSize = std::max(largestRadius + reach, 1e-3f);
    for (int index = 0; index < int(spheres.size()); ++index) {
        const QVector4D& sphere = spheres[size_t(index)];
        cells[cellKey(cellCoordinate(sphere.x()), cellCoordinate(sphere.y()), cellCoordinate(sphere.z()))]
            .append(index);
    }
}

const QVector4D* SphereCellIndex::nearestWithinReach(QVector3D point, float* surfaceDistance) const
{
    const QVector4D* nearest = nullptr;
    float nearestDistance = reach;
    const int ci = cellCoordinate(point.x());
    const int cj = cellCoordinate(point.y());
    const int ck = cellCoordinate(point.z());
    for (int i = ci - 1; i <= ci + 1; ++i) {
        for (int j = cj - 1; j <= cj + 1; ++j) {
            for (int k = ck - 1; k <= ck + 1; ++k) {
                const auto cell = cells.constFind(cellKey(i, j, k));
                if (cell == cells.constEnd())
                    continue;
                for (int index : *cell) {
                    const QVector4D& sphere = spheres[size_t(index)];
                    const float distance = (point - sphere.toVector3D()).length() - sphere.w();
                    if (distance < nearestDistance) {
                        nearestDistance = distance;
                        nearest = &sphere;
                    }
                }
            }
        }
    }
    if (nearest)
        *surfaceDistance = nearestDistance;
    return nearest;
}

qint64 SphereCellIndex::cellKey(int i, int j, int k) const
{
    return ((qint64(i) + coordinateBias) << 42) | ((qint64(j) + coordinateBias) << 21) | (qint64(k) + coordinateBias);
}

int SphereCellIndex::cellCoordinate(float value) const
{
    // Far-out cells share the outermost cell, which keeps the search complete, only slower.
    const double limit = double(coordinateBias - 2);
    return int(std::clamp(std::floor(double(value) / cellSize), -limit, limit));
}
