// OBJ meshes: records and indices per face form, skipped corners, normals, centring, line ends,
// refused files, and the GPU buffers matching the CPU lists.
#include "core/Tavrin.h"
#include "data/MeshData.h"
#include "plugins/loaders/MeshLoader.h"
#include "support/AllocationCeiling.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QOpenGLBuffer>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Each record is read as position floats 0–2, normal floats 3–5, channels 6–8 and one more float
// at 9, so recordFloats must be at least 10 for the reads below to stay inside one record.
constexpr int recordFloats = MeshData::floatsPerVertex;

// Record n starts at float n * recordFloats. For example, record 2 reads floats 2·recordFloats to
// 2·recordFloats + 2. The caller keeps n below records.size() / recordFloats.
QVector3D recordPosition(const QList<float>& records, int record)
{
    return QVector3D(records[record * recordFloats], records[record * recordFloats + 1],
                     records[record * recordFloats + 2]);
}

// Reads the same record at offsets 3 to 5, where the loader stores the corner normal.
QVector3D recordNormal(const QList<float>& records, int record)
{
    return QVector3D(records[record * recordFloats + 3], records[record * recordFloats + 4],
                     records[record * recordFloats + 5]);
}

// Compares by Euclidean distance rather than exact equality, because normals given in the file
// come out of a normalisation and need not match to the last bit.
bool nearlyEqual(const QVector3D& a, const QVector3D& b)
{
    return (a - b).length() < 1e-5f;
}

// Each test gets a fresh GL context, core, loader and temporary working directory, so nothing one
// load leaves behind reaches another test.
class MeshLoaderGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context is made current before the core is built and initialised, because
        // initializeGL and the loader's buffer uploads issue GL calls against the current context.
        GLTestContext::makeCurrent();
        core = std::make_unique<Tavrin>(GLTestContext::context());
        core->initializeGL();
        // The loader is given a raw pointer to the core, so the core must outlive it; the member
        // order below makes sure of this.
        loader = std::make_unique<MeshLoader>(core.get());
    }

    // Writes the text to mesh.obj and loads it with zeros for the six trailing arguments. The raw
    // result is wrapped so the test owns it, and a refused file gives an empty pointer.
    std::unique_ptr<MeshData> load(const QByteArray& content)
    {
        // Every call overwrites the same mesh.obj, which is why the logging test can predict the
        // path in its first message.
        const QString path = files.write("mesh.obj", content);
        return std::unique_ptr<MeshData>(loader->load(path, 0, 0, 0, 0, 0, 0));
    }

    // Members are destroyed in reverse order, so the loader goes first, then the core, then the
    // directory holding the files.
    TemporaryWorkingDirectory files;
    std::unique_ptr<Tavrin> core;
    std::unique_ptr<MeshLoader> loader;
};

// The unit square's four corners; centring moves them by (0.5, 0.5, 0).
const QByteArray square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// The square followed by faces of (corners + 1) corners, each giving (corners - 1) triangles
// from two bytes of text a corner.
QByteArray fanFaces(int faces, int corners)
{
    // fanFaces(1, 3) gives "f 1 2 1 3" after the square: four corners, two triangles.
    QByteArray face = "f";
    for (int corner = 0; corner < corners; ++corner)
        face += corner % 2 == 0 ? " 1" : " 2";
    // The closing " 3" is the extra corner. Its face line is only 2·corners + 4 bytes long, which
    // lets a small file name many triangles.
    face += " 3\n";
    QByteArray text = square;
    for (int index = 0; index < faces; ++index)
        text += face;
    return text;
}

