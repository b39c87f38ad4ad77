// The mesh octree: its leaf boxes and octant order, where faces are stored, depth 0, and the
// closest face it answers compared with a brute-force scan, on a random mesh and on a mesh
// skeleton that has moved since its tree was first built.
#include "core/MathHelper.h"
#include "modeling/LayerGeometry.h"
#include "modeling/skeletons/TriangleSkeleton.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "modeling/skeletons/spatial/MeshOctTree.h"

#include "VectorNear.h"

#include <QList>
#include <cfloat>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

float distanceToFace(QVector3D p, const TriangleSkeleton* face)
{
    // Distance from p to the nearest point of triangle ABC; tree and brute-force answers are
    // compared by this, so faces at equal distance still match.
    return (MathHelper::closestPointOnTriangle(p, face->getA(), face->getB(), face->getC()) - p).length();
}

// Only a strictly smaller distance replaces the best, so on ties the earlier face in list order
// wins; an empty list gives nullptr.
const TriangleSkeleton* bruteForceClosest(QVector3D p, const QList<TriangleSkeleton*>& faces)
{
    const TriangleSkeleton* best = nullptr;
    float bestDistance = FLT_MAX;
    for (const TriangleSkeleton* face : faces) {
        const float d = distanceToFace(p, face);
        if (d < bestDistance) {
            bestDistance = d;
            best = face;
        }
    }
    return best;
}

// Finds a leaf by its octant index rather than by its position in the list; nullptr if none has
// it.
MeshOctTreeNode* leafWithIndex(const MeshOctTree& tree, int index)
{
    for (MeshOctTreeNode* leaf : tree.getLeaves()) {
        if (leaf->getIndex() == index)
            return leaf;
    }
    return nullptr;
}

// Owns the heap-allocated faces the tree only points to; declared before the tree in each test, so
// the tree is destroyed first.
class OwnedFaces
{
public:
    ~OwnedFaces() { qDeleteAll(faces); }
    TriangleSkeleton* add(QVector3D a, QVector3D b, QVector3D c)
    {
        faces.append(new TriangleSkeleton(a, b, c));
        return faces.last();
    }
    QList<TriangleSkeleton*> faces;
};

TEST(MeshOctTree, EightLeavesInOctantOrder)
{
    // Depth 1 splits the box [-1, 1]³ once into eight unit cubes.
    MeshOctTree tree(QVector3D(-1, -1, -1), QVector3D(1, 1, 1), 1);
    ASSERT_EQ(tree.getLeaves().size(), 8);
    // Octants 0 to 3 fill the upper half in y, going (+x, +z), (−x, +z), (−x, −z), (+x, −z), and
    // octants 4 to 7 repeat that order in the lower half.
    const struct {
        int index;
        QVector3D min;
        QVector3D max;
    } boxes[] = {
        {0, {0, 0, 0}, {1, 1, 1}},     {1, {-1, 0, 0}, {0, 1, 1}},   {2, {-1, 0, -1}, {0, 1, 0}},
        {3, {0, 0, -1}, {1, 1, 0}},    {4, {0, -1, 0}, {1, 0, 1}},   {5, {-1, -1, 0}, {0, 0, 1}},
        {6, {-1, -1, -1}, {0, 0, 0}},  {7, {0, -1, -1}, {1, 0, 0}},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.index);
        const MeshOctTreeNode* leaf = leafWithIndex(tree, box.index);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->getMin(), box.min);
        EXPECT_EQ(leaf->getMax(), box.max);
        EXPECT_EQ(leaf->getDepth(), 1);
        EXPECT_TRUE(leaf->isLeaf());
        EXPECT_EQ(tree.getRoot()->getChild(box.index), leaf);
    }
    EXPECT_FALSE(tree.getRoot()->isLeaf());
    QVector<float> lines;
    tree.renderLines(lines);
    // Each of the eight leaf boxes is drawn as 12 edges, 24 vertices of layerVertexFloats floats,
    // and the count leaves no room for the root box.
    EXPECT_EQ(lines.size(), 8 * 24 * layerVertexFloats);
}

TEST(MeshOctTree, PointsFallInTheLowestOctantThatHoldsThem)
{
    MeshOctTree tree(QVector3D(-1, -1, -1), QVector3D(1, 1, 1), 1);
    // A point on a wall goes to the lowest octant holding it: the centre, shared by all eight,
    // goes to 0, (-0.5, 0, 0) on the walls of 1, 2, 5 and 6 goes to 1, and (-0.5, -0.5, 0) between
    // 5 and 6 goes to 5.
    const struct {
        QVector3D point;
        int octant;
    } cases[] = {
        {{0, 0, 0}, 0},          {{-0.5f, 0.5f, 0.5f}, 1},  {{-0.5f, 0.5f, -0.5f}, 2}, {{0.5f, 0.5f, -0.5f}, 3},
        {{0.5f, -0.5f, 0.5f}, 4}, {{-0.5f, -0.5f, 0.5f}, 5}, {{-1, -1, -1}, 6},         {{0.5f, -0.5f, -0.5f}, 7},
        {{-0.5f, 0, 0}, 1},       {{-0.5f, -0.5f, 0}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.octant);
        const MeshOctTreeNode* leaf = tree.findLeaf(c.point);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->getIndex(), c.octant);
    }
    // A point outside the root box has neither a leaf nor a closest face.
    EXPECT_EQ(tree.findLeaf(QVector3D(1.5f, 0, 0)), nullptr);
    EXPECT_EQ(tree.getClosestTriangle(QVector3D(1.5f, 0, 0)), nullptr);
}

