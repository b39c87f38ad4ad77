// The mesh skeletons: the polygon fan and the icosahedron tables, point-index rules, inner points
// of a closed mesh, weighted face choice, a mesh without faces, and drawing and OBJ export.
#include "modeling/LayerGeometry.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/skeletons/TriangleSkeleton.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "modeling/skeletons/spatial/PolygonSkeleton.h"
#include "modeling/skeletons/spatial/TriangleBasedSkeleton.h"

#include "../PlacedElementFixture.h"
#include "VectorNear.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Absolute tolerance for the vectorsNear checks in this file; the geometry here ranges from about
// 0.003 to 1, so 1e-5 leaves room for float rounding.
const float tolerance = 1e-5f;

// Separate small faces in the XZ plane, face k centred at (k, 0, 0), so the face a point came from
// is read off its x.
class RowOfFaces : public TriangleBasedSkeleton
{
public:
    // Builds one triangle per entry of the list, in list order, so the face index equals the list
    // index and each face's probability is the matching entry.
    explicit RowOfFaces(const QList<float>& probabilities)
        : TriangleBasedSkeleton(QStringLiteral("RowOfFaces"))
    {
        for (int k = 0; k < probabilities.size(); ++k) {
            // Face k spans x from k − 0.05 to k + 0.05 and lies in y = 0, so faces never touch and
            // rounding a point's x gives k; the winding A, B, C makes (B − A) × (C − A) point
            // along +Y, which the relative and normal-side tests below expect as the face
            // direction.
            auto* face = new TriangleSkeleton(QVector3D(k + 0.05f, 0, 0), QVector3D(k - 0.05f, 0, -0.05f),
                                              QVector3D(k - 0.05f, 0, 0.05f));
            // The probability is the face's weight for weighted face choice and for the tint in
            // renderTriangles.
            face->setProbability(probabilities[k]);
            addTriangle(face);
        }
    }
};

// A mesh that never adds a triangle, so every query below meets the no-face case.
class EmptyMesh : public TriangleBasedSkeleton
{
public:
    EmptyMesh()
        : TriangleBasedSkeleton(QStringLiteral("EmptyMesh"))
    {
    }
};

// Any point on face k has x in [k − 0.05, k + 0.05], so rounding to the nearest integer returns k;
// for example x = 2.03 gives 2.
int faceOf(QVector3D closest)
{
    return int(std::lround(closest.x()));
}

// Each vertex in a layer buffer takes layerVertexFloats floats, and its RGBA colour sits at
// offsets 4 to 7 of that record.
QVector4D vertexColour(const QVector<float>& buffer, int vertex)
{
    const int base = vertex * layerVertexFloats + 4;
    return QVector4D(buffer[base], buffer[base + 1], buffer[base + 2], buffer[base + 3]);
}

