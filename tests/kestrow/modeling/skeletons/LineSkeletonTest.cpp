// The line skeleton: defaults and construction, closest points and vertex indices, random
// placement against its geometric contract in all three zones, relative placement with its caps,
// the relation round trip and drawing.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/LineSkeleton.h"

#include "support/QtPrinters.h"
#include "../PlacedElementFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

const int draws = 1000;

// Compares by distance rather than exact equality, since recomputed and rotated ends carry float
// rounding; the default 1e-6 suits coordinates of order 0.1.
bool near(QVector3D a, QVector3D b, float tolerance = 1e-6f)
{
    return a.distanceToPoint(b) <= tolerance;
}

TEST(LineSkeleton, Defaults)
{
    LineSkeleton line;
    EXPECT_EQ(line.getTypeName(), QStringLiteral("LineSkeleton"));
    // A default length of 0.1, centred on the origin along local x, puts the ends at -0.05 and
    // +0.05.
    EXPECT_EQ(line.getStart(), QVector3D(-0.05f, 0, 0));
    EXPECT_EQ(line.getEnd(), QVector3D(0.05f, 0, 0));
    EXPECT_EQ(line.getParams(), QVector4D(0.1f, 0, 0, 0));
    EXPECT_EQ(line.getAxis(), QVector3D(1, 0, 0));
    EXPECT_EQ(line.getNormal(), QVector3D(0, 1, 0));
    EXPECT_EQ(line.getVerticesCount(), 2);
    EXPECT_EQ(line.getParamsNames(),
              (QStringList{"Length", "Start Cap Sharpness", "End Cap Sharpness", "[not-used]"}));
}

TEST(LineSkeleton, TwoPointConstructorKeepsThePointsUntilTheNextUpdate)
{
    // The length is the distance 0.2 and the position is the midpoint, but the ends are kept as
    // given along y rather than rebuilt along local x.
    LineSkeleton line(QVector3D(0, 0, 0), QVector3D(0, 0.2f, 0));
    EXPECT_FLOAT_EQ(line.getParams().x(), 0.2f);
    EXPECT_EQ(line.getPosition(), QVector3D(0, 0.1f, 0));
    EXPECT_EQ(line.getRotation(), QQuaternion());
    EXPECT_EQ(line.getStart(), QVector3D(0, 0, 0));
    EXPECT_EQ(line.getEnd(), QVector3D(0, 0.2f, 0));
    // Any later update rebuilds the ends from position, identity rotation and length along local
    // x, so they move to 0.1 on either side of (0, 0.1, 0) in x.
    line.setPosition(QVector3D(0, 0.1f, 0));
    EXPECT_TRUE(near(line.getStart(), QVector3D(-0.1f, 0.1f, 0)));
    EXPECT_TRUE(near(line.getEnd(), QVector3D(0.1f, 0.1f, 0)));
}

// The Skeleton Settings form edits the length: the line shows it at once, not after a move.
TEST(LineSkeleton, SetParamsMovesTheEndsAtOnce)
{
    LineSkeleton line;
    line.setPosition(QVector3D(0, 0.1f, 0));
    // Only the first three parameters are kept, so the 9 reads back as 0, and a length of 0.4 puts
    // the ends at ±0.2 around the position.
    line.setParams(QVector4D(0.4f, 0.3f, 0.7f, 9));
    EXPECT_EQ(line.getParams(), QVector4D(0.4f, 0.3f, 0.7f, 0));
    EXPECT_TRUE(near(line.getStart(), QVector3D(-0.2f, 0.1f, 0)));
    EXPECT_TRUE(near(line.getEnd(), QVector3D(0.2f, 0.1f, 0)));
}

TEST(LineSkeleton, RotationTurnsTheSegmentAndItsNormal)
{
    LineSkeleton line;
    // A 90° turn about z maps local x to y, so the end (0.05, 0, 0) goes to (0, 0.05, 0) and the
    // normal (0, 1, 0) goes to (-1, 0, 0), while the local normal stays as it was.
    line.setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 90));
    EXPECT_TRUE(near(line.getEnd(), QVector3D(0, 0.05f, 0)));
    EXPECT_TRUE(near(line.getNormal(), QVector3D(-1, 0, 0)));
    EXPECT_EQ(line.getLocalNormal(), QVector3D(0, 1, 0));
}

TEST(LineSkeleton, CustomNormalReplacesTheTurnedNormalOnly)
{
    LineSkeleton line;
    // A custom normal comes back as set, length 2 included, and a zero vector clears it so the
    // turned default returns.
    line.setNormal(QVector3D(0, 0, 2));
    EXPECT_EQ(line.getNormal(), QVector3D(0, 0, 2));
    EXPECT_EQ(line.getLocalNormal(), QVector3D(0, 1, 0));
    line.setNormal(QVector3D());
    EXPECT_EQ(line.getNormal(), QVector3D(0, 1, 0));
}

