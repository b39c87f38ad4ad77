// The skeleton base: the process-wide id sequence, the base frame and defaults, and the triangle
// helpers, over a minimal kind with three fixed vertices.
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/HelixSkeleton.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "modeling/skeletons/PointSkeleton.h"

#include "support/QtPrinters.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A kind that keeps every base operation and answers the abstract ones from three vertices.
class ThreeVertexSkeleton : public Skeleton
{
public:
    // The one string given to the base serves as both the type name and the default name, as the
    // defaults test expects.
    ThreeVertexSkeleton(QVector3D a, QVector3D b, QVector3D c)
        : Skeleton(QStringLiteral("ThreeVertexSkeleton"))
        , vertices{a, b, c}
    {
    }

    // Queries the tests never reach answer with a zero vector, false or -1, so only the base
    // operations carry behaviour.
    QVector3D getRandomPosition(float, ModelingRule*, QVector3D&) override { return QVector3D(); }
    bool getRelativePosition(ModelingRule*, ModelingRuleRelation*, SceneRuleElement*, QVector3D&,
                             QVector3D&) override
    {
        return false;
    }
    QVector3D getClosestPoint(QVector3D) const override { return QVector3D(); }
    int getClosestVertexIndex(QVector3D) const override { return -1; }
    // Both relation calls ignore the vertex index and work over corners 0, 1 and 2, so they reduce
    // to the base triangle builder and placer.
    ModelingRuleRelation* computeRelation(QVector3D p, int) override { return computeTriangleRelation(p, 0, 1, 2); }
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int) override
    {
        return getTrianglePosition(relation, 0, 1, 2);
    }
    void renderLines(QVector<float>&, bool) override {}
    QVector3D getVertex(int index) const override { return vertices[index]; }
    int getVerticesCount() const override { return 3; }

    // Counting calls lets the pose test see which setters trigger a rebuild; the base update is
    // not called from here.
    void update() override { ++updates; }

    QVector3D vertices[3];
    int updates = 0;
};

// A right triangle in the z = 0 plane with A at the origin, B one unit along x and C one unit
// along y, so (B − A) × (C − A) = (0, 0, 1) and triangle distances come out along z.
std::unique_ptr<ThreeVertexSkeleton> unitTriangle()
{
    return std::make_unique<ThreeVertexSkeleton>(QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0));
}

// The counter is process-wide, so the first ids are checked in a fresh process.
TEST(SkeletonIdentity, FirstSkeletonsOfAProcessTakeOneTwoThree)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style re-runs the test binary for the child, so the id sequence starts afresh
    // there; the child exits 0 only if the three skeletons take 1, 2 and 3 and the helix's first
    // segment takes 4, right after its own id.
    EXPECT_EXIT(
        {
            PointSkeleton first;
            LineSkeleton second;
            HelixSkeleton third;
            const bool inOrder = first.getId() == 1 && second.getId() == 2 && third.getId() == 3
                                 && third.getSegments().first()->getId() == 4;
            std::exit(inOrder ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SkeletonIdentity, EverySkeletonAndSegmentTakesTheNextIdAndNoneIsReused)
{
    // Ids are read relative to the first one because earlier tests in the same process have
    // already advanced the sequence.
    int firstId = 0;
    {
        PointSkeleton point;
        firstId = point.getId();
    }
    // The point skeleton is destroyed by now, yet the next id is still one higher: destruction
    // gives no id back.
    LineSkeleton line;
    EXPECT_EQ(line.getId(), firstId + 1);
    HelixSkeleton helix;
    EXPECT_EQ(helix.getId(), firstId + 2);
    ASSERT_EQ(helix.getSegments().size(), 37);
    // The 37 segments take firstId + 3 up to firstId + 39, so the next skeleton lands on firstId +
    // 40.
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(helix.getSegments()[i]->getId(), firstId + 3 + i);
    PointSkeleton after;
    EXPECT_EQ(after.getId(), firstId + 40);
    // A helix rebuilds its segments on every update; the new ones take new ids.
    helix.setPosition(QVector3D(1, 0, 0));
    // The rebuilt segments start after firstId + 40 instead of reusing the range firstId + 3 to
    // firstId + 39.
    EXPECT_EQ(helix.getSegments().first()->getId(), firstId + 41);
}

TEST(SkeletonBase, DefaultsAndFrameOfAKindThatKeepsThem)
{
    auto skeleton = unitTriangle();
    EXPECT_EQ(skeleton->getTypeName(), QStringLiteral("ThreeVertexSkeleton"));
    EXPECT_EQ(skeleton->getName(), QStringLiteral("ThreeVertexSkeleton"));
    // With no rotation the normal is (0, 1, 0), and the expected side is axis × normal: (0, 0, 1)
    // × (0, 1, 0) = (−1, 0, 0).
    EXPECT_EQ(skeleton->getNormal(), QVector3D(0, 1, 0));
    EXPECT_EQ(skeleton->getAxis(), QVector3D(0, 0, 1));
    EXPECT_EQ(skeleton->getSide(), QVector3D(-1, 0, 0));
    EXPECT_EQ(skeleton->getParamsNames(), (QStringList{"param 1", "param 2", "param 3", "param 4"}));
    EXPECT_EQ(skeleton->getParams(), QVector4D(0, 0, 0, 0));
    EXPECT_EQ(skeleton->getPointsStep(), 1);
    EXPECT_EQ(skeleton->getPointsCount(), 3);
    // The base leaves an index as it is and lets any index be occupied, from −1 up to 1000.
    EXPECT_EQ(skeleton->normalizeIndex(-7), -7);
    for (int index : {-1, 0, 5, 1000})
        EXPECT_TRUE(skeleton->occupyVertex(index));
    EXPECT_FALSE(skeleton->isSelected());
    EXPECT_TRUE(skeleton->isVisible());
    // Scaling starts at zero, not one.
    EXPECT_EQ(skeleton->getScaling(), 0.0f);
}

TEST(SkeletonBase, RotationTurnsTheNormalAndSideButNotTheBaseAxis)
{
    auto skeleton = unitTriangle();
    // A quarter turn about z carries (0, 1, 0) to (−1, 0, 0), and the side follows as (0, 0, 1) ×
    // (−1, 0, 0) = (0, −1, 0), while the local normal stays (0, 1, 0).
    skeleton->setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 90));
    EXPECT_NEAR(skeleton->getNormal().distanceToPoint(QVector3D(-1, 0, 0)), 0.0f, 1e-6f);
    EXPECT_EQ(skeleton->getLocalNormal(), QVector3D(0, 1, 0));
    // The axis is not rotated with the skeleton.
    EXPECT_EQ(skeleton->getAxis(), QVector3D(0, 0, 1));
    EXPECT_NEAR(skeleton->getSide().distanceToPoint(QVector3D(0, -1, 0)), 0.0f, 1e-6f);
}

