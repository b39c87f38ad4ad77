// Protein types built from structure files: atoms, chain counts, level-of-detail proxies,
// assemblies, the caps on what one type may hold, structure names and the type hierarchy.
#include "tavrin/plugins/loaders/MolecularLoaderGLFixture.h"
#include "plugins/loaders/parsers/AtomFileReader.h"
#include "scene/Type.h"
#include "support/AllocationCeiling.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cfloat>

namespace {

// Adds two helpers to the shared fixture: the centre of the box around the loaded atoms, and a
// two-operator assembly for the structure files the tests write.
class MolecularLoaderGLTest : public MolecularLoaderGLFixture
{
protected:
    // Takes the axis-aligned box of every atom position of every type, ignoring the radius in w,
    // and returns its centre; the lows start at FLT_MAX and the highs at -FLT_MAX so the first
    // atom sets both. For atoms at x = -2 and x = 6 the centre's x is -2 + 0.5 * 8 = 2.
    static QVector3D atomBoxCentre(const MolecularLoader& loader)
    {
        QVector3D lowest(FLT_MAX, FLT_MAX, FLT_MAX);
        QVector3D highest(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const QVector4D& atom : loader.proteinAtomPositions)
            for (int axis = 0; axis < 3; ++axis) {
                lowest[axis] = std::min(lowest[axis], atom[axis]);
                highest[axis] = std::max(highest[axis], atom[axis]);
            }
        return lowest + 0.5f * (highest - lowest);
    }

