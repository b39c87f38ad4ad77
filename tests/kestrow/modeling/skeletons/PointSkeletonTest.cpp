// The point skeleton: its defaults, both random placement modes against their geometric contract,
// the relative turn away from a neighbour, the relation round trip and its drawing.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/PointSkeleton.h"

#include "support/QtPrinters.h"
#include "../PlacedElementFixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Samples for each statistical check; the bounds below are loose enough for this many draws.
const int draws = 1000;

class PointPlacement : public ::testing::Test
{
protected:
    PointPlacement()
    {
        // Placing the point away from the origin shows that directions and distances are measured
        // from the point itself.
        skeleton.setPosition(QVector3D(0.2f, -0.1f, 0.3f));
        // One relation, distance 0.02 and standard deviation 0.004, which sets the uniform-mode
        // band of 0.016 to 0.024 checked below.
        relation->setDistance(0.02f);
        relation->setStandardDeviation(0.004f);
        rule.addRelation(relation);
    }

    PointSkeleton skeleton;
    ModelingRule rule{QStringLiteral("a+b"), QStringLiteral("c"), 0};
    // Owned by the rule.
    ModelingRuleRelation* relation = new ModelingRuleRelation();
    // Receives each draw's anchor point, which for a point skeleton is its position.
    QVector3D closest;
};

TEST(PointSkeleton, Defaults)
{
    PointSkeleton skeleton;
    EXPECT_EQ(skeleton.getTypeName(), QStringLiteral("PointSkeleton"));
    EXPECT_EQ(skeleton.getParams(), QVector4D(0.01f, 0, 0, 0));
    EXPECT_EQ(skeleton.getParamsNames(), (QStringList{"param 1", "param 2", "param 3", "param 4"}));
    EXPECT_EQ(skeleton.getVerticesCount(), 1);
    skeleton.setPosition(QVector3D(1, 2, 3));
    // The closest vertex index is −1 although getVerticesCount reports 1, while the closest point
    // and any vertex index both give the position.
    EXPECT_EQ(skeleton.getClosestVertexIndex(QVector3D(5, 5, 5)), -1);
    EXPECT_EQ(skeleton.getClosestPoint(QVector3D(5, 5, 5)), QVector3D(1, 2, 3));
    EXPECT_EQ(skeleton.getVertex(17), QVector3D(1, 2, 3));
    // The direction runs from the position to the given point: (2, 2, 3) − (1, 2, 3) = (1, 0, 0).
    EXPECT_EQ(skeleton.getDirection(QVector3D(2, 2, 3)), QVector3D(1, 0, 0));
    // Any four values are stored as given, and changing the params does not move the skeleton.
    skeleton.setParams(QVector4D(5, 6, 7, 8));
    EXPECT_EQ(skeleton.getParams(), QVector4D(5, 6, 7, 8));
    EXPECT_EQ(skeleton.getPosition(), QVector3D(1, 2, 3));
}

TEST_F(PointPlacement, NormalModeLiesAtTheDistanceOnTheChosenSide)
{
    // Distribution 1 places each draw exactly at the requested distance, here 0.05; the rotation
    // tilts the normal off the axes so the side check is not a plain y test.
    rule.setDistanceDistribution(1);
    skeleton.setRotation(QQuaternion::fromAxisAndAngle(1, 0, 1, 50));
    const QVector3D normal = skeleton.getNormal();
    for (int side : {0, 1, 2}) {
        SCOPED_TRACE(side);
        rule.setNormalSide(side);
        int above = 0;
        for (int i = 0; i < draws; ++i) {
            const QVector3D p = skeleton.getRandomPosition(0.05f, &rule, closest);
            ASSERT_EQ(closest, skeleton.getPosition());
            ASSERT_NEAR(p.distanceToPoint(skeleton.getPosition()), 0.05f, 1e-6f);
            const float along = QVector3D::dotProduct(p - skeleton.getPosition(), normal);
            if (side == 0) {
                // Side 0 keeps draws on the normal's side and side 1 on the other; the 1e-7
                // margins admit points lying on the plane.
                ASSERT_GE(along, -1e-7f);
            } else if (side == 1) {
                ASSERT_LE(along, 1e-7f);
            }
            above += along > 0.0f ? 1 : 0;
        }
        if (side == 2) {
            // Side 2 uses both sides, so between a quarter and three quarters of the draws land
            // above.
            EXPECT_GT(above, draws / 4);
            EXPECT_LT(above, 3 * draws / 4);
        }
    }
}

