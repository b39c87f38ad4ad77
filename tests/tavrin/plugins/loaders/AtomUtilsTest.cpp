// Assembly operators from BIOMT records, replication, centring, offsets and radius.
#include "plugins/loaders/AtomUtils.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One BIOMT row in the columns of the PDB format.
QByteArray biomtLine(int row, int serial, float a, float b, float c, float translation)
{
    // The row digit follows BIOMT directly, then the serial in 4 columns, three matrix entries in
    // 10 columns with 6 decimals, and the translation in 15 columns with 5 decimals, as Latin-1
    // bytes.
    return QString::asprintf("REMARK 350   BIOMT%d%4d%10.6f%10.6f%10.6f%15.5f\n", row, serial, double(a), double(b),
                             double(c), double(translation))
        .toLatin1();
}

QByteArray identityOperator(int serial)
{
    return biomtLine(1, serial, 1, 0, 0, 0) + biomtLine(2, serial, 0, 1, 0, 0) + biomtLine(3, serial, 0, 0, 1, 0);
}

// A half turn about z followed by a shift.
QByteArray halfTurnOperator(int serial)
{
    // The three rows put -1, -1, 1 on the diagonal and the translation (10, 20, 30) in the last
    // column.
    return biomtLine(1, serial, -1, 0, 0, 10) + biomtLine(2, serial, 0, -1, 0, 20) + biomtLine(3, serial, 0, 0, 1, 30);
}

QMatrix4x4 halfTurnMatrix()
{
    // QMatrix4x4 takes its values row by row, so this is the same matrix as the BIOMT rows above,
    // translation in the fourth column.
    return QMatrix4x4(-1, 0, 0, 10, 0, -1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1);
}

// Files are written into a temporary working directory, so the relative paths the tests read
// resolve inside it.
class AtomUtilsTest : public ::testing::Test
{
protected:
    void write(const QString& fileName, const QByteArray& content) { files.write(fileName, content); }

    TemporaryWorkingDirectory files;
};

// ---------------------------------------------------------------------------------------------
// Reading operators
// ---------------------------------------------------------------------------------------------

struct BiomtCase
{
    const char* name;
    QByteArray content;
    // The operators in the order readBiomtData should return them.
    std::vector<QMatrix4x4> expected;
};

// Only the name is printed, so gtest shows the case name instead of the file bytes.
void PrintTo(const BiomtCase& row, std::ostream* out)
{
    *out << row.name;
}

class BiomtReadingTest : public AtomUtilsTest, public ::testing::WithParamInterface<BiomtCase>
{
};

TEST_P(BiomtReadingTest, ReadsTheOperatorsOfTheFile)
{
    write("data/velquor/pdb/assembly.pdb", GetParam().content);
    const std::vector<QMatrix4x4> operators = AtomUtils::readBiomtData("data/velquor/pdb/assembly.pdb");
    ASSERT_EQ(GetParam().expected.size(), operators.size());
    for (size_t index = 0; index < operators.size(); ++index) {
        SCOPED_TRACE(index);
        // The matrices pass through text with six decimals, so entries are compared fuzzily.
        EXPECT_TRUE(qFuzzyCompare(GetParam().expected[index], operators[index]));
    }
}

QMatrix4x4 shortRowsMatrix()
{
    // Row 1 fills only (0,0) with 0.5, row 2 fills (1,0) with 2.0 and (1,1) from the non-number,
    // and row 3 has no values, so every other entry keeps the identity.
    QMatrix4x4 matrix;
    matrix(0, 0) = 0.5f;
    matrix(1, 0) = 2.0f;
    matrix(1, 1) = 0.0f; // "abc" reads as 0
    return matrix;
}

const BiomtCase biomtCases[] = {
    {"TwoOperators",
     "REMARK 350 BIOMOLECULE: 1\nREMARK 350 APPLY THE FOLLOWING TO CHAINS: A, B\n" + identityOperator(1) +
         halfTurnOperator(2) + "ATOM      1  CA  ALA A   1\n",
     {QMatrix4x4(), halfTurnMatrix()}},
    {"NoThirdRowNoOperator", biomtLine(1, 1, 1, 0, 0, 0) + biomtLine(2, 1, 0, 1, 0, 0), {}},
    // Files with several biomolecules list the operators of all of them.
    {"SeveralBiomolecules",
     "REMARK 350 BIOMOLECULE: 1\n" + identityOperator(1) + "REMARK 350 BIOMOLECULE: 2\n" + halfTurnOperator(1),
     {QMatrix4x4(), halfTurnMatrix()}},
    {"OtherRemarksIgnored", identityOperator(1).replace("REMARK 350", "REMARK 351"), {}},
    // Rows cut short fill only the entries they have; the rest keep the identity.
    {"ShortRowsAndNonNumbers",
     "REMARK 350   BIOMT1   1  0.5\nREMARK 350   BIOMT2   1  2.0 abc\nREMARK 350   BIOMT3\n",
     {shortRowsMatrix()}},
};

// Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(AtomUtils, BiomtReadingTest, ::testing::ValuesIn(biomtCases),
                         [](const ::testing::TestParamInfo<BiomtCase>& info) { return info.param.name; });

TEST_F(AtomUtilsTest, MissingAssemblyFileIsLoggedWithItsAbsolutePath)
{
    MessageCapture capture;
    EXPECT_TRUE(AtomUtils::readBiomtData("data/velquor/pdb/absent.pdb").empty());
    const QString expected = "File: " + QDir::current().absoluteFilePath("data/velquor/pdb/absent.pdb") +
                             " does not exist";
    // A missing file gives no operators and exactly one message, at debug level, with the path
    // made absolute against the working directory.
    EXPECT_EQ(QStringList{expected}, capture.texts());
    EXPECT_EQ(QtDebugMsg, capture.messages().first().type);
}

TEST_F(AtomUtilsTest, AssemblyPathLeavingTheWorkingDirectoryIsRefused)
{
    write("inside/assembly.pdb", identityOperator(1));
    MessageCapture capture;
    // The file exists at working-directory/inside, but this path climbs out of the working
    // directory, so it is refused with one message even though a file of that name lies nearby.
    EXPECT_TRUE(AtomUtils::readBiomtData("data/../../inside/assembly.pdb").empty());
    EXPECT_EQ(1, capture.texts().size());
}

// ---------------------------------------------------------------------------------------------
// Replication
// ---------------------------------------------------------------------------------------------

TEST_F(AtomUtilsTest, AtomsAreReplicatedAndGroupedByOperator)
{
    std::vector<std::unique_ptr<Atom>> owned;
    std::vector<Atom*> atoms;
    for (int index = 0; index < 3; ++index) {
        owned.push_back(std::make_unique<Atom>(1.5f, index, 0, 11, 7 + index, "CA", "A", "C", "HIS",
                                               QVector3D(float(index), 1.0f, 2.0f)));
        atoms.push_back(owned.back().get());
    }
    const std::vector<Atom*> replicated = AtomUtils::buildBiomt(atoms, {QMatrix4x4(), halfTurnMatrix()});
    // buildBiomt returns new atoms by raw pointer; wrapping them here frees them when the test
    // ends.
    std::vector<std::unique_ptr<Atom>> ownedReplicas(replicated.begin(), replicated.end());
    // The output is grouped by operator: first the three atoms under the identity, then the three
    // under the half turn.
    ASSERT_EQ(6u, replicated.size());
    for (size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const float x = float(index);
        EXPECT_EQ(QVector3D(x, 1.0f, 2.0f), replicated[index]->position);
        // The half turn sends (x, 1, 2) to (-x + 10, -1 + 20, 2 + 30) = (10 - x, 19, 32).
        EXPECT_EQ(QVector3D(10.0f - x, 19.0f, 32.0f), replicated[index + 3]->position);
        EXPECT_EQ(int(index), replicated[index + 3]->chainIndex);
        EXPECT_EQ(7 + int(index), replicated[index + 3]->residueNumber);
        EXPECT_EQ(QString("HIS"), replicated[index + 3]->residueName);
        EXPECT_FLOAT_EQ(1.5f, replicated[index + 3]->radius);
        // Even under the identity the replicas are new atoms, and the originals keep their
        // positions.
        EXPECT_NE(atoms[index], replicated[index]);
        EXPECT_EQ(QVector3D(x, 1.0f, 2.0f), atoms[index]->position);
    }
}

TEST_F(AtomUtilsTest, ReplicatedSpheresLoseTheirRadius)
{
    const std::vector<QVector4D> spheres = {{0, 0, 0, 1.5f}, {1, 2, 3, 2.0f}};
    // (0,0,0) goes to (10,20,30) and (1,2,3) to (-1+10, -2+20, 3+30) = (9,18,33); every copy has w
    // set to 0, and an empty operator list gives nothing.
    EXPECT_EQ((std::vector<QVector4D>{{0, 0, 0, 0}, {1, 2, 3, 0}, {10, 20, 30, 0}, {9, 18, 33, 0}}),
              AtomUtils::buildBiomt(spheres, {QMatrix4x4(), halfTurnMatrix()}));
    EXPECT_TRUE(AtomUtils::buildBiomt(spheres, {}).empty());
}

