// K-means against hand-computed clusters and against the straightforward computation of the
// same seeding, assignment and update rules: every point measured against every centroid in
// index order, in single precision, which is the result the proxies have always had.
#include "plugins/loaders/KMeansClustering.h"
#include "plugins/loaders/parsers/AtomFileReader.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace {

// Seeds spaced by ceil(n / k) or drawn from rand(), five rounds of strict nearest-centroid
// assignment (from a start of 999999, so ties go to the lower index) and mean updates in point
// order that leave unchosen centroids in place.
std::vector<QVector4D> clusterByScanningEveryCentroid(const std::vector<QVector4D>& points, int k)
{
    const size_t n = points.size();
    const size_t stride = size_t(std::ceil(float(n) / float(k)));
    std::vector<QVector4D> centroids;
    for (size_t index = 0; index < size_t(k); ++index)
        centroids.push_back(index * stride < n ? points[index * stride] : points[size_t(std::rand()) % n]);
    std::vector<int> membership(n);
    for (int iteration = 0; iteration < 5; ++iteration) {
        for (size_t point = 0; point < n; ++point) {
            float nearest = 999999.0f;
            membership[point] = -1;
            for (int centroid = 0; centroid < k; ++centroid) {
                const float dx = points[point].x() - centroids[size_t(centroid)].x();
                const float dy = points[point].y() - centroids[size_t(centroid)].y();
                const float dz = points[point].z() - centroids[size_t(centroid)].z();
                const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (distance < nearest) {
                    nearest = distance;
                    membership[point] = centroid;
                }
            }
        }
        for (int centroid = 0; centroid < k; ++centroid) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            int count = 0;
            for (size_t point = 0; point < n; ++point) {
                if (membership[point] != centroid)
                    continue;
                for (int axis = 0; axis < 3; ++axis)
                    sum[axis] += points[point][axis];
                ++count;
            }
            if (count > 0)
                centroids[size_t(centroid)] =
                    QVector4D(sum[0] / float(count), sum[1] / float(count), sum[2] / float(count), 1.0f);
        }
    }
    return centroids;
}

// The proxy counts a protein type gets: 15, 10 and 5 per cent of its atoms, at least 5.
std::vector<int> proxyCounts(size_t atomCount)
{
    std::vector<int> counts;
    for (const float fraction : {0.15f, 0.1f, 0.05f})
        counts.push_back(int(std::max(float(atomCount) * fraction, 5.0f)));
    return counts;
}

void expectSameAsTheScan(const std::vector<QVector4D>& points, int k)
{
    SCOPED_TRACE(::testing::Message() << points.size() << " points, k = " << k);
    KMeansClustering kmeans;
    std::srand(7);
    const std::vector<QVector4D> expected = clusterByScanningEveryCentroid(points, k);
    std::srand(7);
    const std::vector<QVector4D> centroids = kmeans.cluster(points, k);
    ASSERT_EQ(expected.size(), centroids.size());
    int differing = 0;
    for (size_t index = 0; index < expected.size(); ++index) {
        if (expected[index] != centroids[index] && ++differing <= 5)
            ADD_FAILURE() << "centroid " << index << ": " << ::testing::PrintToString(centroids[index])
                          << " instead of " << ::testing::PrintToString(expected[index]);
    }
    EXPECT_EQ(0, differing);
}

TEST(KMeansClusteringTest, TwoTightPairsGiveThePairMeans)
{
    const std::vector<QVector4D> points = {{0, 0, 0, 1.5f}, {1, 0, 0, 1.5f}, {100, 2, 0, 1.5f}, {101, 2, 4, 1.5f}};
    const std::vector<QVector4D> centroids = KMeansClustering().cluster(points, 2);
    EXPECT_EQ((std::vector<QVector4D>{{0.5f, 0, 0, 1}, {100.5f, 2, 2, 1}}), centroids);
}

// Point 1 lies 10 from centroids 2 and 5 (seeded from points 4 and 10) and 100 from the others.
TEST(KMeansClusteringTest, TiesGoToTheLowerCentroid)
{
    const std::vector<QVector4D> points = {
        {-100, 0, 0, 1}, {0, 0, 0, 1},   {-200, 0, 0, 1}, {-100, 0, 0, 1}, {0, 10, 0, 1},  {-200, 0, 0, 1},
        {300, 0, 0, 1},  {300, 0, 0, 1}, {400, 0, 0, 1},  {400, 0, 0, 1},  {0, -10, 0, 1}, {-200, 0, 0, 1},
    };
    const std::vector<QVector4D> centroids = KMeansClustering().cluster(points, 6);
    ASSERT_EQ(6u, centroids.size());
    EXPECT_EQ(QVector4D(0, 5, 0, 1), centroids[2]);
    EXPECT_EQ(QVector4D(0, -10, 0, 1), centroids[5]);
}

