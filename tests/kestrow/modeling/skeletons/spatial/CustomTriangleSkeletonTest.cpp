// The mesh skeleton read from OBJ and JSON files: the reader rules, the duplicate-vertex merge
// against a brute-force reference, hostile files, and placement of the faces.
#include "modeling/skeletons/TriangleSkeleton.h"
#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"
#include "modeling/skeletons/spatial/MeshOctTree.h"

#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <QBuffer>
#include <QHash>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The example of the format: a scale line, a repeated vertex, a probability in the face line that
// a "p" line overrides, and a face written with normal references.
const QByteArray exampleObj = "# scale 0.5\n"
                              "v 0 0 0\n"
                              "v 1 0 0\n"
                              "v 0 1 0\n"
                              "v 1 0 0\n"
                              "f 1 2 3 0.25\n"
                              "f 4//4 3//3 1//1\n"
                              "p 0.75\n";

// JSON coordinates are divided by ten on load, and the second point's w field leaves no trace: it
// loads as (1, 0, 0).
const QByteArray exampleJson = R"({"points": [{"x": 0, "y": 0, "z": 0}, {"x": 10, "y": 0, "z": 0, "w": 3},
                                              {"x": 0, "y": 10, "z": 0}],
                                   "faces": [{"v1": 0, "v2": 1, "v3": 2, "p": 0.5}]})";

// Zero-based vertex indices of one face, used both for what a file asks for and for what a face
// holds after loading.
struct Indices
{
    int a;
    int b;
    int c;
};

Indices indicesOf(const TriangleSkeleton* face)
{
    return {face->getIndexA(), face->getIndexB(), face->getIndexC()};
}

// Mesh files are written into the fixture's temporary folder.
class CustomTriangleSkeletonTest : public ::testing::Test, protected TemporaryFolder
{
protected:
    // Every face index names a vertex: nothing reads outside the vertex list.
    static void expectIndicesInside(const CustomTriangleSkeleton& skeleton)
    {
        // Only the face indices are checked; an index equal to the count would already be past the
        // end.
        const int count = skeleton.getVertices().size();
        for (const TriangleSkeleton* face : skeleton.getTriangles()) {
            for (int index : {face->getIndexA(), face->getIndexB(), face->getIndexC()}) {
                EXPECT_GE(index, 0);
                EXPECT_LT(index, count);
            }
        }
    }
};

TEST_F(CustomTriangleSkeletonTest, DefaultsAndEmptyPath)
{
    CustomTriangleSkeleton skeleton;
    // An empty path restores this default instead of being stored.
    EXPECT_EQ(skeleton.getMeshPath(), QStringLiteral("data/modeling/meshes/mesh.obj"));
    // The mesh scale starts at 11 before any file is read.
    EXPECT_FLOAT_EQ(skeleton.getMeshScale(), 11.0f);
    EXPECT_EQ(skeleton.getName(), QStringLiteral("CustomTriangleSkeleton"));
    skeleton.setMeshPath(QStringLiteral("other.obj"));
    skeleton.setMeshPath(QString());
    EXPECT_EQ(skeleton.getMeshPath(), QStringLiteral("data/modeling/meshes/mesh.obj"));
    EXPECT_EQ(skeleton.getParamsNames(),
              QStringList({"Radius", "[not-used]", "[not-used]", "[not-used]"}));
}