// ---------------------------------------------------------------------------------------------
// Centring, offsets and radius
// ---------------------------------------------------------------------------------------------

TEST_F(AtomUtilsTest, CentreIsTheMiddleOfTheBoundingBox)
{
    // The centre is the middle of the box, not the mean: min (0,0,0) and max (2,4,6) give (1,2,3),
    // and (1,1,1) inside the box changes nothing.
    EXPECT_EQ(QVector3D(1, 2, 3), AtomUtils::centerAtoms(std::vector<QVector3D>{{0, 0, 0}, {2, 4, 6}, {1, 1, 1}}));
    QVector3D extent;
    EXPECT_EQ(QVector3D(1, 2, 3), AtomUtils::centerAtoms(std::vector<QVector4D>{{0, 0, 0, 9}, {2, 4, 6, 9}}, extent));
    // The extent is the box's full size, max minus min, and the w values play no part; a single
    // sphere gives its own position and zero extent.
    EXPECT_EQ(QVector3D(2, 4, 6), extent);
    EXPECT_EQ(QVector3D(-1, 5, 7), AtomUtils::centerAtoms(std::vector<QVector4D>{{-1, 5, 7, 1}}, extent));
    EXPECT_EQ(QVector3D(0, 0, 0), extent);

    Atom first;
    first.position = QVector3D(-4, 0, 2);
    Atom second;
    second.position = QVector3D(2, -2, 4);
    // x runs from -4 to 2, y from -2 to 0 and z from 2 to 4, giving (-1, -1, 3).
    EXPECT_EQ(QVector3D(-1, -1, 3), AtomUtils::centerAtoms(std::vector<Atom*>{&first, &second}));
}

TEST_F(AtomUtilsTest, EmptySetsHaveAZeroCentreAndExtent)
{
    // The extent starts at 5 so the test shows an empty set resets it to zero.
    QVector3D extent(5, 5, 5);
    EXPECT_EQ(QVector3D(), AtomUtils::centerAtoms(std::vector<QVector4D>{}, extent));
    EXPECT_EQ(QVector3D(), extent);
    EXPECT_EQ(QVector3D(), AtomUtils::centerAtoms(std::vector<QVector3D>{}));
    EXPECT_EQ(QVector3D(), AtomUtils::centerAtoms(std::vector<Atom*>{}));
}

TEST_F(AtomUtilsTest, OffsetsMoveCentresOnly)
{
    std::vector<QVector4D> spheres = {{2, 2, 2, 1.5f}};
    AtomUtils::offsetAtoms(spheres, QVector3D(1, 1, 1));
    // The offset is subtracted: (2,2,2) - (1,1,1) = (1,1,1), and w stays 1.5.
    EXPECT_EQ(QVector4D(1, 1, 1, 1.5f), spheres[0]);

    std::vector<QVector3D> points = {{2, 2, 2}, {0, 0, 0}};
    AtomUtils::offsetAtoms(points, QVector3D(1, 2, 3));
    // (0,0,0) - (1,2,3) = (-1,-2,-3).
    EXPECT_EQ((std::vector<QVector3D>{{1, 0, -1}, {-1, -2, -3}}), points);

    Atom atom;
    atom.position = QVector3D(1, 1, 1);
    atom.radius = 1.4f;
    AtomUtils::offsetAtoms(std::vector<Atom*>{&atom}, QVector3D(1, 0, 0));
    EXPECT_EQ(QVector3D(0, 1, 1), atom.position);
    EXPECT_FLOAT_EQ(1.4f, atom.radius);
}

TEST_F(AtomUtilsTest, RadiusIsTheFarthestCentreFromTheOrigin)
{
    EXPECT_FLOAT_EQ(0.0f, AtomUtils::computeProteinRadius(std::vector<QVector3D>{}));
    EXPECT_FLOAT_EQ(0.0f, AtomUtils::computeProteinRadius(std::vector<Atom*>{}));
    // The centres lie at 5, 6 and about 1.73 from the origin, so the largest, 6, is the radius.
    EXPECT_FLOAT_EQ(6.0f, AtomUtils::computeProteinRadius(std::vector<QVector3D>{{3, 4, 0}, {0, 0, -6}, {1, 1, 1}}));
    Atom near;
    near.position = QVector3D(3, 4, 0);
    near.radius = 10.0f;
    Atom far;
    far.position = QVector3D(0, -6, 0);
    // The atom radius is not added: near is at 5 even with radius 10, far at 6.
    EXPECT_FLOAT_EQ(6.0f, AtomUtils::computeProteinRadius(std::vector<Atom*>{&near, &far}));
}

} // namespace
