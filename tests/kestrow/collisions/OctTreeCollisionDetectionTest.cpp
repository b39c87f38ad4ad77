// The octree collision structure: its cells, storage and withdrawal, the skips of its queries,
// agreement with the brute-force test (also for large compensations and scenes wider than the
// tree), cells that follow moved elements, and the debug text of its nodes.
#include "SphereElement.h"
#include "collisions/CollisionDetection.h"
#include "collisions/OctTreeCollisionDetection.h"
#include "collisions/OctTreeNode.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using ElementSet = QSet<SceneRuleElement*>;

// The box is 0.6 wide on each axis, centred on the origin.
const QVector3D cubeMin(-0.3f, -0.3f, -0.3f);
const QVector3D cubeMax(0.3f, 0.3f, 0.3f);

bool nearlyEqual(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-6f;
}

class OctTreeCollisionDetectionTest : public ::testing::Test
{
protected:
    int cellsHolding(SceneRuleElement* e) const
    {
        int count = 0;
        for (OctTreeNode* leaf : tree.getLeaves())
            count += leaf->getElements().contains(e) ? 1 : 0;
        return count;
    }

    // Depth 4 splits the box into 8^4 = 4096 leaves, each 0.6 / 16 = 0.0375 on a side.
    OctTreeCollisionDetection tree{nullptr, cubeMin, cubeMax, 4};
};

TEST_F(OctTreeCollisionDetectionTest, BuildsRegularCells)
{
    EXPECT_EQ(tree.getName(), QStringLiteral("OctTree"));
    const QSet<OctTreeNode*> leaves = tree.getLeaves();
    ASSERT_EQ(leaves.size(), 4096);
    for (OctTreeNode* leaf : leaves) {
        const QVector3D edge = leaf->getMax() - leaf->getMin();
        ASSERT_TRUE(nearlyEqual(edge, QVector3D(0.0375f, 0.0375f, 0.0375f))) << leaf->toString().toStdString();
        ASSERT_EQ(leaf->getDepth(), 4);
    }
    // Four getParent steps climb from a depth-4 leaf to the root, whose parent is null.
    OctTreeNode* root = (*leaves.begin())->getParent()->getParent()->getParent()->getParent();
    ASSERT_EQ(root->getParent(), nullptr);
    OctTreeNode* first = root->getChild(0);
    // Child 0 is the upper half on every axis, from 0 to 0.3, and its child 0 again the upper
    // half, from 0.15 to 0.3; child 6 ends at the origin.
    EXPECT_TRUE(nearlyEqual(first->getMin(), QVector3D(0, 0, 0)));
    EXPECT_TRUE(nearlyEqual(first->getMax(), QVector3D(0.3f, 0.3f, 0.3f)));
    EXPECT_TRUE(nearlyEqual(first->getChild(0)->getMin(), QVector3D(0.15f, 0.15f, 0.15f)));
    EXPECT_TRUE(nearlyEqual(first->getChild(0)->getMax(), QVector3D(0.3f, 0.3f, 0.3f)));
    EXPECT_TRUE(nearlyEqual(root->getChild(6)->getMax(), QVector3D(0, 0, 0)));
    // Every node below the root: 8 + 64 + 512 + 4096 = 4680.
    EXPECT_EQ(root->getDescendants().size(), 4680);
}

TEST_F(OctTreeCollisionDetectionTest, SphereAtOriginSitsInTheEightMeetingCells)
{
    // Cell boundaries pass through 0 on each axis, so radius 0.01 at the origin reaches all eight
    // leaves that meet there.
    SphereElement e(QVector3D(0, 0, 0), 0.01f);
    tree.addElement(&e);
    EXPECT_EQ(cellsHolding(&e), 8);
    tree.removeElement(&e);
    EXPECT_EQ(cellsHolding(&e), 0);
    EXPECT_TRUE(tree.getElements(3, nullptr).isEmpty());
}

TEST_F(OctTreeCollisionDetectionTest, ParkedElementsAreRegisteredButNeverCollide)
{
    SphereElement parked(QVector3D(100, 100, 100), 0.05f);
    parked.setParked(true);
    tree.addElement(&parked);
    // The parked element is listed as registered but filed in no cell, and a probe on its spot
    // finds nothing through either query.
    EXPECT_EQ(tree.getElements(3, nullptr), (ElementSet{&parked}));
    EXPECT_EQ(cellsHolding(&parked), 0);
    SphereElement probe(QVector3D(100, 100, 100), 0.05f);
    EXPECT_EQ(tree.isInCollision(&probe, 1.0f), nullptr);
    EXPECT_TRUE(tree.getElementsInCollision(&probe, 1.0f).isEmpty());
    QSet<OctTreeNode*> leaves;
    tree.getLeaves(parked.getBoundingSphere(), leaves);
    EXPECT_TRUE(leaves.isEmpty());
}