TEST(LineSkeleton, ClosestPointsAndVertexIndices)
{
    LineSkeleton line;
    // Each case gives a query point, its closest point on the segment, the raw projection t = (p.x
    // + 0.05) / 0.1 from the start, and the nearer end: x = -0.2 gives t = -1.5 and the start, x =
    // 0.15 gives 2.0 and the end, x = -0.03 gives 0.2.
    const struct
    {
        QVector3D p;
        QVector3D clamped;
        float t;
        int vertex;
    } cases[] = {
        {QVector3D(0, 1, 0), QVector3D(0, 0, 0), 0.5f, 1}, // the midpoint ties to the end
        {QVector3D(-0.2f, 0, 0.3f), QVector3D(-0.05f, 0, 0), -1.5f, 0},
        {QVector3D(0.15f, -1, 0), QVector3D(0.05f, 0, 0), 2.0f, 1},
        {QVector3D(-0.03f, 0, 0), QVector3D(-0.03f, 0, 0), 0.2f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        float t = 0.0f;
        // Clamping pins the point to an end while t still reports the raw projection; unclamped,
        // the point is start + 0.1·t along x, so t = -1.5 gives x = -0.2.
        EXPECT_TRUE(near(line.closestPointOnSegment(c.p, t, true), c.clamped));
        EXPECT_NEAR(t, c.t, 1e-5f);
        EXPECT_TRUE(near(line.getClosestPoint(c.p), c.clamped));
        EXPECT_EQ(line.getClosestVertexIndex(c.p), c.vertex);
        EXPECT_TRUE(near(line.closestPointOnSegment(c.p, t, false), QVector3D(-0.05f + 0.1f * c.t, 0, 0)));
        // The direction is the query point minus its clamped closest point, not a unit vector.
        EXPECT_TRUE(near(line.getDirection(c.p), c.p - c.clamped));
    }
}

TEST(LineSkeleton, VertexIndicesAlternateBetweenStartAndEnd)
{
    LineSkeleton line;
    const struct
    {
        int index;
        bool end;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {-1, false}, {-2, false}, {-3, false}};
    // Non-negative indices alternate by parity, even to the start and odd to the end, while every
    // negative index gives the start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(line.getVertex(c.index), c.end ? line.getEnd() : line.getStart());
    }
}

TEST(LineSkeleton, PointAtWalksFromStartToEnd)
{
    LineSkeleton line;
    QVector3D direction;
    // The point is start + 0.25·(end − start) = -0.05 + 0.025, and the direction comes back as the
    // unnormalised end − start of length 0.1.
    EXPECT_TRUE(near(line.pointAt(0.25f, direction), QVector3D(-0.025f, 0, 0)));
    EXPECT_TRUE(near(direction, QVector3D(0.1f, 0, 0)));
}

TEST(LineSkeleton, RelationRoundTripFromEitherEnd)
{
    LineSkeleton line;
    const QVector3D aboveStart(-0.05f, 0.03f, 0);
    // The first relation parameter is the fraction of the length measured from the chosen end:
    // from the end (index 1) the start lies at 1.0, and from the start (index 0) x = 0.02 lies at
    // (0.02 + 0.05) / 0.1 = 0.7.
    std::unique_ptr<ModelingRuleRelation> fromEnd(line.computeRelation(aboveStart, 1));
    EXPECT_FLOAT_EQ(fromEnd->getParams().x(), 1.0f);
    EXPECT_FLOAT_EQ(fromEnd->getDistance(), 0.03f);
    EXPECT_EQ(fromEnd->getClosestIndex(), -1);
    // The round trip holds only when the same end index is passed to both calls.
    EXPECT_TRUE(near(line.getRelationPosition(fromEnd.get(), 1), aboveStart));

    const QVector3D aboveInside(0.02f, 0.01f, 0);
    std::unique_ptr<ModelingRuleRelation> fromStart(line.computeRelation(aboveInside, 0));
    EXPECT_NEAR(fromStart->getParams().x(), 0.7f, 1e-6f);
    EXPECT_TRUE(near(line.getRelationPosition(fromStart.get(), 0), aboveInside));
    // A point straight along the normal needs no turn, so the relation rotation leaves (0, 1, 0)
    // unchanged.
    EXPECT_TRUE(near(fromStart->getRotation().rotatedVector(QVector3D(0, 1, 0)), QVector3D(0, 1, 0)));
}

