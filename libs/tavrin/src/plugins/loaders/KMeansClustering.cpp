#include "plugins/loaders/KMeansClustering.h"

#include "plugins/loaders/NearestCentroidGrid.h"

#include <QVector3D>
#include <cmath>
#include <cstdlib>

namespace {

const int iterationCount = 5;

} // namespace

std::vector<QVector4D> KMeansClustering::cluster(std::vector<QVector4D> points, int k) const
{
    if (points.empty() || k < 1)
        return {};
    std::vector<QVector4D> centroids = pickSeeds(points, k);
    std::vector<int> membership(points.size(), -1);
    for (int iteration = 0; iteration < iterationCount; ++iteration) {
        assignPoints(points, centroids, membership);
        moveCentroids(points, membership, centroids);
    }
    return centroids;
}

// Evenly spaced points seed the clusters; when k does not fit the spacing the rest are drawn
// from the C library's generator.
std::vector<QVector4D> KMeansClustering::pickSeeds(const std::vector<QVector4D>& points, int k) const
{
    const size_t pointCount = points.size();
    const size_t stride = size_t(std::ceil(float(pointCount) / float(k)));
    std::vector<QVector4D> seeds;
    seeds.reserve(size_t(k));
    for (size_t index = 0; index < size_t(k); ++index) {
        const size_t spaced = index * stride;
        seeds.push_back(spaced < pointCount ? points[spaced] : points[size_t(std::rand()) % pointCount]);
    }
    return seeds;
}

void KMeansClustering::assignPoints(const std::vector<QVector4D>& points, const std::vector<QVector4D>& centroids,
                                    std::vector<int>& membership) const
{
    const NearestCentroidGrid grid(centroids);
    for (size_t index = 0; index < points.size(); ++index)
        membership[index] = grid.nearest(points[index]);
}

// Each cluster's sum is accumulated in single precision in point order, and divided (not
// multiplied by a reciprocal) by its count, so the means do not depend on how the work is split.
// A centroid that no point chose keeps its place: dividing by a count of zero would turn it into
// NaN, and duplicate seeds (fewer atoms than clusters) make such centroids certain.
void KMeansClustering::moveCentroids(const std::vector<QVector4D>& points, const std::vector<int>& membership,
                                     std::vector<QVector4D>& centroids) const
{
    std::vector<QVector3D> sums(centroids.size());
    std::vector<int> counts(centroids.size(), 0);
    for (size_t index = 0; index < points.size(); ++index) {
        const int cluster = membership[index];
        if (cluster < 0)
            continue;
        sums[size_t(cluster)] += points[index].toVector3D();
        ++counts[size_t(cluster)];
    }
    for (size_t cluster = 0; cluster < centroids.size(); ++cluster) {
        if (counts[cluster] == 0)
            continue;
        const float count = float(counts[cluster]);
        const QVector3D& sum = sums[cluster];
        centroids[cluster] = QVector4D(sum.x() / count, sum.y() / count, sum.z() / count, 1.0f);
    }
}
