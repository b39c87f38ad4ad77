// The chain skeletons: the helix geometry, the walk along a chain across rule applications, the
// poly-line through given points or the backbone point file, and the empty chain a missing or
// unusable file leaves.
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/HelixSkeleton.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"

#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"
#include "../PlacedElementFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Number of random draws in the helix sampling test, and the cap on walks in the walk test so that
// a walk that never ends still stops the loop.
const int draws = 1000;

// Compares by the distance between the points rather than per component, so the tolerance bounds
// the whole offset; 1e-6 by default.
bool near(QVector3D a, QVector3D b, float tolerance = 1e-6f)
{
    return a.distanceToPoint(b) <= tolerance;
}

// A relation whose walk step is 0.75 x 0.01 and whose turn is the given angle about X.
std::unique_ptr<ModelingRuleRelation> walkRelation(float degrees, float distance = 0.02f)
{
    auto relation = std::make_unique<ModelingRuleRelation>();
    // Each walk advances the walked length by 0.75 times this x, so 0.01 gives 0.0075 per walk, as
    // the lengths 0.0075 and 0.015 after one and two walks show below.
    relation->setTranslation(QVector4D(0.01f, 0.0f, 0.0f, 0.0f));
    // Each placed position lies this far from its closest chain point.
    relation->setDistance(distance);
    // Each walk adds this angle to the walk angle, which wraps at 360: two walks of 200 give 400,
    // read back as 40.
    relation->setRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, degrees));
    return relation;
}

// Walks once along the chain; fails the test when the walk finds no position.
void walk(LineBasedSkeleton& chain, ModelingRuleRelation& relation, QVector3D& position, QVector3D& closest)
{
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 4);
    PlacedElement element(QVector3D(0, 0, 0));
    // ASSERT_TRUE only returns from this helper; the calling test goes on, with position and
    // closest left as they were.
    ASSERT_TRUE(chain.getRelativePosition(&rule, &relation, &element, position, closest));
}

// ---------------------------------------------------------------------------------------------
// Helix

TEST(HelixSkeleton, DefaultHelixHasThirtyEightPointsAndThirtySevenSegments)
{
    HelixSkeleton helix;
    EXPECT_EQ(helix.getTypeName(), QStringLiteral("HelixSkeleton"));
    // 38 points joined pairwise give 37 segments, and the vertex count follows the points.
    ASSERT_EQ(helix.getHelixPoints().size(), 38);
    ASSERT_EQ(helix.getSegments().size(), 37);
    EXPECT_EQ(helix.getVerticesCount(), 38);
    // The helix starts at radius 0.01 on +X around the Y axis and climbs to 0.148 at its last
    // point.
    EXPECT_TRUE(near(helix.getHelixPoints().first(), QVector3D(0.01f, 0, 0)));
    EXPECT_NEAR(helix.getHelixPoints().last().y(), 0.148f, 1e-6f);
    EXPECT_EQ(helix.getParams(), QVector4D(0, 0, 0, 0));
    // setParams is ignored: the params stay zero and the points are not rebuilt.
    helix.setParams(QVector4D(1, 2, 3, 4));
    EXPECT_EQ(helix.getParams(), QVector4D(0, 0, 0, 0));
    EXPECT_EQ(helix.getHelixPoints().size(), 38);
    const QString unused = QStringLiteral("[not-used]");
    EXPECT_EQ(helix.getParamsNames(), (QStringList{unused, unused, unused, unused}));
    EXPECT_EQ(helix.getNormal(), QVector3D(0, 1, 0));
    // Though it counts 38 vertices, the helix hands out none by index: getVertex gives the origin,
    // normalizeIndex -1 and occupyVertex false.
    EXPECT_EQ(helix.getVertex(5), QVector3D(0, 0, 0));
    EXPECT_EQ(helix.normalizeIndex(5), -1);
    EXPECT_FALSE(helix.occupyVertex(5));
}

