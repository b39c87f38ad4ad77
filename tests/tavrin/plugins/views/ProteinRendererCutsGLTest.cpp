// Protein renderer instance queries and cuts: filters, nearest and farthest instances and
// representatives, cut lists, and the cuts written into the visibility values on CPU and GPU.
// Six instances on the view axis; with molecular scaling 0.01 instance i sits at the scaled
// depth given below.
#include "data/MoleculeInstance.h"
#include "ProteinRendererFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The fixture holds two one-atom types and six instances; the depths the header refers to are the
// ones in the instances table below.
class ProteinRendererCutsGLTest : public ProteinRendererFixture
{
protected:
    void SetUp() override
    {
        ProteinRendererFixture::SetUp();
        // The third argument reads back, after scaling, as the record radius: type 1's 20 becomes
        // 0.2.
        addType(atomsInRow(1), {}, 10.0f);
        addType(atomsInRow(1), {}, 20.0f);
        const struct
        {
            int type;
            float depth;
        } instances[] = {{0, 1.0f}, {1, 2.0f}, {0, 3.0f}, {1, 4.0f}, {0, 5.0f}, {0, 1.5f}};
        // Positions are 100 times the scaled depth, so with the 0.01 scaling each instance sits at
        // atDepth of its table depth: 0 at 1, 1 at 2, 2 at 3, 3 at 4, 4 at 5 and 5 at 1.5.
        for (const auto& instance : instances)
            addInstance(QVector3D(0, 0, -100.0f * instance.depth), float(instance.type));
        renderer->copyDataToGPU();
    }

    // A point on the view axis at the given scaled depth, compared directly with instance
    // positions.
    static QVector3D atDepth(float depth) { return QVector3D(0, 0, -depth); }

    static std::vector<int> idsOf(const std::vector<MoleculeInstance>& records)
    {
        std::vector<int> ids;
        for (const MoleculeInstance& record : records)
            ids.push_back(record.instanceId);
        return ids;
    }

    // The z component of each instance info is its visibility value on the CPU; gpuVisibilities
    // reads the same component back from the six GPU entries, so a test can see whether an upload
    // happened.
    std::vector<float> visibilities() const
    {
        std::vector<float> values;
        for (const QVector4D& info : renderer->getProteinInstanceInfos())
            values.push_back(info.z());
        return values;
    }

    std::vector<float> gpuVisibilities()
    {
        std::vector<float> values;
        for (const QVector4D& info : readFloatVectors(renderer->getProteinInstanceInfosGPUBuffer(), 6))
            values.push_back(info.z());
        return values;
    }

    // Default-constructed, so the eye sits at the origin, at depth 0.
    const QVector3D eye;
};

TEST_F(ProteinRendererCutsGLTest, FiltersAndRecordsByType)
{
    // Ids come out ascending whatever the order of the type list, and a type with no instances
    // gives an empty list.
    EXPECT_EQ((std::vector<int>{0, 2, 4, 5}), renderer->filterInstances(0));
    EXPECT_EQ((std::vector<int>{1, 3}), renderer->filterInstances(std::vector<int>{1}));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), renderer->filterInstances(std::vector<int>{1, 0}));
    EXPECT_TRUE(renderer->filterInstances(7).empty());

    const std::vector<MoleculeInstance> records = renderer->getInstancesForType(1);
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(1, records[0].instanceId);
    EXPECT_EQ(atDepth(4), records[1].position);
    EXPECT_FLOAT_EQ(0.2f, records[1].radius);

    // With an id list, only ids of the given type are kept, in the list's order; when none match,
    // as with {4, 9} or {-1, 99}, all instances of the type come back in ascending order.
    EXPECT_EQ((std::vector<int>{3, 1}), idsOf(renderer->getInstancesForType({3, 0, 1}, 1)));
    EXPECT_EQ((std::vector<int>{1, 3}), idsOf(renderer->getInstancesForType({4, 9}, 1)));
    EXPECT_EQ((std::vector<int>{1, 3}), idsOf(renderer->getInstancesForType({-1, 99}, 1)));
}