    // Serial 1 is the identity and serial 2 a shift of 100 along x, which biomtOperator writes as
    // the fourth column of each BIOMT row, so an assembly built from it holds two copies of the
    // structure 100 apart.
    static QByteArray twoOperators()
    {
        QMatrix4x4 shifted;
        shifted.translate(100.0f, 0.0f, 0.0f);
        return biomtOperator(1, QMatrix4x4()) + biomtOperator(2, shifted);
    }
};

// The 1000 atoms sit in a 60 Å cube centred at (5, -7, 11). The loader is expected to move them so
// their box is centred on the origin, and to build three proxy levels of 150, 100 and 50, which
// are 15, 10 and 5 per cent of the atoms.
TEST_F(MolecularLoaderGLTest, ThousandAtomTypeHasThreeLevelsOfProxiesAndACentredBox)
{
    write("structures/big.pdb", scatteredStructure(1000, QVector3D(5.0f, -7.0f, 11.0f)));
    CheckedMolecularLoader loader(core.get());
    loader.loadNewProteinType("big", "big", "big-id", "structures/", false);

    EXPECT_EQ(std::vector<int>{1000}, loader.proteinAtomCount);
    EXPECT_EQ(std::vector<int>{0}, loader.proteinAtomStart);
    EXPECT_EQ((std::vector<int>{150, 100, 50}), loader.lodProxyCount);
    // Proxy levels of all types share one array, so each level starts where the one before it
    // ends: 0, then 0 + 150, then 150 + 100.
    EXPECT_EQ((std::vector<int>{0, 150, 250}), loader.lodProxyStart);
    EXPECT_EQ(3, loader.numLodLevels);
    // Atoms carry their radius in w, but every proxy is expected with a w of zero.
    for (const QVector4D& proxy : loader.lodProxyPositions)
        ASSERT_EQ(0.0f, proxy.w());
    EXPECT_NEAR(0.0f, atomBoxCentre(loader).length(), 1e-3f);
    EXPECT_EQ(std::vector<QString>{"big-id"}, loader.loadedProteinIngredients);
    // The second component is 1 for this single-chain structure; the chain test below shows it
    // counting chains.
    EXPECT_EQ(QVector4D(-1.0f, 1.0f, -1.0f, 0.0f), loader.proteinTypeInfos.at(0));
    // The atoms reach up to 30 Å from the cube's centre along each axis, and the test expects the
    // type's radius to come out larger than that.
    EXPECT_GT(loader.proteinTypeRadii.at(0), 30.0f);
    EXPECT_EQ(loader.proteinAtomPositions.size(), loader.proteinAtomInfo.size());
    // A real load must pass the same consistency check that uploads are refused on.
    EXPECT_TRUE(loader.checkBufferConsistency());
}

// With the assembly requested, the two operators in data/velquor/pdb/big.pdb give 2 × 1000 atoms
// and twice each proxy level. The box of both copies, 100 Å apart, is still expected centred on
// the origin, so centring is expected after the operators are applied.
TEST_F(MolecularLoaderGLTest, TwoOperatorAssemblyDoublesAtomsAndProxies)
{
    write("structures/big.pdb", scatteredStructure(1000, QVector3D(5.0f, -7.0f, 11.0f)));
    write("data/velquor/pdb/big.pdb", twoOperators());
    MolecularLoader loader(core.get());
    loader.loadNewProteinType("big", "big", "big-id", "structures/", true);

    EXPECT_EQ(std::vector<int>{2000}, loader.proteinAtomCount);
    EXPECT_EQ((std::vector<int>{300, 200, 100}), loader.lodProxyCount);
    EXPECT_NEAR(0.0f, atomBoxCentre(loader).length(), 1e-3f);
}

// The atom reader drops the ending; the assembly file is looked up under the same base name.
TEST_F(MolecularLoaderGLTest, PdbEndingIsDroppedOnceForStructureAndAssembly)
{
    write("structures/big.pdb", scatteredStructure(100, QVector3D()));
    write("data/velquor/pdb/big.pdb", twoOperators());
    MolecularLoader loader(core.get());
    // 100 atoms under two operators give 200, which shows both the structure and its assembly were
    // found.
    loader.loadNewProteinType("big", "big.pdb", "big-id", "structures/", true);
    EXPECT_EQ(std::vector<int>{200}, loader.proteinAtomCount);
}

// No assembly file is written, so asking for one keeps the plain 100 atoms with levels of 15, 10
// and 5, and a message names the path that was looked up.
TEST_F(MolecularLoaderGLTest, MissingAssemblyFileLeavesTheStructureAsItIsAndSaysSo)
{
    write("structures/big.pdb", scatteredStructure(100, QVector3D(3.0f, 3.0f, 3.0f)));
    MessageCapture messages;
    MolecularLoader loader(core.get());
    loader.loadNewProteinType("big", "big", "big-id", "structures/", true);

    EXPECT_EQ(std::vector<int>{100}, loader.proteinAtomCount);
    EXPECT_EQ((std::vector<int>{15, 10, 5}), loader.lodProxyCount);
    EXPECT_GT(loader.proteinTypeRadii.at(0), 0.0f);
    // On failure every captured message is printed, to show what was said instead.
    EXPECT_TRUE(messages.contains("No assembly operators in data/velquor/pdb/big.pdb: the structure is used as it is"))
        << messages.texts().join('\n').toStdString();
}

// Two loads append to the same arrays. Type b's atoms start after a's 120, and its first proxy
// level starts after all three of a's levels.
TEST_F(MolecularLoaderGLTest, SecondTypeStartsAfterTheFirst)
{
    write("structures/a.pdb", scatteredStructure(120, QVector3D()));
    write("structures/b.pdb", scatteredStructure(80, QVector3D()));
    CheckedMolecularLoader loader(core.get());
    loader.loadNewProteinType("a", "a", "A", "structures/", false);
    loader.loadNewProteinType("b", "b", "B", "structures/", false);

    EXPECT_EQ((std::vector<int>{0, 120}), loader.proteinAtomStart);
    const std::vector<int>& counts = loader.lodProxyCount;
    // There are three levels per type, so two types give six entries and type b's levels sit at
    // indices 3 to 5.
    ASSERT_EQ(6u, counts.size());
    EXPECT_EQ(counts[0] + counts[1] + counts[2], loader.lodProxyStart[3]);
    EXPECT_EQ((std::vector<QString>{"A", "B"}), loader.loadedProteinIngredients);
    EXPECT_TRUE(loader.checkBufferConsistency());
}

// Water is never read, so it adds no chain of its own.
TEST_F(MolecularLoaderGLTest, ChainsAreCountedWithoutWater)
{
    // Chains A and B hold protein. The HOH atoms on C and D, one a HETATM and one an ATOM record,
    // are both left out, so the chain count in the type's second component is 2.
    write("structures/ab.pdb", atomLine("CA", "ALA", 'A', {1, 2, 3}, " C") + atomLine("N", "ALA", 'B', {4, 5, 6}, " N")
                                   + atomLine("O", "HOH", 'C', {7, 8, 9}, " O", "HETATM")
                                   + atomLine("O", "HOH", 'D', {7, 8, 9}, " O"));
    MolecularLoader loader(core.get());
    loader.loadNewProteinType("ab", "ab", "AB", "structures/", false);
    EXPECT_EQ(QVector4D(-1.0f, 2.0f, -1.0f, 0.0f), loader.proteinTypeInfos.at(0));
}

TEST_F(MolecularLoaderGLTest, CarbonOnlyTypeKeepsAllAtomsAtRadiusThreeOnEveryLevel)
{
    // Forty carbon atoms one Å apart on the x axis, with no other element.
    QByteArray text;
    for (int index = 0; index < 40; ++index)
        text += atomLine("CA", "ALA", 'A', {float(index), 0, 0}, " C");
    write("structures/carbon.pdb", text);
    MolecularLoader loader(core.get());
    loader.loadNewProteinType("carbon", "carbon", "C", "structures/", false);

    // Unlike the mixed 100-atom structure, which keeps 15, 10 and 5, this type is expected to keep
    // all 40 atoms on every level, and atoms and proxies alike are expected to get a radius of 3.
    EXPECT_EQ((std::vector<int>{40, 40, 40}), loader.lodProxyCount);
    for (const QVector4D& atom : loader.proteinAtomPositions)
        ASSERT_EQ(3.0f, atom.w());
    for (const QVector4D& proxy : loader.lodProxyPositions)
        ASSERT_EQ(3.0f, proxy.w());
}

TEST_F(MolecularLoaderGLTest, BinaryAtomFileKeepsAllAtomsWithTheirRadii)
{
    // Each record is four floats, 16 bytes: x, y, z and a radius that grows by 0.1 from 0.5, so
    // record 29 has 0.5 + 2.9 = 3.4.
    QByteArray records;
    for (int index = 0; index < 30; ++index) {
        records += TestFiles::floats({float(index), 1.0f, 2.0f, 0.5f + 0.1f * float(index)});
    }
    write("structures/beads.bin", records);
    MolecularLoader loader(core.get());
    // The loader finds beads.bin in the structures folder under the type's name and reads it as
    // binary records rather than PDB text.
    loader.loadNewProteinType("beads", "", "beads", "structures/", false);

    // Every record is kept on all three levels, and each record's radius is carried into atoms and
    // proxies alike.
    EXPECT_EQ((std::vector<int>{30, 30, 30}), loader.lodProxyCount);
    EXPECT_FLOAT_EQ(0.5f + 0.1f * 29.0f, loader.lodProxyPositions.at(29).w());
    EXPECT_FLOAT_EQ(0.5f, loader.proteinAtomPositions.at(0).w());
}

TEST_F(MolecularLoaderGLTest, AssemblyOfTooManyOperatorsAddsNoType)
{
    // Ten atoms with 1001 identity operators, one more than the 1000 the loader accepts.
    write("structures/small.pdb", scatteredStructure(10, QVector3D()));
    QByteArray manyOperators;
    for (int serial = 1; serial <= 1001; ++serial)
        manyOperators += biomtOperator(serial, QMatrix4x4());
    write("data/velquor/pdb/small.pdb", manyOperators);
    MessageCapture messages;
    CheckedMolecularLoader loader(core.get());
    loader.loadNewProteinType("small", "small", "small", "structures/", true);

    // A refused assembly adds nothing at all: no atom count, no name and no proxies, so the arrays
    // stay consistent with zero types.
    EXPECT_TRUE(loader.proteinAtomCount.empty());
    EXPECT_TRUE(loader.loadedProteinIngredients.empty());
    EXPECT_TRUE(loader.lodProxyPositions.empty());
    EXPECT_TRUE(messages.contains("Type small: 1001 assembly operators, more than 1000: the type is not loaded"));
}

// A binary atom file past the reader's cap gives a type of its first 942416 records, as a text
// structure does; neither the file's size nor a record cut short makes the loader allocate more.
TEST_F(MolecularLoaderGLTest, BinaryAtomFileOverTheCapGivesATypeOfItsFirst942416Atoms)
{
    // Guards the cap, which the expected counts and messages below spell out as a literal.
    ASSERT_EQ(942416, maxPdbAtoms);
    // Both rows exceed the cap. One is written in full; the other is made by resizing to 2^32
    // records of 16 bytes plus 5 stray bytes, 68,719,476,741 bytes in all.
    const struct
    {
        const char* name;
        qint64 records;
        int trailingBytes;
        bool sparse; // the records are all zero, a size the disk does not hold
    } cases[] = {
        {"a million records", 1000000, 0, false},
        {"64 GiB of records ending in a cut record", qint64(1) << 32, 5, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("structures/huge.bin");
        {
            // QFile is opened on what the write helper returns for a new empty file; the inner
            // scope closes it before the loader reads it.
            QFile file(workingDirectory->write(path, QByteArray()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (row.sparse) {
                // Resizing fills the file with zero bytes, so for this row every kept record is
                // all zeros and only counts and messages are checked.
                ASSERT_TRUE(file.resize(row.records * 16 + row.trailingBytes));
            } else {
                QByteArray records;
                // 16 bytes per record gives 16,000,000 bytes for the million-record row.
                records.reserve(int(row.records * 16));
                for (qint64 index = 0; index < row.records; ++index)
                    records += TestFiles::floats({float(index), 1.0f, 2.0f, 1.5f});
                ASSERT_EQ(records.size(), file.write(records));
            }
        }
        MessageCapture messages;
        CheckedMolecularLoader loader(core.get());
        {
            // The ceiling holds only while the load runs, so the test's own million-record buffer
            // above is not counted against it.
            const AllocationCeiling ceiling(1LL << 30);
            loader.loadNewProteinType("huge", "None", "huge", "structures/", false);
        }

        // ASSERT ends the row before the checks below index into atoms that are not there.
        ASSERT_EQ(std::vector<int>{942416}, loader.proteinAtomCount);
        EXPECT_EQ((std::vector<int>{942416, 942416, 942416}), loader.lodProxyCount);
        EXPECT_EQ(std::vector<QString>{"huge"}, loader.loadedProteinIngredients);
        EXPECT_TRUE(loader.checkBufferConsistency());
        if (!row.sparse) {
            // The last record kept is record 942415, mirrored in x like the first.
            EXPECT_FLOAT_EQ(-942415.0f,
                            loader.proteinAtomPositions.back().x() - loader.proteinAtomPositions.front().x());
            EXPECT_FLOAT_EQ(1.5f, loader.proteinAtomPositions.back().w());
        }
        QStringList expected;
        // The cut-record message is expected only for the row with trailing bytes, and before the
        // cap message. The list is compared whole, so any other message or another order fails.
        // The million-record row leaves out 1,000,000 - 942,416 = 57,584 atoms, and the other row
        // 4,294,967,296 - 942,416 = 4,294,024,880.
        if (row.trailingBytes > 0)
            expected << QString("Atom file %1 ends with %2 bytes of an incomplete record, which are ignored")
                            .arg(path)
                            .arg(row.trailingBytes);
        expected << QString("Structure file %1 holds %2 atoms, more than 942416: the first 942416 are read and %3 "
                            "are left out")
                        .arg(path)
                        .arg(row.records)
                        .arg(row.records - 942416);
        EXPECT_EQ(expected, messages.texts());
    }
}

// No file is written, so the load finds no structure. No type is added, the level count stays 0,
// and the empty arrays still pass the consistency check.
TEST_F(MolecularLoaderGLTest, UnreadableStructureAddsNothing)
{
    CheckedMolecularLoader loader(core.get());
    loader.loadNewProteinType("gone", "gone", "gone", "structures/", true);
    EXPECT_TRUE(loader.loadedProteinIngredients.empty());
    EXPECT_EQ(0, loader.numLodLevels);
    EXPECT_TRUE(loader.checkBufferConsistency());
}

// The name comes from the first line when it is a HEADER record, and text in parentheses wins over
// the classification before it. A file not opening with HEADER, an empty one or a missing one
// gives back the name it was asked for.
TEST_F(MolecularLoaderGLTest, ProteinNameComesFromTheHeaderClassification)
{
    const struct
    {
        const char* name;
        QByteArray content;
        QString expected;
    } cases[] = {
        {"second name in parentheses",
         "HEADER    VIRAL PROTEIN (CAPSID PROTEIN P24)      01-JAN-00   1ABC              \nATOM\n",
         "CAPSID PROTEIN P24"},
        {"classification without parentheses", "HEADER    HYDROLASE                               01-JAN-00   1ABC\n",
         "HYDROLASE"},
        {"no leading header", "REMARK 1\nHEADER    HYDROLASE\n", "noheader"},
        {"empty file", "", "noheader"},
    };
    MolecularLoader loader(core.get());
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // One file is rewritten for each case, and the same loader reads it.
        write("names/noheader.pdb", testCase.content);
        EXPECT_EQ(testCase.expected, loader.loadProteinNameFromPdb("noheader", "names/"));
    }
    EXPECT_EQ(QString("missing"), loader.loadProteinNameFromPdb("missing", "names/"));
    EXPECT_EQ(QString("../names/noheader"), loader.loadProteinNameFromPdb("../names/noheader", "names/"));
}

// Three Types are linked through children pointers. The writer starts from hierarchyRoot and the
// JSON nests each child under its parent's children array, with the leaf's array empty.
TEST_F(MolecularLoaderGLTest, HierarchyIsWrittenDepthFirstWithItsFourKeys)
{
    Type root;
    root.name = "cell";
    root.id = 0;
    Type membrane;
    membrane.name = "membrane";
    membrane.id = 1;
    membrane.idStr = "M";
    Type protein;
    protein.name = "protein";
    protein.id = 2;
    protein.idStr = "P";
    root.children = {&membrane};
    membrane.children = {&protein};
    MolecularLoader loader(core.get());
    // root is declared before the loader, so it outlives the loader that holds its address.
    loader.hierarchyRoot = &root;
    loader.writeSimpleHierarchyJSONFile("hierarchy.json");

    // The file is read back from the temporary working directory, where the relative path was
    // written.
    const QJsonObject json = QJsonDocument::fromJson(workingDirectory->read("hierarchy.json")).object();
    EXPECT_EQ(QString("cell"), json["name"].toString());
    const QJsonObject child = json["children"].toArray().at(0).toObject();
    EXPECT_EQ(QString("M"), child["idStr"].toString());
    EXPECT_EQ(1, child["id"].toInt());
    const QJsonObject grandchild = child["children"].toArray().at(0).toObject();
    EXPECT_EQ(QString("protein"), grandchild["name"].toString());
    EXPECT_TRUE(grandchild["children"].toArray().isEmpty());
}

// A loader without hierarchyRoot leaves an existing file untouched and says so.
TEST_F(MolecularLoaderGLTest, NoHierarchyWritesNothing)
{
    write("hierarchy.json", "previous");
    MessageCapture messages;
    MolecularLoader loader(core.get());
    loader.writeSimpleHierarchyJSONFile("hierarchy.json");
    EXPECT_EQ(QByteArray("previous"), workingDirectory->read("hierarchy.json"));
    EXPECT_TRUE(messages.contains("No type hierarchy to write: hierarchy.json is left as it is"));
}

// The box spans instance positions only, and with none it is all zero. For instances at (-1, 2, 3)
// and (3, -2, 5) the minimum is (-1, -2, 3), the maximum (3, 2, 5), the centre their midpoint (1,
// 0, 4) and the size their difference (4, 4, 2).
TEST_F(MolecularLoaderGLTest, BoundingBoxIsZeroWithoutInstances)
{
    MolecularLoader loader(core.get());
    loader.computeBoundingBox();
    EXPECT_EQ(QVector3D(), loader.bbMin);
    EXPECT_EQ(QVector3D(), loader.bbMax);
    EXPECT_EQ(QVector3D(), loader.bbSize);

    // The type's single atom and its radius play no part in the box.
    addSyntheticType(loader, "t", 1);
    addInstance(loader, 0, {-1.0f, 2.0f, 3.0f});
    addInstance(loader, 0, {3.0f, -2.0f, 5.0f});
    loader.computeBoundingBox();
    EXPECT_EQ(QVector3D(-1.0f, -2.0f, 3.0f), loader.bbMin);
    EXPECT_EQ(QVector3D(3.0f, 2.0f, 5.0f), loader.bbMax);
    EXPECT_EQ(QVector3D(1.0f, 0.0f, 4.0f), loader.bbCenter);
    EXPECT_EQ(QVector3D(4.0f, 4.0f, 2.0f), loader.bbSize);
}

} // namespace
