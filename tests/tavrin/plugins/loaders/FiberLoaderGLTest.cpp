// Fibre skeleton files: normalisation, sections, fibre numbering, densifying and smoothing,
// points of no fibre, and the sampled bounding box.
#include "core/Tavrin.h"
#include "data/FiberData.h"
#include "plugins/loaders/FiberLoader.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Colour handed to every load below; each sphere is expected to carry it unchanged.
const QVector3D red(1, 0, 0);

// Gaussian smoothing of one fibre's x values, computed independently in double precision.
std::vector<double> smoothedReference(const std::vector<double>& values)
{
    // Reference for the loader's smoothing: m runs from -16 to 15, giving 32 weights
    // exp(-(1.5m/16)^2), so m = -16 weighs exp(-2.25), about 0.105, and m = 0 weighs 1.
    const int halfWidth = 16;
    const int count = int(values.size());
    std::vector<double> result;
    for (int l = 0; l < count; ++l) {
        double sum = 0;
        double weightSum = 0;
        for (int m = -halfWidth; m < halfWidth; ++m) {
            const double weight = std::exp(-std::pow(1.5 * m / halfWidth, 2));
            // Indices are clamped to the fibre, so near an end the end value is reused: for l = 0,
            // every negative m reads values[0].
            sum += weight * values[size_t(std::clamp(l + m, 0, count - 1))];
            weightSum += weight;
        }
        // Dividing by the weight sum makes each result a weighted mean, so a constant fibre stays
        // constant.
        result.push_back(sum / weightSum);
    }
    return result;
}

// The context is made current before the core is built and initialised, and the loader is created
// last, with that core.
class FiberLoaderGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLTestContext::makeCurrent();
        core = std::make_unique<Tavrin>(GLTestContext::context());
        core->initializeGL();
        loader = std::make_unique<FiberLoader>(core.get());
    }

    // The loader's raw result is taken over by the unique_ptr; a failed load leaves it empty.
    std::unique_ptr<FiberData> load(const QByteArray& content, double radius = 0.5)
    {
        return std::unique_ptr<FiberData>(loader->load(files.write("fibres.vtk", content), red, radius));
    }

    // Declared first, so the temporary directory outlives the loader and the core, which are
    // destroyed in reverse order of declaration.
    TemporaryWorkingDirectory files;
    std::unique_ptr<Tavrin> core;
    std::unique_ptr<FiberLoader> loader;
};

TEST(FiberLoaderNormalisationTest, RawPointsMapIntoTheCell)
{
    // These two cases fix the mapping the later tests rely on: x and y become (v - 768) / 256, so
    // 512 gives -1 and 0 gives -3. A z of 29 gives 0, and each further 29 adds 0.50540864.
    EXPECT_EQ(QVector3D(-1, -1, 0), FiberLoader::normalizePoint(QVector3D(512, 512, 29)));
    EXPECT_EQ(QVector3D(0, 0, 0.50540864f), FiberLoader::normalizePoint(QVector3D(768, 768, 58)));
}

TEST_F(FiberLoaderGLTest, PointsWithoutLinesBelongToNoFiberAndStayPut)
{
    MessageCapture capture;
    // With points and no LINES section, the points are only normalised: they are neither densified
    // nor smoothed.
    auto data = load("# vtk DataFile Version 3.0\nPOINTS 2 float\n512 512 29 768 768 58\n");
    ASSERT_TRUE(data);
    EXPECT_EQ(-1, data->lastFiberId);
    ASSERT_EQ(2, data->spheres.size());
    EXPECT_EQ(QVector3D(-1, -1, 0), data->spheres[0].position);
    EXPECT_EQ(QVector3D(0, 0, 0.50540864f), data->spheres[1].position);
    for (const Sphere& sphere : data->spheres) {
        EXPECT_EQ(Sphere::noFiber, sphere.fiberId);
        EXPECT_EQ(Sphere::noFiber, sphere.indexInFiber);
        EXPECT_EQ(0.5, sphere.radius);
        EXPECT_EQ(red, sphere.color);
    }
    EXPECT_TRUE(capture.contains("loaded 2 metaballs."));
    EXPECT_TRUE(capture.contains(files.path("fibres.vtk") + ": 2 points belong to no fibre"));
}

TEST_F(FiberLoaderGLTest, ThreePointsBecomeElevenSmoothedSpheres)
{
    // x' = -1, 0, 1: neighbours one unit apart, cut into steps of 0.2.
    auto data = load("POINTS 3 float\n512 512 0\n768 512 0\n1024 512 0\nLINES 1 4\n3 0 1 2\n");
    ASSERT_TRUE(data);
    EXPECT_EQ(0, data->lastFiberId);
    // Two segments of five steps each, plus the end point, give 11 spheres.
    ASSERT_EQ(11, data->spheres.size());

    std::vector<double> densifiedX;
    for (int i = 0; i <= 10; ++i)
        densifiedX.push_back(-1.0 + 0.2 * i);
    const std::vector<double> expectedX = smoothedReference(densifiedX);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const Sphere& sphere = data->spheres[i];
        EXPECT_NEAR(expectedX[size_t(i)], sphere.position.x(), 1e-5);
        EXPECT_NEAR(-1.0, sphere.position.y(), 1e-5);
        EXPECT_NEAR(-0.50540864, sphere.position.z(), 1e-5);
        EXPECT_EQ(0, sphere.fiberId);
        // Only the original points, at spheres 0, 5 and 10, keep an index in the fibre; inserted
        // spheres have noFiber.
        EXPECT_EQ(i % 5 == 0 ? i / 5 : Sphere::noFiber, sphere.indexInFiber);
    }
}