TEST_F(CustomTriangleSkeletonTest, ExampleObjParsesExactly)
{
    CustomTriangleSkeleton skeleton;
    QBuffer buffer;
    buffer.setData(exampleObj);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    float meshScale = 11.0f;
    // loadObj reads the stream directly and writes the scale line's value back through meshScale.
    skeleton.loadObj(buffer, meshScale);

    EXPECT_FLOAT_EQ(meshScale, 0.5f);
    // The vertex list keeps every v line, the repeated (1, 0, 0) included; the merge acts on face
    // indices only.
    EXPECT_EQ(skeleton.getVertices(),
              QList<QVector3D>({QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(1, 0, 0)}));
    const QList<TriangleSkeleton*> faces = skeleton.getTriangles();
    ASSERT_EQ(faces.size(), 2);
    EXPECT_EQ(faces[0]->getIndexA(), 0);
    EXPECT_EQ(faces[0]->getIndexB(), 1);
    EXPECT_EQ(faces[0]->getIndexC(), 2);
    // The face line's 0.25 is replaced by the later p line, which goes to the first face.
    EXPECT_FLOAT_EQ(faces[0]->getProbability(), 0.75f);
    // 4//4 3//3 1//1 gives the 1-based indices 4, 3, 1, that is 3, 2, 0; vertex 3 repeats vertex 1
    // and is merged into it, giving 1, 2, 0.
    EXPECT_EQ(faces[1]->getIndexA(), 1);
    EXPECT_EQ(faces[1]->getIndexB(), 2);
    EXPECT_EQ(faces[1]->getIndexC(), 0);
    // The second face has no probability field and no p line left for it, so it holds 0.
    EXPECT_FLOAT_EQ(faces[1]->getProbability(), 0.0f);
    // The total is the sum over the faces: 0.75 + 0.
    EXPECT_FLOAT_EQ(skeleton.getTotalProbability(), 0.75f);
}

