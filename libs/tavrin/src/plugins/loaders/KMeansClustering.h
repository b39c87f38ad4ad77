#pragma once

#include <QVector4D>
#include <vector>

// K-means that reduces the atom spheres of one structure to k proxy spheres in a fixed number of
// iterations of an assignment pass and an update pass. The assignment finds each point's nearest
// centroid through a grid over the centroids, with the same single-precision distance and the
// same tie rule as a scan over every centroid, and the update sums the points of each cluster in
// point order, so the result is the one that scan gives, without its cost of n times k.
class KMeansClustering
{
public:
    // The k centroids in centroid order, each with w = 1 (a centroid that no point chose keeps
    // its seed); empty for no points or k below 1.
    std::vector<QVector4D> cluster(std::vector<QVector4D> points, int k) const;

private:
    std::vector<QVector4D> pickSeeds(const std::vector<QVector4D>& points, int k) const;
    void assignPoints(const std::vector<QVector4D>& points, const std::vector<QVector4D>& centroids,
                      std::vector<int>& membership) const;
    void moveCentroids(const std::vector<QVector4D>& points, const std::vector<int>& membership,
                       std::vector<QVector4D>& centroids) const;
};