TEST(HelixSkeleton, FollowsItsPoseWithOutwardNormals)
{
    HelixSkeleton helix;
    // Moving the helix moves every point, and the segments are rebuilt with it, 37 again.
    helix.setPosition(QVector3D(1, 2, 3));
    ASSERT_EQ(helix.getSegments().size(), 37);
    EXPECT_TRUE(near(helix.getHelixPoints().first(), QVector3D(1.01f, 2, 3)));
    // A 90 degree turn about X leaves the first point, which lies on the X line through the
    // position, where it was, but carries the Y axis onto +Z.
    helix.setRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 90));
    ASSERT_EQ(helix.getSegments().size(), 37);
    EXPECT_TRUE(near(helix.getHelixPoints().first(), QVector3D(1.01f, 2, 3)));
    // The helix axis now runs along +Z through (1, 2, 3).
    EXPECT_NEAR(helix.getHelixPoints().last().z(), 3.148f, 1e-5f);
    const QList<QVector3D>& points = helix.getHelixPoints();
    for (int j = 0; j < helix.getSegments().size(); ++j) {
        SCOPED_TRACE(j);
        const LineSkeleton* segment = helix.getSegments()[j];
        EXPECT_TRUE(near(segment->getStart(), points[j], 1e-5f));
        EXPECT_TRUE(near(segment->getEnd(), points[j + 1], 1e-5f));
        const QVector3D middle = (points[j] + points[j + 1]) * 0.5f - QVector3D(1, 2, 3);
        // Measured from the axis through (1, 2, 3), dropping z, the axis direction after the turn,
        // leaves the radial part, which each segment normal must match.
        const QVector3D outward(middle.x(), middle.y(), 0);
        EXPECT_NEAR(QVector3D::dotProduct(segment->getNormal().normalized(), outward.normalized()), 1.0f, 1e-5f);
    }
}

TEST(HelixSkeleton, SegmentsJoinThePointsWithOutwardNormals)
{
    HelixSkeleton helix;
    const QList<QVector3D>& points = helix.getHelixPoints();
    for (int j = 0; j < helix.getSegments().size(); ++j) {
        SCOPED_TRACE(j);
        const LineSkeleton* segment = helix.getSegments()[j];
        EXPECT_TRUE(near(segment->getStart(), points[j]));
        EXPECT_TRUE(near(segment->getEnd(), points[j + 1]));
        const QVector3D middle = (points[j] + points[j + 1]) * 0.5f;
        // Unturned, the axis is Y through the origin, so the outward direction is the middle's x
        // and z.
        const QVector3D outward(middle.x(), 0, middle.z());
        EXPECT_NEAR(QVector3D::dotProduct(segment->getNormal().normalized(), outward.normalized()), 1.0f, 1e-5f);
    }
}

TEST(HelixSkeleton, RandomPositionsLieAtTheDistanceFromTheChain)
{
    HelixSkeleton helix;
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    for (int i = 0; i < draws; ++i) {
        QVector3D closest;
        // Each draw must lie 0.004 from its closest point, and that point must lie on the helix.
        const QVector3D p = helix.getRandomPosition(0.004f, &rule, closest);
        ASSERT_NEAR(p.distanceToPoint(closest), 0.004f, 1e-6f);
        ASSERT_TRUE(near(helix.getClosestPoint(closest), closest, 1e-6f));
        // On side 0 of a segment that the closest point lies on.
        bool onChosenSide = false;
        // A closest point at a joint belongs to two segments, so the draw passes if any segment
        // holding it has the draw on its normal's side, within 1e-6.
        for (const LineSkeleton* segment : helix.getSegments()) {
            if (near(segment->getClosestPoint(closest), closest, 1e-6f)
                && QVector3D::dotProduct(p - closest, segment->getNormal()) >= -1e-6f)
                onChosenSide = true;
        }
        ASSERT_TRUE(onChosenSide) << i;
    }
}