TEST_F(FiberLoaderGLTest, FibresAreSortedNumberedAndNeverBridged)
{
    // Fibre 0 names its points backwards; fibre 1 names one point beyond the list, which is
    // skipped while the fibre still counts.
    auto data = load("points 4\n0 0 0 512 0 0\n0 512 0\n512 512\n0\nLines 2 7\n2 1 0\n3 3 9 2\n");
    ASSERT_TRUE(data);
    EXPECT_EQ(1, data->lastFiberId);
    ASSERT_EQ(12, data->spheres.size());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(i < 6 ? 0 : 1, data->spheres[i].fiberId) << i;
    // Fibre 0 runs from point 1 to point 0, fibre 1 from point 3 to point 2.
    EXPECT_EQ(0, data->spheres[0].indexInFiber);
    EXPECT_EQ(1, data->spheres[5].indexInFiber);
    EXPECT_EQ(0, data->spheres[6].indexInFiber);
    // The last sphere has index 2, its place in the entry 3 9 2, so the skipped 9 still takes
    // index 1.
    EXPECT_EQ(2, data->spheres[11].indexInFiber);
    // Sphere 0 sits at point 1 (x' = -1) and sphere 5 at point 0 (x' = -3): spheres follow the
    // line's order, not the point numbers.
    EXPECT_GT(data->spheres[0].position.x(), data->spheres[5].position.x());
    // Fibre 0 lies along y' = -3, fibre 1 along y' = -1: nothing mixes the two.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(i < 6 ? -3.0 : -1.0, data->spheres[i].position.y(), 1e-5) << i;
}

TEST_F(FiberLoaderGLTest, FibreLinesWithoutKnownPointsStillCount)
{
    MessageCapture capture;
    // Fibre 0 names only the absent points 5 and 6, so it gives no sphere but keeps its number.
    // The trailing 1, beyond the two declared lines, still raises lastFiberId to 2.
    auto data = load("POINTS 2\n0 0 0 512 0 0\nLINES 2 5\n2 5 6\n2 0 1\n1\n");
    ASSERT_TRUE(data);
    EXPECT_EQ(2, data->lastFiberId);
    ASSERT_EQ(6, data->spheres.size());
    for (const Sphere& sphere : data->spheres)
        EXPECT_EQ(1, sphere.fiberId);
    EXPECT_TRUE(capture.contains(files.path("fibres.vtk")
                                 + ": 2 point numbers of the LINES section name no point; skipped"));
}

TEST_F(FiberLoaderGLTest, LoosePointsLeadTheSortAndAreNotBridged)
{
    // Point 1 lies on no line and comes first. Although it lies between points 0 and 2, fibre 0 is
    // not routed through it and still gives six spheres.
    auto data = load("POINTS 3\n0 0 0 512 0 0 1024 0 0\nLINES 1 3\n2 0 2\n");
    ASSERT_TRUE(data);
    ASSERT_EQ(7, data->spheres.size());
    EXPECT_EQ(Sphere::noFiber, data->spheres[0].fiberId);
    EXPECT_EQ(QVector3D(-1, -3, -0.50540864f), data->spheres[0].position);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(0, data->spheres[i].fiberId) << i;
}

TEST_F(FiberLoaderGLTest, BadValuesAreReportedAndReadAsZero)
{
    MessageCapture capture;
    // The tokens read as (512, 0, 29) and (512, 512, 29); the leftover 768 768 is an incomplete
    // third point.
    auto data = load("POINTS 2\n512 x 29 512\n512 29 768 768\n");
    ASSERT_TRUE(data);
    ASSERT_EQ(2, data->spheres.size());
    EXPECT_EQ(QVector3D(-1, -3, 0), data->spheres[0].position);
    EXPECT_EQ(QVector3D(-1, -1, 0), data->spheres[1].position);
    EXPECT_TRUE(capture.contains(files.path("fibres.vtk") + " line 2: \"x\" is not a number, read as 0"));
    EXPECT_TRUE(capture.contains(files.path("fibres.vtk") + ": the last point has only 2 of its 3 values; dropped"));
    EXPECT_TRUE(capture.contains("loaded 2 metaballs."));
}

TEST_F(FiberLoaderGLTest, SampledBoundingBoxCoversEveryTenthSphere)
{
    // 25 points of no fibre along x' = -1, -0.5, 0, ...: samples 0, 10 and 20 give x' = -1 .. 9.
    QByteArray content = "POINTS 25\n";
    // x = 512 + 128i maps to x' = -1 + 0.5i, while y 768 and z 29 both map to 0.
    for (int i = 0; i < 25; ++i)
        content += QByteArray::number(512 + 128 * i) + " 768 29\n";
    auto data = load(content);
    ASSERT_TRUE(data);
    // Samples at x' = -1, 4 and 9 give centre 4 and size 10; the full set would reach x' = 11.
    EXPECT_EQ(QVector3D(4, 0, 0), data->getBoundingBoxCenter());
    EXPECT_EQ(QVector3D(10, 0, 0), data->getBoundingBoxSize());
}

TEST_F(FiberLoaderGLTest, EmptyAndMissingFiles)
{
    auto empty = load("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->spheres.isEmpty());
    EXPECT_EQ(-1, empty->lastFiberId);
    EXPECT_EQ(QVector3D(), empty->getBoundingBoxSize());

    MessageCapture capture;
    // Unlike an empty file, a file that cannot be opened gives null.
    EXPECT_EQ(nullptr, loader->load(files.path("absent.vtk"), red, 1.0));
    EXPECT_TRUE(capture.texts().last().contains("cannot be opened"));
}

} // namespace