TEST_F(OctTreeCollisionDetectionTest, NeverReturnsItselfOrExcludedElements)
{
    // Same type, 0.01 apart, radius 0.02 each: well inside reach 0.7 × 0.04 = 0.028, so only the
    // skips explain a null answer.
    SphereElement probe(QVector3D(0.01f, 0, 0), 0.02f, 1);
    SphereElement excluded(QVector3D(0.0f, 0, 0), 0.02f, 1);
    excluded.setCollisionExcluded(true);
    tree.addElements({&probe, &excluded});
    EXPECT_EQ(tree.isInCollision(&probe, 1.0f), nullptr);
    EXPECT_TRUE(tree.getElementsInCollision(&probe, 1.0f).isEmpty());

    // Outside the tree's box the same skips hold.
    probe.centre = QVector3D(2.01f, 0, 0);
    excluded.centre = QVector3D(2.0f, 0, 0);
    tree.updateElementPosition(&probe);
    tree.updateElementPosition(&excluded);
    EXPECT_EQ(tree.isInCollision(&probe, 1.0f), nullptr);

    excluded.setCollisionExcluded(false);
    // Clearing the exclusion flag alone, with no re-registering, makes excluded the answer.
    EXPECT_EQ(tree.isInCollision(&probe, 1.0f), &excluded);
}

// Queries remember which elements they have seen; an element in many cells, in two trees, or
// sitting both in cells and outside the box must still be found by every later query.
TEST_F(OctTreeCollisionDetectionTest, RepeatedQueriesOnTreesSharingElementsFindEveryHitOnce)
{
    // A depth-2 tree, 64 leaves of 0.15, holds the same elements, so query bookkeeping in one tree
    // must not hide hits in the other.
    OctTreeCollisionDetection other(nullptr, cubeMin, cubeMax, 2);
    SphereElement spanning(QVector3D(0, 0, 0), 0.05f);
    SphereElement straddling(QVector3D(0.29f, 0, 0), 0.05f);
    SphereElement probe(QVector3D(0.02f, 0, 0), 0.05f);
    for (OctTreeCollisionDetection* t : {&tree, &other})
        t->addElements({&spanning, &straddling});
    // spanning covers -0.05 to 0.05, two 0.0375 cells each side of 0 per axis, 4³ = 64 cells;
    // straddling reaches 0.34, past the edge at 0.3.
    ASSERT_GT(cellsHolding(&spanning), 8);
    ASSERT_TRUE(tree.getOutsideElements().contains(&straddling));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (OctTreeCollisionDetection* t : {&tree, &other}) {
            // The probe is 0.02 from spanning, inside reach 0.7 × 0.1 = 0.07, and 0.27 from
            // straddling, outside it.
            EXPECT_EQ(t->isInCollision(&probe, 1.0f), &spanning);
            EXPECT_EQ(t->getElementsInCollision(&probe, 1.0f), (ElementSet{&spanning}));
            EXPECT_TRUE(t->getElementsInCollision(&straddling, 1.0f).isEmpty());
        }
    }
    // At 0.25 the probe is 0.04 from straddling and 0.25 from spanning, so only straddling must be
    // found, in both trees.
    probe.centre = QVector3D(0.25f, 0, 0);
    EXPECT_EQ(tree.getElementsInCollision(&probe, 1.0f), (ElementSet{&straddling}));
    EXPECT_EQ(other.getElementsInCollision(&probe, 1.0f), (ElementSet{&straddling}));
}

TEST_F(OctTreeCollisionDetectionTest, ReplacesOnlyWhenNoCollidingElementIsOfItsOwnKind)
{
    SphereElement probe(QVector3D(0, 0, 0), 0.02f, 4);
    SphereElement otherType(QVector3D(0.005f, 0, 0), 0.02f, 5);
    SphereElement model(QVector3D(0, 0.005f, 0), 0.02f, 0, 2);
    SphereElement sameType(QVector3D(0, 0, 0.005f), 0.02f, 4);
    tree.addElements({&otherType, &model});
    // The probe is type 4; the colliding type-5 element and the kind-2 model are both offered for
    // replacement.
    EXPECT_EQ(tree.getElementsToReplace(&probe, 1.0f), (ElementSet{&otherType, &model}));
    tree.addElement(&sameType);
    // Once a colliding element of type 4 is present, nothing is offered.
    EXPECT_TRUE(tree.getElementsToReplace(&probe, 1.0f).isEmpty());
}