TEST(HelixSkeleton, ClosestVertexIndexIsThatOfTheNearestSegment)
{
    HelixSkeleton helix;
    // Just off the end of segment 3, which is also the start of segment 4.
    const QVector3D joint = helix.getSegments()[3]->getEnd() + QVector3D(0.0001f, 0, 0);
    const int index = helix.getClosestVertexIndex(joint);
    // Either segment may win; the index is checked only to be 0 or 1, which are the segment's own
    // start and end, not a helix point index.
    EXPECT_TRUE(index == 0 || index == 1) << index;
}

TEST(HelixSkeleton, NormalAtJointsBeyondTheChainIsHeldToItsEnds)
{
    HelixSkeleton helix;
    // A tiny sphere on the helix axis, 0.05 up, about 0.01 from the chain; the normal follows the
    // index alone.
    const QVector4D sphere(0, 0.05f, 0, 0.001f);
    EXPECT_EQ(helix.getNormalAt(0, sphere, nullptr), helix.getSegments().first()->getNormal());
    // Joint indices from 37 up are held to the last segment's normal, negative ones to the
    // first's.
    for (int index : {37, 38, 39, 1000})
        EXPECT_EQ(helix.getNormalAt(index, sphere, nullptr), helix.getSegments().last()->getNormal()) << index;
    for (int index : {-1, -2})
        EXPECT_EQ(helix.getNormalAt(index, sphere, nullptr), helix.getSegments().first()->getNormal()) << index;
}

TEST(HelixSkeleton, NormalAtAJointBlendsItsTwoSegments)
{
    HelixSkeleton helix;
    const LineSkeleton* before = helix.getSegments()[4];
    const LineSkeleton* after = helix.getSegments()[5];
    // Equally far from both: the normalised mean.
    const QVector4D onJoint(before->getEnd(), -1.0f);
    const QVector3D mean = ((before->getNormal() + after->getNormal()) * 0.5f).normalized();
    EXPECT_TRUE(near(helix.getNormalAt(5, onJoint, nullptr), mean));
    // On the second segment: each normal is weighted by its own segment's distance, so the farther
    // first segment takes the whole weight.
    const QVector3D onAfter = after->getStart() + (after->getEnd() - after->getStart()) * 0.5f;
    // The sphere's centre lies on segment 5, at distance 0, so segment 5's normal gets weight 0
    // and segment 4's normal comes back alone.
    EXPECT_TRUE(near(helix.getNormalAt(5, QVector4D(onAfter, 0.001f), nullptr), before->getNormal(), 1e-5f));
}

