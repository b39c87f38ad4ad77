// The brute-force collision structure: the pair test with its kind-dependent factor, parked
// elements, the queries by kind, id and name (also across a rename) and the snapping of points.
#include "SphereElement.h"
#include "collisions/CollisionDetection.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using ElementSet = QSet<SceneRuleElement*>;

// One row: two spheres of radius 1 on the x axis this far apart, their protein types, the
// compensation k and the expected outcome.
struct PairCase {
    const char* name;
    float distance;
    int typeA;
    int typeB;
    float compensation;
    bool collides;
};

TEST(CollisionDetectionTest, PairThresholdsFollowKindAndCompensation)
{
    // Radii 1 and 1: reach 1.4; one protein type uses k, different types (k + 0.5) / 2.
    const PairCase cases[] = {
        {"same type just inside", 1.39f, 2, 2, 1.0f, true},
        {"same type at reach (strict)", 1.4f, 2, 2, 1.0f, false},
        {"different types inside softened reach", 1.04f, 2, 3, 1.0f, true},
        {"different types at 1.05", 1.05f, 2, 3, 1.0f, false},
        {"different types at 1.2", 1.2f, 2, 3, 1.0f, false},
        {"same type, no compensation, touching", 0.01f, 2, 2, 0.0f, false},
        {"different types, no compensation, inside 0.35", 0.34f, 2, 3, 0.0f, true},
        {"different types, no compensation, at 0.36", 0.36f, 2, 3, 0.0f, false},
        {"compensation 2 doubles the reach", 2.79f, 2, 2, 2.0f, true},
    };
    // Reaches traced: same type, k = 1 gives 0.7 × 2 × 1 = 1.4, so 1.39 collides and 1.4 does not;
    // different types use (1 + 0.5) / 2 = 0.75, reach 1.05; at k = 0 same types reach 0 and
    // different types 0.25, reach 0.35; k = 2 gives 2.8.
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        SphereElement a(QVector3D(0, 0, 0), 1.0f, c.typeA);
        SphereElement b(QVector3D(c.distance, 0, 0), 1.0f, c.typeB);
        // A fresh structure per row keeps the previous row's sphere from answering this row's
        // query.
        CollisionDetection structure(nullptr);
        EXPECT_EQ(structure.areColliding(&a, &b, c.compensation), c.collides);
        structure.addElement(&a);
        // With a as the only registered element, the query must return exactly a on a hit and null
        // on a miss, matching the direct pair test.
        EXPECT_EQ(structure.isInCollision(&b, c.compensation) == &a, c.collides);
    }
}

TEST(CollisionDetectionTest, ModelAndInstanceUseTheFullCompensation)
{
    // An instance of type 2 and a model of type 0 are 1.39 apart; a collision means the softened
    // factor for differing types, whose reach would be 1.05, is not applied here, and the full 1.4
    // holds.
    SphereElement instance(QVector3D(0, 0, 0), 1.0f, 2, 1);
    SphereElement model(QVector3D(1.39f, 0, 0), 1.0f, 0, 2);
    CollisionDetection structure(nullptr);
    EXPECT_TRUE(structure.areColliding(&instance, &model, 1.0f));
}

// Parked is what an element is, not where it stands: a placed element far out still blocks.
TEST(CollisionDetectionTest, ParkedElementsAndItselfNeverBlock)
{
    CollisionDetection structure(nullptr);
    SphereElement parked(QVector3D(50.5f, 0, 0), 1.0f);
    parked.setParked(true);
    SphereElement placed(QVector3D(50.5f, 0, 0), 1.0f);
    structure.addElement(&parked);
    SphereElement probe(QVector3D(50.5f, 0, 0), 1.0f);
    // The parked element sits exactly on the probe yet is not returned, nor is it returned when
    // asked about itself.
    EXPECT_EQ(structure.isInCollision(&probe, 1.0f), nullptr);
    EXPECT_EQ(structure.isInCollision(&parked, 1.0f), nullptr);
    structure.addElement(&placed);
    // A placed element on the same spot is the answer; asking with that element itself still gives
    // null.
    EXPECT_EQ(structure.isInCollision(&probe, 1.0f), &placed);
    EXPECT_EQ(structure.isInCollision(&placed, 1.0f), nullptr);
}