TEST(SkeletonBase, PoseSettersUpdateButSetScaleDoesNot)
{
    auto skeleton = unitTriangle();
    skeleton->setPosition(QVector3D(1, 2, 3));
    skeleton->setRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 30));
    skeleton->setScaling(0.0003f);
    // Each of the three pose setters triggers exactly one update.
    EXPECT_EQ(skeleton->updates, 3);
    EXPECT_EQ(skeleton->getScaling(), 0.0003f);
    // setScale only stores the vector; the update count stays at three.
    skeleton->setScale(QVector3D(2, 3, 4));
    EXPECT_EQ(skeleton->updates, 3);
    EXPECT_EQ(skeleton->getScale(), QVector3D(2, 3, 4));
    EXPECT_EQ(skeleton->getPosition(), QVector3D(1, 2, 3));
}

TEST(SkeletonTriangles, PlacerReachesTheCornersWithUnitParameters)
{
    auto skeleton = unitTriangle();
    const struct
    {
        QVector4D params;
        QVector3D expected;
    } cases[] = {
        {QVector4D(0, 0, 0, 0), QVector3D(0, 0, 0)},
        {QVector4D(1, 0, 0, 0), QVector3D(1, 0, 0)},
        {QVector4D(0, 1, 0, 0), QVector3D(0, 1, 0)},
    };
    // Parameters x and y weight B − A and C − A starting from A, so (1, 0) lands on B and (0, 1)
    // on C.
    for (const auto& c : cases) {
        ModelingRuleRelation relation;
        relation.setParams(c.params);
        EXPECT_EQ(skeleton->getTrianglePosition(&relation, 0, 1, 2), c.expected);
    }
    ModelingRuleRelation lifted;
    // The distance lifts along the face normal, +z for this winding, so 0.5 over the origin is (0,
    // 0, 0.5).
    lifted.setDistance(0.5f);
    EXPECT_EQ(skeleton->getTrianglePosition(&lifted, 0, 1, 2), QVector3D(0, 0, 0.5f));
}

TEST(SkeletonTriangles, BuilderSignsTheDistanceByThePlacersSide)
{
    auto skeleton = unitTriangle();
    const struct
    {
        QVector3D point;
        float distance;
    } cases[] = {
        {QVector3D(0.25f, 0.25f, 0.01f), 0.01f},
        {QVector3D(0.25f, 0.25f, -0.01f), -0.01f},
        {QVector3D(0.25f, 0.25f, 0.0f), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // The builder returns a new relation, which the test owns and frees.
        std::unique_ptr<ModelingRuleRelation> relation(skeleton->computeTriangleRelation(c.point, 0, 1, 2));
        // The distance carries the sign of the side the placer lifts to: z = −0.01 gives −0.01,
        // and a point on the face gives 0.
        EXPECT_NEAR(relation->getDistance(), c.distance, 1e-7f);
        EXPECT_NEAR(relation->getParams().x(), 0.25f, 1e-6f);
        EXPECT_NEAR(relation->getParams().y(), 0.25f, 1e-6f);
        // Triangle relations name no closest vertex.
        EXPECT_EQ(relation->getClosestIndex(), -1);
        // Placing the built relation must land back on the point it was built from.
        EXPECT_NEAR(skeleton->getTrianglePosition(relation.get(), 0, 1, 2).distanceToPoint(c.point), 0.0f, 1e-6f);
    }
}

} // namespace