TEST(HelixSkeleton, WalkRestartsWithEveryRuleApplication)
{
    HelixSkeleton helix;
    auto relation = walkRelation(200.0f);
    QVector3D position;
    QVector3D closest;
    // Before any walk the direction is +Z, whatever point is asked.
    EXPECT_EQ(helix.getDirection(QVector3D()), QVector3D(0, 0, 1));
    // The walk state carries from one getRelativePosition to the next until the next prepareRules.
    helix.prepareRules();
    walk(helix, *relation, position, closest);
    // The first walk is placed at length 0, on segment 0 at the first point; the length only then
    // advances, to 0.0075.
    EXPECT_EQ(helix.getCurrentSegment(), 0);
    EXPECT_TRUE(near(closest, helix.getHelixPoints().first(), 1e-5f));
    EXPECT_NEAR(position.distanceToPoint(closest), 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(helix.getWalkAngle(), 200.0f);
    walk(helix, *relation, position, closest);
    EXPECT_NEAR(helix.getWalkAngle(), 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(helix.getWalkedLength(), 0.015f);
    // After finishRules and a new prepareRules, both counters read zero again.
    helix.finishRules();
    // A new application starts again at the helix's first point, so re-applying a rule places
    // the same run instead of nothing.
    helix.prepareRules();
    EXPECT_EQ(helix.getWalkedLength(), 0.0f);
    EXPECT_EQ(helix.getWalkAngle(), 0.0f);
    walk(helix, *relation, position, closest);
    EXPECT_TRUE(near(closest, helix.getHelixPoints().first(), 1e-5f));
    EXPECT_FLOAT_EQ(helix.getWalkedLength(), 0.0075f);
    EXPECT_FLOAT_EQ(helix.getWalkAngle(), 200.0f);
}

TEST(HelixSkeleton, WalkPositionsStayAtTheDistanceUntilTheChainEnds)
{
    HelixSkeleton helix;
    // A 0.0075 step at a 0.005 distance; the 36 degree turn brings the angle round once every ten
    // walks.
    auto relation = walkRelation(36.0f, 0.005f);
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 4);
    PlacedElement element(QVector3D(0, 0, 0));
    int walks = 0;
    QVector3D position;
    QVector3D closest;
    // getRelativePosition runs before the cap is checked, so the loop ends when the walk passes
    // the chain's end or after draws walks.
    while (helix.getRelativePosition(&rule, relation.get(), &element, position, closest) && walks < draws) {
        ++walks;
        ASSERT_NEAR(position.distanceToPoint(closest), 0.005f, 1e-6f);
    }
    // 0.0075 per walk along the whole chain.
    EXPECT_GT(helix.getTotalLength(), 0.2f);
    // Walks fall every 0.0075 from length 0 to the end, so their count is the total length over
    // 0.0075, give or take one at the end.
    EXPECT_NEAR(walks, helix.getTotalLength() / 0.0075f, 1.5f);
    // Once past the end the walk stays finished until the next prepareRules.
    EXPECT_FALSE(helix.getRelativePosition(&rule, relation.get(), &element, position, closest));
}

TEST(HelixSkeleton, DrawsItsSegmentsAndWhenSelectedItsJointNormals)
{
    HelixSkeleton helix;
    QVector<float> lines;
    // Each vertex takes 16 floats; unselected, each of the 37 segments draws 6 vertices.
    helix.renderLines(lines, true);
    EXPECT_EQ(lines.size(), 37 * 6 * 16);
    helix.setSelected(true);
    lines.clear();
    // Selected and asked for normals, each segment adds 2 more vertices.
    helix.renderLines(lines, true);
    EXPECT_EQ(lines.size(), 37 * 8 * 16);
    EXPECT_TRUE(helix.getSegments().first()->isSelected());
    lines.clear();
    // Without the normals flag a selected helix draws as many floats as an unselected one.
    helix.renderLines(lines, false);
    EXPECT_EQ(lines.size(), 37 * 6 * 16);
}

// ---------------------------------------------------------------------------------------------
// Poly-line through given points

TEST(PolyLineSkeleton, ThreePointsMakeTwoSegmentsAlongThem)
{
    const QList<QVector3D> points = {QVector3D(0, 0, 0), QVector3D(0.1f, 0, 0), QVector3D(0.1f, 0.1f, 0.05f)};
    PolyLineSkeleton chain(points);
    EXPECT_EQ(chain.getTypeName(), QStringLiteral("PolyLineSkeleton"));
    ASSERT_EQ(chain.getSegments().size(), 2);
    EXPECT_EQ(chain.getVerticesCount(), 3);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        for (int k = 0; k < 2; ++k) {
            const LineSkeleton* segment = chain.getSegments()[k];
            // Segment k runs from point k to k + 1, and update must leave both its indices and its
            // ends unchanged, checked on the second pass.
            EXPECT_EQ(segment->getStartIndex(), k);
            EXPECT_EQ(segment->getEndIndex(), k + 1);
            EXPECT_TRUE(near(segment->getStart(), points[k]));
            EXPECT_TRUE(near(segment->getEnd(), points[k + 1]));
        }
        chain.update();
    }
    // Only the radius, params x, is kept; setParams drops the other three.
    EXPECT_EQ(chain.getParams(), QVector4D(0.005f, 0, 0, 0));
    chain.setParams(QVector4D(0.2f, 1, 1, 1));
    EXPECT_EQ(chain.getParams(), QVector4D(0.2f, 0, 0, 0));
    const QString unused = QStringLiteral("[not-used]");
    EXPECT_EQ(chain.getParamsNames(), (QStringList{"Radius", unused, unused, unused}));
}

