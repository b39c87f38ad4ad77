// K-means on the graphics card against hand-computed clusters and a CPU computation of the same
// seeding, assignment and update rules.
#include "core/Tavrin.h"
#include "plugins/loaders/KMeansClustering.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

class KMeansClusteringGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        kmeans = std::make_unique<KMeansClustering>(core.get());
        EXPECT_NO_GL_ERROR("construction");
    }
    void TearDown() override
    {
        kmeans.reset();
        EXPECT_NO_GL_ERROR("destruction");
    }

    std::unique_ptr<KMeansClustering> kmeans;
};

// The same rules on the CPU: seeds spaced by ceil(n / k) or drawn from rand(), five rounds of
// strict nearest-centroid assignment and mean updates that leave unchosen centroids in place.
std::vector<QVector4D> clusterOnCpu(const std::vector<QVector4D>& points, int k)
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
                const float distance = (points[point].toVector3D() - centroids[size_t(centroid)].toVector3D()).length();
                if (distance < nearest) {
                    nearest = distance;
                    membership[point] = centroid;
                }
            }
        }
        for (int centroid = 0; centroid < k; ++centroid) {
            QVector3D sum;
            int count = 0;
            for (size_t point = 0; point < n; ++point)
                if (membership[point] == centroid) {
                    sum += points[point].toVector3D();
                    ++count;
                }
            if (count > 0)
                centroids[size_t(centroid)] = QVector4D(sum / float(count), 1.0f);
        }
    }
    return centroids;
}

TEST_F(KMeansClusteringGLTest, TwoTightPairsGiveThePairMeans)
{
    const std::vector<QVector4D> points = {{0, 0, 0, 1.5f}, {1, 0, 0, 1.5f}, {100, 2, 0, 1.5f}, {101, 2, 4, 1.5f}};
    const std::vector<QVector4D> centroids = kmeans->cluster(points, 2);
    EXPECT_NO_GL_ERROR("cluster");
    EXPECT_EQ((std::vector<QVector4D>{{0.5f, 0, 0, 1}, {100.5f, 2, 2, 1}}), centroids);
}

// Point 1 lies 10 from centroids 2 and 5 (seeded from points 4 and 10) and 100 from the others.
TEST_F(KMeansClusteringGLTest, TiesGoToTheLowerCentroid)
{
    const std::vector<QVector4D> points = {
        {-100, 0, 0, 1}, {0, 0, 0, 1},   {-200, 0, 0, 1}, {-100, 0, 0, 1}, {0, 10, 0, 1},  {-200, 0, 0, 1},
        {300, 0, 0, 1},  {300, 0, 0, 1}, {400, 0, 0, 1},  {400, 0, 0, 1},  {0, -10, 0, 1}, {-200, 0, 0, 1},
    };
    const std::vector<QVector4D> centroids = kmeans->cluster(points, 6);
    ASSERT_EQ(6u, centroids.size());
    EXPECT_EQ(QVector4D(0, 5, 0, 1), centroids[2]);
    EXPECT_EQ(QVector4D(0, -10, 0, 1), centroids[5]);
}

// Duplicate seeds leave the higher centroid without points; it must keep its place, not turn NaN.
TEST_F(KMeansClusteringGLTest, EmptyClusterKeepsItsPosition)
{
    const std::vector<QVector4D> points = {{0, 0, 0, 1.2f}, {0, 0, 0, 1.2f}, {10, 0, 0, 1.2f}, {20, 0, 0, 1.2f}};
    const std::vector<QVector4D> centroids = kmeans->cluster(points, 4);
    EXPECT_EQ((std::vector<QVector4D>{{0, 0, 0, 1}, {0, 0, 0, 1.2f}, {10, 0, 0, 1}, {20, 0, 0, 1}}), centroids);
}

TEST_F(KMeansClusteringGLTest, ReturnsExactlyKFiniteCentroids)
{
    std::mt19937 engine;
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    const std::pair<int, int> cases[] = {{10, 5}, {10, 6}, {3, 5}, {1, 5}, {40, 6}, {1000, 150}, {70, 130}};
    for (const auto& [pointCount, k] : cases) {
        SCOPED_TRACE(::testing::Message() << pointCount << " points, k = " << k);
        std::vector<QVector4D> points;
        for (int index = 0; index < pointCount; ++index)
            points.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine), 1.5f);
        const std::vector<QVector4D> centroids = kmeans->cluster(points, k);
        ASSERT_EQ(size_t(k), centroids.size());
        for (const QVector4D& centroid : centroids)
            for (int axis = 0; axis < 4; ++axis)
                EXPECT_TRUE(std::isfinite(centroid[axis])) << centroid[axis];
    }
    EXPECT_NO_GL_ERROR("cluster");
}

TEST_F(KMeansClusteringGLTest, MatchesTheCpuComputation)
{
    std::mt19937 engine;
    std::normal_distribution<float> spread(0.0f, 3.0f);
    std::vector<QVector4D> points;
    for (int blob = 0; blob < 8; ++blob) {
        const QVector3D centre(float(blob % 2) * 40.0f, float((blob / 2) % 2) * 40.0f, float(blob / 4) * 40.0f);
        for (int index = 0; index < 120; ++index)
            points.emplace_back(centre + QVector3D(spread(engine), spread(engine), spread(engine)), 1.5f);
    }
    const int k = 150; // stride 7 runs out at seed 138, so the last seeds come from rand()
    std::srand(7);
    const std::vector<QVector4D> expected = clusterOnCpu(points, k);
    std::srand(7);
    const std::vector<QVector4D> centroids = kmeans->cluster(points, k);
    ASSERT_EQ(expected.size(), centroids.size());
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_NEAR(0.0f, (expected[index] - centroids[index]).length(), 1e-3f)
            << expected[index].x() << " " << centroids[index].x();
    }
}

TEST_F(KMeansClusteringGLTest, NoPointsGiveNoCentroids)
{
    EXPECT_TRUE(kmeans->cluster({}, 5).empty());
    EXPECT_TRUE(kmeans->cluster({{1, 2, 3, 1}}, 0).empty());
    EXPECT_NO_GL_ERROR("empty cluster");
}

TEST_F(KMeansClusteringGLTest, MissingShaderSourcesAreLoggedAndClusterNothing)
{
    core->setShaderPath(":/no-shaders");
    MessageCapture capture;
    KMeansClustering broken(core.get());
    EXPECT_FALSE(capture.texts().isEmpty());
    EXPECT_TRUE(broken.cluster({{1, 2, 3, 1}, {4, 5, 6, 1}}, 2).empty());
    EXPECT_NO_GL_ERROR("broken cluster");
}

} // namespace
