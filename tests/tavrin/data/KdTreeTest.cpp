// The kd-tree's answers against a brute-force cube query. Its "sphere" query is a cube of
// half-side r around the centre, bounds inclusive; the reference below is that cube.

#include "data/MoleculeInstance.h"
#include "data/kdnode.h"
#include "data/kdtree.h"

#include <QList>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

// This is the reference answer. An instance is inside when each of its coordinates lies in [centre
// - w, centre + w], bounds included, where w is the query's fourth component.
QSet<MoleculeInstance*> bruteForceCube(const std::vector<std::unique_ptr<MoleculeInstance>>& instances,
                                       const QVector4D& query)
{
    QSet<MoleculeInstance*> inside;
    for (const auto& instance : instances) {
        bool contained = true;
        for (int axis = 0; axis < 3; ++axis)
            contained = contained && instance->position[axis] >= query[axis] - query.w()
                && instance->position[axis] <= query[axis] + query.w();
        if (contained)
            inside.insert(instance.get());
    }
    return inside;
}

// The fixture owns the instances, and trees receive only raw pointers to them, so the instances
// must outlive every tree built from them.
class KdTreeFixture : public ::testing::Test
{
protected:
    MoleculeInstance* add(QVector3D position)
    {
        instances.push_back(std::make_unique<MoleculeInstance>());
        // Each instance's id is its index in instances.
        instances.back()->instanceId = int(instances.size()) - 1;
        instances.back()->position = position;
        instances.back()->radius = 1.0f;
        return instances.back().get();
    }

    // Pointers come back in insertion order, so mid(0, n) gives the first n instances added.
    QList<MoleculeInstance*> pointers() const
    {
        QList<MoleculeInstance*> list;
        for (const auto& instance : instances)
            list << instance.get();
        return list;
    }

    std::vector<std::unique_ptr<MoleculeInstance>> instances;
};

struct RandomSetCase
{
    const char* name;
    int count;
    // Coordinates are drawn from this many distinct values per axis (0: continuous).
    int distinctValues;
};

// Gives gtest the row's name for its failure messages.
void PrintTo(const RandomSetCase& row, std::ostream* out)
{
    *out << row.name;
}

class KdTreeRandomSets : public KdTreeFixture, public ::testing::WithParamInterface<RandomSetCase>
{
};

} // namespace