TEST(PolyLineSkeleton, RepeatedPointsKeepTheFollowingSegmentsOnTheirPoints)
{
    // Backbone exports can repeat a point; the segment between the two copies has no length.
    const QList<QVector3D> points = {QVector3D(0, 0, 0), QVector3D(0.1f, 0, 0), QVector3D(0.1f, 0, 0),
                                     QVector3D(0.1f, 0.1f, 0), QVector3D(0.1f, 0.1f, 0.1f)};
    PolyLineSkeleton chain(points);
    ASSERT_EQ(chain.getSegments().size(), 4);
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(near(chain.getSegments()[k]->getStart(), points[k], 1e-5f));
            EXPECT_TRUE(near(chain.getSegments()[k]->getEnd(), points[k + 1], 1e-5f));
        }
        chain.update();
    }
    // A zero turn keeps the walk angle at 0, so only the walked length moves.
    auto relation = walkRelation(0.0f);
    chain.prepareRules();
    QVector3D position;
    QVector3D closest;
    // 40 walks place at lengths 0 to 0.2925 of the 0.3 total, crossing the zero-length segment at
    // 0.1; each must give finite points at the 0.02 distance.
    for (int i = 0; i < 40; ++i) {
        walk(chain, *relation, position, closest);
        ASSERT_TRUE(std::isfinite(position.x()) && std::isfinite(closest.x()));
        ASSERT_NEAR(position.distanceToPoint(closest), 0.02f, 1e-5f);
    }
}

TEST(PolyLineSkeleton, SetPointsRebuildsTheSegments)
{
    PolyLineSkeleton chain(QList<QVector3D>{QVector3D(0, 0, 0), QVector3D(1, 0, 0)});
    const int firstSegmentId = chain.getSegments().first()->getId();
    chain.setPoints({QVector3D(0, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 1, 1), QVector3D(1, 1, 1)});
    ASSERT_EQ(chain.getSegments().size(), 3);
    // setPoints builds new segment objects, with ids above the first chain's, and the 4 points
    // give 3 of them.
    EXPECT_GT(chain.getSegments().first()->getId(), firstSegmentId);
    EXPECT_TRUE(near(chain.getSegments()[2]->getEnd(), QVector3D(1, 1, 1)));
}

TEST(PolyLineSkeleton, WalkRestartsWithEveryRuleApplication)
{
    PolyLineSkeleton chain(QList<QVector3D>{QVector3D(0, 0, 0), QVector3D(0.1f, 0, 0), QVector3D(0.2f, 0, 0)});
    auto relation = walkRelation(200.0f);
    QVector3D position;
    QVector3D closest;
    chain.prepareRules();
    // Two segments of 0.1 make a total of 0.2.
    EXPECT_FLOAT_EQ(chain.getTotalLength(), 0.2f);
    walk(chain, *relation, position, closest);
    EXPECT_TRUE(near(closest, QVector3D(0, 0, 0)));
    EXPECT_NEAR(position.distanceToPoint(closest), 0.02f, 1e-6f);
    walk(chain, *relation, position, closest);
    EXPECT_FLOAT_EQ(chain.getWalkedLength(), 0.015f);
    EXPECT_NEAR(chain.getWalkAngle(), 40.0f, 1e-3f);
    // The second walk is placed at the length the first reached, 0.0075, and then advances to
    // 0.015.
    EXPECT_TRUE(near(closest, QVector3D(0.0075f, 0, 0), 1e-5f));
    chain.finishRules();

    chain.prepareRules();
    EXPECT_EQ(chain.getWalkedLength(), 0.0f);
    EXPECT_EQ(chain.getWalkAngle(), 0.0f);
    walk(chain, *relation, position, closest);
    EXPECT_TRUE(near(closest, QVector3D(0, 0, 0)));
    // The direction at a point on the first segment is that segment's, +X.
    EXPECT_TRUE(near(chain.getDirection(QVector3D(0.01f, 0, 0)), QVector3D(1, 0, 0)));
}