TEST_F(MeshLoaderGLTest, QuadIsFannedIntoTwoTrianglesOfOwnRecords)
{
    // The face 1 2 3 4 is fanned around its first corner into (1,2,3) and (1,3,4).
    auto mesh = load(square + "f 1 2 3 4\n");
    ASSERT_TRUE(mesh);
    const QList<float> records = mesh->getVertices();
    ASSERT_EQ(6 * recordFloats, records.size());
    // The indices simply count up: corners 1 and 3 appear in both triangles, yet each triangle
    // corner gets its own record and none is shared.
    EXPECT_EQ((QList<unsigned int>{0, 1, 2, 3, 4, 5}), mesh->getIndices());
    EXPECT_EQ(6, mesh->getElementCount());

    const QVector3D offset(0.5f, 0.5f, 0.0f);
    const std::vector<QVector3D> expectedCorners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int record = 0; record < 6; ++record) {
        SCOPED_TRACE(record);
        EXPECT_EQ(expectedCorners[size_t(record)] - offset, recordPosition(records, record));
        // Counter-clockwise corners in the xy plane give the face normal +z on every record.
        EXPECT_EQ(QVector3D(0, 0, 1), recordNormal(records, record));
        // Channels 6–8 all hold 0.7 and float 9 holds 1.0 for every record of a file that names no
        // colour.
        for (int channel = 6; channel < 9; ++channel)
            EXPECT_FLOAT_EQ(0.7f, records[record * recordFloats + channel]);
        EXPECT_FLOAT_EQ(1.0f, records[record * recordFloats + 9]);
    }
}

