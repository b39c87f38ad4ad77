// The rectangle skeleton: default and sheared corners, the corner index rules, random placement on
// either side of the face, projection of a neighbour onto the face and the drawn edges.
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/RectangleSkeleton.h"

#include "../PlacedElementFixture.h"
#include "VectorNear.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A tighter tolerance than the mesh tests, as the corner coordinates are of order 0.01.
const float tolerance = 1e-6f;

// A vertex record is layerVertexFloats floats, with RGBA at offsets 4 to 7.
QVector4D vertexColour(const QVector<float>& buffer, int vertex)
{
    const int base = vertex * layerVertexFloats + 4;
    return QVector4D(buffer[base], buffer[base + 1], buffer[base + 2], buffer[base + 3]);
}

TEST(RectangleSkeleton, DefaultCornersAndNormal)
{
    RectangleSkeleton rectangle;
    EXPECT_EQ(rectangle.getTypeName(), QStringLiteral("RectangleSkeleton"));
    // The default 0.02 by 0.02 square is centred on the origin in the XZ plane, with A at (−x,
    // +z), B at (−x, −z), C at (+x, −z) and D at (+x, +z).
    EXPECT_TRUE(vectorsNear(rectangle.getCornerA(), QVector3D(-0.01f, 0, 0.01f), tolerance));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerB(), QVector3D(-0.01f, 0, -0.01f), tolerance));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerC(), QVector3D(0.01f, 0, -0.01f), tolerance));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerD(), QVector3D(0.01f, 0, 0.01f), tolerance));
    // The normal is not unit length: its length of 0.0004 equals the area 0.02 × 0.02.
    EXPECT_TRUE(vectorsNear(rectangle.getNormal(), QVector3D(0, 0.0004f, 0), 1e-9f));
    EXPECT_EQ(rectangle.getParams(), QVector4D(0.02f, 0.02f, 0, 0));
    EXPECT_EQ(rectangle.getParamsNames(), (QStringList{"Size X", "Size Y", "Shear", "[not-used]"}));
    EXPECT_EQ(rectangle.getVerticesCount(), 4);
    EXPECT_EQ(rectangle.getAxis(), QVector3D(0, 0, 1));
}

TEST(RectangleSkeleton, ShearMovesOnlyTheCornersAtNegativeX)
{
    RectangleSkeleton rectangle;
    // Shear 0.005 adds 0.005 to the z of A and B only: A goes from 0.01 to 0.015 and B from −0.01
    // to −0.005.
    rectangle.setParams(QVector4D(0.02f, 0.02f, 0.005f, 0));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerA(), QVector3D(-0.01f, 0, 0.015f), tolerance));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerB(), QVector3D(-0.01f, 0, -0.005f), tolerance));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerC(), QVector3D(0.01f, 0, -0.01f), tolerance));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerD(), QVector3D(0.01f, 0, 0.01f), tolerance));
}

TEST(RectangleSkeleton, CornersFollowThePoseAndNormalTurnsWithIt)
{
    RectangleSkeleton rectangle;
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(1, 0, 0, 90);
    rectangle.setRotation(turn);
    rectangle.setPosition(QVector3D(1, 2, 3));
    // Corners are the position plus the rotated local corner.
    const QVector3D expectedA = QVector3D(1, 2, 3) + turn.rotatedVector(QVector3D(-0.01f, 0, 0.01f));
    EXPECT_TRUE(vectorsNear(rectangle.getCornerA(), expectedA, tolerance));
    // The normal is normalised before comparing because its length is the area.
    EXPECT_TRUE(vectorsNear(rectangle.getNormal().normalized(), turn.rotatedVector(QVector3D(0, 1, 0)), 1e-5f));
}

TEST(RectangleSkeleton, SetCornersHoldsUntilTheNextUpdate)
{
    // Corners passed to the constructor are stored as given, and the normal of this 1 by 1 square
    // has length 1.
    RectangleSkeleton rectangle(QVector3D(0, 0, 1), QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(1, 0, 1));
    EXPECT_EQ(rectangle.getCornerC(), QVector3D(1, 0, 0));
    EXPECT_EQ(rectangle.getNormal(), QVector3D(0, 1, 0));
    // update() rebuilds the corners from the params, replacing the given ones with the default
    // 0.02 square.
    rectangle.update();
    EXPECT_TRUE(vectorsNear(rectangle.getCornerC(), QVector3D(0.01f, 0, -0.01f), tolerance));
}