TEST(PolyLineSkeleton, RelationPositionsAreMeasuredFromTheChosenSegment)
{
    PolyLineSkeleton chain(QList<QVector3D>{QVector3D(0, 0, 0), QVector3D(0.1f, 0, 0), QVector3D(0.2f, 0, 0)});
    ModelingRuleRelation relation;
    relation.setParams(QVector4D(0.25f, 0, 0, 0));
    // Params x of 0.25 on segment 0, from 0 to 0.1, gives 0.025; on segment 1 the result is 0.175,
    // which is 0.025 short of its end at 0.2.
    EXPECT_TRUE(near(chain.getRelationPosition(&relation, 0), QVector3D(0.025f, 0, 0)));
    EXPECT_TRUE(near(chain.getRelationPosition(&relation, 1), QVector3D(0.175f, 0, 0)));
    // Indices outside the two segments give the origin.
    for (int index : {-1, 2, 3})
        EXPECT_EQ(chain.getRelationPosition(&relation, index), QVector3D(0, 0, 0)) << index;
    // The point is 0.01 off x = 0.15, the middle of segment 1 from 0.1 to 0.2, and the computed
    // params x is 0.5.
    std::unique_ptr<ModelingRuleRelation> computed(chain.computeRelation(QVector3D(0.15f, 0.01f, 0), 0));
    ASSERT_TRUE(computed);
    EXPECT_NEAR(computed->getParams().x(), 0.5f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Poly-line from the backbone point file

class BackboneFile : public ::testing::Test
{
protected:
    void writeBackbone(const QByteArray& content)
    {
        // Writes under the file name the skeleton reads, into this test's working directory, so
        // the default constructor that follows picks it up.
        workingDirectory.write(PolyLineSkeleton::backboneFileName(), content);
    }

    // Every segment-based question of an empty chain gets its empty answer.
    static void expectEmptyChain(PolyLineSkeleton& chain)
    {
        // An empty chain still counts one vertex.
        EXPECT_TRUE(chain.getSegments().isEmpty());
        EXPECT_EQ(chain.getVerticesCount(), 1);
        // Geometry questions answer with the origin or index -1, and computeRelation with null.
        EXPECT_EQ(chain.getClosestPoint(QVector3D(1, 2, 3)), QVector3D(0, 0, 0));
        EXPECT_EQ(chain.getClosestVertexIndex(QVector3D(1, 2, 3)), -1);
        EXPECT_EQ(chain.computeRelation(QVector3D(1, 2, 3), 0), nullptr);
        ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
        // closest starts at (7, 7, 7) so the check shows getRandomPosition overwrites it with the
        // origin.
        QVector3D closest(7, 7, 7);
        EXPECT_EQ(chain.getRandomPosition(0.01f, &rule, closest), QVector3D(0, 0, 0));
        EXPECT_EQ(closest, QVector3D(0, 0, 0));
        ModelingRuleRelation relation;
        EXPECT_EQ(chain.getRelationPosition(&relation, 0), QVector3D(0, 0, 0));
        // With no segments the normal is +Y, whatever the index and sphere.
        EXPECT_EQ(chain.getNormalAt(3, QVector4D(0, 0, 0, -1), nullptr), QVector3D(0, 1, 0));
        // Even after prepareRules there is nothing to walk, and the direction stays at the +Z
        // default.
        chain.prepareRules();
        PlacedElement element(QVector3D(0, 0, 0));
        QVector3D position;
        EXPECT_FALSE(chain.getRelativePosition(&rule, &relation, &element, position, closest));
        EXPECT_EQ(chain.getDirection(QVector3D(1, 0, 0)), QVector3D(0, 0, 1));
    }

    TemporaryWorkingDirectory workingDirectory;
};

TEST_F(BackboneFile, LoadedPointsAreCentredOnTheirBoundingSphere)
{
    // Three points on X from 0 to 2: the bounding sphere has centre (1, 0, 0) and radius 1, which
    // become the position and params x, and the points are stored relative to the centre, from -1
    // to 1.
    writeBackbone("0 0 0\n1 0 0\n2 0 0\n");
    PolyLineSkeleton chain;
    ASSERT_EQ(chain.getSegments().size(), 2);
    EXPECT_TRUE(near(chain.getPosition(), QVector3D(1, 0, 0), 1e-5f));
    EXPECT_NEAR(chain.getParams().x(), 1.0f, 1e-5f);
    EXPECT_TRUE(near(chain.getPoints().first(), QVector3D(-1, 0, 0), 1e-5f));
    // The segments sit on the stored points, without the chain's position.
    EXPECT_TRUE(near(chain.getSegments().last()->getEnd(), QVector3D(1, 0, 0), 1e-5f));
}

TEST_F(BackboneFile, SelectedChainMarksItsFirstAndLastPoint)
{
    writeBackbone("0 0 0\n1 0 0\n2 0 0\n");
    PolyLineSkeleton chain;
    chain.setSelected(true);
    QVector<float> lines;
    chain.renderLines(lines, false);
    // At 16 floats a vertex, the count is 2 × 120 + 2 × 2 vertices; the colour sits in floats 4 to
    // 7, green at vertex 0 and red at vertex 120.
    EXPECT_EQ(lines.size(), (2 * 120 + 2 * 2) * 16);
    EXPECT_EQ(QVector4D(lines[4], lines[5], lines[6], lines[7]), QVector4D(0, 1, 0, 1));
    EXPECT_EQ(QVector4D(lines[120 * 16 + 4], lines[120 * 16 + 5], lines[120 * 16 + 6], lines[120 * 16 + 7]),
              QVector4D(1, 0, 0, 1));
}

TEST_F(BackboneFile, MissingFileLeavesAnEmptyChainAndSaysSo)
{
    // The capture must be in place before the constructor, which reports the missing file once, in
    // a message naming the file and holding false.
    MessageCapture messages;
    PolyLineSkeleton chain;
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("rna_backbone.txt")));
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("false")));
    expectEmptyChain(chain);
    // Selection does not make an empty chain draw anything, even with normals asked.
    chain.setSelected(true);
    QVector<float> lines;
    chain.renderLines(lines, true);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(BackboneFile, EmptyPointListReadsTheFileToo)
{
    // An empty list also sends the constructor to the file: absent here, so the chain is empty;
    // once written, its two points give one segment.
    PolyLineSkeleton missing{QList<QVector3D>()};
    expectEmptyChain(missing);
    writeBackbone("0 0 0\n0 1 0\n");
    PolyLineSkeleton loaded{QList<QVector3D>()};
    EXPECT_EQ(loaded.getSegments().size(), 1);
}

