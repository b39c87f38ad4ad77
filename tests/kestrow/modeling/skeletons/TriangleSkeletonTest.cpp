// The single triangle skeleton: its default face, the corner rules, uniform face points, placement
// on either side and next to a neighbour, and its drawing colours.
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/TriangleSkeleton.h"

#include "../PlacedElementFixture.h"
#include "VectorNear.h"

#include <gtest/gtest.h>

namespace {

// Positions and normals are compared to within 1e-5, loose enough for corners written to four
// decimals.
const float tolerance = 1e-5f;

// Each vertex takes layerVertexFloats floats in the buffer, and the colour is read as the four
// floats starting at offset 4; for vertex 1 that is layerVertexFloats + 4.
QVector4D vertexColour(const QVector<float>& buffer, int vertex)
{
    const int base = vertex * layerVertexFloats + 4;
    return QVector4D(buffer[base], buffer[base + 1], buffer[base + 2], buffer[base + 3]);
}

TEST(TriangleSkeleton, DefaultFace)
{
    TriangleSkeleton triangle;
    EXPECT_EQ(triangle.getTypeName(), QStringLiteral("TriangleSkeleton"));
    // The corners sit 120° apart on a circle of radius 0.05 in the y = 0 plane: 0.05 × cos 120° =
    // −0.025 and 0.05 × sin 120° ≈ 0.0433.
    EXPECT_TRUE(vectorsNear(triangle.getA(), QVector3D(0.05f, 0, 0), tolerance));
    EXPECT_TRUE(vectorsNear(triangle.getB(), QVector3D(-0.025f, 0, -0.0433f), tolerance));
    EXPECT_TRUE(vectorsNear(triangle.getC(), QVector3D(-0.025f, 0, 0.0433f), tolerance));
    EXPECT_TRUE(vectorsNear(triangle.getNormal(), QVector3D(0, 1, 0), tolerance));
    // An equilateral triangle inscribed in radius r has area (3√3 / 4) r², here about 1.299 ×
    // 0.0025 ≈ 0.00325.
    EXPECT_NEAR(triangle.getArea(), 0.00325f, 0.00001f);
    // The radius 0.05 is the only parameter in use.
    EXPECT_EQ(triangle.getParams(), QVector4D(0.05f, 0, 0, 0));
    EXPECT_EQ(triangle.getParamsNames(), (QStringList{"Radius", "[not-used]", "[not-used]", "[not-used]"}));
    EXPECT_EQ(triangle.getVerticesCount(), 3);
    EXPECT_EQ(triangle.getPointsCount(), 3);
}

TEST(TriangleSkeleton, SetVerticesRefreshesTheBoundingBox)
{
    TriangleSkeleton triangle(QVector3D(1, 0, 0), QVector3D(0, 2, 0), QVector3D(0, 0, -3));
    // The box is the per-axis minimum and maximum of the three corners.
    EXPECT_EQ(triangle.getBoundingBoxMin(), QVector3D(0, 0, -3));
    EXPECT_EQ(triangle.getBoundingBoxMax(), QVector3D(1, 2, 0));
    // The corner (1, 2, −3) lies on the box boundary and still counts as inside, while 1.01 on x
    // is past it.
    EXPECT_TRUE(triangle.contains(QVector3D(1, 2, -3)));
    EXPECT_FALSE(triangle.contains(QVector3D(1.01f, 1, -1)));
    // The centre is the corner average: ((1 + 0 + 0) / 3, (0 + 2 + 0) / 3, (0 + 0 − 3) / 3).
    EXPECT_EQ(triangle.getCenter(), QVector3D(1.0f / 3, 2.0f / 3, -1));
}

TEST(TriangleSkeleton, CornerRules)
{
    TriangleSkeleton triangle;
    // Indices wrap modulo three: −1 gives C, −3 gives A and 4 gives B.
    EXPECT_EQ(triangle.getVertex(-1), triangle.getC());
    EXPECT_EQ(triangle.getVertex(-3), triangle.getA());
    EXPECT_EQ(triangle.getVertex(4), triangle.getB());
    EXPECT_EQ(triangle.getClosestVertexIndex(triangle.getA() + QVector3D(0.01f, 0, 0)), 0);
    // Equidistant from all three corners, then from A and B only: the later corner wins.
    const TriangleSkeleton exact(QVector3D(1, 0, 0), QVector3D(0, 0, -1), QVector3D(-1, 0, 0));
    EXPECT_EQ(exact.getClosestVertexIndex(QVector3D(0, 0, 0)), 2);
    // (0.5, 0, −0.5) is √0.5 from both A and B and √2.5 from C.
    EXPECT_EQ(exact.getClosestVertexIndex(QVector3D(0.5f, 0, -0.5f)), 1);
}

TEST(TriangleSkeleton, RandomPositionsLieOverTheFaceOnTheChosenSide)
{
    TriangleSkeleton triangle;
    // A quarter turn about x turns the default normal (0, 1, 0) into (0, 0, 1), so the check does
    // not rest on the unrotated frame.
    triangle.setRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 90));
    const QVector3D normal = triangle.getNormal();
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        rule.setNormalSide(side);
        for (int draw = 0; draw < 500; ++draw) {
            QVector3D closest;
            const QVector3D p = triangle.getRandomPosition(0.01f, &rule, closest);
            // The returned closest point must lie on the face, that is, be its own closest point,
            // and the position must stand 0.01 from it along the normal for side 0 and against it
            // for side 1.
            ASSERT_TRUE(vectorsNear(triangle.getClosestPoint(closest), closest, tolerance));
            ASSERT_TRUE(vectorsNear(p, closest + normal * (side == 0 ? 0.01f : -0.01f), tolerance));
        }
    }
}