TEST(RectangleSkeleton, VertexIndexWrapsAroundTheFourCorners)
{
    RectangleSkeleton rectangle;
    const struct {
        int index;
        QVector3D corner;
    } cases[] = {
        {0, rectangle.getCornerA()}, {3, rectangle.getCornerD()}, {4, rectangle.getCornerA()},
        {5, rectangle.getCornerB()}, {-1, rectangle.getCornerD()}, {-4, rectangle.getCornerA()},
    };
    // Indices wrap modulo 4, negatives included: 5 gives B, −1 gives D and −4 gives A.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(rectangle.getVertex(c.index), c.corner);
    }
}

TEST(RectangleSkeleton, ClosestCornerTakesTheLaterCornerOnTies)
{
    RectangleSkeleton rectangle;
    // (0.011, 0.001, 0.012) is nearest D at index 3, and (−0.02, 0, −0.009) nearest B at index 1.
    EXPECT_EQ(rectangle.getClosestVertexIndex(QVector3D(0.011f, 0.001f, 0.012f)), 3);
    EXPECT_EQ(rectangle.getClosestVertexIndex(QVector3D(-0.02f, 0, -0.009f)), 1);
    // The centre is as far from every corner: the last one wins.
    EXPECT_EQ(rectangle.getClosestVertexIndex(QVector3D(0, 0, 0)), 3);
    // Between A and B only.
    EXPECT_EQ(rectangle.getClosestVertexIndex(QVector3D(-0.02f, 0, 0)), 1);
}

TEST(RectangleSkeleton, ClosestPointProjectsOntoTheFace)
{
    RectangleSkeleton rectangle;
    // A point above the face projects straight down onto it.
    EXPECT_TRUE(vectorsNear(rectangle.getClosestPoint(QVector3D(0.003f, 0.5f, -0.004f)), QVector3D(0.003f, 0, -0.004f),
                            tolerance));
    // A point beyond an edge is clamped to it: (0.5, 0, 0) gives (0.01, 0, 0).
    EXPECT_TRUE(vectorsNear(rectangle.getClosestPoint(QVector3D(0.5f, 0, 0)), QVector3D(0.01f, 0, 0), tolerance));
}

TEST(RectangleSkeleton, RandomPositionsLieOverTheFaceOnTheChosenSide)
{
    RectangleSkeleton rectangle;
    rectangle.setPosition(QVector3D(0.3f, -0.2f, 0.1f));
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    const float distance = 0.004f;
    for (int side : {0, 1, 2}) {
        SCOPED_TRACE(side);
        rule.setNormalSide(side);
        int above = 0;
        int below = 0;
        for (int draw = 0; draw < 500; ++draw) {
            QVector3D closest;
            const QVector3D p = rectangle.getRandomPosition(distance, &rule, closest);
            const QVector3D local = closest - rectangle.getPosition();
            // The closest point stays within the face, at most 0.01 from the centre in x and z and
            // in its plane.
            ASSERT_LE(std::abs(local.x()), 0.01f + tolerance);
            ASSERT_LE(std::abs(local.z()), 0.01f + tolerance);
            ASSERT_NEAR(local.y(), 0.0f, tolerance);
            // The point lies exactly the requested distance from its closest point.
            ASSERT_NEAR((p - closest).length(), distance, 1e-6f);
            (p.y() > closest.y() ? above : below)++;
        }
        // Side 0 gives only points above and side 1 only points below; side 2 gives both within
        // 500 draws.
        EXPECT_EQ(above > 0, side != 1);
        EXPECT_EQ(below > 0, side != 0);
    }
}