TEST_F(CustomTriangleSkeletonTest, ExamplePlacedCentredAndScaled)
{
    CustomTriangleSkeleton skeleton;
    skeleton.setMeshPath(write(QStringLiteral("example.obj"), exampleObj));
    // The update that setScaling triggers reads the file named by the path and places the faces.
    skeleton.setScaling(2.0f);

    // Centred on the bounding sphere (0.5, 0.5, 0) of radius sqrt(0.5), then scaled by 2 x 0.5.
    EXPECT_NEAR(skeleton.getParams().x(), std::sqrt(0.5f), 1e-5f);
    const QList<TriangleSkeleton*> faces = skeleton.getTriangles();
    ASSERT_EQ(faces.size(), 2);
    // Vertex (0, 0, 0) minus the centre (0.5, 0.5, 0) is (−0.5, −0.5, 0), and the factor 2 × 0.5 =
    // 1 leaves it there.
    EXPECT_NEAR((faces[0]->getA() - QVector3D(-0.5f, -0.5f, 0)).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((faces[0]->getB() - QVector3D(0.5f, -0.5f, 0)).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((faces[0]->getC() - QVector3D(-0.5f, 0.5f, 0)).length(), 0.0f, 1e-5f);
    // A nonzero scaling builds the octree.
    EXPECT_NE(skeleton.getOctTree(), nullptr);

    // A later update places again without reading: the radius falls back to 0.001.
    skeleton.setPosition(QVector3D(1, 0, 0));
    // The vertex list does not grow, and the faces fetched before the update are moved in place: A
    // shifts by the new position to (0.5, −0.5, 0).
    EXPECT_FLOAT_EQ(skeleton.getParams().x(), 0.001f);
    EXPECT_EQ(skeleton.getVertices().size(), 4);
    EXPECT_NEAR((faces[0]->getA() - QVector3D(0.5f, -0.5f, 0)).length(), 0.0f, 1e-5f);
}

TEST_F(CustomTriangleSkeletonTest, FaceNormalsPointAwayFromThePosition)
{
    // The second face is written clockwise as seen from outside the tetrahedron.
    CustomTriangleSkeleton skeleton;
    // The four vertices are alternate corners of a cube centred on the origin.
    skeleton.setMeshPath(write(QStringLiteral("tetra.obj"), "v 1 1 1\nv -1 -1 1\nv -1 1 -1\nv 1 -1 -1\n"
                                                                "f 1 2 3\nf 1 3 2\nf 1 4 2\nf 2 4 3\n"));
    skeleton.setScaling(1.0f);
    ASSERT_EQ(skeleton.getTriangles().size(), 4);
    for (const TriangleSkeleton* face : skeleton.getTriangles()) {
        const QVector3D normal = QVector3D::crossProduct(face->getB() - face->getA(), face->getC() - face->getA());
        // Each face's normal (B − A) × (C − A) must point from the skeleton's position toward the
        // face centre, the clockwise second face included.
        EXPECT_GT(QVector3D::dotProduct(face->getCenter() - skeleton.getPosition(), normal), 0.0f);
    }
    // The vertex indices keep the file order.
    EXPECT_EQ(skeleton.getTriangles()[1]->getIndexB(), 2);
}

TEST_F(CustomTriangleSkeletonTest, ZeroScalingPlacesAtThePositionWithoutOctree)
{
    CustomTriangleSkeleton skeleton;
    skeleton.setMeshPath(write(QStringLiteral("example.obj"), exampleObj));
    // No scaling is set, so it stays 0 and every corner collapses onto the position.
    skeleton.setPosition(QVector3D(3, 2, 1));
    ASSERT_EQ(skeleton.getTriangles().size(), 2);
    for (const TriangleSkeleton* face : skeleton.getTriangles()) {
        EXPECT_EQ(face->getA(), QVector3D(3, 2, 1));
        EXPECT_EQ(face->getC(), QVector3D(3, 2, 1));
    }
    // With zero scaling no octree is built.
    EXPECT_EQ(skeleton.getOctTree(), nullptr);
}

TEST_F(CustomTriangleSkeletonTest, WindowsLineEndsReadLikeUnixOnes)
{
    CustomTriangleSkeleton skeleton;
    QBuffer buffer;
    // Carriage returns before each line end must not spoil the scale, face or probability values.
    buffer.setData("# scale 2\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\np 0.5\r\n");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    float meshScale = 11.0f;
    skeleton.loadObj(buffer, meshScale);
    EXPECT_FLOAT_EQ(meshScale, 2.0f);
    ASSERT_EQ(skeleton.getTriangles().size(), 1);
    EXPECT_FLOAT_EQ(skeleton.getTriangles()[0]->getProbability(), 0.5f);
}

TEST_F(CustomTriangleSkeletonTest, FaceFieldsWithTextureAndNormalReferences)
{
    CustomTriangleSkeleton skeleton;
    QBuffer buffer;
    // Only the field before the first slash is a vertex index; the texture and normal references
    // 7, 8, 9 and 3 are ignored.
    buffer.setData("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/7/3 2/8/3 3/9/3\n");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    float meshScale = 11.0f;
    skeleton.loadObj(buffer, meshScale);
    ASSERT_EQ(skeleton.getTriangles().size(), 1);
    const Indices face = indicesOf(skeleton.getTriangles()[0]);
    EXPECT_EQ(face.a, 0);
    EXPECT_EQ(face.b, 1);
    EXPECT_EQ(face.c, 2);
    // Without a scale line the passed scale is left as it was.
    EXPECT_FLOAT_EQ(meshScale, 11.0f);
}

TEST_F(CustomTriangleSkeletonTest, JsonPointsAreScaledByATenth)
{
    CustomTriangleSkeleton skeleton;
    QBuffer buffer;
    buffer.setData(exampleJson);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    skeleton.loadJson(buffer);
    // The JSON point (10, 0, 0) loads as (1, 0, 0).
    EXPECT_EQ(skeleton.getVertices(), QList<QVector3D>({QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)}));
    ASSERT_EQ(skeleton.getTriangles().size(), 1);
    EXPECT_FLOAT_EQ(skeleton.getTriangles()[0]->getProbability(), 0.5f);
    // JSON face indices are zero-based, unlike OBJ ones.
    EXPECT_EQ(skeleton.getTriangles()[0]->getIndexC(), 2);
}

// The complete suffix decides: it must end with "obj" (exact case) or be exactly "json".
TEST_F(CustomTriangleSkeletonTest, SuffixTable)
{
    // cell.mesh.obj has the complete suffix mesh.obj, which ends with obj and is read;
    // cell.model.json has model.json, which is not exactly json, so it reads no face, like
    // mesh.OBJ and mesh.txt.
    const struct
    {
        const char* fileName;
        QByteArray content;
        int faces;
    } cases[] = {
        {"cell.mesh.obj", exampleObj, 2},
        {"mesh.obj", exampleObj, 2},
        {"mesh.OBJ", exampleObj, 0},
        {"mesh.json", exampleJson, 1},
        {"cell.model.json", exampleJson, 0},
        {"mesh.txt", exampleObj, 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.fileName);
        // The capture keeps the rejected files' messages out of the test output.
        MessageCapture capture;
        CustomTriangleSkeleton skeleton;
        skeleton.setMeshPath(write(QString::fromLatin1(entry.fileName), entry.content));
        skeleton.setScaling(1.0f);
        EXPECT_EQ(skeleton.getTriangles().size(), entry.faces);
    }
}

// Hostile and broken files: what is valid is loaded, nothing points outside the vertex list, and
// every rejected entry is logged.
TEST_F(CustomTriangleSkeletonTest, MalformedMeshTable)
{
    // In "index of a later vertex", f 1 2 3 comes before the third v line and is dropped, because
    // a face may name only vertices read so far; in "two-coordinate vertex keeps the numbering", v
    // 1 0 is rejected but still counts as vertex 2, so f 1 2 3 names it and is dropped, while f 1
    // 3 4 becomes 0, 1, 2 over the three kept vertices.
    const struct
    {
        const char* name;
        const char* fileName;
        QByteArray content;
        // The expected counts are of the vertices and faces that survive; rejected lines leave no
        // entry.
        int vertices;
        int faces;
        QList<Indices> expected;
    } cases[] = {
        {"index beyond the vertices", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\nf 1 2 3\n", 3, 1, {{0, 1, 2}}},
        {"index of a later vertex", "b.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\nf 3 2 1\n", 3, 1, {{2, 1, 0}}},
        {"negative indices", "c.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n", 3, 0, {}},
        {"index zero", "d.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", 3, 0, {}},
        {"two vertices on a face line", "e.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\nf 1 2 3\n", 3, 1, {{0, 1, 2}}},
        {"missing fields", "f.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1  3\nf\nf \n", 3, 0, {}},
        {"non-numbers", "g.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf a b c\nf 1/ /2 3\n", 3, 0, {}},
        {"surplus p lines", "h.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 0.5\nf 1 2 3\np 0.25\np 0.5\np\n", 3, 1,
         {{0, 1, 2}}},
        {"two-coordinate vertex keeps the numbering", "i.obj",
         "v 0 0 0\nv 1 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n", 3, 1, {{0, 1, 2}}},
        {"huge index", "j.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999999999999\n", 3, 0, {}},
        {"empty file", "k.obj", "", 0, 0, {}},
        {"broken JSON", "a.json", R"({"points": [{"x": 1, "y": 2, "z": 3}], "faces": [)", 0, 0, {}},
        {"JSON top level array", "b.json", "[1, 2, 3]", 0, 0, {}},
        {"JSON indices out of range", "c.json",
         R"({"points": [{"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}],
             "faces": [{"v1": 0, "v2": 1, "v3": 3}, {"v1": -1, "v2": 1, "v3": 2}, {"v1": 0.5, "v2": 1, "v3": 2},
                       {"v1": "0", "v2": 1, "v3": 2}, {"v2": 1, "v3": 2}, 7, {"v1": 2, "v2": 1, "v3": 0}]})",
         3, 1, {{2, 1, 0}}},
        {"JSON point without z", "d.json",
         R"({"points": [{"x": 0, "y": 0}, {"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}],
             "faces": [{"v1": 0, "v2": 1, "v3": 2}, {"v1": 1, "v2": 2, "v3": 3}]})",
         3, 1, {{0, 1, 2}}},
        {"JSON coordinate a float cannot hold", "e.json",
         R"({"points": [{"x": 0, "y": 0, "z": 0}, {"x": 1e300, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}],
             "faces": [{"v1": 0, "v2": 1, "v3": 2}]})",
         0, 0, {}},
    };
    // In the JSON rows only {v1: 2, v2: 1, v3: 0} survives beside out-of-range, negative,
    // fractional, string, missing and non-object entries; a point without z is skipped but keeps
    // its array position, so face 0, 1, 2 is dropped and 1, 2, 3 becomes 0, 1, 2; a coordinate of
    // 1e300, beyond float range, rejects the whole file.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        MessageCapture capture;
        CustomTriangleSkeleton skeleton;
        skeleton.setMeshPath(write(QString::fromLatin1(entry.fileName), entry.content));
        skeleton.setScaling(1.0f);
        EXPECT_EQ(skeleton.getVertices().size(), entry.vertices);
        ASSERT_EQ(skeleton.getTriangles().size(), entry.faces);
        for (int k = 0; k < entry.expected.size(); ++k) {
            const Indices face = indicesOf(skeleton.getTriangles()[k]);
            EXPECT_EQ(face.a, entry.expected[k].a);
            EXPECT_EQ(face.b, entry.expected[k].b);
            EXPECT_EQ(face.c, entry.expected[k].c);
        }
        // After loading whatever is valid, every face index must still name a loaded vertex.
        expectIndicesInside(skeleton);
        bool warned = false;
        for (const MessageCapture::Message& message : capture.messages())
            warned = warned || message.type == QtWarningMsg;
        EXPECT_TRUE(warned);
        // Queries over the loaded part stay inside it.
        skeleton.getClosestPoint(QVector3D(0.2f, 0.2f, 0.0f));
    }
}

