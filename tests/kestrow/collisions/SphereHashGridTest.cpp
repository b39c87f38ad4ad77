// The outside grid's promise that a query looks at a few cells wherever the elements lie: far out,
// where a cell's index runs past 2^20, neighbouring spheres still go to cells of their own, so a
// query next to one of them meets that one and not the whole cluster.
#include "SphereElement.h"
#include "collisions/SphereHashGrid.h"

#include <QSet>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct FarCluster
{
    const char* name;
    QVector3D corner;
    float spacing;
    float radius;
};

void PrintTo(const FarCluster& cluster, std::ostream* out)
{
    *out << cluster.name;
}

// Each a 16 x 16 x 16 lattice of equal spheres, apart from each other, whose cells lie far beyond
// 2^20 cells from the origin on at least one axis.
const FarCluster farClusters[] = {
    {"shell radius 1e6, protein-sized", QVector3D(-1.0e6f, 2.0e6f, -3.0e6f), 1.0f, 0.01f},
    {"mixed signs and scales", QVector3D(-4.0e8f, 0.5f, 7.0e7f), 256.0f, 20.0f},
    {"near the origin, for comparison", QVector3D(-2.0f, -2.0f, -2.0f), 0.25f, 0.01f},
};

class SphereHashGridFarTest : public ::testing::TestWithParam<FarCluster>
{
protected:
    void SetUp() override
    {
        const FarCluster& cluster = GetParam();
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 16; ++y) {
                for (int z = 0; z < 16; ++z) {
                    const QVector3D centre = cluster.corner + QVector3D(x, y, z) * cluster.spacing;
                    spheres.push_back(std::make_unique<SphereElement>(centre, cluster.radius));
                    grid.insert(spheres.back().get(), QVector4D(centre, cluster.radius));
                }
            }
        }
    }

    std::vector<std::unique_ptr<SphereElement>> spheres;
    SphereHashGrid grid;
};

TEST_P(SphereHashGridFarTest, AQueryNextToOneSphereMeetsThatOneAlone)
{
    const float radius = GetParam().radius;
    for (size_t index : {size_t(0), size_t(1365), spheres.size() - 1}) {
        SCOPED_TRACE(index);
        SphereElement* target = spheres[index].get();
        QSet<SceneRuleElement*> visited;
        int visits = 0;
        grid.forEachNear(target->centre, radius, 1.0f, [&](SceneRuleElement* e) {
            ++visits;
            visited.insert(e);
            return false;
        });
        EXPECT_TRUE(visited.contains(target));
        // The spheres stand spacing apart, far beyond twice their radius: only the target is near.
        EXPECT_EQ(visits, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(FarClusters, SphereHashGridFarTest, ::testing::ValuesIn(farClusters),
                         [](const testing::TestParamInfo<FarCluster>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