TEST(LineSkeleton, RelationRotationIsInTheSegmentsFrame)
{
    LineSkeleton line;
    line.setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 90));
    // The point sits at the segment's midpoint along +Z, at right angles to the turned normal (-1,
    // 0, 0).
    const QVector3D beside(0.0f, 0.0f, 0.04f);
    std::unique_ptr<ModelingRuleRelation> relation(line.computeRelation(beside, 0));
    // In world space the turn goes from the normal (-1, 0, 0) to +Z.
    const QVector3D world = (line.getRotation() * relation->getRotation()).rotatedVector(line.getNormal());
    // The result is normalised first, so only the direction of the turned normal is checked.
    EXPECT_TRUE(near(world.normalized(), QVector3D(0, 0, 1), 1e-5f));
}

class LinePlacement : public ::testing::Test
{
protected:
    LinePlacement()
    {
        // A skewed axis and an offset give a pose aligned with no world axis, so the checks below
        // cannot pass only because coordinates happen to separate.
        line.setRotation(QQuaternion::fromAxisAndAngle(QVector3D(1, 2, 3).normalized(), 70));
        line.setPosition(QVector3D(0.1f, 0.2f, -0.1f));
    }

    LineSkeleton line;
    ModelingRule rule{QStringLiteral("a+b"), QStringLiteral("c"), 0};
    // Receives the segment point that each placement call reports as nearest.
    QVector3D closest;
};

TEST_F(LinePlacement, RandomPositionsKeepTheirDistanceAndSideInEveryZone)
{
    // The axis is left unnormalised; only the signs of its dot products are used.
    const QVector3D axis = line.getEnd() - line.getStart();
    const QVector3D normal = line.getNormal();
    for (int side : {0, 1, 2}) {
        SCOPED_TRACE(side);
        // Side 0 must keep each sample on the normal's positive half, side 1 on its negative half,
        // and side 2 is checked on neither.
        rule.setNormalSide(side);
        int zones[3] = {0, 0, 0};
        for (int i = 0; i < draws; ++i) {
            const QVector3D p = line.getRandomPosition(0.03f, &rule, closest);
            // The closest point lies on the segment and is the segment point nearest to p.
            ASSERT_TRUE(near(line.getClosestPoint(closest), closest));
            ASSERT_TRUE(near(line.getClosestPoint(p), closest, 1e-5f));
            // Every sample lies exactly the requested 0.03 from its closest point, which is also
            // the segment point nearest to it.
            ASSERT_NEAR(p.distanceToPoint(closest), 0.03f, 1e-6f);
            const float along = QVector3D::dotProduct(p - closest, normal);
            if (side == 0) {
                ASSERT_GE(along, -1e-6f);
            } else if (side == 1) {
                ASSERT_LE(along, 1e-6f);
            }
            // A closest point equal to the start means a start-cap sample, which may not lie ahead
            // of the start along the axis; the end cap mirrors this, and a sample between the caps
            // must lie square to the axis.
            if (closest == line.getStart()) {
                ++zones[0];
                ASSERT_LE(QVector3D::dotProduct(p - closest, axis), 1e-8f);
            } else if (closest == line.getEnd()) {
                ++zones[2];
                ASSERT_GE(QVector3D::dotProduct(p - closest, axis), -1e-8f);
            } else {
                ++zones[1];
                ASSERT_NEAR(QVector3D::dotProduct(p - closest, axis), 0.0f, 1e-6f);
            }
        }
        // Each of the three zones must get more than 200 of the 1000 draws, so no zone is starved
        // whatever the side.
        for (int zone : zones)
            EXPECT_GT(zone, draws / 5);
    }
}

TEST_F(LinePlacement, RelativePositionsLieAtTheDistanceOutsideTheNeighbour)
{
    ModelingRuleRelation relation;
    relation.setDistance(0.02f);
    relation.setNormalRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 35));
    int placed = 0;
    for (int i = 0; i < draws; ++i) {
        // t runs from -0.2 to 1.2, so neighbours lie before the start, along the segment and
        // beyond the end.
        const float t = -0.2f + 1.4f * i / draws;
        const QVector3D onLine = line.getStart() + (line.getEnd() - line.getStart()) * t;
        // A unit vector in the local y–z plane, turned into world space, so each neighbour sits
        // 0.02 from the segment's infinite line.
        const QVector3D away = line.getRotation().rotatedVector(QVector3D(0, std::cos(i * 0.1f), std::sin(i * 0.1f)));
        PlacedElement element(onLine + away * 0.02f, 0.01f);
        QVector3D position;
        // Calls that report failure are skipped; at least half of the 1000 must succeed.
        if (!line.getRelativePosition(&rule, &relation, &element, position, closest))
            continue;
        ++placed;
        ASSERT_TRUE(near(line.getClosestPoint(closest), closest, 1e-6f));
        ASSERT_NEAR(position.distanceToPoint(closest), 0.02f, 1e-6f);
        // Each placed point keeps the relation distance 0.02 from the segment and stays at least
        // the neighbour radius 0.01 from its centre.
        ASSERT_GE(position.distanceToPoint(element.location), 0.01f);
    }
    EXPECT_GT(placed, draws / 2);
}