TEST(RectangleSkeleton, RelativePositionLiesBelowTheProjectedNeighbour)
{
    RectangleSkeleton rectangle;
    rectangle.setPosition(QVector3D(1, 1, 1));
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    ModelingRuleRelation relation;
    relation.setDistance(0.003f);
    // The neighbour is 0.5 above the centre, so its projection is the centre itself.
    PlacedElement above(QVector3D(1, 1.5f, 1));
    QVector3D position;
    QVector3D closest;
    ASSERT_TRUE(rectangle.getRelativePosition(&rule, &relation, &above, position, closest));
    EXPECT_TRUE(vectorsNear(closest, QVector3D(1, 1, 1), tolerance));
    // The position lies 0.003 below the face, on the side away from the neighbour: 1 − 0.003 =
    // 0.997.
    EXPECT_TRUE(vectorsNear(position, QVector3D(1, 0.997f, 1), tolerance));

    relation.setTranslation(QVector4D(0.005f, 0, 0, 0));
    ASSERT_TRUE(rectangle.getRelativePosition(&rule, &relation, &above, position, closest));
    // The translation shifts the projected point by 0.005 along x.
    EXPECT_TRUE(vectorsNear(closest, QVector3D(1.005f, 1, 1), tolerance));

    relation.setTranslation(QVector4D(0.02f, 0, 0, 0));
    // A shift of 0.02 moves it to x = 1.02, past the edge at 1.01, so no position is given.
    EXPECT_FALSE(rectangle.getRelativePosition(&rule, &relation, &above, position, closest));
}

TEST(RectangleSkeleton, RelationRoundTripsThroughItsCornerTriple)
{
    RectangleSkeleton rectangle;
    rectangle.setRotation(QQuaternion::fromAxisAndAngle(0, 1, 1, 30));
    // Below the face near corner B: the triangle (A, B, C) holds the point and its relation has the
    // smaller signed distance, so it is the one kept for corner index 1.
    const QVector3D p = rectangle.getCornerB() * 0.8f + rectangle.getCornerD() * 0.1f + rectangle.getCornerA() * 0.1f -
                        rectangle.getNormal().normalized() * 0.002f;
    // The caller owns the returned relation and deletes it at the end.
    ModelingRuleRelation* relation = rectangle.computeRelation(p, 1);
    ASSERT_NE(relation, nullptr);
    // The point lies 0.002 below the face, and the stored distance is 0.002, not −0.002.
    EXPECT_NEAR(relation->getDistance(), 0.002f, 1e-6f);
    EXPECT_TRUE(vectorsNear(rectangle.getRelationPosition(relation, 1), p, 1e-5f));
    delete relation;
}

TEST(RectangleSkeleton, DrawsFourEdgesAndTheNormalWhenSelected)
{
    RectangleSkeleton rectangle;
    QVector<float> lines;
    rectangle.renderLines(lines, true);
    // Unselected, the buffer holds only the four edges, two ends each; the normal is not drawn.
    ASSERT_EQ(lines.size(), 8 * layerVertexFloats);
    for (int vertex = 0; vertex < 8; ++vertex)
        EXPECT_EQ(vertexColour(lines, vertex), QVector4D(1, 0.5f, 0, 1));
    // Offset 8 of the first vertex holds the rectangle's id.
    EXPECT_EQ(lines[8], float(rectangle.getId()));

    rectangle.setSelected(true);
    lines.clear();
    rectangle.renderLines(lines, true);
    // Selected, two more vertices draw the normal.
    ASSERT_EQ(lines.size(), 10 * layerVertexFloats);
    // Edges A-B, B-C, C-D, D-A: each corner in its own colour.
    EXPECT_EQ(vertexColour(lines, 0), QVector4D(1, 0, 0, 1));
    EXPECT_EQ(vertexColour(lines, 1), QVector4D(0, 1, 0, 1));
    // Vertex 5 is the D end of edge C-D, and vertex 7 the A end of edge D-A.
    EXPECT_EQ(vertexColour(lines, 5), QVector4D(1, 1, 0, 1));
    EXPECT_EQ(vertexColour(lines, 7), QVector4D(1, 0, 0, 1));
    // The normal's tip is white, at y = 0.01 above the centre.
    EXPECT_EQ(vertexColour(lines, 9), QVector4D(1, 1, 1, 1));
    EXPECT_NEAR(lines[9 * layerVertexFloats + 1], 0.01f, tolerance);
}

} // namespace