TEST(CollisionDetectionTest, QueriesByKindAndId)
{
    CollisionDetection structure(nullptr);
    // The third to fifth arguments are protein type, kind and id; p4 and m4 share id 4 but differ
    // in kind.
    SphereElement p4(QVector3D(), 0.1f, 0, 1, 4);
    SphereElement p5(QVector3D(), 0.1f, 0, 1, 5);
    SphereElement m4(QVector3D(), 0.1f, 0, 2, 4);
    structure.addElements({&p4, &p5, &m4});
    QSet<int> ids{4};
    // Kind 3 returns elements of kinds 1 and 2 alike, filtered here by the id set {4}; a null set
    // applies no id filter.
    EXPECT_EQ(structure.getElements(3, &ids), (ElementSet{&p4, &p5, &m4}));
    EXPECT_EQ(structure.getElements(1, &ids), (ElementSet{&p4}));
    EXPECT_EQ(structure.getElements(2, nullptr), (ElementSet{&m4}));
    EXPECT_EQ(structure.getElements(1, nullptr), (ElementSet{&p4, &p5}));
    EXPECT_EQ(structure.getElementById(5), &p5);
    EXPECT_EQ(structure.getElementById(9), nullptr);
}

TEST(CollisionDetectionTest, IdLookupAnswersWithProteinInstancesOnly)
{
    // With only a kind-2 element holding id 4, the lookup without a kind finds nothing; a kind-1
    // element with id 4 is then found.
    CollisionDetection structure(nullptr);
    SphereElement model(QVector3D(), 0.1f, 0, 2, 4);
    structure.addElements({&model});
    EXPECT_EQ(structure.getElementById(4), nullptr) << "a model sharing the number is not an instance";
    SphereElement instance(QVector3D(), 0.1f, 0, 1, 4);
    structure.addElements({&instance});
    EXPECT_EQ(structure.getElementById(4), &instance);
}

TEST(CollisionDetectionTest, IdIndexFollowsKindsRenumberingRemovalAndClear)
{
    CollisionDetection structure(nullptr);
    SphereElement p4(QVector3D(), 0.1f, 0, 1, 4);
    SphereElement p7(QVector3D(), 0.1f, 0, 1, 7);
    SphereElement m4(QVector3D(), 0.1f, 0, 2, 4);
    structure.addElement(&p4);
    structure.addElements({&p7, &m4});
    structure.addElement(&p4); // registered twice, filed once
    EXPECT_EQ(structure.getElementById(4, 1), &p4);
    EXPECT_EQ(structure.getElementById(4, 2), &m4);
    EXPECT_EQ(structure.getElementById(4, 3), &p4) << "protein instances answer first";
    // Id 7 is held only by a kind-1 element, so a kind-2 lookup finds nothing.
    EXPECT_EQ(structure.getElementById(7, 2), nullptr);

    // The engine closes a gap below instance 7: it becomes 5.
    p7.setId(5);
    // updateElementId refiles the element from its old id to its new one: 5 now finds it and 7
    // does not.
    structure.updateElementId(&p7);
    EXPECT_EQ(structure.getElementById(5, 1), &p7);
    EXPECT_EQ(structure.getElementById(7, 1), nullptr);

    structure.removeElement(&p4);
    // With p4 gone, kind 3 falls back to m4, the kind-2 holder of id 4.
    EXPECT_EQ(structure.getElementById(4, 3), &m4);
    EXPECT_EQ(structure.getElementById(4, 1), nullptr);
    // An element that is not registered is not filed by an id change.
    p4.setId(9);
    structure.updateElementId(&p4);
    EXPECT_EQ(structure.getElementById(9, 1), nullptr);

    structure.clear();
    EXPECT_EQ(structure.getElementById(5, 3), nullptr);
    EXPECT_EQ(structure.getElementById(4, 3), nullptr);
}