// Behind every face plane of a convex mesh.
bool insideConvexMesh(const TriangleBasedSkeleton& mesh, QVector3D p, float slack)
{
    // A point counts as inside when its offset from each face's corner A has no component along
    // that face's normal beyond slack; this only means inside for a convex mesh whose normals
    // point outward, which the icosahedron test checks first.
    for (const TriangleSkeleton* face : mesh.getTriangles()) {
        if (QVector3D::dotProduct(p - face->getA(), face->getNormal()) > slack)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Polygon

TEST(PolygonSkeleton, DefaultPentagon)
{
    // The default rim has radius 0.01 with vertex i at angle 72·i degrees turning towards −Z, so
    // vertex 1 is (0.01·cos 72°, 0, −0.01·sin 72°) = (0.00309, 0, −0.00951).
    PolygonSkeleton polygon;
    EXPECT_EQ(polygon.getTypeName(), QStringLiteral("PolygonSkeleton"));
    const QVector3D rim[5] = {{0.01f, 0, 0},
                              {0.00309f, 0, -0.00951f},
                              {-0.00809f, 0, -0.00588f},
                              {-0.00809f, 0, 0.00588f},
                              {0.00309f, 0, 0.00951f}};
    const QList<QVector3D> vertices = polygon.getVertices();
    // Six vertices are the five rim corners followed by the centre at index 5; getVerticesCount
    // counts only the rim, and the 15 points are 5 fan faces times 3 corners.
    ASSERT_EQ(vertices.size(), 6);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(vectorsNear(vertices[i], rim[i], tolerance));
    }
    EXPECT_EQ(vertices[5], QVector3D(0, 0, 0));
    EXPECT_EQ(polygon.getTriangles().size(), 5);
    EXPECT_EQ(polygon.getVerticesCount(), 5);
    EXPECT_EQ(polygon.getPointsCount(), 15);
    for (const TriangleSkeleton* face : polygon.getTriangles())
        EXPECT_TRUE(vectorsNear(face->getNormal(), QVector3D(0, 1, 0), tolerance));
    EXPECT_TRUE(vectorsNear(polygon.getNormal(), QVector3D(0, 1, 0), tolerance));
    // Params x is the radius and w the vertex count; y and z are not used.
    EXPECT_EQ(polygon.getParams(), QVector4D(0.01f, 0, 0, 5));
    EXPECT_EQ(polygon.getParamsNames(), (QStringList{"Radius", "[not-used]", "[not-used]", "Vertices count"}));
    EXPECT_EQ(polygon.getOctTree(), nullptr);
}

TEST(PolygonSkeleton, VertexCountIsStoredAndClampedWhenBuilt)
{
    PolygonSkeleton polygon;
    const struct {
        float requested;
        int stored;
        int built;
    } cases[] = {{3, 3, 4}, {2, 3, 4}, {7.9f, 7, 7}, {12, 12, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        polygon.setParams(QVector4D(0.02f, 0, 0, c.requested));
        EXPECT_EQ(polygon.getParams(), QVector4D(0.02f, 0, 0, float(c.stored)));
        EXPECT_EQ(polygon.getVerticesCount(), c.built);
        EXPECT_EQ(polygon.getTriangles().size(), c.built);
    }
    // Three vertices asked for give a square.
    polygon.setParams(QVector4D(0.02f, 0, 0, 3));
    // With four rim vertices at radius 0.02 the corners sit at 0°, 90°, 180° and 270°, turning
    // from +X towards −Z.
    const QList<QVector3D> square = polygon.getVertices();
    EXPECT_TRUE(vectorsNear(square[0], QVector3D(0.02f, 0, 0), tolerance));
    EXPECT_TRUE(vectorsNear(square[1], QVector3D(0, 0, -0.02f), tolerance));
    EXPECT_TRUE(vectorsNear(square[2], QVector3D(-0.02f, 0, 0), tolerance));
    EXPECT_TRUE(vectorsNear(square[3], QVector3D(0, 0, 0.02f), tolerance));
}

TEST(PolygonSkeleton, PointIndexMapsFaceCornersToVertices)
{
    PolygonSkeleton polygon;
    const struct {
        int point;
        int vertex;
    } cases[] = {{0, 0}, {1, 1}, {2, 5}, {3, 1}, {13, 0}, {14, 5}, {15, 0}, {-1, 5}, {-3, 4}, {-20, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(polygon.normalizeIndex(c.point), c.vertex);
        EXPECT_EQ(polygon.getVertex(c.point), polygon.getVertices()[c.vertex]);
    }
}

TEST(PolygonSkeleton, OccupiedVerticesLastOneRuleApplication)
{
    PolygonSkeleton polygon;
    // Occupation is tracked only between prepareRules and finishRules; a vertex returns true the
    // first time it is taken and false after that.
    polygon.prepareRules();
    EXPECT_FALSE(polygon.occupyVertex(2)); // the centre: marked, but not taken
    EXPECT_FALSE(polygon.occupyVertex(5));
    EXPECT_TRUE(polygon.occupyVertex(1));
    // The centre never reports as taken, even on its first use through point 5.
    EXPECT_FALSE(polygon.occupyVertex(3)); // corner 0 of face 1 is vertex 1 again
    polygon.finishRules();
    // finishRules clears the marks, so vertex 1 can be taken again.
    EXPECT_TRUE(polygon.occupyVertex(1));
}

TEST(PolygonSkeleton, NormalAtPointsToTheSphere)
{
    PolygonSkeleton polygon;
    polygon.setPosition(QVector3D(1, 0, 0));
    // The normal is the relation params' xyz minus the skeleton's position, left unnormalised: (1,
    // 2, 3) − (1, 0, 0) = (0, 2, 3); the point index and the last argument do not change it here.
    EXPECT_EQ(polygon.getNormalAt(3, QVector4D(1, 2, 3, 0.5f), nullptr), QVector3D(0, 2, 3));
}

TEST(PolygonSkeleton, DrawsTheRimWithoutSpokes)
{
    PolygonSkeleton polygon;
    QVector<float> lines;
    polygon.renderLines(lines, false);
    // Ten line vertices are the five rim edges with two ends each; no edge runs to the centre when
    // the second argument is false.
    ASSERT_EQ(lines.size(), 10 * layerVertexFloats);
    // Unselected lines are orange; once selected, the first three endpoints below take white, red
    // and blue.
    EXPECT_EQ(vertexColour(lines, 0), QVector4D(1, 0.5f, 0, 1));
    polygon.setSelected(true);
    lines.clear();
    polygon.renderLines(lines, false);
    EXPECT_EQ(vertexColour(lines, 0), QVector4D(1, 1, 1, 1));
    EXPECT_EQ(vertexColour(lines, 1), QVector4D(1, 0, 0, 1));
    EXPECT_EQ(vertexColour(lines, 2), QVector4D(0, 0, 1, 1));
    // The last edge closes the rim.
    EXPECT_FLOAT_EQ(lines[9 * layerVertexFloats], 0.01f);
    QVector<float> filled;
    polygon.renderTriangles(filled, 0.5f);
    // Fifteen filled vertices are the five fan faces with three corners each.
    ASSERT_EQ(filled.size(), 15 * layerVertexFloats);
    EXPECT_EQ(vertexColour(filled, 14), QVector4D(1, 0.5f, 0.5f, 1));
}

// ---------------------------------------------------------------------------------------------
// Icosahedron

TEST(IcosaSkeleton, VerticesEdgesAndOutwardFaces)
{
    IcosaSkeleton icosa;
    EXPECT_EQ(icosa.getTypeName(), QStringLiteral("IcosaSkeleton"));
    // For an icosahedron with edge 0.1 the vertices lie at 0.951 × 0.1 = 0.0951 from the centre.
    ASSERT_EQ(icosa.getVertices().size(), 12);
    for (const QVector3D& vertex : icosa.getVertices())
        EXPECT_NEAR(vertex.length(), 0.0951f, 0.0001f);
    ASSERT_EQ(icosa.getTriangles().size(), 20);
    for (const TriangleSkeleton* face : icosa.getTriangles()) {
        EXPECT_NEAR((face->getB() - face->getA()).length(), 0.1f, tolerance);
        EXPECT_NEAR((face->getC() - face->getB()).length(), 0.1f, tolerance);
        EXPECT_NEAR((face->getA() - face->getC()).length(), 0.1f, tolerance);
        // With the mesh at the origin, a positive dot product of normal and face centre means each
        // face points outward, which insideConvexMesh relies on.
        EXPECT_GT(QVector3D::dotProduct(face->getNormal(), face->getCenter()), 0.0f);
    }
    EXPECT_EQ(icosa.getOctTree(), nullptr);
    // Sixty points are the 20 faces times 3 corners.
    EXPECT_EQ(icosa.getPointsCount(), 60);
}

// The Skeleton Settings form edits the radius: the faces follow at once, not after a move.
TEST(IcosaSkeleton, RadiusShowsAtOnceAndFacesAreKept)
{
    IcosaSkeleton icosa;
    const QList<TriangleSkeleton*> faces = icosa.getTriangles();
    // Params x = 0.2 gives vertices at 0.951 × 0.2 = 0.1902 from the centre, and the getter
    // returns the params as set.
    icosa.setParams(QVector4D(0.2f, 0, 0, 0));
    EXPECT_EQ(icosa.getParams(), QVector4D(0.2f, 0, 0, 0));
    EXPECT_NEAR(icosa.getVertices()[0].length(), 0.1902f, 0.0002f);
    icosa.setPosition(QVector3D(1, 0, 0));
    EXPECT_NEAR((icosa.getVertices()[0] - QVector3D(1, 0, 0)).length(), 0.1902f, 0.0002f);
    // The same face objects remain after the params change and the move, so pointers taken from
    // getTriangles stay in use.
    EXPECT_EQ(icosa.getTriangles(), faces);
}

TEST(IcosaSkeleton, InnerPointsOfAClosedMeshLieInside)
{
    // Without and with the octree (built once the molecular scaling is positive).
    for (float scaling : {0.0f, 0.0003f}) {
        SCOPED_TRACE(scaling);
        IcosaSkeleton icosa;
        icosa.setRotation(QQuaternion::fromAxisAndAngle(1, 1, 0, 35));
        icosa.setPosition(QVector3D(0.4f, -0.2f, 1.0f));
        icosa.setScaling(scaling);
        // A scaling of 0 leaves the octree null and a positive one builds it, so both sampling
        // paths are covered.
        ASSERT_EQ(icosa.getOctTree() != nullptr, scaling > 0.0f);
        // Reseeding std::rand for each scaling starts both passes from the same rand sequence.
        std::srand(11);
        int found = 0;
        for (int draw = 0; draw < 10000; ++draw) {
            QVector3D p;
            // An attempt that finds no point returns false and is not counted.
            if (!icosa.getRandomInnerPosition(nullptr, p))
                continue;
            ++found;
            // The 1e-6 slack lets points lying on a face pass despite rounding.
            ASSERT_TRUE(insideConvexMesh(icosa, p, 1e-6f)) << p.x() << " " << p.y() << " " << p.z();
        }
        // Over a third of the bounding box is inside: 30 attempts nearly always find a point.
        EXPECT_GT(found, 9990);
    }
}

// ---------------------------------------------------------------------------------------------
// Mesh placement and relations

TEST(TriangleBasedSkeleton, WeightedFaceChoice)
{
    // Face probabilities only steer the choice when the rule asks for skeleton weights.
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    rule.setComputeWithSkeletonWeights(true);
    const int draws = 4000;

    // With every weight zero the faces are chosen evenly: about 1000 each of 4000 draws, within
    // ±200.
    RowOfFaces unweighted({0, 0, 0, 0});
    unweighted.prepareRules();
    int counts[4] = {};
    for (int draw = 0; draw < draws; ++draw) {
        QVector3D closest;
        unweighted.getRandomPosition(0.0f, &rule, closest);
        counts[faceOf(closest)]++;
    }
    for (int count : counts)
        EXPECT_NEAR(count, draws / 4, draws / 20);

    // One face weighted 1 and the rest 0 means every draw lands on face 2.
    RowOfFaces oneWeighted({0, 0, 1, 0});
    oneWeighted.prepareRules();
    for (int draw = 0; draw < draws; ++draw) {
        QVector3D closest;
        oneWeighted.getRandomPosition(0.0f, &rule, closest);
        ASSERT_EQ(faceOf(closest), 2);
    }
}

TEST(TriangleBasedSkeleton, WeightedWalkThatRunsPastTheEndTakesTheLastFace)
{
    RowOfFaces mesh({0.1f, 0.2f, 0.3f});
    const QList<TriangleSkeleton*> faces = mesh.getTriangles();
    // The walk subtracts each face's weight in turn from the drawn share of the total and stops at
    // the face that takes it below zero: 0.2 of 0.6 is 0.12, which survives face 0's 0.1 and goes
    // negative at face 1.
    EXPECT_EQ(TriangleBasedSkeleton::weightedFaceIndex(faces, 0.6f, 0.0f), 0);
    EXPECT_EQ(TriangleBasedSkeleton::weightedFaceIndex(faces, 0.6f, 0.2f), 1);
    // A total a little above the faces' sum, as rounding leaves it: w never falls below 0.
    EXPECT_EQ(TriangleBasedSkeleton::weightedFaceIndex(faces, 0.6001f, 1.0f), 2);
    // A total far above the sum behaves the same: the walk runs past the end and returns the last
    // face.
    EXPECT_EQ(TriangleBasedSkeleton::weightedFaceIndex(faces, 5.0f, 1.0f), 2);
}

TEST(TriangleBasedSkeleton, NormalSideOfRandomPositions)
{
    RowOfFaces mesh({0, 0});
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    // Side 1 places the point on the side opposite the face's +Y normal.
    rule.setNormalSide(1);
    QVector3D closest;
    const QVector3D p = mesh.getRandomPosition(0.01f, &rule, closest);
    // With distance 0.01 the point sits 0.01 below its closest point on the face.
    EXPECT_TRUE(vectorsNear(p, closest - QVector3D(0, 0.01f, 0), tolerance));
}

TEST(TriangleBasedSkeleton, RelativePositionStandsOverTheClosestFace)
{
    RowOfFaces mesh({0, 0, 0});
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    ModelingRuleRelation relation;
    relation.setDistance(0.002f);
    // The parent lies over face 1, since x = 1.01 is within 1 ± 0.05, and 0.3 above the faces'
    // plane.
    PlacedElement parent(QVector3D(1.01f, 0.3f, 0));
    QVector3D position;
    QVector3D closest;
    ASSERT_TRUE(mesh.getRelativePosition(&rule, &relation, &parent, position, closest));
    // getRelativePosition records the closest face, which getDirection then reports as the +Y face
    // normal.
    EXPECT_EQ(mesh.getCurrentTriangleIndex(), 1);
    EXPECT_TRUE(vectorsNear(closest, QVector3D(1.01f, 0, 0), tolerance));
    // The position is the projected closest point raised by the relation distance 0.002 along the
    // normal.
    EXPECT_TRUE(vectorsNear(position, QVector3D(1.01f, 0.002f, 0), tolerance));
    EXPECT_TRUE(vectorsNear(mesh.getDirection(QVector3D()), QVector3D(0, 1, 0), tolerance));
}

TEST(TriangleBasedSkeleton, RelationPositionWrapsThePointIndexOnce)
{
    RowOfFaces mesh({0, 0, 0});
    ModelingRuleRelation relation;
    relation.setParams(QVector4D(0.25f, 0.25f, 0, 0));
    const QList<TriangleSkeleton*> faces = mesh.getTriangles();
    // Each case fixes which face answers a negative or out-of-range point index and which index
    // that face is handed.
    EXPECT_EQ(mesh.getRelationPosition(&relation, -1), faces[2]->getRelationPosition(&relation, 2));
    EXPECT_EQ(mesh.getRelationPosition(&relation, 9), faces[0]->getRelationPosition(&relation, 0));
    EXPECT_EQ(mesh.getRelationPosition(&relation, 4), faces[1]->getRelationPosition(&relation, 1));

    // The point lies over face 2, and the relation's params w records that face index; the caller
    // owns the returned relation and deletes it.
    ModelingRuleRelation* computed = mesh.computeRelation(QVector3D(2.0f, 0.01f, 0.001f), 1);
    ASSERT_NE(computed, nullptr);
    EXPECT_EQ(computed->getParams().w(), 2.0f);
    delete computed;
    // The nearest vertex to (2.06, 0, 0) is face 2's corner A at (2.05, 0, 0), numbered 2 × 3 + 0
    // = 6 since every face contributes three vertices.
    EXPECT_EQ(mesh.getClosestVertexIndex(QVector3D(2.06f, 0, 0)), 6);
}

TEST(TriangleBasedSkeleton, AMeshWithoutFacesGivesNoPosition)
{
    EmptyMesh mesh;
    mesh.setPosition(QVector3D(1, 2, 3));
    ModelingRule rule(QStringLiteral("a+b"), QStringLiteral("c"), 0);
    ModelingRuleRelation relation;
    PlacedElement parent(QVector3D(0, 0, 0));
    QVector3D position;
    QVector3D closest;
    // With no faces the sampling and relative calls report failure, while the position queries
    // fall back to the skeleton's position (1, 2, 3).
    EXPECT_FALSE(mesh.getRandomInnerPosition(&rule, position));
    EXPECT_FALSE(mesh.getRelativePosition(&rule, &relation, &parent, position, closest));
    EXPECT_EQ(mesh.getRandomPosition(0.1f, &rule, closest), QVector3D(1, 2, 3));
    EXPECT_EQ(mesh.getClosestVertexIndex(QVector3D(0, 0, 0)), -1);
    EXPECT_EQ(mesh.computeRelation(QVector3D(0, 0, 0), 0), nullptr);
    // getClosestPoint returns the origin rather than the skeleton's position.
    EXPECT_EQ(mesh.getClosestPoint(QVector3D(5, 5, 5)), QVector3D(0, 0, 0));
    EXPECT_EQ(mesh.getRelationPosition(&relation, 4), QVector3D(1, 2, 3));
    EXPECT_EQ(mesh.getVertex(3), QVector3D(1, 2, 3));
    // The fallback direction is +Z and the fallback normal +Y.
    EXPECT_EQ(mesh.getDirection(QVector3D()), QVector3D(0, 0, 1));
    EXPECT_EQ(mesh.getNormalAt(0, QVector4D(), nullptr), QVector3D(0, 1, 0));
    int index = 7;
    EXPECT_EQ(mesh.getClosestTriangle(QVector3D(), index), nullptr);
    // getClosestTriangle returns null and resets the index it is given to 0.
    EXPECT_EQ(index, 0);
}

TEST(TriangleBasedSkeleton, FacesAreTintedByTheirShareOfTheLargestProbability)
{
    // The largest probability is 0.4, so face 0 has a share of 0.5 and face 1 a share of 1; green
    // and blue come out as 1 minus the share, giving (1, 0.5, 0.5) and (1, 0, 0).
    RowOfFaces mesh({0.2f, 0.4f});
    QVector<float> filled;
    mesh.renderTriangles(filled, 0.9f);
    // Six vertices are two faces with three corners each.
    ASSERT_EQ(filled.size(), 6 * layerVertexFloats);
    EXPECT_TRUE(vectorsNear(vertexColour(filled, 0), QVector4D(1, 0.5f, 0.5f, 1), 1e-6f));
    EXPECT_TRUE(vectorsNear(vertexColour(filled, 3), QVector4D(1, 0, 0, 1), 1e-6f));
    // Offset 8 of a vertex record holds the skeleton id.
    EXPECT_EQ(filled[8], float(mesh.getId()));

    RowOfFaces blank({0, 0});
    filled.clear();
    blank.renderTriangles(filled, 0.9f);
    // With all probabilities zero the faces are drawn white.
    EXPECT_EQ(vertexColour(filled, 5), QVector4D(1, 1, 1, 1));
}

TEST(TriangleBasedSkeleton, ObjExportWritesOneNormalPerVertex)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("icosa.obj"));
    IcosaSkeleton icosa;
    icosa.exportObj(path, 0.0f);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int vertexLines = 0;
    int normalLines = 0;
    int faceLines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        vertexLines += line.startsWith("v ") ? 1 : 0;
        normalLines += line.startsWith("vn ") ? 1 : 0;
        faceLines += line.startsWith("f ") ? 1 : 0;
    }
    // Each face writes its three corners and a normal for each one, so 20 faces give 60 v lines,
    // 60 vn lines and 20 f lines, with no vertices shared between faces.
    EXPECT_EQ(vertexLines, 60);
    EXPECT_EQ(normalLines, 60);
    EXPECT_EQ(faceLines, 20);

    // A path inside a folder that does not exist produces no file, and the folder is not created.
    icosa.exportObj(folder.filePath(QStringLiteral("missing/icosa.obj")), 0.0f);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("missing/icosa.obj"))));
}

} // namespace