TEST_F(MeshLoaderGLTest, CornerNormalsAgainstFaceNormals)
{
    // The vn lines have lengths 2, 3 and 4, so a normal that reached the record without being
    // normalised would fail the comparison.
    const QByteArray triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 2\nvn 3 0 0\nvn 0 -4 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
    struct Case
    {
        const char* name;
        QByteArray face;
        std::vector<QVector3D> normals;
    };
    // In the second case corner 1 names normal 3, (0,-4,0), which becomes (0,-1,0). In the last
    // case the order 1 3 2 gives (0,1,0)×(1,0,0) = (0,0,-1).
    const std::vector<Case> cases = {
        {"index//normal uses the named normals, normalised", "f 1//1 2//2 3//3\n", {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}},
        {"index/texture/normal too", "f 1/1/3 2/2/2 3/3/1\n", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {"index/texture gets the face normal", "f 1/1 2/2 3/3\n", {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        {"normals on some corners only: the face normal everywhere", "f 1//2 2 3//3\n",
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        {"a normal index out of range counts as none", "f 1//1 2//2 3//9\n", {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}},
        {"clockwise corners turn the face normal", "f 1 3 2\n", {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same three positions, normals and texture lines are reused, and only the face line
        // changes from case to case.
        auto mesh = load(triangle + c.face);
        ASSERT_TRUE(mesh);
        const QList<float> records = mesh->getVertices();
        ASSERT_EQ(3 * recordFloats, records.size());
        for (int record = 0; record < 3; ++record)
            EXPECT_TRUE(nearlyEqual(c.normals[size_t(record)], recordNormal(records, record)))
                << record << ": " << ::testing::PrintToString(recordNormal(records, record));
    }
}

TEST_F(MeshLoaderGLTest, CornersOutsideThePositionsAreSkipped)
{
    struct Case
    {
        const char* name;
        QByteArray faces;
        int records;
    };
    // The square defines positions 1 to 4, and in every case exactly one triangle of three usable
    // corners survives. Under "a face left with two corners", the first face line is dropped whole
    // rather than merged with the next.
    const std::vector<Case> cases = {
        {"index 0 is skipped, three corners remain", "f 0 1 2 3\n", 3},
        {"an index beyond the positions is skipped", "f 1 2 9 3\n", 3},
        {"negative (relative) indices are skipped", "f -1 1 2 3\n", 3},
        {"a face left with two corners adds nothing", "f 1 2 0\nf 1 2 3\n", 3},
        {"an index naming a later v line is skipped", "f 1 2 3 5\nv 5 5 5\n", 3},
        {"a corner that is no number is skipped", "f 1 x 2 3\n", 3},
        {"a bare f line adds nothing", "f\nf 1 2 3\n", 3},
        {"a positive sign is read", "f +1 +2 +3\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = load(square + c.faces);
        ASSERT_TRUE(mesh);
        // Three records of recordFloats each, and one index per record.
        EXPECT_EQ(c.records * recordFloats, mesh->getVertices().size());
        EXPECT_EQ(c.records, mesh->getIndices().size());
    }
}

TEST_F(MeshLoaderGLTest, FilesWithoutTrianglesGiveNoMeshAndSaySo)
{
    // Each of these files is readable, but no face yields three usable corners.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"only v lines", square},
        {"empty file", ""},
        {"faces naming no position", "f 1 2 3\n"},
        {"faces of two corners", square + "f 1 2\n"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        MessageCapture capture;
        // The spy shows that a readable file holding no triangle is reported by message only.
        // invalidFile is kept for a file that cannot be opened, as the missing-file test expects.
        QSignalSpy invalid(loader.get(), &MeshLoader::invalidFile);
        EXPECT_FALSE(load(content));
        EXPECT_EQ(0, invalid.count());
        // The first of the two messages is the load announcement that the logging test expects;
        // the second gives the reason.
        ASSERT_EQ(2, capture.texts().size()) << ::testing::PrintToString(capture.texts());
        EXPECT_TRUE(capture.texts()[1].contains("holds no triangle")) << capture.texts()[1].toStdString();
    }
}

// One face line is fanned into (corners - 2) triangles of 132 bytes each: an 8 MB file of one
// face of 4 M corners used to take 1.5 GB. The ceiling turns such an allocation into a failure of this test.
TEST_F(MeshLoaderGLTest, FacesBeyondTheFileSizeBoundsAreRefused)
{
    const auto fan = fanFaces;
    const struct {
        const char* name;
        QByteArray content;
        QString expectedEnd;
    } cases[] = {
        {"one face of a million corners", fan(1, 1000000), "line 5: a face of 1000001 corners, more than 65536; nothing loaded"},
        {"one face just above the corner bound", fan(1, 65536), "line 5: a face of 65537 corners, more than 65536; nothing loaded"},
        {"twenty fans within the corner bound", fan(20, 60000),
         "line 15: more than 601052 triangles, more than a file of its size can describe; nothing loaded"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        MessageCapture capture;
        {
            // The 1 GiB ceiling lives only inside these braces, so the polygon built afterwards
            // loads without it.
            const AllocationCeiling ceiling(1LL << 30);
            EXPECT_FALSE(load(row.content));
        }
        ASSERT_EQ(2, capture.texts().size()) << ::testing::PrintToString(capture.texts());
        EXPECT_TRUE(capture.texts()[1].endsWith(row.expectedEnd)) << capture.texts()[1].toStdString();
    }
    // A real polygon, its corners distinct vertices, is still a mesh.
    QByteArray polygon;
    QByteArray face = "f";
    // Five thousand points on the unit circle, each its own v line, stay under the 65536-corner
    // bound.
    for (int corner = 0; corner < 5000; ++corner) {
        const double angle = 2.0 * M_PI * corner / 5000.0;
        polygon += QByteArray("v ") + QByteArray::number(std::cos(angle)) + " " + QByteArray::number(std::sin(angle)) + " 0\n";
        face += " " + QByteArray::number(corner + 1);
    }
    const std::unique_ptr<MeshData> largest = load(polygon + face + "\n");
    ASSERT_TRUE(largest);
    // A face of 5000 corners is fanned into 4998 triangles of three indices each, so 14994
    // elements.
    EXPECT_EQ(3 * 4998, largest->getElementCount());
}

// Faces that each stay within the corner bound still add up: a 36 MB file of them took 1.46 GB
// before its last triangle was refused. The triangles are counted before any is built, so a
// 17 MB file asking for 8.4 million of them is refused within a small ceiling.
TEST_F(MeshLoaderGLTest, TrianglesAreCountedBeforeAnyIsBuilt)
{
    // 140 face lines of 60001 corners ask for 140 × 59999 = 8399860 triangles in a file of
    // 16800592 bytes.
    const QByteArray text = fanFaces(140, 60000);
    MessageCapture capture;
    {
        const AllocationCeiling ceiling(100LL << 20);
        // EXPECT_NO_THROW makes an exception escaping the load count as a test failure instead of
        // ending the test run.
        EXPECT_NO_THROW(EXPECT_FALSE(load(text)));
    }
    const QString budget = QString::number(1024 + text.size() / 4);
    ASSERT_EQ(2, capture.texts().size()) << ::testing::PrintToString(capture.texts());
    EXPECT_TRUE(capture.texts()[1].endsWith(
        "line 75: more than " + budget + " triangles, more than a file of its size can describe; nothing loaded"))
        << capture.texts()[1].toStdString();

    // Within the budget the same faces are built, exactly as counted.
    const std::unique_ptr<MeshData> mesh = load(fanFaces(2, 500));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(3 * 2 * 499, mesh->getElementCount());
}

TEST_F(MeshLoaderGLTest, Utf16TextIsRefusedByName)
{
    for (const QByteArray& byteOrderMark : {QByteArray("\xFE\xFF"), QByteArray("\xFF\xFE")}) {
        MessageCapture capture;
        // The explicit length of 10 keeps the embedded zero bytes, which a plain C string would
        // cut short at the first of them.
        EXPECT_FALSE(load(byteOrderMark + QByteArray("\0v\0 \0" "1\0 \0" "2", 10)));
        ASSERT_EQ(2, capture.texts().size());
        EXPECT_TRUE(capture.texts()[1].endsWith("is UTF-16 text; meshes are read as UTF-8 text; nothing loaded"))
            << capture.texts()[1].toStdString();
    }
}

TEST_F(MeshLoaderGLTest, MissingFileEmitsInvalidFileOnce)
{
    QSignalSpy invalid(loader.get(), &MeshLoader::invalidFile);
    MessageCapture capture;
    // Calls the loader directly on a path that was never written.
    EXPECT_EQ(nullptr, loader->load(files.path("absent.obj"), 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(1, invalid.count());
    // Only one message is logged here, where readable files give two.
    ASSERT_EQ(1, capture.texts().size());
    EXPECT_TRUE(capture.texts()[0].contains("cannot be opened"));
}

TEST_F(MeshLoaderGLTest, LineEndsAndSpacingDoNotMatter)
{
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"LF", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"CR LF", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n"},
        {"no final line end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3"},
        {"tabs and runs of blanks", "v\t0 0  0\n  v 1\t0 0\nv 0 1 0   \nf  1\t2 3\n"},
        {"byte order mark, comments, groups, materials", "\xEF\xBB\xBFv 0 0 0\n# c\no a\ng b\ns 1\nusemtl m\n"
                                                          "v 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"a no-break space is no separator: that line is ignored", "v 0 0 0\nv\xC2\xA0" "5 0 0\nv 1 0 0\n"
                                                                    "v 0 1 0\nf 1 2 3\n"},
        {"number forms", "v 0e0 -0 .0\nv 1. +0 0\nv 0 1E0 0.0 1\nf 1 2 3\n"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        auto mesh = load(content);
        ASSERT_TRUE(mesh);
        // Every case describes (0,0,0), (1,0,0) and (0,1,0), so the box centre is (0.5,0.5,0).
        // Record 1 becomes (1,0,0) − (0.5,0.5,0) = (0.5,−0.5,0).
        EXPECT_EQ(QVector3D(0.5f, 0.5f, 0), mesh->getBoundingBoxCenter());
        EXPECT_EQ(QVector3D(1, 1, 0), mesh->getBoundingBoxSize());
        EXPECT_EQ(QVector3D(0.5f, -0.5f, 0), recordPosition(mesh->getVertices(), 1));
    }
}

TEST_F(MeshLoaderGLTest, BadNumbersReadAsZero)
{
    // Every case reads as (4,0,0), (6,2,0) and (4,2,2), since a missing or unreadable component
    // counts as 0.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"missing components", "v 4\nv 6 2\nv 4 2 2\nf 1 2 3\n"},
        {"non-numbers", "v 4 y 0\nv 6 2 z\nv 4 2 2\nf 1 2 3\n"},
        {"non-finite", "v 4 nan 0\nv 6 2 inf\nv 4 2 2\nf 1 2 3\n"},
        {"trailing garbage", "v 4 0x 0\nv 6 2 0,0\nv 4 2 2\nf 1 2 3\n"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        auto mesh = load(content);
        ASSERT_TRUE(mesh);
        // The box runs from (4,0,0) to (6,2,2): centre (5,1,1), size (2,2,2).
        EXPECT_EQ(QVector3D(5, 1, 1), mesh->getBoundingBoxCenter());
        EXPECT_EQ(QVector3D(2, 2, 2), mesh->getBoundingBoxSize());
    }
}

TEST_F(MeshLoaderGLTest, MeshIsCentredOnItsBoundingBox)
{
    auto mesh = load("v 2 10 -1\nv 4 10 -1\nv 3 12 -5\nf 1 2 3\n");
    ASSERT_TRUE(mesh);
    // The box runs from (2,10,−5) to (4,12,−1), so the centre is (3,11,−3) and the size is
    // (2,2,4).
    EXPECT_EQ(QVector3D(3, 11, -3), mesh->getBoundingBoxCenter());
    EXPECT_EQ(QVector3D(2, 2, 4), mesh->getBoundingBoxSize());
    const QList<float> records = mesh->getVertices();
    // Each record holds its file position minus the centre: (2,10,−1) − (3,11,−3) = (−1,−1,2).
    EXPECT_EQ(QVector3D(-1, -1, 2), recordPosition(records, 0));
    EXPECT_EQ(QVector3D(1, -1, 2), recordPosition(records, 1));
    EXPECT_EQ(QVector3D(0, 1, -2), recordPosition(records, 2));
}

TEST_F(MeshLoaderGLTest, BuffersHoldTheListsAndLoaderStartsAfreshEachTime)
{
    // Both meshes come from the same loader, one load after the other.
    auto first = load(square + "f 1 2 3 4\n");
    auto second = load("v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n");
    ASSERT_TRUE(first && second);
    // Three indices, not nine, so the second load starts from empty lists rather than adding to
    // the first.
    EXPECT_EQ(3, second->getIndices().size());

    for (MeshData* mesh : {first.get(), second.get()}) {
        const QList<float> records = mesh->getVertices();
        const QList<unsigned int> indices = mesh->getIndices();
        ASSERT_TRUE(mesh->getArrayBuffer() && mesh->getArrayElementBuffer());
        // glGetBufferSubData reads whatever buffer is bound to the target, so each buffer is bound
        // before its read and released after it.
        ASSERT_TRUE(mesh->getArrayBuffer()->bind());
        // The buffer size is in bytes: four bytes per float of the CPU list.
        EXPECT_EQ(int(records.size() * sizeof(float)), mesh->getArrayBuffer()->size());
        std::vector<float> onCard(size_t(records.size()));
        core->gl43()->glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(onCard.size() * sizeof(float)), onCard.data());
        EXPECT_EQ(std::vector<float>(records.begin(), records.end()), onCard);
        mesh->getArrayBuffer()->release();

        ASSERT_TRUE(mesh->getArrayElementBuffer()->bind());
        std::vector<unsigned int> indicesOnCard(size_t(indices.size()));
        core->gl43()->glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                                         GLsizeiptr(indicesOnCard.size() * sizeof(unsigned int)), indicesOnCard.data());
        EXPECT_EQ(std::vector<unsigned int>(indices.begin(), indices.end()), indicesOnCard);
        mesh->getArrayElementBuffer()->release();
        EXPECT_NO_GL_ERROR("read back mesh buffers");
    }
}

TEST_F(MeshLoaderGLTest, LogsTheLoadAndItsSize)
{
    MessageCapture capture;
    auto mesh = load(square + "f 1 2 3 4\n");
    ASSERT_TRUE(mesh);
    // Exactly two messages: the announcement with the quoted file path, then the summary line for
    // the quad.
    EXPECT_EQ((QStringList{QString(":: Loading Mesh: \"%1\"").arg(files.path("mesh.obj")), "Mesh loaded: 60 6"}),
              capture.texts());
}

} // namespace