TEST(MeshOctTree, FacesAreStoredInEveryLeafTheirBoxOverlaps)
{
    OwnedFaces faces;
    MeshOctTree tree(QVector3D(-1, -1, -1), QVector3D(1, 1, 1), 1);
    // The straddling face spans x from -0.2 to 0.3 with y and z above 0, so its box meets octants
    // 0 and 1; the second face lies wholly in 7, and the third lies outside the root box.
    TriangleSkeleton* straddling = faces.add({-0.2f, 0.5f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.1f, 0.6f, 0.7f});
    TriangleSkeleton* inside = faces.add({0.5f, -0.5f, -0.5f}, {0.6f, -0.5f, -0.5f}, {0.5f, -0.6f, -0.4f});
    TriangleSkeleton* outside = faces.add({2, 2, 2}, {3, 2, 2}, {2, 3, 2});
    tree.insert(QSet<TriangleSkeleton*>{straddling, inside, outside});
    // A null insert is ignored and inserting the straddling face again adds no second copy, since
    // every stored count stays 1.
    tree.insert(nullptr);
    tree.insert(straddling);
    for (int octant = 0; octant < 8; ++octant) {
        SCOPED_TRACE(octant);
        const QSet<TriangleSkeleton*> stored = leafWithIndex(tree, octant)->getTriangles();
        EXPECT_EQ(stored.contains(straddling), octant == 0 || octant == 1);
        EXPECT_EQ(stored.contains(inside), octant == 7);
        EXPECT_FALSE(stored.contains(outside));
        EXPECT_EQ(stored.size(), (octant == 0 || octant == 1 || octant == 7) ? 1 : 0);
    }
    // With depth, faces are stored only in leaves, never in the root.
    EXPECT_TRUE(tree.getRoot()->getTriangles().isEmpty());
    // A leaf without faces has no answer.
    EXPECT_EQ(tree.getClosestTriangle(QVector3D(-0.5f, -0.5f, -0.5f)), nullptr);
    // A point in octant 7 is answered from that leaf's one face.
    EXPECT_EQ(tree.getClosestTriangle(QVector3D(0.5f, -0.45f, -0.5f)), inside);

    // Removing a face clears it from every leaf holding it, and clearing empties all leaves but
    // keeps the eight nodes.
    tree.remove(straddling);
    EXPECT_TRUE(leafWithIndex(tree, 1)->getTriangles().isEmpty());
    tree.clear();
    EXPECT_TRUE(leafWithIndex(tree, 7)->getTriangles().isEmpty());
    EXPECT_EQ(tree.getLeaves().size(), 8);
}