TEST_F(PointPlacement, UniformModeStaysWithinTheFirstRelationsSpread)
{
    // Distribution 0 ignores the 5.0 passed in and takes its distance from the first relation,
    // giving 0.02 ± 0.004 for every side.
    rule.setDistanceDistribution(0);
    for (int side : {0, 1, 2}) {
        rule.setNormalSide(side);
        float nearest = 1.0f;
        float farthest = 0.0f;
        for (int i = 0; i < draws; ++i) {
            const QVector3D p = skeleton.getRandomPosition(5.0f, &rule, closest);
            const float distance = p.distanceToPoint(skeleton.getPosition());
            ASSERT_GE(distance, 0.016f - 1e-6f);
            ASSERT_LE(distance, 0.024f + 1e-6f);
            nearest = std::min(nearest, distance);
            farthest = std::max(farthest, distance);
        }
        // The draws fill the band rather than sit on its middle.
        EXPECT_LT(nearest, 0.017f);
        EXPECT_GT(farthest, 0.023f);
    }
}

// The directions of the uniform mode spread evenly around the point, wherever it is: measured from
// the world origin instead, a point away from it sent every child towards the origin.
TEST_F(PointPlacement, UniformModeDirectionsSpreadEvenlyAroundThePoint)
{
    rule.setDistanceDistribution(0);
    // Three positions, one of them the origin itself, which checks that no direction is biased
    // towards it.
    for (const QVector3D at : {QVector3D(0.2f, -0.1f, 0.3f), QVector3D(5.0f, 0.0f, 0.0f), QVector3D(0, 0, 0)}) {
        SCOPED_TRACE(::testing::PrintToString(at));
        skeleton.setPosition(at);
        QVector3D sum;
        int positiveX = 0;
        for (int i = 0; i < draws; ++i) {
            const QVector3D direction = (skeleton.getRandomPosition(5.0f, &rule, closest) - at).normalized();
            sum += direction;
            positiveX += direction.x() > 0.0f ? 1 : 0;
        }
        // The mean of 1000 unit vectors drawn evenly has a length of about 0.03.
        EXPECT_LT((sum / float(draws)).length(), 0.1f);
        // Each sign of x takes between 40% and 60% of the draws.
        EXPECT_GT(positiveX, draws * 2 / 5);
        EXPECT_LT(positiveX, draws * 3 / 5);
    }
}

TEST_F(PointPlacement, UniformModeKeepsAMinimumSpread)
{
    rule.setDistanceDistribution(0);
    // A standard deviation of zero still lets distances vary, but only within 5e-5 of 0.02.
    relation->setStandardDeviation(0.0f);
    for (int i = 0; i < draws; ++i) {
        const float distance = skeleton.getRandomPosition(5.0f, &rule, closest).distanceToPoint(skeleton.getPosition());
        ASSERT_NEAR(distance, 0.02f, 5e-5f + 1e-7f);
    }
}

TEST_F(PointPlacement, UniformModeWithoutRelationsUsesTheEnginesFallbackDistance)
{
    // A rule with no relations gives distance 0.05, not the 5.0 passed in.
    ModelingRule empty(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    empty.setDistanceDistribution(0);
    const float distance = skeleton.getRandomPosition(5.0f, &empty, closest).distanceToPoint(skeleton.getPosition());
    EXPECT_NEAR(distance, 0.05f, 5e-5f + 1e-7f);
}

TEST_F(PointPlacement, SkeletonsOfTheSameKindDrawTheSameSequence)
{
    // Two fresh skeletons return equal positions draw by draw, so the sequence depends on the
    // kind, not the instance.
    rule.setDistanceDistribution(0);
    PointSkeleton first;
    PointSkeleton second;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(first.getRandomPosition(0.0f, &rule, closest), second.getRandomPosition(0.0f, &rule, closest));
}

TEST_F(PointPlacement, RelativeWithoutRadiusTakesTheFirstCandidate)
{
    // The relation tilts the candidate 40° about X before it is turned towards the element.
    relation->setNormalRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 40));
    PlacedElement element(QVector3D(0.2f, -0.1f, 0.35f));
    QVector3D position;
    ASSERT_TRUE(skeleton.getRelativePosition(&rule, relation, &element, position, closest));
    EXPECT_EQ(closest, skeleton.getPosition());
    const QQuaternion towards = QQuaternion::rotationTo(QVector3D(0, 1, 0), element.location - skeleton.getPosition());
    // The expected point takes +Y, applies the relation's rotation, turns +Y onto the direction
    // towards the element and scales by the distance 0.02; a neighbour with no radius cannot block
    // it, so this first candidate is the answer.
    const QVector3D expected = skeleton.getPosition()
                               + 0.02f * towards.rotatedVector(relation->getNormalRotation().rotatedVector(QVector3D(0, 1, 0)));
    EXPECT_TRUE(qFuzzyCompare(position, expected));
}