TEST_F(CustomTriangleSkeletonTest, SurplusProbabilityLinesLeaveTheFacesTheirValues)
{
    CustomTriangleSkeleton skeleton;
    QBuffer buffer;
    buffer.setData("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 0.1\nf 3 2 1 0.2\np 0.5\np 0.6\np 0.7\n");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    float meshScale = 11.0f;
    MessageCapture capture;
    skeleton.loadObj(buffer, meshScale);
    ASSERT_EQ(skeleton.getTriangles().size(), 2);
    EXPECT_FLOAT_EQ(skeleton.getTriangles()[0]->getProbability(), 0.5f);
    EXPECT_FLOAT_EQ(skeleton.getTriangles()[1]->getProbability(), 0.6f);
    // The surplus line is the only message, and it names its line number 8.
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_TRUE(capture.texts()[0].endsWith(QStringLiteral(":8: probability line without a face left to set ignored")));
}

TEST_F(CustomTriangleSkeletonTest, RepeatedUpdatesDoNotGrowTheVertexList)
{
    MessageCapture capture;
    CustomTriangleSkeleton faceless;
    // A file of vertices without faces yields no faces.
    faceless.setMeshPath(write(QStringLiteral("points.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\n"));
    for (int k = 0; k < 5; ++k)
        faceless.setPosition(QVector3D(float(k), 0, 0));
    // Each of the five updates places the mesh again without appending the vertices again.
    EXPECT_EQ(faceless.getVertices().size(), 3);
    EXPECT_TRUE(faceless.getTriangles().isEmpty());

    // A missing file is reported once, not on every update.
    CustomTriangleSkeleton missing;
    const QString missingPath = path(QStringLiteral("missing.obj"));
    missing.setMeshPath(missingPath);
    for (int k = 0; k < 5; ++k)
        missing.setScaling(1.0f);
    // Five updates over a missing file yield one report.
    EXPECT_EQ(capture.count(missingPath + QStringLiteral(" does not exist!")), 1);
    EXPECT_EQ(missing.getOctTree(), nullptr);

    // Once the file is there and the path is set again, it is read.
    write(QStringLiteral("missing.obj"), exampleObj);
    // Writing the file is not enough: an update alone does not retry the path that failed.
    missing.setScaling(1.0f);
    EXPECT_TRUE(missing.getTriangles().isEmpty());
    // Once the path is set again, the next update reads the file.
    missing.setMeshPath(missingPath);
    missing.setScaling(1.0f);
    EXPECT_EQ(missing.getTriangles().size(), 2);
    EXPECT_EQ(missing.getVertices().size(), 4);
}

// Reference: vertex j takes the first i < j closer than 1e-7, found by comparing every pair.
QList<int> bruteForceReplacements(const QList<QVector3D>& vertices)
{
    QList<int> replacements;
    for (int j = 0; j < vertices.size(); ++j) {
        int replacement = -1;
        for (int i = 0; i < j && replacement < 0; ++i) {
            if ((vertices[i] - vertices[j]).length() < 1e-7f)
                replacement = i;
        }
        replacements.append(replacement);
    }
    return replacements;
}

TEST_F(CustomTriangleSkeletonTest, DuplicateMergeMatchesTheBruteForceReference)
{
    // Clusters of vertices: exact copies, copies within 1e-7 in various directions, some just
    // outside, straddling cell borders of every size; faces over random triples.
    std::mt19937 engine(7);
    // The fixed seed keeps the clusters and faces the same on every run.
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int> offsetKind(0, 4);
    QList<QVector3D> vertices;
    // A copy moves by (d, ±d, 0), which is d√2 long: 3e-8 and 6e-8 stay within 1e-7 of the base,
    // 9e-8 (about 1.27e-7) and 2e-7 fall outside, and copies compared with each other fall on
    // either side.
    const float offsets[] = {0.0f, 3e-8f, 6e-8f, 9e-8f, 2e-7f};
    QByteArray obj;
    for (int cluster = 0; cluster < 200; ++cluster) {
        // x spans only ±1e-6 and z steps in units of 1e-7, so the clusters crowd together along
        // those two axes.
        const QVector3D base(coordinate(engine) * 1e-6f, coordinate(engine), float(cluster % 3) * 1e-7f);
        for (int copy = 0; copy < 5; ++copy) {
            const float d = offsets[offsetKind(engine)];
            const QVector3D v = base + QVector3D(d, copy % 2 ? -d : d, 0.0f);
            vertices.append(v);
            // Nine significant digits let each float be written and read back to the same value.
            obj += QByteArray("v ") + QByteArray::number(double(v.x()), 'g', 9) + ' '
                   + QByteArray::number(double(v.y()), 'g', 9) + ' ' + QByteArray::number(double(v.z()), 'g', 9) + '\n';
        }
    }
    std::uniform_int_distribution<int> vertexIndex(0, vertices.size() - 1);
    QList<Indices> fileFaces;
    for (int face = 0; face < 500; ++face) {
        const Indices indices{vertexIndex(engine), vertexIndex(engine), vertexIndex(engine)};
        fileFaces.append(indices);
        // OBJ indices are 1-based, hence the + 1.
        obj += "f " + QByteArray::number(indices.a + 1) + ' ' + QByteArray::number(indices.b + 1) + ' '
               + QByteArray::number(indices.c + 1) + '\n';
    }

    CustomTriangleSkeleton skeleton;
    QBuffer buffer;
    buffer.setData(obj);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    float meshScale = 1.0f;
    skeleton.loadObj(buffer, meshScale);

    // The reference runs over the vertices as loaded, so rounding in the parser cannot cause a
    // mismatch.
    const QList<int> replacements = bruteForceReplacements(skeleton.getVertices());
    int merged = 0;
    for (int r : replacements)
        merged += r >= 0 ? 1 : 0;
    // Of the 1000 vertices, more than 100 and fewer than 800 must merge, so both merged and kept
    // vertices are exercised.
    ASSERT_GT(merged, 100);
    ASSERT_LT(merged, vertices.size() - 200);
    // A kept vertex maps to itself and a merged one to its first close predecessor.
    auto expectedIndex = [&](int i) { return replacements[i] >= 0 ? replacements[i] : i; };
    const QList<TriangleSkeleton*> faces = skeleton.getTriangles();
    ASSERT_EQ(faces.size(), fileFaces.size());
    for (int k = 0; k < faces.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(faces[k]->getIndexA(), expectedIndex(fileFaces[k].a));
        EXPECT_EQ(faces[k]->getIndexB(), expectedIndex(fileFaces[k].b));
        EXPECT_EQ(faces[k]->getIndexC(), expectedIndex(fileFaces[k].c));
    }
}

// A mesh whose faces each repeat their own corners, as exporters write them: over 100 000 vertex lines.
TEST_F(CustomTriangleSkeletonTest, LargeMeshMergesToTheFirstCopyOfEachPosition)
{
    // 183 × 183 cells give 33 489 faces and 100 467 vertex lines, because each face writes its own
    // three corners.
    const int side = 183;
    QByteArray obj;
    QList<QVector3D> written;
    auto vertexLine = [&](int x, int y) {
        written.append(QVector3D(float(x) * 0.01f, float(y) * 0.01f, 0.0f));
        obj += "v " + QByteArray::number(x * 0.01, 'f', 2) + ' ' + QByteArray::number(y * 0.01, 'f', 2) + " 0\n";
    };
    int faceCount = 0;
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
            vertexLine(x, y);
            vertexLine(x + 1, y);
            vertexLine(x, y + 1);
            // After its three lines face k leaves 3k + 3 entries, so written.size() − 2 = 3k + 1
            // is the 1-based index of its first corner.
            const int first = written.size() - 2;
            obj += "f " + QByteArray::number(first) + ' ' + QByteArray::number(first + 1) + ' '
                   + QByteArray::number(first + 2) + '\n';
            ++faceCount;
        }
    }
    CustomTriangleSkeleton skeleton;
    skeleton.setMeshPath(write(QStringLiteral("large.obj"), obj));
    skeleton.setScaling(1.0f);
    // Every vertex line is kept in the list; only the face indices are remapped.
    ASSERT_EQ(skeleton.getVertices().size(), written.size());
    ASSERT_EQ(skeleton.getTriangles().size(), faceCount);

    // Positions on the 0.01 grid are computed the same way each time they are written, so
    // formatting them as text keys finds the first index of each.
    QHash<QString, int> firstOf;
    for (int i = 0; i < written.size(); ++i) {
        const QString key = QStringLiteral("%1 %2").arg(written[i].x()).arg(written[i].y());
        if (!firstOf.contains(key))
            firstOf.insert(key, i);
    }
    auto firstCopy = [&](int i) { return firstOf.value(QStringLiteral("%1 %2").arg(written[i].x()).arg(written[i].y())); };
    const QList<TriangleSkeleton*> faces = skeleton.getTriangles();
    for (int k = 0; k < faces.size(); ++k) {
        ASSERT_EQ(faces[k]->getIndexA(), firstCopy(3 * k));
        ASSERT_EQ(faces[k]->getIndexB(), firstCopy(3 * k + 1));
        ASSERT_EQ(faces[k]->getIndexC(), firstCopy(3 * k + 2));
    }
}