TEST_F(OctTreeCollisionDetectionTest, ClearEmptiesCellsAndIndexButKeepsTheTree)
{
    SphereElement a(QVector3D(0, 0, 0), 0.01f);
    SphereElement outside(QVector3D(1, 0, 0), 0.01f);
    a.setName(QStringLiteral("1ABC"));
    tree.addElements({&a, &outside});
    tree.clear();
    EXPECT_EQ(cellsHolding(&a), 0);
    EXPECT_TRUE(tree.getElements(3, nullptr).isEmpty());
    EXPECT_TRUE(tree.getElementsWithName(QStringLiteral("1ABC")).isEmpty());
    EXPECT_TRUE(tree.getOutsideElements().isEmpty());
    EXPECT_EQ(tree.getLeaves().size(), 4096);
    SphereElement probe(QVector3D(1, 0, 0), 0.01f);
    // The outside element at (1, 0, 0) was dropped too, so a probe on it finds nothing.
    EXPECT_EQ(tree.isInCollision(&probe, 1.0f), nullptr);
}

TEST_F(OctTreeCollisionDetectionTest, ElementsOutsideTheCubeStillCollide)
{
    // farAway lies wholly outside the box; acrossTheBorder sits on the x = 0.3 face, half inside.
    SphereElement farAway(QVector3D(1, 1, 1), 0.02f);
    SphereElement acrossTheBorder(QVector3D(0.3f, 0, 0), 0.02f);
    tree.addElements({&farAway, &acrossTheBorder});
    SphereElement probe(QVector3D(1.01f, 1, 1), 0.02f);
    EXPECT_EQ(tree.isInCollision(&probe, 1.0f), &farAway);
    SphereElement outerProbe(QVector3D(0.32f, 0, 0), 0.02f);
    // Probes 0.02 from it on either side of the face, at 0.32 outside and 0.28 inside, must find
    // it within reach 0.028.
    EXPECT_EQ(tree.isInCollision(&outerProbe, 1.0f), &acrossTheBorder);
    SphereElement innerProbe(QVector3D(0.28f, 0, 0), 0.02f);
    EXPECT_EQ(tree.isInCollision(&innerProbe, 1.0f), &acrossTheBorder);
}

TEST_F(OctTreeCollisionDetectionTest, LargeCompensationReachesBeyondTheOverlappedCells)
{
    // The obstacle's cube lies in one cell column; the small probe at 0.022 from it sits in the
    // next cell, yet with k = 3 the pair collides below 0.7 * 3 * 0.011 = 0.0231.
    const float inCell = 0.01875f;
    // inCell is half of 0.0375, the centre of the first positive cell; the obstacle spans 0.00875
    // to 0.02875 on x inside it, while the probe at 0.04075 lies in the next cell.
    SphereElement obstacle(QVector3D(inCell, inCell, inCell), 0.01f);
    tree.addElement(&obstacle);
    SphereElement probe(QVector3D(inCell + 0.022f, inCell, inCell), 0.001f);
    CollisionDetection naive(nullptr);
    naive.addElement(&obstacle);
    ASSERT_EQ(naive.isInCollision(&probe, 3.0f), &obstacle);
    EXPECT_EQ(tree.isInCollision(&probe, 3.0f), &obstacle);
    EXPECT_EQ(tree.getElementsInCollision(&probe, 3.0f), (ElementSet{&obstacle}));
}

TEST_F(OctTreeCollisionDetectionTest, AgreesWithTheBruteForceTestOnRandomSpheres)
{
    // A fixed seed makes runs repeatable; coordinates up to ±0.36 exceed the box's ±0.3, so some
    // spheres fall outside, as asserted below.
    std::mt19937 engine(26);
    std::uniform_real_distribution<float> coordinate(-0.36f, 0.36f);
    std::uniform_real_distribution<float> radius(0.001f, 0.05f);
    std::uniform_int_distribution<int> proteinType(0, 2);
    auto randomSphere = [&]() {
        const QVector3D centre(coordinate(engine), coordinate(engine), coordinate(engine));
        return std::make_unique<SphereElement>(centre, radius(engine), proteinType(engine));
    };
    std::vector<std::unique_ptr<SphereElement>> registered;
    for (int i = 0; i < 600; ++i)
        registered.push_back(randomSphere());
    CollisionDetection naive(nullptr);
    for (const auto& e : registered) {
        naive.addElement(e.get());
        tree.addElement(e.get());
    }
    ASSERT_FALSE(tree.getOutsideElements().isEmpty());
    for (float compensation : {1.0f, 2.0f}) {
        int collisions = 0;
        for (int i = 0; i < 2000; ++i) {
            const std::unique_ptr<SphereElement> probe = randomSphere();
            SCOPED_TRACE(testing::Message() << "k " << compensation << " probe " << i);
            const bool naiveSays = naive.isInCollision(probe.get(), compensation) != nullptr;
            // For each of 2000 probes per k the tree must agree on whether any collision exists,
            // not on which element.
            ASSERT_EQ(tree.isInCollision(probe.get(), compensation) != nullptr, naiveSays);
            collisions += naiveSays ? 1 : 0;
        }
        // Both outcomes occur, so the comparison means something.
        EXPECT_GT(collisions, 100);
        EXPECT_LT(collisions, 1900);
    }
}