TEST_P(KdTreeRandomSets, AnswersEqualBruteForceCubeQuery)
{
    const RandomSetCase& set = GetParam();
    // The seed is derived from count and distinctValues, so every set and all of its queries are
    // the same on each run.
    std::mt19937 engine(unsigned(set.count * 31 + set.distinctValues));
    std::uniform_real_distribution<float> continuous(-10.0f, 10.0f);
    // The std::max keeps the range valid when distinctValues is 0, which is the case where the
    // discrete draw goes unused.
    std::uniform_int_distribution<int> discrete(0, std::max(0, set.distinctValues - 1));
    // With d distinct values, coordinates are the integers 0 to d - 1, which forces many ties, and
    // a single value puts every instance on one point.
    auto coordinate = [&] { return set.distinctValues ? float(discrete(engine)) : continuous(engine); };
    for (int i = 0; i < set.count; ++i)
        add(QVector3D(coordinate(), coordinate(), coordinate()));

    kdtree tree;
    tree.build(pointers());
    // Centres range wider than the coordinates (-12 to 12 against -10 to 10), so some cubes lie
    // partly or wholly outside the set.
    std::uniform_real_distribution<float> centre(-12.0f, 12.0f);
    std::uniform_real_distribution<float> halfSide(0.0f, 8.0f);
    for (int query = 0; query < 300; ++query) {
        QVector4D cube(centre(engine), centre(engine), centre(engine), halfSide(engine));
        // Some queries centred on an instance with integer half-sides put positions on the bounds.
        if (query % 3 == 0) {
            // The cube is centred on instance query % count with a half-side of query % 4. For
            // example, query 0 has half-side 0, so only positions exactly at the centre match.
            cube = QVector4D(instances[size_t(query) % instances.size()]->position, float(query % 4));
        }
        SCOPED_TRACE(::testing::Message() << "query " << query << ": " << cube.x() << " " << cube.y() << " "
                                          << cube.z() << " half-side " << cube.w());
        EXPECT_EQ(bruteForceCube(instances, cube), tree.search(cube));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, KdTreeRandomSets,
    ::testing::Values(RandomSetCase{"single", 1, 0}, RandomSetCase{"two", 2, 0}, RandomSetCase{"three", 3, 0},
                      RandomSetCase{"small", 17, 0}, RandomSetCase{"medium", 500, 0},
                      RandomSetCase{"large", 5000, 0}, RandomSetCase{"many equal coordinates", 400, 3},
                      RandomSetCase{"all on one point", 50, 1}, RandomSetCase{"grid with repeats", 2000, 6}),
    [](const ::testing::TestParamInfo<RandomSetCase>& info) {
        // Test names may hold only letters, digits and underscores, so "many equal coordinates"
        // becomes "many_equal_coordinates".
        std::string name = info.param.name;
        for (char& character : name)
            if (!std::isalnum(static_cast<unsigned char>(character)))
                character = '_';
        return name;
    });

TEST_F(KdTreeFixture, SingleInstanceIsReported)
{
    MoleculeInstance* only = add({1, 2, 3});
    kdtree tree;
    tree.build(pointers());
    EXPECT_EQ(QSet<MoleculeInstance*>{only}, tree.search({1, 2, 3, 0.5f}));
    // A half-side of 0 still reports the instance lying exactly at the centre.
    EXPECT_EQ(QSet<MoleculeInstance*>{only}, tree.search({1, 2, 3, 0}));
    EXPECT_TRUE(tree.search({5, 2, 3, 0.5f}).isEmpty());
}

TEST_F(KdTreeFixture, TwoInstancesGiveAFittedRootWithALeafOnEachSide)
{
    MoleculeInstance* first = add({0, 0, 0});
    MoleculeInstance* second = add({2, 1, -1});
    kdtree tree;
    tree.build(pointers());
    kdnode* root = tree.getRoot();
    ASSERT_NE(nullptr, root);
    // The root holds both instances, and each child holds one.
    EXPECT_EQ((QSet<MoleculeInstance*>{first, second}), root->getInstances());
    ASSERT_NE(nullptr, root->getLeft());
    ASSERT_NE(nullptr, root->getRight());
    EXPECT_EQ(QSet<MoleculeInstance*>{first}, root->getLeft()->getInstances());
    EXPECT_EQ(QSet<MoleculeInstance*>{second}, root->getRight()->getInstances());
    EXPECT_EQ(nullptr, root->getLeft()->getLeft());
    // The cube from -0.5 to 2.5 on x, -1 to 2 on y and -2 to 1 on z covers both points.
    EXPECT_EQ((QSet<MoleculeInstance*>{first, second}), tree.search({1, 0.5f, -0.5f, 1.5f}));
    EXPECT_EQ(QSet<MoleculeInstance*>{second}, tree.search({2, 1, -1, 0.1f}));
}

TEST_F(KdTreeFixture, DepthOfFreshTreesAndAfterASmallerRebuild)
{
    for (int i = 0; i < 4; ++i)
        add({float(i), float(-i), float(i * i)});
    // A fresh tree has depth 0 for one instance, 1 for two, and 2 for three or four.
    const int expectedDepths[] = {0, 1, 2, 2};
    for (int count = 1; count <= 4; ++count) {
        SCOPED_TRACE(count);
        kdtree tree;
        tree.build(pointers().mid(0, count));
        EXPECT_EQ(expectedDepths[count - 1], tree.getDepth());
    }
    kdtree tree;
    tree.build(pointers());
    // Rebuilding from four instances down to one leaves the depth at 2, not the 0 a fresh
    // one-instance tree reports.
    tree.build(pointers().mid(0, 1));
    EXPECT_EQ(2, tree.getDepth());
}

// The query region is a cube, not a ball: a position near the cube's corner is reported although
// it is farther than r from the centre.
TEST_F(KdTreeFixture, QueryIsACubeOfHalfSideR)
{
    // Each coordinate, 0.9, is within 1 of the centre, though the distance is about 1.56. The 1.1
    // instance lies outside on x.
    MoleculeInstance* corner = add({0.9f, 0.9f, 0.9f});
    add({1.1f, 0, 0});
    add({-5, -5, -5});
    kdtree tree;
    tree.build(pointers());
    EXPECT_EQ(QSet<MoleculeInstance*>{corner}, tree.search({0, 0, 0, 1.0f}));
}

TEST_F(KdTreeFixture, EqualCoordinatesOnTheSplitAxisAreAllReported)
{
    QSet<MoleculeInstance*> all;
    // All nine instances share x = 3, and y alternates between 0 and 1. The cube spans y from -0.5
    // to 1.5, so every one is reported.
    for (int i = 0; i < 9; ++i)
        all.insert(add({3, float(i % 2), 0}));
    kdtree tree;
    tree.build(pointers());
    EXPECT_EQ(all, tree.search({3, 0.5f, 0, 1}));
}

TEST_F(KdTreeFixture, EmptyTreesAndEmptyCubesReportNothing)
{
    kdtree neverBuilt;
    EXPECT_TRUE(neverBuilt.search({0, 0, 0, 100}).isEmpty());
    // A tree that was never built has no root, and its search returns an empty set.
    EXPECT_EQ(nullptr, neverBuilt.getRoot());
    kdtree builtEmpty;
    builtEmpty.build({});
    EXPECT_TRUE(builtEmpty.search({0, 0, 0, 100}).isEmpty());

    add({0, 0, 0});
    add({1, 1, 1});
    kdtree tree;
    tree.build(pointers());
    // The cube at 10 reaches down only to 9, far from both points.
    EXPECT_TRUE(tree.search({10, 10, 10, 1}).isEmpty());
}

TEST_F(KdTreeFixture, CopiesShareNodesThatOutliveTheOriginal)
{
    MoleculeInstance* instance = add({1, 1, 1});
    add({4, 4, 4});
    kdtree copy;
    {
        kdtree original;
        original.build(pointers());
        // Assignment shares the original's root node rather than building a new one.
        copy = original;
        EXPECT_EQ(original.getRoot(), copy.getRoot());
        kdtree rebuilt(original);
        // Rebuilding a copy-constructed tree gives it a new root and leaves the assigned copy's
        // root as it was.
        rebuilt.build(pointers().mid(0, 1));
        EXPECT_NE(rebuilt.getRoot(), copy.getRoot());
    }
    // The copy still answers, and reports depth 1 for two instances, after the original is
    // destroyed.
    EXPECT_EQ(QSet<MoleculeInstance*>{instance}, copy.search({1, 1, 1, 0.5f}));
    EXPECT_EQ(1, copy.getDepth());
}