TEST(CollisionDetectionTest, ByNameIndexFollowsRenamesAndRemovals)
{
    CollisionDetection structure(nullptr);
    SphereElement model(QVector3D(), 0.1f, 0, 2, 1);
    model.setName(QStringLiteral("old.json"));
    structure.addElement(&model);
    EXPECT_EQ(structure.getElementsWithName(QStringLiteral("old.json")), (ElementSet{&model}));

    model.setName(QStringLiteral("new.json"));
    // updateElementName refiles the model from old.json to new.json, leaving the old name empty.
    structure.updateElementName(&model);
    EXPECT_TRUE(structure.getElementsWithName(QStringLiteral("old.json")).isEmpty());
    EXPECT_EQ(structure.getElementsWithName(QStringLiteral("new.json")), (ElementSet{&model}));

    // Renamed without notice: removal still finds the entry it was filed under.
    model.setName(QStringLiteral("third.json"));
    structure.removeElement(&model);
    EXPECT_TRUE(structure.getElementsWithName(QStringLiteral("new.json")).isEmpty());
    EXPECT_TRUE(structure.getElementsWithName(QStringLiteral("third.json")).isEmpty());

    // Re-adding files the model under third.json; clear then empties both the name index and the
    // kind query.
    structure.addElement(&model);
    structure.clear();
    EXPECT_TRUE(structure.getElementsWithName(QStringLiteral("third.json")).isEmpty());
    EXPECT_TRUE(structure.getElements(3, nullptr).isEmpty());
}

TEST(CollisionDetectionTest, NullElementsAreIgnored)
{
    CollisionDetection structure(nullptr);
    structure.addElement(nullptr);
    structure.removeElement(nullptr);
    EXPECT_TRUE(structure.getElements(3, nullptr).isEmpty());
    SphereElement probe(QVector3D(), 1.0f);
    EXPECT_EQ(structure.isInCollision(&probe, 1.0f), nullptr);
}

TEST(CollisionDetectionTest, SnapsPointsOntoMatchingProteins)
{
    CollisionDetection structure(nullptr);
    // Radius 2 and type 7 around (1, 0, 0); only elements whose type is in the given set are
    // snapped against.
    SphereElement protein(QVector3D(1, 0, 0), 2.0f, 7);
    structure.addElement(&protein);
    struct SnapCase {
        const char* name;
        QVector3D point;
        QSet<int> types;
        QVector3D expected;
    };
    // (1, 1, 0) lies 1 from the centre, half of r = 2, and moves outward along that line to
    // distance 2 at (1, 2, 0); 1.9 is 0.95 r and stays; type 3 matches nothing; the centre stays
    // put.
    const SnapCase cases[] = {
        {"half the radius moves to the surface", QVector3D(1, 1, 0), {7}, QVector3D(1, 2, 0)},
        {"0.95 r stays", QVector3D(1, 1.9f, 0), {7}, QVector3D(1, 1.9f, 0)},
        {"other protein type stays", QVector3D(1, 1, 0), {3}, QVector3D(1, 1, 0)},
        {"the centre stays", QVector3D(1, 0, 0), {7}, QVector3D(1, 0, 0)},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<QVector3D> snapped = structure.snapPointsOutOfElements({c.point}, c.types);
        ASSERT_EQ(snapped.size(), 1);
        EXPECT_LT((snapped[0] - c.expected).length(), 1e-5f);
    }
}

TEST(CollisionDetectionTest, SelfTestLogsEveryCollidingElement)
{
    CollisionDetection structure(nullptr);
    // Centres 0.5 apart with radius 1 each lie well inside the same-type reach of 1.4.
    SphereElement a(QVector3D(0, 0, 0), 1.0f, 0, 1, 3);
    SphereElement b(QVector3D(0.5f, 0, 0), 1.0f, 0, 1, 8);
    structure.addElements({&a, &b});
    MessageCapture capture;
    structure.testCollisions();
    // Each element of the colliding pair is logged from its own side, so both orders of the ids 3
    // and 8 appear.
    EXPECT_TRUE(capture.contains(QStringLiteral("Collision found: 3 8")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Collision found: 8 3")));
}

} // namespace