TEST_F(PointPlacement, RelativeTurnsAwayFromTheNeighboursSphere)
{
    // A small turn first lands inside the neighbour's sphere; the turn widens until it is clear.
    relation->setNormalRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 5));
    // The second argument, 0.005, is the neighbour's radius, as the 1.2 × 0.005 check below reads
    // it.
    PlacedElement element(skeleton.getPosition() + QVector3D(0, 0, 0.02f), 0.005f);
    QVector3D position;
    ASSERT_TRUE(skeleton.getRelativePosition(&rule, relation, &element, position, closest));
    // However wide the turn, the point stays at the relation distance from the skeleton.
    EXPECT_NEAR(position.distanceToPoint(skeleton.getPosition()), 0.02f, 1e-6f);
    EXPECT_GT(position.distanceToPoint(element.location), 1.2f * 0.005f);
}

TEST_F(PointPlacement, RelativeOnTheNeighboursCentreStaysFinite)
{
    // The first candidate lands exactly on the neighbour: no widening factor can be computed.
    PlacedElement element(skeleton.getPosition() + QVector3D(0, 0.02f, 0), 0.005f);
    QVector3D position;
    ASSERT_TRUE(skeleton.getRelativePosition(&rule, relation, &element, position, closest));
    EXPECT_TRUE(std::isfinite(position.x()) && std::isfinite(position.y()) && std::isfinite(position.z()));
}

TEST(PointSkeleton, RelationRoundTripWhileTheNormalIsUp)
{
    PointSkeleton skeleton;
    skeleton.setPosition(QVector3D(1, 1, 1));
    const QVector3D points[] = {QVector3D(1.3f, 1.4f, 1), QVector3D(1, 0.5f, 1.2f), QVector3D(0.9f, 1, 1)};
    for (const QVector3D& p : points) {
        // The caller owns the returned relation, so unique_ptr frees it.
        std::unique_ptr<ModelingRuleRelation> relation(skeleton.computeRelation(p, 3));
        // A point relation keeps no closest index and zero params; only the distance is stored.
        EXPECT_EQ(relation->getClosestIndex(), -1);
        EXPECT_EQ(relation->getParams(), QVector4D());
        EXPECT_NEAR(relation->getDistance(), p.distanceToPoint(QVector3D(1, 1, 1)), 1e-6f);
        // With the default upward normal the stored relation rebuilds each point to within 1e-5.
        EXPECT_NEAR(skeleton.getRelationPosition(relation.get(), 0).distanceToPoint(p), 0.0f, 1e-5f);
    }
}

TEST(PointSkeleton, DrawsACrossInTheColourOfItsState)
{
    const struct
    {
        const char* name;
        bool selected;
        bool visible;
        QVector4D colour;
        bool ownId;
    } cases[] = {
        {"selected", true, true, QVector4D(1, 0, 0, 1), false},
        {"visible", false, true, QVector4D(1, 0.5f, 0, 1), true},
        {"hidden", false, false, QVector4D(0.5f, 0.5f, 0.5f, 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointSkeleton skeleton;
        skeleton.setSelected(c.selected);
        skeleton.setVisible(c.visible);
        QVector<float> lines;
        skeleton.renderLines(lines, false);
        // Six line vertices are three axis segments with two ends each, in records of 16 floats.
        ASSERT_EQ(lines.size(), 6 * 16);
        // Floats 4 to 7 of the first record hold the colour for the state.
        EXPECT_EQ(QVector4D(lines[4], lines[5], lines[6], lines[7]), c.colour);
        // Float 8 holds the id, or −1 when selected.
        EXPECT_EQ(lines[8], c.ownId ? float(skeleton.getId()) : -1.0f);
        // The cross reaches 0.001 from the centre along each axis.
        EXPECT_FLOAT_EQ(lines[0], -0.001f);
        // A second call appends eight more vertices to the same buffer rather than clearing it,
        // giving 14 records.
        skeleton.renderLines(lines, true);
        ASSERT_EQ(lines.size(), 14 * 16);
        // The last vertex's y is 0.01, the default params x.
        EXPECT_FLOAT_EQ(lines[13 * 16 + 1], 0.01f);
    }
}

} // namespace