TEST_F(BackboneFile, LinesWithFewerThanThreeFieldsAreSkipped)
{
    // Line 2 is cut short, line 3 is blank, line 4 pads its fields with double blanks and line 5
    // holds a field that is not a number.
    writeBackbone("0 0 0\n4 5\n\n2  0  0\n4 x 0\n");
    MessageCapture messages;
    PolyLineSkeleton chain;
    ASSERT_EQ(chain.getPoints().size(), 3);
    // Points are stored relative to the position, so it is added back before comparing with the
    // file.
    EXPECT_TRUE(near(chain.getPoints()[1] + chain.getPosition(), QVector3D(2, 0, 0), 1e-5f));
    EXPECT_TRUE(near(chain.getPoints()[2] + chain.getPosition(), QVector3D(4, 0, 0), 1e-5f));
    EXPECT_EQ(chain.getSegments().size(), 2);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("rna_backbone.txt:2")));
}

TEST_F(BackboneFile, UnusableFilesGiveNoSegmentsAndNoCrash)
{
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"only short lines", "1 2\n3\n\n"},
        {"one point", "1 2 3\n"},
        {"binary", QByteArray("\x00\x01\xff\xfe\n\x00", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same file and gets a fresh capture and chain.
        writeBackbone(c.content);
        MessageCapture messages;
        PolyLineSkeleton chain;
        expectEmptyChain(chain);
    }
}

} // namespace
