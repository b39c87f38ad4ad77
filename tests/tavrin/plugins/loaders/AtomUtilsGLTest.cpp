// Level-of-detail proxies: how many proxies each fraction asks for, and the radii they carry.
#include "core/Tavrin.h"
#include "plugins/loaders/AtomUtils.h"
#include "plugins/loaders/KMeansClustering.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// The fixture adds a KMeansClustering built on the fixture's core, which the proxy functions take
// as their clusterer.
class AtomUtilsGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it makes the core the clusterer is built on.
        CoreGLTest::SetUp();
        kmeans = std::make_unique<KMeansClustering>(core.get());
    }

    static std::vector<QVector4D> cloud(int count)
    {
        // A default-seeded engine gives the same cloud for the same count, so the expected counts
        // and positions are repeatable: points in the cube from -30 to 30 on each axis, each with
        // radius 1.5.
        std::mt19937 engine;
        std::uniform_real_distribution<float> coordinate(-30.0f, 30.0f);
        std::vector<QVector4D> spheres;
        for (int index = 0; index < count; ++index)
            spheres.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine), 1.5f);
        return spheres;
    }

    static std::vector<size_t> sizesOf(const std::vector<std::vector<QVector4D>>& levels)
    {
        std::vector<size_t> sizes;
        for (const auto& level : levels)
            sizes.push_back(level.size());
        return sizes;
    }

    // Also true for empty levels, so the zero-atom case passes.
    static bool allRadiiZero(const std::vector<std::vector<QVector4D>>& levels)
    {
        for (const auto& level : levels)
            for (const QVector4D& proxy : level)
                if (proxy.w() != 0.0f)
                    return false;
        return true;
    }

    std::unique_ptr<KMeansClustering> kmeans;
};

TEST_F(AtomUtilsGLTest, ProxyCountsFollowTheFractionsWithAtLeastFive)
{
    const std::vector<float> fractions = {0.15f, 0.1f, 0.05f};
    // Each level asks for fraction times atom count but at least five: 1000 gives 150, 100 and 50;
    // 40 gives 6, then 4 and 2 both raised to 5; 3 atoms still give 5; no atoms give none.
    const std::pair<int, std::vector<size_t>> cases[] = {
        {1000, {150, 100, 50}}, {40, {6, 5, 5}}, {3, {5, 5, 5}}, {0, {0, 0, 0}}};
    for (const auto& [atomCount, expected] : cases) {
        SCOPED_TRACE(atomCount);
        const auto levels = AtomUtils::computeLodProxies(cloud(atomCount), fractions, kmeans.get());
        EXPECT_EQ(expected, sizesOf(levels));
        EXPECT_TRUE(allRadiiZero(levels));
    }
    EXPECT_NO_GL_ERROR("proxies");
}

TEST_F(AtomUtilsGLTest, FullFractionCopiesTheSpheresWithTheirRadii)
{
    const std::vector<QVector4D> spheres = cloud(1000);
    // A fraction of 1.0 hands back the input spheres unchanged, radius 1.5 included, while 0.5 of
    // 1000 gives 500 proxies.
    const auto levels = AtomUtils::computeLodProxies(spheres, {1.0f, 0.5f}, kmeans.get());
    ASSERT_EQ(2u, levels.size());
    EXPECT_EQ(spheres, levels[0]);
    EXPECT_EQ(500u, levels[1].size());
}

TEST_F(AtomUtilsGLTest, AssemblyProxiesAreClusteredOnceAndReplicatedWithoutRadius)
{
    const std::vector<QVector4D> spheres = cloud(200);
    QMatrix4x4 shifted;
    shifted.translate(100.0f, 0.0f, 0.0f);
    const auto levels =
        AtomUtils::computeLodProxiesBiomt(spheres, {1.0f, 0.1f}, {QMatrix4x4(), shifted}, kmeans.get());
    // With two operators the full level is 200 spheres times 2 = 400, and the 0.1 level is 20
    // clusters made once and copied under each operator = 40.
    ASSERT_EQ((std::vector<size_t>{400, 40}), sizesOf(levels));
    EXPECT_TRUE(allRadiiZero(levels));
    // The first 20 proxies are under the identity and the next 20 are the same points shifted 100
    // along x, in the same order.
    for (size_t index = 0; index < 20; ++index)
        EXPECT_EQ(levels[1][index].toVector3D() + QVector3D(100, 0, 0), levels[1][index + 20].toVector3D());
    EXPECT_EQ(spheres[3].toVector3D(), levels[0][3].toVector3D());
}

} // namespace
