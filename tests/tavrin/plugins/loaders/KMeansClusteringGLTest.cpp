// K-means on the graphics card against hand-computed clusters and, bit for bit, against the
// straightforward computation of the same seeding, assignment and update rules on the CPU: every
// point measured against every centroid in index order and every cluster summed in point order,
// in single precision. The point sets stress the grid search: exact ties on lattices, duplicate
// centroids, flat, thin and single-point sets, huge and tiny spreads, outliers, unreachable
// points and coordinates that are not finite.
#include "core/Tavrin.h"
#include "plugins/loaders/KMeansClustering.h"
#include "plugins/loaders/parsers/AtomFileReader.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>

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

// Bit for bit, so that NaN centroids (seeded from points that are not finite) compare too.
bool sameBits(const QVector4D& first, const QVector4D& second)
{
    return std::memcmp(&first, &second, sizeof(QVector4D)) == 0;
}

void expectSameAsTheScan(KMeansClustering& kmeans, const std::vector<QVector4D>& points, int k)
{
    SCOPED_TRACE(::testing::Message() << points.size() << " points, k = " << k);
    std::srand(7);
    const std::vector<QVector4D> expected = clusterByScanningEveryCentroid(points, k);
    std::srand(7);
    const std::vector<QVector4D> centroids = kmeans.cluster(points, k);
    ASSERT_EQ(expected.size(), centroids.size());
    int differing = 0;
    for (size_t index = 0; index < expected.size(); ++index) {
        if (!sameBits(expected[index], centroids[index]) && ++differing <= 5)
            ADD_FAILURE() << "centroid " << index << ": " << ::testing::PrintToString(centroids[index])
                          << " instead of " << ::testing::PrintToString(expected[index]);
    }
    EXPECT_EQ(0, differing);
}

std::vector<QVector4D> latticeOf(int side, float spacing)
{
    std::vector<QVector4D> points;
    for (int z = 0; z < side; ++z)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                points.emplace_back(float(x) * spacing, float(y) * spacing, float(z) * spacing, 1.0f);
    return points;
}

std::vector<QVector4D> randomCloud(int count, float spread, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<float> coordinate(0.0f, spread);
    std::vector<QVector4D> points;
    for (int index = 0; index < count; ++index)
        points.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine), 1.5f);
    return points;
}

const float infinity = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

struct PointSetCase
{
    const char* name;
    std::function<std::vector<QVector4D>()> points;
    // Empty: the three proxy counts of the set's size.
    std::vector<int> clusterCounts;
};

void PrintTo(const PointSetCase& pointSet, std::ostream* out)
{
    *out << pointSet.name;
}

const PointSetCase pointSetCases[] = {
    // Eight blobs; stride 7 runs out at seed 138 of 150, so the last seeds come from rand().
    {"BlobsWithRandomSeeds",
     [] {
         std::mt19937 engine;
         std::normal_distribution<float> spread(0.0f, 3.0f);
         std::vector<QVector4D> points;
         for (int blob = 0; blob < 8; ++blob) {
             const QVector3D centre(float(blob % 2) * 40.0f, float((blob / 2) % 2) * 40.0f, float(blob / 4) * 40.0f);
             for (int index = 0; index < 120; ++index)
                 points.emplace_back(centre + QVector3D(spread(engine), spread(engine), spread(engine)), 1.5f);
         }
         return points;
     },
     {150}},
    // Atoms on a lattice, and the midpoints between them, lie at exactly equal distances from
    // several centroids.
    {"LatticeTies",
     [] {
         std::vector<QVector4D> points = latticeOf(12, 1.0f);
         for (const QVector4D& midpoint : latticeOf(12, 1.0f))
             points.push_back(midpoint - QVector4D(0.5f, 0.5f, 0.5f, 0.0f));
         return points;
     },
     {}},
    {"FlatLattice",
     [] {
         std::vector<QVector4D> points;
         for (int x = 0; x < 14; ++x)
             for (int y = 0; y < 14; ++y)
                 points.emplace_back(float(x) * 1.5f, float(y) * 1.5f, 0.0f, 1.0f);
         return points;
     },
     {}},
    // Every point twice, the copies far apart in index order: duplicate seeds, the higher of each
    // pair never chosen.
    {"DuplicateSeeds",
     [] {
         const std::vector<QVector4D> originals = randomCloud(400, 10.0f, 1);
         std::vector<QVector4D> points;
         for (size_t index = 0; index < 2 * originals.size(); ++index)
             points.push_back(originals[(index * 7) % originals.size()]);
         return points;
     },
     {}},
    {"FlatSheet",
     [] {
         std::vector<QVector4D> points = randomCloud(3000, 20.0f, 3);
         for (QVector4D& point : points)
             point.setZ(4.0f);
         return points;
     },
     {}},
    // A thin rod, as a fibrous protein gives: cells along its length only.
    {"ThinRod",
     [] {
         std::vector<QVector4D> points = randomCloud(4000, 0.05f, 16);
         for (size_t index = 0; index < points.size(); ++index)
             points[index].setX(float(index % 1499) * 0.25f);
         return points;
     },
     {}},
    // Every atom in one place: one cluster holds them all and the others keep their seeds. Its
    // members are more than one dispatch of the update pass sums.
    {"SinglePoint", [] { return std::vector<QVector4D>(34000, QVector4D(1, 2, 3, 1)); }, {5}},
    // 4500 centroids in one cell are more than a grid search visits before it leaves the point
    // to the plain scan.
    {"CrowdedCell", [] { return std::vector<QVector4D>(6000, QVector4D(-4, 0, 7, 1)); }, {4500}},
    // A few atoms far out make a grid whose cells are mostly empty.
    {"FarOutliers",
     [] {
         std::vector<QVector4D> points = randomCloud(3000, 10.0f, 6);
         points.emplace_back(5000.0f, 0.0f, 0.0f, 1.0f);
         points.emplace_back(-3000.0f, 8000.0f, 100.0f, 1.0f);
         points.emplace_back(0.0f, 0.0f, -90000.0f, 1.0f);
         return points;
     },
     {}},
    {"LargeCoordinates",
     [] {
         std::vector<QVector4D> points = randomCloud(3000, 50.0f, 8);
         for (QVector4D& point : points)
             point += QVector4D(40000.0f, -30000.0f, 20000.0f, 0.0f);
         return points;
     },
     {}},
    {"TinySpread", [] { return randomCloud(2000, 1e-6f, 10); }, {}},
    // Beyond 999999 nothing is near enough; coordinates that are not finite never are. Some of
    // these points seed centroids of their own.
    {"UnreachableAndNonFinite",
     [] {
         std::vector<QVector4D> points = randomCloud(60, 10.0f, 12);
         const std::vector<QVector4D> odd = {{2e6f, 0, 0, 1},        {0, -999995.0f, 0, 1}, {infinity, 0, 0, 1},
                                             {0, notANumber, 0, 1},  {1e30f, 1e30f, 0, 1},  {0, 0, -infinity, 1},
                                             {notANumber, 0, 0, 1}};
         for (size_t index = 0; index < odd.size(); ++index)
             points.insert(points.begin() + long(index * 9), odd[index]);
         return points;
     },
     {5, 10, 40}},
    {"NothingFinite",
     [] { return std::vector<QVector4D>{{notANumber, 0, 0, 1}, {0, infinity, 0, 1}, {0, 0, -infinity, 1}}; },
     {2, 5}},
    {"ProteinSizedCloud", [] { return randomCloud(12000, 25.0f, 14); }, {}},
};