// The probabilities are scaled by a power of ten: 0.02 and 0.05 are multiplied by 100, 30 and 12
// are divided by 100, and all zeros or 1 and 0.5 stay as they are.
TEST_F(CustomTriangleSkeletonTest, NormalizeProbsByPowersOfTen)
{
    const struct
    {
        QList<float> before;
        QList<float> after;
    } cases[] = {
        {{0.02f, 0.05f}, {2.0f, 5.0f}},
        {{30.0f, 12.0f}, {0.3f, 0.12f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        {{1.0f, 0.5f}, {1.0f, 0.5f}},
    };
    for (const auto& entry : cases) {
        QByteArray obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (float p : entry.before)
            obj += "f 1 2 3 " + QByteArray::number(double(p)) + '\n';
        CustomTriangleSkeleton skeleton;
        QBuffer buffer;
        buffer.setData(obj);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        float meshScale = 1.0f;
        skeleton.loadObj(buffer, meshScale);
        // The capture is opened only around normalizeProbs, after loading.
        MessageCapture capture;
        skeleton.normalizeProbs();
        for (int k = 0; k < entry.after.size(); ++k)
            EXPECT_NEAR(skeleton.getTriangles()[k]->getProbability(), entry.after[k], 1e-5f);
    }
}

} // namespace