TEST(LineSkeleton, RelativeBeyondTheEndWithABluntCapUsesTheEnd)
{
    LineSkeleton line;
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    ModelingRuleRelation relation;
    relation.setDistance(0.02f);
    // The neighbour at x = 0.08 lies beyond the end at 0.05, and with default cap sharpness the
    // end itself becomes the closest point.
    PlacedElement element(QVector3D(0.08f, 0.02f, 0), 0.005f);
    QVector3D position;
    QVector3D closest;
    ASSERT_TRUE(line.getRelativePosition(&rule, &relation, &element, position, closest));
    EXPECT_EQ(closest, line.getEnd());
    EXPECT_NEAR(position.distanceToPoint(line.getEnd()), 0.02f, 1e-6f);
}

TEST(LineSkeleton, RelativeFarBeyondACapFails)
{
    LineSkeleton line;
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    ModelingRuleRelation relation;
    relation.setDistance(0.005f);
    // Half the neighbour's radius exceeds the distance, and it lies well beyond the start.
    PlacedElement element(QVector3D(-0.2f, 0.0f, 0.0f), 0.02f);
    // Preset so that the last check can show that a failed call leaves the output untouched.
    QVector3D position(7, 7, 7);
    QVector3D closest;
    EXPECT_FALSE(line.getRelativePosition(&rule, &relation, &element, position, closest));
    EXPECT_EQ(position, QVector3D(7, 7, 7));
}

TEST(LineSkeleton, SetEndPointsPlacesTheSegmentBetweenThem)
{
    LineSkeleton line;
    // Ends at the origin and (0, 0, 0.3) give length 0.3 and the midpoint (0, 0, 0.15) as
    // position.
    line.setEndPoints(QVector3D(0, 0, 0), QVector3D(0, 0, 0.3f));
    EXPECT_FLOAT_EQ(line.getParams().x(), 0.3f);
    EXPECT_EQ(line.getPosition(), QVector3D(0, 0, 0.15f));
    // The segment lies on the line through the two points.
    EXPECT_NEAR(QVector3D(line.getStart().x(), line.getStart().y(), 0).length(), 0.0f, 1e-6f);
    EXPECT_NEAR(QVector3D(line.getEnd().x(), line.getEnd().y(), 0).length(), 0.0f, 1e-6f);
    EXPECT_NEAR(line.getStart().distanceToPoint(line.getEnd()), 0.3f, 1e-6f);
}

TEST(LineSkeleton, DrawsItsEndsInTheColoursOfItsState)
{
    const QVector4D orange(1, 0.5f, 0, 1);
    const QVector4D grey(0.5f, 0.5f, 0.5f, 1);
    const struct
    {
        const char* name;
        bool selected;
        bool visible;
        QVector4D startColour;
        QVector4D endColour;
        int floatsWithNormals;
    } cases[] = {
        {"selected", true, true, QVector4D(0, 1, 0, 1), QVector4D(1, 0, 0, 1), 6 * 16},
        {"visible", false, true, orange, orange, 6 * 16},
        {"hidden", false, false, grey, grey, 2 * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineSkeleton line;
        line.setSelected(c.selected);
        line.setVisible(c.visible);
        QVector<float> lines;
        line.renderLines(lines, false);
        // Two vertices of 16 floats each: x of the position at offset 0, colour at 4 to 7, the id
        // at 8, so the end colour starts at 16 + 4 = 20.
        ASSERT_EQ(lines.size(), 32);
        EXPECT_EQ(QVector4D(lines[4], lines[5], lines[6], lines[7]), c.startColour);
        EXPECT_EQ(QVector4D(lines[20], lines[21], lines[22], lines[23]), c.endColour);
        EXPECT_EQ(lines[8], float(line.getId()));
        EXPECT_EQ(lines[0], -0.05f);
        lines.clear();
        line.renderLines(lines, true);
        // With normals, a visible line emits six vertices and a hidden one only the two ends.
        EXPECT_EQ(lines.size(), c.floatsWithNormals);
    }
}

} // namespace