// Duplicate seeds leave the higher centroid without points; it must keep its place, not turn NaN.
TEST(KMeansClusteringTest, EmptyClusterKeepsItsPosition)
{
    const std::vector<QVector4D> points = {{0, 0, 0, 1.2f}, {0, 0, 0, 1.2f}, {10, 0, 0, 1.2f}, {20, 0, 0, 1.2f}};
    const std::vector<QVector4D> centroids = KMeansClustering().cluster(points, 4);
    EXPECT_EQ((std::vector<QVector4D>{{0, 0, 0, 1}, {0, 0, 0, 1.2f}, {10, 0, 0, 1}, {20, 0, 0, 1}}), centroids);
}

// A point 999999 or more from every centroid joins no cluster and moves none.
TEST(KMeansClusteringTest, PointsBeyondReachJoinNoCluster)
{
    const std::vector<QVector4D> points = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2e6f, 0, 0, 1}};
    const std::vector<QVector4D> centroids = KMeansClustering().cluster(points, 1);
    EXPECT_EQ((std::vector<QVector4D>{{1, 0, 0, 1}}), centroids);
}

TEST(KMeansClusteringTest, ReturnsExactlyKFiniteCentroids)
{
    std::mt19937 engine;
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    const std::pair<int, int> cases[] = {{10, 5}, {10, 6}, {3, 5}, {1, 5}, {40, 6}, {1000, 150}, {70, 130}};
    for (const auto& [pointCount, k] : cases) {
        SCOPED_TRACE(::testing::Message() << pointCount << " points, k = " << k);
        std::vector<QVector4D> points;
        for (int index = 0; index < pointCount; ++index)
            points.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine), 1.5f);
        const std::vector<QVector4D> centroids = KMeansClustering().cluster(points, k);
        ASSERT_EQ(size_t(k), centroids.size());
        for (const QVector4D& centroid : centroids)
            for (int axis = 0; axis < 4; ++axis)
                EXPECT_TRUE(std::isfinite(centroid[axis])) << centroid[axis];
    }
}

TEST(KMeansClusteringTest, MatchesTheScanOnBlobsWithRandomSeeds)
{
    std::mt19937 engine;
    std::normal_distribution<float> spread(0.0f, 3.0f);
    std::vector<QVector4D> points;
    for (int blob = 0; blob < 8; ++blob) {
        const QVector3D centre(float(blob % 2) * 40.0f, float((blob / 2) % 2) * 40.0f, float(blob / 4) * 40.0f);
        for (int index = 0; index < 120; ++index)
            points.emplace_back(centre + QVector3D(spread(engine), spread(engine), spread(engine)), 1.5f);
    }
    expectSameAsTheScan(points, 150); // stride 7 runs out at seed 138, so the last seeds come from rand()
}

// Atoms on a lattice put many points at exactly equal distances from several centroids, and a
// flat sheet gives a grid one cell thick.
TEST(KMeansClusteringTest, MatchesTheScanOnLatticesAndSheets)
{
    std::vector<QVector4D> lattice;
    std::vector<QVector4D> sheet;
    for (int x = 0; x < 14; ++x)
        for (int y = 0; y < 14; ++y) {
            sheet.emplace_back(float(x) * 1.5f, float(y) * 1.5f, 0.0f, 1.0f);
            for (int z = 0; z < 14; ++z)
                lattice.emplace_back(float(x), float(y), float(z), 1.0f);
        }
    for (const int k : proxyCounts(lattice.size()))
        expectSameAsTheScan(lattice, k);
    for (const int k : proxyCounts(sheet.size()))
        expectSameAsTheScan(sheet, k);
}

// The sample structures shipped with the program, at the three proxy levels a protein type gets.
TEST(KMeansClusteringTest, SampleStructuresGiveTheProxiesOfTheScan)
{
    const QDir samples(QStringLiteral(SAMPLE_MODELING_DATA "/pdb"));
    const QStringList files = samples.entryList({QStringLiteral("*.pdb")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << samples.path().toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        std::vector<QVector4D> spheres;
        for (const QVector3D& position : readPdbAtomPositions(samples.filePath(file)))
            spheres.emplace_back(position, 1.5f);
        ASSERT_FALSE(spheres.empty());
        for (const int k : proxyCounts(spheres.size()))
            expectSameAsTheScan(spheres, k);
    }
}

TEST(KMeansClusteringTest, NoPointsGiveNoCentroids)
{
    EXPECT_TRUE(KMeansClustering().cluster({}, 5).empty());
    EXPECT_TRUE(KMeansClustering().cluster({{1, 2, 3, 1}}, 0).empty());
}

} // namespace