TEST_F(ProteinRendererCutsGLTest, NearestAndFarthestKeepTheEarlierOnTies)
{
    // From depth 3.9, instance 3 at depth 4 is nearer than instance 1 at depth 2; from depth 3
    // both lie 1 away, and the earlier id, 1, wins.
    EXPECT_EQ(3, renderer->getClosestInstanceForType(1, atDepth(3.9f)).instanceId);
    EXPECT_EQ(1, renderer->getClosestInstanceForType(1, atDepth(3)).instanceId);
    EXPECT_EQ(-1, renderer->getClosestInstanceForType(7, atDepth(3)).instanceId);
    // The id list restricts the search, so 3 is chosen even though instance 1 is nearer the eye.
    EXPECT_EQ(3, renderer->getClosestInstanceForType({3}, 1, eye).instanceId);

    // For each type, the listed id closest to depth 3 is chosen: type 0 gets 2 at distance 0, and
    // type 1 ties 1 and 3 at distance 1 and keeps 1.
    EXPECT_EQ((std::map<int, int>{{0, 2}, {1, 1}}), renderer->getIngredientRepresentativesMap({0, 1, 2, 3, 5}, atDepth(3)));
    // Taking all keeps every listed id of each type in the list's order, so type 1 gets 3 before 1
    // even though 1 is nearer.
    EXPECT_EQ((std::map<int, std::vector<int>>{{0, {0, 2}}, {1, {3, 1}}}),
              renderer->getIngredientRepresentativesMapTakeAll({3, 0, 1, 2}, eye));

    EXPECT_EQ(atDepth(4), renderer->getClosestRepresentativeInstancePosition({3, 4}, eye));
    // With no ids the closest position is the zero vector, while the farthest variants below
    // return the given point.
    EXPECT_EQ(QVector3D(0, 0, 0), renderer->getClosestRepresentativeInstancePosition({}, atDepth(2)));
    EXPECT_EQ(atDepth(2), renderer->getFarthestRepresentativeInstancePosition(std::map<int, int>{}, atDepth(2)));
    EXPECT_EQ(atDepth(4), renderer->getFarthestRepresentativeInstancePosition(std::map<int, int>{{0, 0}, {1, 3}}, eye));
    // From depth 3, instances 0 and 4 both lie 2 away, so the earlier one, at depth 1, is
    // returned.
    EXPECT_EQ(atDepth(1), renderer->getFarthestRepresentativeInstancePosition(std::vector<int>{0, 4}, atDepth(3)));
    EXPECT_EQ(atDepth(2), renderer->getFarthestRepresentativeInstancePosition(std::vector<int>{}, atDepth(2)));
}