TEST(TriangleSkeleton, RelativePositionStandsOverTheClosestPoint)
{
    TriangleSkeleton triangle;
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    ModelingRuleRelation relation;
    relation.setDistance(0.004f);
    relation.setTranslation(QVector4D(0.001f, 0, 0, 0));
    // The neighbour sits below the face, yet the expected point depends only on the relation's
    // translation and distance.
    PlacedElement neighbour(QVector3D(0, -0.3f, 0));
    QVector3D position;
    QVector3D closest;
    ASSERT_TRUE(triangle.getRelativePosition(&rule, &relation, &neighbour, position, closest));
    EXPECT_TRUE(vectorsNear(closest, QVector3D(0.001f, 0, 0), tolerance));
    // The translation x of 0.001 gives the foot point on the face, and the distance 0.004 lifts it
    // along +y; side 1 sends it to −0.004 instead.
    EXPECT_TRUE(vectorsNear(position, QVector3D(0.001f, 0.004f, 0), tolerance));
    rule.setNormalSide(1);
    ASSERT_TRUE(triangle.getRelativePosition(&rule, &relation, &neighbour, position, closest));
    EXPECT_TRUE(vectorsNear(position, QVector3D(0.001f, -0.004f, 0), tolerance));
}

TEST(TriangleSkeleton, RelationRoundTrip)
{
    TriangleSkeleton triangle;
    triangle.setPosition(QVector3D(0.2f, 0.1f, 0));
    // The point lies 0.003 below the face plane and off its centre, so the round trip covers a
    // signed distance on a moved face.
    const QVector3D p = triangle.getCenter() + QVector3D(0.004f, -0.003f, 0.002f);
    // The test owns the returned relation and deletes it below.
    ModelingRuleRelation* relation = triangle.computeRelation(p, 1);
    ASSERT_NE(relation, nullptr);
    EXPECT_TRUE(vectorsNear(triangle.getRelationPosition(relation, 1), p, tolerance));
    delete relation;
}

TEST(TriangleSkeleton, DrawingColoursFollowSelectionAndProbability)
{
    TriangleSkeleton triangle;
    const struct {
        bool selected;
        float probability;
        QVector4D firstColour;
    } cases[] = {
        {false, 0.0f, {1, 0.5f, 0, 1}},
        {false, 0.25f, {1, 0.25f, 0.25f, 1}},
        {true, 0.25f, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probability);
        triangle.setSelected(c.selected);
        triangle.setProbability(c.probability);
        QVector<float> lines;
        triangle.renderLines(lines, true);
        // An unselected face draws its three edges as six line vertices, and selection adds two
        // more.
        ASSERT_EQ(lines.size(), (c.selected ? 8 : 6) * layerVertexFloats);
        EXPECT_TRUE(vectorsNear(vertexColour(lines, 0), c.firstColour, 1e-6f));
    }
    QVector<float> filled;
    triangle.renderTriangles(filled, 0.25f);
    ASSERT_EQ(filled.size(), 3 * layerVertexFloats);
    // Filled drawing takes three vertices, and the value 0.25 gives the colour (1, 0.75, 0.75, 1).
    EXPECT_EQ(vertexColour(filled, 0), QVector4D(1, 0.75f, 0.75f, 1));
}

} // namespace