class KMeansClusteringPointSetGLTest : public KMeansClusteringGLTest,
                                       public ::testing::WithParamInterface<PointSetCase>
{
};

TEST_P(KMeansClusteringPointSetGLTest, GivesTheCentroidsOfTheScan)
{
    const std::vector<QVector4D> points = GetParam().points();
    std::vector<int> clusterCounts = GetParam().clusterCounts;
    if (clusterCounts.empty())
        clusterCounts = proxyCounts(points.size());
    for (const int k : clusterCounts)
        expectSameAsTheScan(*kmeans, points, k);
    EXPECT_NO_GL_ERROR("cluster");
}

INSTANTIATE_TEST_SUITE_P(PointSets, KMeansClusteringPointSetGLTest, ::testing::ValuesIn(pointSetCases),
                         [](const ::testing::TestParamInfo<PointSetCase>& info) {
                             return std::string(info.param.name);
                         });

// The sample structures shipped with the program, at the three proxy levels a protein type gets.
TEST_F(KMeansClusteringGLTest, SampleStructuresGiveTheProxiesOfTheScan)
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
            expectSameAsTheScan(*kmeans, spheres, k);
    }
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

// A point 999999 or more from every centroid joins no cluster and moves none.
TEST_F(KMeansClusteringGLTest, PointsBeyondReachJoinNoCluster)
{
    const std::vector<QVector4D> points = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2e6f, 0, 0, 1}};
    const std::vector<QVector4D> centroids = kmeans->cluster(points, 1);
    EXPECT_EQ((std::vector<QVector4D>{{1, 0, 0, 1}}), centroids);
}

// Seeds are spaced by ceil(n / k); only seeds past the points are drawn from the C library's
// generator, one number each.
TEST_F(KMeansClusteringGLTest, SeedsDrawRandomNumbersOnlyPastThePoints)
{
    const struct
    {
        int pointCount;
        int k;
        int drawn;
    } cases[] = {{10, 5, 0}, {10, 6, 1}, {3, 5, 2}, {40, 6, 0}, {1000, 150, 7}};
    for (const auto& seeding : cases) {
        SCOPED_TRACE(::testing::Message() << seeding.pointCount << " points, k = " << seeding.k);
        std::srand(3);
        for (int draw = 0; draw < seeding.drawn; ++draw)
            std::rand();
        const int expectedNext = std::rand();
        std::srand(3);
        ASSERT_EQ(size_t(seeding.k), kmeans->cluster(randomCloud(seeding.pointCount, 5.0f, 2), seeding.k).size());
        EXPECT_EQ(expectedNext, std::rand());
    }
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

// Each call sizes the buffers for its own points and clusters: a small call after a large one
// sees nothing of it.
TEST_F(KMeansClusteringGLTest, CallsAreIndependent)
{
    const std::vector<QVector4D> large = randomCloud(5000, 30.0f, 20);
    const std::vector<QVector4D> small = randomCloud(200, 3.0f, 21);
    std::srand(5);
    const std::vector<QVector4D> alone = KMeansClustering(core.get()).cluster(small, 30);
    kmeans->cluster(large, 750);
    std::srand(5);
    const std::vector<QVector4D> afterLarge = kmeans->cluster(small, 30);
    ASSERT_EQ(alone.size(), afterLarge.size());
    for (size_t index = 0; index < alone.size(); ++index)
        EXPECT_TRUE(sameBits(alone[index], afterLarge[index])) << index;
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