// A cut at the last representative first lists the instances beyond the cut and then appends the
// representatives in key order. Without take-all, only instances of the map's types are listed, so
// instance 3 appears only in the take-all case. From depth 6, a cut at 3.5 lies 2.5 away; 0, 1, 2
// and 5 lie beyond it, then representatives 4 and 3 follow.
TEST_F(ProteinRendererCutsGLTest, CutListsAppendBeyondTheCutAndTheKeptOnes)
{
    // A cut at a position lists every instance of the given types plus every instance beyond the
    // cut, in ascending order with duplicates kept. For type 0 that is 0, 2, 4, 5, and beyond 2.5
    // lie 2, 3, 4.
    const struct
    {
        const char* name;
        std::vector<int> list;
        std::vector<int> expected;
    } cases[] = {
        {"type 0 cut at 2.5", renderer->computeCutAtPosition(0, atDepth(2.5f), eye), {0, 2, 2, 3, 4, 4, 5}},
        {"type 1 cut past all", renderer->computeCutAtPosition(1, atDepth(10), eye), {1, 3}},
        {"types 0 and 1 cut past all", renderer->computeCutAtPosition(std::vector<int>{0, 1}, atDepth(10), eye),
         {0, 1, 2, 3, 4, 5}},
        {"types none cut at 2.5", renderer->computeCutAtPosition(std::vector<int>{}, atDepth(2.5f), eye), {2, 3, 4}},
        {"ids 1 cut at 2.5", renderer->computeCutAtLastRepresentative(std::vector<int>{1}, atDepth(2.5f), eye),
         {1, 2, 3, 4}},
        {"map type 0 cut at 2.5",
         renderer->computeCutAtLastRepresentative(std::map<int, int>{{0, 0}}, atDepth(2.5f), eye, false), {2, 4, 0}},
        {"map type 0 cut at 2.5, take all",
         renderer->computeCutAtLastRepresentative(std::map<int, int>{{0, 0}}, atDepth(2.5f), eye, true),
         {2, 3, 4, 0}},
        {"map types 1 and 0, eye at 6",
         renderer->computeCutAtLastRepresentative(std::map<int, int>{{1, 3}, {0, 4}}, atDepth(3.5f), atDepth(6), false),
         {0, 1, 2, 5, 4, 3}},
        {"take all of type 1", renderer->computeTakeAllInstances(std::map<int, int>{{1, 3}}), {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.list);
    }
}

TEST_F(ProteinRendererCutsGLTest, CullAwayAllButTheseShowsExactlyTheListed)
{
    // In these values, 1 marks an instance that is cut away and 0 one that stays; an empty list
    // cuts everything, on the CPU and in the GPU buffer.
    renderer->cullAwayAllButThese({});
    EXPECT_EQ(std::vector<float>(6, 1.0f), visibilities());
    EXPECT_EQ(std::vector<float>(6, 1.0f), gpuVisibilities());

    // Listed ids get 0 and all others get 1; instance 1 is the only id missing from the cut list,
    // so it alone is cut.
    renderer->cullAwayAllButThese(renderer->computeCutAtPosition(0, atDepth(2.5f), eye));
    EXPECT_EQ((std::vector<float>{0, 1, 0, 0, 0, 0}), gpuVisibilities());
    // Duplicates do no harm, and the out-of-range ids 42 and -1 are skipped.
    renderer->cullAwayAllButThese({3, 3, 0, 42, -1});
    EXPECT_EQ((std::vector<float>{0, 1, 1, 0, 1, 1}), gpuVisibilities());
}

TEST_F(ProteinRendererCutsGLTest, ResetCutUploadsOnlyWhenAsked)
{
    renderer->cullAwayAllButThese({});
    // Instances of the listed types go back to 0 on the CPU, and the others keep their value; with
    // true, the GPU buffer keeps its earlier values.
    renderer->resetCut({0}, true);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 0, 0}), visibilities());
    EXPECT_EQ(std::vector<float>(6, 1.0f), gpuVisibilities());
    // With false, the whole CPU array is written to the GPU, including the type 0 zeros from the
    // previous call.
    renderer->resetCut({1}, false);
    EXPECT_EQ(std::vector<float>(6, 0.0f), gpuVisibilities());
}

TEST_F(ProteinRendererCutsGLTest, CutAtLastRepresentativeHidesUpToTheFarthestRepresentative)
{
    const struct
    {
        const char* name;
        std::vector<int> types;
        QVector3D eye;
        std::vector<float> expected;
    } cases[] = {
        // Representatives 0 (type 0, at 1) and 1 (type 1, at 2): instance 5 at 1.5 goes.
        {"both types from the origin", {0, 1}, QVector3D(), {0, 0, 0, 0, 0, 1}},
        // Representative 4 at distance 1; the origin lies farther, so everything of type 0 up to
        // distance 6 goes.
        {"type 0 from depth 6", {0}, atDepth(6), {1, 0, 1, 0, 0, 1}},
        {"no types", {}, QVector3D(), {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both types are reset to 0 and written to the GPU before each case, so no case sees the
        // cut left by the one before.
        renderer->resetCut({0, 1}, false);
        // Only instances of the listed types are touched, so with no types every value stays 0
        // from the reset.
        renderer->cutAtLastRepresentative(c.types, c.eye);
        EXPECT_EQ(c.expected, visibilities());
        // After each cut, the CPU values and the GPU buffer must agree.
        EXPECT_EQ(c.expected, gpuVisibilities());
    }
}

} // namespace