TEST_F(OctTreeCollisionDetectionTest, MovedElementsAreFoundAtTheirNewPlace)
{
    SphereElement moving(QVector3D(-0.2f, -0.2f, -0.2f), 0.01f);
    tree.addElement(&moving);
    moving.centre = QVector3D(0.2f, 0.2f, 0.2f);
    // The old cells must release the element and the new ones hold it.
    tree.updateElementPosition(&moving);
    SphereElement atOldPlace(QVector3D(-0.2f, -0.2f, -0.2f), 0.01f);
    SphereElement atNewPlace(QVector3D(0.2f, 0.2f, 0.2f), 0.01f);
    EXPECT_EQ(tree.isInCollision(&atOldPlace, 1.0f), nullptr);
    EXPECT_EQ(tree.isInCollision(&atNewPlace, 1.0f), &moving);

    // Registering again after a move also leaves the old cells.
    moving.centre = QVector3D(0, 0, 0);
    // addElement on a registered element refiles it into the origin's eight cells.
    tree.addElement(&moving);
    EXPECT_EQ(cellsHolding(&moving), 8);
    EXPECT_EQ(tree.isInCollision(&atNewPlace, 1.0f), nullptr);

    // Moving out of the box and back in keeps the outside set in step.
    moving.centre = QVector3D(5, 0, 0);
    tree.updateElementPosition(&moving);
    // At x = 5 the element is only in the outside set; back at the origin it leaves that set.
    EXPECT_EQ(tree.getOutsideElements(), (ElementSet{&moving}));
    EXPECT_EQ(cellsHolding(&moving), 0);
    moving.centre = QVector3D(0, 0, 0);
    tree.updateElementPosition(&moving);
    EXPECT_TRUE(tree.getOutsideElements().isEmpty());
}

TEST(OctTreeNodeTest, DebugTextNamesThePathAndTheCell)
{
    // Box 0 to 2 at depth 1: eight leaves of edge 1.
    OctTreeCollisionDetection shallow(nullptr, QVector3D(0, 0, 0), QVector3D(2, 2, 2), 1);
    OctTreeNode* leaf = nullptr;
    for (OctTreeNode* candidate : shallow.getLeaves()) {
        if (candidate->getIndex() == 3)
            leaf = candidate;
    }
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getParent()->toString(), QStringLiteral("0"));
    SphereElement a(QVector3D(1.5f, 1.5f, 0.5f), 0.1f);
    SphereElement b(QVector3D(1.6f, 1.5f, 0.5f), 0.1f);
    shallow.addElements({&a, &b});
    // The text joins the path 0-3, the cell's min and max corners and its element count; a and b
    // both lie in the cell from (1, 1, 0) to (2, 2, 1).
    EXPECT_EQ(leaf->toString(),
              QStringLiteral("0-3 QVector3D(1, 1, 0) QVector3D(2, 2, 1) points count: 2"));
}

TEST(OctTreeNodeTest, FindNodeGivesTheDeepestOverlappingNode)
{
    OctTreeCollisionDetection shallow(nullptr, QVector3D(0, 0, 0), QVector3D(2, 2, 2), 2);
    // Depth 2 over 0 to 2 gives cells of 0.5; this sphere lies within 1.5 to 2 on each axis, so a
    // depth-2 leaf is found.
    OctTreeNode* found = shallow.findNode(QVector4D(1.75f, 1.75f, 1.75f, 0.1f));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getDepth(), 2);
    EXPECT_TRUE(nearlyEqual(found->getMax(), QVector3D(2, 2, 2)));
    // A sphere wholly outside the box gives no node.
    EXPECT_EQ(shallow.findNode(QVector4D(9, 9, 9, 0.1f)), nullptr);
}

} // namespace