TEST(MeshOctTree, DepthZeroKeepsOnlyTheRoot)
{
    OwnedFaces faces;
    // At depth 0 the root is the only leaf, yet getLeaves is empty, and any point inside maps to
    // the root; nothing is drawn.
    MeshOctTree tree(QVector3D(-1, -1, -1), QVector3D(1, 1, 1), 0);
    TriangleSkeleton* face = faces.add({-0.5f, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
    tree.insert(face);
    EXPECT_TRUE(tree.getRoot()->isLeaf());
    EXPECT_TRUE(tree.getLeaves().isEmpty());
    EXPECT_EQ(tree.findLeaf(QVector3D(0.9f, 0.9f, 0.9f)), tree.getRoot());
    EXPECT_TRUE(tree.getRoot()->getTriangles().contains(face));
    EXPECT_EQ(tree.getClosestTriangle(QVector3D(0.9f, 0.9f, 0.9f)), face);
    QVector<float> lines;
    tree.renderLines(lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST(MeshOctTree, TwoLevelsGiveSixtyFourLeaves)
{
    // Side 4 split twice gives 4³ = 64 leaves of side 1, and (0.5, 0.5, 0.5) falls in [0, 1]³ at
    // depth 2.
    MeshOctTree tree(QVector3D(0, 0, 0), QVector3D(4, 4, 4), 2);
    EXPECT_EQ(tree.getLeaves().size(), 64);
    const MeshOctTreeNode* leaf = tree.findLeaf(QVector3D(0.5f, 0.5f, 0.5f));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getDepth(), 2);
    EXPECT_EQ(leaf->getMin(), QVector3D(0, 0, 0));
    EXPECT_EQ(leaf->getMax(), QVector3D(1, 1, 1));
}

TEST(MeshOctTree, ClosestFaceMatchesBruteForceWhenItSitsInThePointsLeaf)
{
    // Fixed seeds make the run repeatable.
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_real_distribution<float> edge(-0.08f, 0.08f);
    OwnedFaces faces;
    for (int k = 0; k < 200; ++k) {
        const QVector3D a(coordinate(engine), coordinate(engine), coordinate(engine));
        // Each face has one corner in [-1, 1]³ and two within 0.08 of it per axis, so all fit in
        // the ±1.2 root box and some cross octant walls.
        faces.add(a, a + QVector3D(edge(engine), edge(engine), edge(engine)),
                  a + QVector3D(edge(engine), edge(engine), edge(engine)));
    }
    MeshOctTree tree(QVector3D(-1.2f, -1.2f, -1.2f), QVector3D(1.2f, 1.2f, 1.2f), 1);
    tree.insert(QSet<TriangleSkeleton*>(faces.faces.begin(), faces.faces.end()));

    int answeredFromTheRightLeaf = 0;
    for (int query = 0; query < 1000; ++query) {
        const QVector3D p(coordinate(engine), coordinate(engine), coordinate(engine));
        const TriangleSkeleton* expected = bruteForceClosest(p, faces.faces);
        const MeshOctTreeNode* leaf = tree.findLeaf(p);
        ASSERT_NE(leaf, nullptr);
        // Queries whose true closest face is not stored in their leaf are skipped, since only the
        // point's leaf is searched.
        if (!leaf->getTriangles().contains(const_cast<TriangleSkeleton*>(expected)))
            continue;
        ++answeredFromTheRightLeaf;
        const TriangleSkeleton* answer = tree.getClosestTriangle(p);
        ASSERT_NE(answer, nullptr);
        EXPECT_FLOAT_EQ(distanceToFace(p, answer), distanceToFace(p, expected));
    }
    // Most points lie in the leaf of their closest face; those near octant walls may not.
    EXPECT_GT(answeredFromTheRightLeaf, 800);
}

TEST(MeshOctTree, OnlyThePointsLeafIsSearched)
{
    OwnedFaces faces;
    MeshOctTree tree(QVector3D(-1, -1, -1), QVector3D(1, 1, 1), 1);
    // Just across the x = 0 wall, in octant 1 only, and far off in octant 0.
    TriangleSkeleton* nearButNextDoor = faces.add({-0.1f, 0.4f, 0.4f}, {-0.02f, 0.5f, 0.5f}, {-0.1f, 0.6f, 0.4f});
    TriangleSkeleton* farInTheSameLeaf = faces.add({0.8f, 0.4f, 0.4f}, {0.9f, 0.5f, 0.5f}, {0.8f, 0.6f, 0.4f});
    tree.insert(QSet<TriangleSkeleton*>{nearButNextDoor, farInTheSameLeaf});
    // p lies 0.04 from the next-door face but in octant 0, where only the far face is stored, so
    // the tree's answer differs from brute force.
    const QVector3D p(0.02f, 0.5f, 0.5f);
    EXPECT_EQ(bruteForceClosest(p, faces.faces), nearButNextDoor);
    EXPECT_EQ(tree.getClosestTriangle(p), farInTheSameLeaf);
}

TEST(MeshOctTree, MovedMeshSkeletonStillAnswersLikeBruteForce)
{
    IcosaSkeleton icosa;
    icosa.setScaling(0.0003f);
    ASSERT_NE(icosa.getOctTree(), nullptr);
    const QVector3D oldCentre = icosa.getPosition();
    // After the move the tree must cover the new place, as the root box checks below show.
    icosa.setPosition(QVector3D(1.0f, 0.0f, 0.0f));
    const QList<TriangleSkeleton*> faces = icosa.getTriangles();
    // The tree now covers the moved faces: the new centre lies in its root box, the old one not.
    ASSERT_NE(icosa.getOctTree()->findLeaf(icosa.getPosition()), nullptr);
    EXPECT_EQ(icosa.getOctTree()->findLeaf(oldCentre), nullptr);

    std::mt19937 engine(3);
    std::uniform_real_distribution<float> offset(-0.1f, 0.1f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int query = 0; query < 500; ++query) {
        // Around the old place, where a stale tree would still answer, and on the moved surface.
        const QVector3D aroundOld = oldCentre + QVector3D(offset(engine), offset(engine), offset(engine));
        const TriangleSkeleton* face = faces[query % faces.size()];
        // With s and t in [0, 1] and t ≤ 1 − s, C + s(A − C) + t(B − C) lies on the face.
        float s = unit(engine);
        float t = unit(engine) * (1.0f - s);
        const QVector3D onSurface =
            face->getC() + s * (face->getA() - face->getC()) + t * (face->getB() - face->getC());
        for (const QVector3D& p : {aroundOld, onSurface}) {
            int index = -1;
            // The returned index must give the same face in getTriangles, and the distance must
            // equal the brute-force best.
            const TriangleSkeleton* answer = icosa.getClosestTriangle(p, index);
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(faces[index], answer);
            EXPECT_NEAR(distanceToFace(p, answer), distanceToFace(p, bruteForceClosest(p, faces)), 1e-6f);
        }
    }
}

} // namespace
