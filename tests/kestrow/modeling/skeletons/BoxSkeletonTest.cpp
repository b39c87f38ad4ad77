// The box skeleton: its corners and outward faces, closest face questions, normals near a sphere,
// both random surface modes and the inner points of fill rules on a turned, moved box.
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/RectangleSkeleton.h"
#include "modeling/skeletons/spatial/BoxSkeleton.h"

#include "VectorNear.h"
#include "../PlacedElementFixture.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const float tolerance = 1e-6f;

// p in the box's own frame.
QVector3D toLocal(const BoxSkeleton& box, QVector3D p)
{
    return box.getRotation().inverted().rotatedVector(p - box.getPosition());
}

bool insideBox(const BoxSkeleton& box, QVector3D p, float slack)
{
    const QVector3D local = toLocal(box, p);
    const QVector4D sizes = box.getParams();
    return std::abs(local.x()) <= sizes.x() / 2 + slack && std::abs(local.y()) <= sizes.y() / 2 + slack &&
           std::abs(local.z()) <= sizes.z() / 2 + slack;
}

TEST(BoxSkeleton, DefaultsCountsAndCorners)
{
    BoxSkeleton box;
    EXPECT_EQ(box.getTypeName(), QStringLiteral("BoxSkeleton"));
    EXPECT_EQ(box.getVerticesCount(), 8);
    EXPECT_EQ(box.getPointsCount(), 24);
    EXPECT_EQ(box.getParams(), QVector4D(0.1f, 0.11f, 0.12f, 0));
    EXPECT_EQ(box.getParamsNames(), (QStringList{"Size X", "Size Y", "Size Z", "[not-used]"}));
    EXPECT_TRUE(vectorsNear(box.getCorners()[6], QVector3D(0.05f, 0.055f, 0.06f), tolerance));
    EXPECT_TRUE(vectorsNear(box.getCorners()[0], QVector3D(-0.05f, -0.055f, -0.06f), tolerance));
    // The faces take the ids right after the box's.
    ASSERT_EQ(box.getFaces().size(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box.getFaces()[k]->getId(), box.getId() + 1 + k);
}

TEST(BoxSkeleton, FaceNormalsPointOutOfATurnedBox)
{
    BoxSkeleton box;
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(1, 2, 3, 40);
    box.setRotation(turn);
    box.setPosition(QVector3D(0.5f, -1, 2));
    const QVector3D sides[6] = {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const RectangleSkeleton* face = box.getFaces()[k];
        EXPECT_TRUE(vectorsNear(face->getNormal().normalized(), turn.rotatedVector(sides[k]), 1e-5f));
        const QVector3D faceCentre =
            (face->getCornerA() + face->getCornerB() + face->getCornerC() + face->getCornerD()) / 4.0f;
        EXPECT_GT(QVector3D::dotProduct(face->getNormal(), faceCentre - box.getPosition()), 0.0f);
    }
    // The face corners moved with the box; their own pose did not.
    EXPECT_EQ(box.getFaces()[5]->getCornerC(), box.getCorners()[6]);
    EXPECT_EQ(box.getFaces()[5]->getPosition(), QVector3D(0, 0, 0));
}

TEST(BoxSkeleton, ClosestPointAndCornerComeFromTheClosestFace)
{
    BoxSkeleton box;
    EXPECT_TRUE(vectorsNear(box.getClosestPoint(QVector3D(0.06f, 0.01f, -0.02f)), QVector3D(0.05f, 0.01f, -0.02f),
                            tolerance));
    // Next to corner 2 of face 2 (+X: box corners 1, 2, 6, 5): the farthest face corner is its A.
    const RectangleSkeleton* face = box.getFaces()[2];
    const QVector3D nearC = face->getCornerC() + QVector3D(0.001f, -0.002f, -0.002f);
    int k = -1;
    ASSERT_EQ(box.getClosestFace(nearC, k), face);
    EXPECT_EQ(k, 2);
    EXPECT_EQ(box.getClosestVertexIndex(nearC), 8 + 0);
}

TEST(BoxSkeleton, NormalAtFollowsTheSphereOrThePointIndex)
{
    BoxSkeleton box;
    const QVector4D noSphere(0, 0, 0, 0);
    const struct {
        int index;
        QVector3D normal;
    } cases[] = {
        {0, {0, -1, 0}}, {8, {1, 0, 0}}, {11, {1, 0, 0}}, {23, {0, 1, 0}}, {24, {0, -1, 0}}, {-1, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_TRUE(vectorsNear(box.getNormalAt(c.index, noSphere, nullptr), c.normal, tolerance));
    }
    // A sphere at the +X +Y edge touches both faces: the mean of their normals, which are as long
    // as their faces are large (0.11 x 0.12 and 0.1 x 0.12).
    const QVector4D edgeSphere(0.05f, 0.055f, 0, 0.01f);
    const QVector3D meanNormal = QVector3D(0.0132f, 0.012f, 0).normalized();
    EXPECT_TRUE(vectorsNear(box.getNormalAt(0, edgeSphere, nullptr), meanNormal, 1e-5f));
    // A sphere that touches no face falls back to the index.
    EXPECT_TRUE(vectorsNear(box.getNormalAt(8, QVector4D(0, 0, 0, 0.001f), nullptr), QVector3D(1, 0, 0), tolerance));
}

TEST(BoxSkeleton, SurfaceModePlacesChildrenAtTheDistanceFromTheirFacePoint)
{
    BoxSkeleton box;
    box.setRotation(QQuaternion::fromAxisAndAngle(0, 1, 0, 30));
    box.setPosition(QVector3D(1, 0, 0));
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    rule.setDistanceDistribution(1);
    const float distance = 0.02f;
    const int draws = 1000;
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        rule.setNormalSide(side);
        int inside = 0;
        for (int draw = 0; draw < draws; ++draw) {
            QVector3D closest;
            const QVector3D p = box.getRandomPosition(distance, &rule, closest);
            ASSERT_TRUE(vectorsNear(box.getClosestPoint(closest), closest, 1e-5f));
            ASSERT_NEAR((p - closest).length(), distance, 1e-5f);
            inside += insideBox(box, p, 0.0f) ? 1 : 0;
        }
        // A sample within the 0.001 jitter of a face may point either way; all others follow the side.
        if (side == 0)
            EXPECT_LT(inside, draws / 20);
        else
            EXPECT_GT(inside, draws - draws / 20);
    }
}

TEST(BoxSkeleton, UniformModeFillsTheBox)
{
    BoxSkeleton box;
    box.setRotation(QQuaternion::fromAxisAndAngle(1, 0, 0, 60));
    box.setPosition(QVector3D(0, 2, 0));
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    rule.setDistanceDistribution(0);
    for (int draw = 0; draw < 1000; ++draw) {
        QVector3D closest;
        const QVector3D p = box.getRandomPosition(5.0f, &rule, closest);
        ASSERT_TRUE(insideBox(box, p, tolerance));
        ASSERT_EQ(closest, box.getPosition());
    }
}

TEST(BoxSkeleton, InnerPointsOfATurnedMovedBoxLieInside)
{
    BoxSkeleton box;
    box.setRotation(QQuaternion::fromAxisAndAngle(0, 1, 0, 90));
    box.setPosition(QVector3D(1, 0, 0));
    std::srand(7);
    QVector3D lowest(1e9f, 1e9f, 1e9f);
    QVector3D highest(-1e9f, -1e9f, -1e9f);
    for (int draw = 0; draw < 10000; ++draw) {
        QVector3D p;
        ASSERT_TRUE(box.getRandomInnerPosition(nullptr, p));
        ASSERT_TRUE(insideBox(box, p, tolerance)) << p.x() << " " << p.y() << " " << p.z();
        const QVector3D local = toLocal(box, p);
        for (int axis = 0; axis < 3; ++axis) {
            lowest[axis] = std::min(lowest[axis], local[axis]);
            highest[axis] = std::max(highest[axis], local[axis]);
        }
    }
    // The points spread over the whole volume, not a corner of it.
    EXPECT_TRUE(vectorsNear(lowest, -QVector3D(0.05f, 0.055f, 0.06f), 0.005f));
    EXPECT_TRUE(vectorsNear(highest, QVector3D(0.05f, 0.055f, 0.06f), 0.005f));
}

TEST(BoxSkeleton, RelationsNameTheClosestFace)
{
    BoxSkeleton box;
    ModelingRuleRelation* relation = box.computeRelation(QVector3D(0.01f, 0.07f, 0.0f), 3);
    ASSERT_NE(relation, nullptr);
    EXPECT_EQ(relation->getParams().w(), 5.0f);
    delete relation;
}

// A distance rule with a closest index places next to the element, on the box wherever it is, not
// at the world origin.
TEST(BoxSkeleton, RelativePositionsLieOnTheBoxNextToTheElement)
{
    struct Case
    {
        const char* name;
        QVector3D element;
        QVector3D expectedClosest;
        QVector3D outward;
    };
    // A 0.1 x 0.11 x 0.12 box centred at (0.2, 0.1, 0), turned by 90 degrees about Y: its local X
    // runs along world -Z, so its half sizes along world X, Y, Z are 0.06, 0.055 and 0.05.
    const Case cases[] = {
        {"AboveTheTopFace", {0.21f, 0.3f, 0.01f}, {0.21f, 0.155f, 0.01f}, {0, 1, 0}},
        {"BesideTheXFace", {0.5f, 0.12f, -0.02f}, {0.26f, 0.12f, -0.02f}, {1, 0, 0}},
        {"InFrontOfTheZFace", {0.19f, 0.09f, -0.4f}, {0.19f, 0.09f, -0.05f}, {0, 0, -1}},
    };
    BoxSkeleton box;
    box.setPosition(QVector3D(0.2f, 0.1f, 0.0f));
    box.setRotation(QQuaternion::fromAxisAndAngle(0, 1, 0, 90));
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    ModelingRuleRelation relation;
    relation.setDistance(0.01f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedElement element(c.element);
        QVector3D position;
        QVector3D closest;
        ASSERT_TRUE(box.getRelativePosition(&rule, &relation, &element, position, closest));
        EXPECT_TRUE(vectorsNear(closest, c.expectedClosest, 1e-5f)) << ::testing::PrintToString(closest);
        EXPECT_TRUE(vectorsNear(position, c.expectedClosest + 0.01f * c.outward, 1e-5f))
            << ::testing::PrintToString(position);
    }
    // The relation's translation moves the point the box is measured from.
    relation.setTranslation(QVector4D(0.0f, 0.0f, 0.02f, 0.0f));
    PlacedElement element(cases[0].element);
    QVector3D position;
    QVector3D closest;
    ASSERT_TRUE(box.getRelativePosition(&rule, &relation, &element, position, closest));
    EXPECT_TRUE(vectorsNear(closest, QVector3D(0.21f, 0.155f, 0.03f), 1e-5f)) << ::testing::PrintToString(closest);
}

// A relative rule walks the 24 face corners from the relation's closest index: every point lies on
// face index / 4 of the box, wherever the box stands, at the relation's distance on the side the
// relation was taken from; none at the world origin.
TEST(BoxSkeleton, RelationPositionsLieOnTheFaceOfTheirPointIndex)
{
    BoxSkeleton box;
    box.setPosition(QVector3D(0.2f, 0.1f, 0.0f));
    box.setRotation(QQuaternion::fromAxisAndAngle(0, 1, 0, 90));
    // 0.015 above the top face (+Y, face 5), off its centre.
    const QVector3D above(0.21f, 0.17f, 0.01f);
    ModelingRuleRelation* relation = box.computeRelation(above, -1);
    ASSERT_NE(relation, nullptr);
    // The height above the face: the relation lies on the face triangle under the point.
    const float distance = std::abs(relation->getDistance());
    EXPECT_NEAR(distance, 0.015f, 1e-5f);
    const int closestIndex = box.getClosestVertexIndex(above);
    ASSERT_EQ(closestIndex / 4, 5);

    for (int index = closestIndex; index < closestIndex + box.getPointsCount(); ++index) {
        SCOPED_TRACE(index);
        const QVector3D point = box.getRelationPosition(relation, index);
        const RectangleSkeleton* face = box.getFaces()[(index % 24) / 4];
        const QVector3D onFace = face->getClosestPoint(point);
        EXPECT_TRUE(vectorsNear(point, onFace + face->getNormal().normalized() * distance, 1e-5f))
            << ::testing::PrintToString(point);
        EXPECT_TRUE(vectorsNear(box.getClosestPoint(point), onFace, 1e-5f));
    }
    // Indices outside the 24 corners wrap around them.
    EXPECT_TRUE(vectorsNear(box.getRelationPosition(relation, -1), box.getRelationPosition(relation, 23), 1e-6f));
    EXPECT_TRUE(vectorsNear(box.getRelationPosition(relation, 30), box.getRelationPosition(relation, 6), 1e-6f));
    delete relation;
}

TEST(BoxSkeleton, SelectionReachesEveryFaceAndTheDrawing)
{
    BoxSkeleton box;
    box.setSelected(true);
    for (const RectangleSkeleton* face : box.getFaces())
        EXPECT_TRUE(face->isSelected());
    QVector<float> lines;
    box.renderLines(lines, false);
    ASSERT_EQ(lines.size(), 6 * 8 * layerVertexFloats);
    for (int vertex = 0; vertex < 48; ++vertex)
        ASSERT_EQ(lines[vertex * layerVertexFloats + 8], float(box.getId()));
}

} // namespace
