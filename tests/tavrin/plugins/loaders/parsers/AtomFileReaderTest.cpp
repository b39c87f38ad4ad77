// PDB text and binary atom files: which lines become atoms, the fields they get, the file choice
// of the entry point and the atom cap. Fixtures are written column-exact by the tests.
#include "plugins/loaders/parsers/AtomFileReader.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using OwnedAtoms = std::vector<std::unique_ptr<Atom>>;

// Puts each returned pointer under a unique_ptr, so the atoms are destroyed when the vector goes
// out of scope.
OwnedAtoms own(const std::vector<Atom*>& atoms)
{
    OwnedAtoms owned;
    for (Atom* atom : atoms)
        owned.emplace_back(atom);
    return owned;
}

QStringList namesOf(const OwnedAtoms& atoms)
{
    QStringList names;
    for (const auto& atom : atoms)
        names.append(atom->name);
    return names;
}

// One coordinate record in the fixed PDB columns.
QByteArray atomLine(const char* record, const char* name, const char* residue, char chain, int residueNumber,
                    float x, float y, float z, const char* element)
{
    // The fixed columns are: record in 1-6, serial (always 1) in 7-11, name in 13-16, residue in
    // 18-20, chain in 22, residue number in 23-26, x, y and z in 31-38, 39-46 and 47-54, occupancy
    // and temperature factor in 55-66, and element in 77-78. The line is 78 characters plus a
    // newline, which the tests' left(66), left(30) and replace(30, 8) cuts rely on.
    return QString::asprintf("%-6s%5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", record, 1, name,
                             residue, chain, residueNumber, double(x), double(y), double(z), 1.0, 0.0, element)
        .toLatin1();
}

// Defaults to a carbon of residue ALA in chain A, numbered 1, at (1, 2, 3).
QByteArray atom(const char* name, const char* element = " C", const char* residue = "ALA", char chain = 'A')
{
    return atomLine("ATOM", name, residue, chain, 1, 1.0f, 2.0f, 3.0f, element);
}

QByteArray hetatm(const char* name, const char* element, const char* residue)
{
    return atomLine("HETATM", name, residue, 'A', 1, 1.0f, 2.0f, 3.0f, element);
}

// One binary atom record: x, y, z, then the radius.
QByteArray binaryRecord(float x, float y, float z, float radius)
{
    return TestFiles::floats({x, y, z, radius});
}

class AtomFileReaderTest : public ::testing::Test
{
protected:
    QString write(const QString& fileName, const QByteArray& content) { return files.write(fileName, content); }
    // Ends with a slash so a file name can be appended directly.
    QString folder() const { return files.path(QString()) + "/"; }

    TemporaryWorkingDirectory files;
};

// ---------------------------------------------------------------------------------------------
// Which lines become atoms
// ---------------------------------------------------------------------------------------------

struct LineCase
{
    const char* name;
    const char* fileName;
    QByteArray content;
    QStringList expectedNames;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const LineCase& row, std::ostream* out)
{
    *out << row.name;
}

class PdbLinesTest : public AtomFileReaderTest, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(PdbLinesTest, ReadsTheAtomsOfTheRule)
{
    const LineCase& testCase = GetParam();
    const OwnedAtoms atoms = own(readPdbAtoms(write(testCase.fileName, testCase.content)));
    EXPECT_EQ(testCase.expectedNames, namesOf(atoms));
}

// The cases cover several rules. The CR LF line "ENDMDL\r\n" still ends the model, so the CA after
// it is dropped. Element H and residue HOH are skipped. HETATM lines are read only when the file
// name contains lowercase "3irl", and water is dropped even then. "ATOMS" is not an ATOM record. A
// bare "ATOM" line yields an atom with an empty name. In the long and huge cases, the CB and CG
// text follows on the same line as the blanks (3 << 20 of them in the huge case), so only the CA
// on its own line counts.
const LineCase lineCases[] = {
    // NMR entries hold many models; only the first is the structure.
    {"FirstModelOnly", "nmr.pdb",
     "MODEL        1\n" + atom("N") + atom("CA") + "ENDMDL\nMODEL        2\n" + atom("CB") + "ENDMDL\nEND\n",
     {"N", "CA"}},
    {"EmptyAndBlankLinesSkipped", "blank.pdb", "\n" + atom("N") + "        \n\n" + atom("CA"), {"N", "CA"}},
    // Files written on Windows end their lines with CR LF.
    {"WindowsLineEnds", "crlf.pdb",
     atom("N").replace("\n", "\r\n") + "ENDMDL\r\n" + atom("CA").replace("\n", "\r\n"), {"N"}},
    {"HydrogensAndWaterSkipped", "solvated.pdb",
     atom("H", " H") + atom("CA") + atom("O", " O", "HOH") + atom("HA", " H") + atom("CB"), {"CA", "CB"}},
    {"HetatmIgnoredOutside3irl", "ligand.pdb", atom("CA") + hetatm("FE", "FE", "HEM"), {"CA"}},
    {"HetatmTakenFrom3irl", "x3irl.pdb", atom("CA") + hetatm("FE", "FE", "HEM") + hetatm("O", " O", "HOH"),
     {"CA", "FE"}},
    {"HetatmIgnoredForUpperCase3IRL", "3IRL.pdb", atom("CA") + hetatm("FE", "FE", "HEM"), {"CA"}},
    {"OtherRecordsIgnored", "records.pdb",
     "HEADER    STRUCTURAL PROTEIN\nREMARK 350 BIOMOLECULE: 1\n" + atom("CA") +
         "ANISOU    1  CA  ALA A   1     2406   1892   1614    198    519   -328       C\n"
         "TER       2      ALA A   1\nCONECT    1    2\nATOMS\nEND\n",
     {"CA"}},
    // Truncated lines: without element columns, cut inside the name, the record name alone.
    {"ShortLinesReadAsFarAsTheyGo", "short.pdb",
     atom("CA").left(66) + "\n" + atom("CB").left(15) + "\nATOM\n" + atom("CG").left(36), {"CA", "CB", "", "CG"}},
    // A line longer than any PDB record: its tail is no line of its own, even when it looks like one.
    {"LongLineTailIsNoLine", "long.pdb",
     "REMARK   3" + QByteArray(2000, ' ') + atom("CB") + "REMARK   3" + QByteArray(1013, ' ') + atom("CG") +
         atom("CA"),
     {"CA"}},
    // Longer than the reader's buffer, with a record after it.
    {"HugeLineTailIsNoLine", "huge.pdb", QByteArray(3 << 20, ' ') + atom("CB") + atom("CA"), {"CA"}},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(AtomFiles, PdbLinesTest, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Fields of the atoms
// ---------------------------------------------------------------------------------------------

TEST_F(AtomFileReaderTest, ElementsOutsideTheTableBecomeA)
{
    struct ElementCase
    {
        const char* column;
        QString element;
        int index;
        float radius;
    };
    // The element column is two characters. C, N, O, P and S map to their own index and radius.
    // Every other column falls back to "A" with index 6 and radius 1.5, including FE, a lowercase
    // c, blanks, Se and a literal " A". Matching is case-sensitive.
    const ElementCase cases[] = {
        {" C", "C", 0, 1.548f}, {" N", "N", 2, 1.4f},  {" O", "O", 3, 1.348f}, {" P", "P", 4, 1.88f},
        {" S", "S", 5, 1.808f}, {"FE", "A", 6, 1.5f},  {" D", "A", 6, 1.5f},   {" c", "A", 6, 1.5f},
        {"  ", "A", 6, 1.5f},   {"Se", "A", 6, 1.5f},  {" A", "A", 6, 1.5f},
    };
    QByteArray content;
    // All cases go into one file in table order, so atom i is checked against case i.
    for (const ElementCase& testCase : cases)
        content += atom("X", testCase.column);
    const OwnedAtoms atoms = own(readPdbAtoms(write("elements.pdb", content)));
    // Asserting the count first keeps the indexing below in bounds.
    ASSERT_EQ(std::size(cases), atoms.size());
    for (size_t index = 0; index < atoms.size(); ++index) {
        SCOPED_TRACE(cases[index].column);
        EXPECT_EQ(cases[index].element, atoms[index]->element);
        EXPECT_EQ(cases[index].index, atoms[index]->elementIndex);
        EXPECT_FLOAT_EQ(cases[index].radius, atoms[index]->radius);
    }
}

TEST_F(AtomFileReaderTest, ResidueIndicesFollowTheTable)
{
    // The residue index comes from the name. UNK and a lowercase "his" both give -1, so matching
    // is case-sensitive.
    const std::pair<const char*, int> cases[] = {{"ALA", 0}, {"HID", 8},  {"HIE", 9},  {"HIP", 10},
                                                 {"HIS", 11}, {"VAL", 22}, {"UNK", -1}, {"his", -1}};
    QByteArray content;
    for (const auto& testCase : cases)
        content += atom("CA", " C", testCase.first);
    const OwnedAtoms atoms = own(readPdbAtoms(write("residues.pdb", content)));
    ASSERT_EQ(std::size(cases), atoms.size());
    for (size_t index = 0; index < atoms.size(); ++index) {
        SCOPED_TRACE(cases[index].first);
        EXPECT_EQ(QString(cases[index].first), atoms[index]->residueName);
        EXPECT_EQ(cases[index].second, atoms[index]->residueIndex);
    }
}

TEST_F(AtomFileReaderTest, ChainsAreNumberedByFirstAppearancePerFile)
{
    // Chain B appears first and gets 0. The water in chain W is skipped, so W never gets a number.
    // Chain A gets 1, and the later B reuses 0.
    const QByteArray content = atom("N", " N", "ALA", 'B') + atom("CA", " C", "ALA", 'B') +
                               atom("O", " O", "HOH", 'W') + atom("N", " N", "GLY", 'A') +
                               atom("CA", " C", "GLY", 'B');
    const QString path = write("chains.pdb", content);
    // Reading the same file twice gives the same numbers, so the numbering starts again with each
    // file.
    for (int reading = 0; reading < 2; ++reading) {
        SCOPED_TRACE(reading);
        const OwnedAtoms atoms = own(readPdbAtoms(path));
        ASSERT_EQ(4u, atoms.size());
        const int expected[] = {0, 0, 1, 0};
        for (size_t index = 0; index < atoms.size(); ++index)
            EXPECT_EQ(expected[index], atoms[index]->chainIndex);
        EXPECT_EQ(QString("B"), atoms[0]->chainId);
        EXPECT_EQ(QString("A"), atoms[2]->chainId);
    }
}

TEST_F(AtomFileReaderTest, XIsMirroredAndTheOtherFieldsAreCut)
{
    // The name is written as " CA". The reader returns "CA", trims the blank, and negates x, so
    // 12.5 becomes -12.5 while y and z keep their signs.
    const QByteArray content = atomLine("ATOM", " CA", "HIS", 'C', 1234, 12.5f, -3.25f, 7.0f, " C");
    const OwnedAtoms atoms = own(readPdbAtoms(write("fields.pdb", content)));
    ASSERT_EQ(1u, atoms.size());
    const Atom& read = *atoms[0];
    EXPECT_EQ(QVector3D(-12.5f, -3.25f, 7.0f), read.position);
    EXPECT_EQ(QString("CA"), read.name);
    EXPECT_EQ(QString("HIS"), read.residueName);
    EXPECT_EQ(QString("C"), read.chainId);
    EXPECT_EQ(1234, read.residueNumber);
}

TEST_F(AtomFileReaderTest, ShortAndUnreadableFieldsReadAsBlanksAndZero)
{
    QByteArray unreadable = atom("CA");
    // Index 30 for 8 characters is the x column, 31-38. Its text "  abc.de" reads as 0, while y
    // and z keep 2 and 3.
    unreadable.replace(30, 8, "  abc.de");
    // The second line stops at column 30, before the coordinates and element, so it gets a zero
    // position and the fallback element "A". Its chain column 22 is still present, so it keeps
    // chain A. The third line stops at column 15, inside the name.
    const QByteArray content = unreadable + atom("CB").left(30) + "\n" + atom("CG").left(15);
    const OwnedAtoms atoms = own(readPdbAtoms(write("broken.pdb", content)));
    ASSERT_EQ(3u, atoms.size());
    EXPECT_EQ(QVector3D(0.0f, 2.0f, 3.0f), atoms[0]->position);
    EXPECT_EQ(QVector3D(0.0f, 0.0f, 0.0f), atoms[1]->position);
    EXPECT_EQ(QString("A"), atoms[1]->element);
    EXPECT_FLOAT_EQ(1.5f, atoms[1]->radius);
    EXPECT_EQ(QString("A"), atoms[1]->chainId);
    EXPECT_EQ(QString("CG"), atoms[2]->name);
    EXPECT_EQ(QString(""), atoms[2]->residueName);
    // The cut line has no chain column, yet its chainId is a single blank rather than an empty
    // string.
    EXPECT_EQ(QString(" "), atoms[2]->chainId);
    EXPECT_EQ(0, atoms[2]->residueNumber);
}

// ---------------------------------------------------------------------------------------------
// Failures and the atom cap
// ---------------------------------------------------------------------------------------------

TEST_F(AtomFileReaderTest, UnreadableTextFileIsLoggedAndGivesNoAtoms)
{
    // A missing file gives no atoms and exactly one warning that contains the path.
    MessageCapture capture;
    const QString path = folder() + "missing.pdb";
    EXPECT_TRUE(readPdbAtoms(path).empty());
    ASSERT_EQ(1, capture.texts().size());
    EXPECT_TRUE(capture.texts().first().contains(path)) << capture.texts().first().toStdString();
    EXPECT_EQ(QtWarningMsg, capture.messages().first().type);
}

// The cap is lowered for the test: the rule is the same at the reader's own cap.
TEST_F(AtomFileReaderTest, AtomsPastTheCapAreCountedAndLeftOutWithAWarning)
{
    const int cap = 5;
    QByteArray content;
    for (int index = 0; index < cap; ++index)
        content += atom("CA");
    content += atom("H", " H") + atom("O", " O", "HOH");
    // This file holds exactly 5 accepted atoms. The hydrogen and the water do not count, so
    // reading it with a cap of 5 gives no warning.
    const QString full = write("full.pdb", content);
    // Hydrogens, water and the second model are no atoms of the structure, so they are not
    // counted among those left out either.
    const QString over = write("over.pdb", content + atom("CB") + atom("H", " H") + atom("CG") +
                                               "ENDMDL\n" + atom("CD"));

    MessageCapture capture;
    EXPECT_EQ(size_t(cap), own(readPdbAtoms(full, cap)).size());
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();

    const OwnedAtoms atoms = own(readPdbAtoms(over, cap));
    ASSERT_EQ(size_t(cap), atoms.size());
    EXPECT_EQ(QString("CA"), atoms.back()->name);
    ASSERT_EQ(1, capture.texts().size());
    EXPECT_EQ(QString("Structure file %1 holds 7 atoms, more than 5: the first 5 are read and 2 are left out").arg(over),
              capture.texts().first());
    EXPECT_EQ(QtWarningMsg, capture.messages().first().type);
}

// A structure file holds at most 942416 atoms: of a file with more, exactly the first 942416
// accepted atoms are read. Hydrogens and waters among them are not counted.
TEST_F(AtomFileReaderTest, TextFileOverTheCapGivesItsFirst942416Atoms)
{
    ASSERT_EQ(942416, maxPdbAtoms);
    // The leading hydrogen and the water HETATM (the file name lacks "3irl") are skipped. Then
    // come 942415 CAs, and CZ becomes atom 942416. The hydrogen H2 is not counted, while NZ and OZ
    // are counted but left out, for 942418 in all.
    QByteArray content = atom("H1", " H") + hetatm("O", " O", "HOH");
    content += atom("CA").repeated(maxPdbAtoms - 1);
    content += atom("H2", " H") + atom("CZ") + atom("NZ", " N") + atom("OZ", " O");
    const QString path = write("large.pdb", content);
    // Releases the buffer, which holds roughly 74 MB at 79 bytes per line, before the read.
    content.clear();

    MessageCapture capture;
    const OwnedAtoms atoms = own(readPdbAtoms(path));
    ASSERT_EQ(size_t(942416), atoms.size());
    EXPECT_EQ(QString("CA"), atoms.front()->name);
    EXPECT_EQ(QString("CZ"), atoms.back()->name);
    ASSERT_EQ(1, capture.texts().size());
    EXPECT_EQ(QString("Structure file %1 holds 942418 atoms, more than 942416: the first 942416 are read and 2 are "
                      "left out")
                  .arg(path),
              capture.texts().first());
}

// Structures of many chains and ligands: every distinct field value keeps its own text, and
// the chains their order of first appearance, however many there are.
TEST_F(AtomFileReaderTest, ManyDistinctFieldValuesKeepTheirTexts)
{
    const int atomCount = 3000;
    QByteArray content;
    for (int index = 0; index < atomCount; ++index) {
        // Names run from C000 to C999. Residues are index % 700 in uppercase base 36, padded with
        // X to three characters; for example, index 35 gives "XXZ".
        const QByteArray name = QByteArray::number(index % 1000).rightJustified(3, '0').prepend('C');
        const QByteArray residue = QByteArray::number(index % 700, 36).toUpper().rightJustified(3, 'X');
        // Chain characters run from '!' (0x21) to 'z' (0x7a). The first 90 atoms meet them in
        // order, so each atom's chain index equals index % 90.
        content += atomLine("ATOM", name.constData(), residue.constData(), char(0x21 + index % 90), 1, 1.0f, 2.0f,
                            3.0f, " C");
    }
    const OwnedAtoms atoms = own(readPdbAtoms(write("many.pdb", content)));
    ASSERT_EQ(size_t(atomCount), atoms.size());
    for (int index = 0; index < atomCount; ++index) {
        SCOPED_TRACE(index);
        const Atom& read = *atoms[size_t(index)];
        EXPECT_EQ(QString("C%1").arg(index % 1000, 3, 10, QChar('0')), read.name);
        EXPECT_EQ(QString::number(index % 700, 36).toUpper().rightJustified(3, 'X'), read.residueName);
        EXPECT_EQ(index % 90, read.chainIndex);
        EXPECT_EQ(QString(QChar(0x21 + index % 90)), read.chainId);
    }
}

// The atoms of one file sit side by side in one block, at one stride.
TEST_F(AtomFileReaderTest, AtomsOfOneFileShareOneBlock)
{
    QByteArray content;
    for (int index = 0; index < 100; ++index)
        content += atom("CA");
    const OwnedAtoms atoms = own(readPdbAtoms(write("block.pdb", content)));
    ASSERT_EQ(100u, atoms.size());
    // Compares raw byte addresses of consecutive atoms. A constant difference of at least
    // sizeof(Atom) shows they were laid out in one array.
    const auto address = [&](size_t index) { return reinterpret_cast<const char*>(atoms[index].get()); };
    const std::ptrdiff_t stride = address(1) - address(0);
    EXPECT_GE(stride, std::ptrdiff_t(sizeof(Atom)));
    for (size_t index = 1; index < atoms.size(); ++index)
        EXPECT_EQ(stride, address(index) - address(index - 1)) << index;
}

// Lines far shorter than coordinate records make the file hold more atoms than its size
// suggests: they go into further blocks.
TEST_F(AtomFileReaderTest, FileOfShortRecordsFillsSeveralBlocks)
{
    QByteArray content;
    for (int index = 0; index < 5000; ++index)
        content += "ATOM\n";
    const OwnedAtoms atoms = own(readPdbAtoms(write("short.pdb", content)));
    ASSERT_EQ(5000u, atoms.size());
    EXPECT_EQ(QString(""), atoms.back()->name);
    // With no element column, the atom gets the fallback element "A".
    EXPECT_EQ(QString("A"), atoms.back()->element);
}

// ---------------------------------------------------------------------------------------------
// Binary atom files
// ---------------------------------------------------------------------------------------------

TEST_F(AtomFileReaderTest, BinaryRecordsAreReadAndTrailingBytesIgnored)
{
    // The 8 trailing bytes do not complete a third record. They are dropped, and the one logged
    // message is the warning about them.
    const QByteArray content = binaryRecord(12.5f, -1.0f, 2.0f, 1.7f) + binaryRecord(-3.0f, 4.0f, -5.0f, 2.1f) +
                               QByteArray(8, '\x7f');
    MessageCapture capture;
    const OwnedAtoms atoms = own(readBinAtoms(write("two.bin", content)));
    ASSERT_EQ(2u, atoms.size());
    // x is negated as in text files, and the fourth float becomes the radius.
    EXPECT_EQ(QVector3D(-12.5f, -1.0f, 2.0f), atoms[0]->position);
    EXPECT_FLOAT_EQ(1.7f, atoms[0]->radius);
    EXPECT_EQ(QVector3D(3.0f, 4.0f, -5.0f), atoms[1]->position);
    EXPECT_FLOAT_EQ(2.1f, atoms[1]->radius);
    for (const auto& atom : atoms) {
        // Binary atoms carry no chain or element, so they read chain 0 and element index -1.
        EXPECT_EQ(0, atom->chainIndex);
        EXPECT_EQ(-1, atom->elementIndex);
    }
    EXPECT_EQ(1, capture.texts().size());
}

TEST_F(AtomFileReaderTest, EmptyOrMissingBinaryFileGivesNoAtoms)
{
    // The capture starts after the empty file is read, so only the missing file's message is
    // counted.
    EXPECT_TRUE(readBinAtoms(write("empty.bin", QByteArray())).empty());
    MessageCapture capture;
    EXPECT_TRUE(readBinAtoms(folder() + "missing.bin").empty());
    EXPECT_EQ(1, capture.texts().size());
}

// As in text files, records past the cap are counted and left out with a warning; the cap is
// lowered for the table, the last test holds at the reader's own cap.
TEST_F(AtomFileReaderTest, BinaryRecordsPastTheCapAreCountedAndLeftOut)
{
    // When a file has both an incomplete tail and too many records, the incomplete-record warning
    // is logged before the cap warning. A cap of 0 reads nothing and warns about every record.
    const struct
    {
        const char* name;
        int records;
        int trailingBytes;
        int cap;
        size_t expectedAtoms;
        QStringList expectedWarnings;
    } cases[] = {
        {"at the cap", 5, 0, 5, 5, {}},
        {"one past the cap", 6, 0, 5, 5,
         {"Structure file %1 holds 6 atoms, more than 5: the first 5 are read and 1 are left out"}},
        {"far past the cap", 40, 0, 5, 5,
         {"Structure file %1 holds 40 atoms, more than 5: the first 5 are read and 35 are left out"}},
        {"at the cap with an incomplete record",
         5,
         8,
         5,
         5,
         {"Atom file %1 ends with 8 bytes of an incomplete record, which are ignored"}},
        {"past the cap with an incomplete record",
         7,
         3,
         5,
         5,
         {"Atom file %1 ends with 3 bytes of an incomplete record, which are ignored",
          "Structure file %1 holds 7 atoms, more than 5: the first 5 are read and 2 are left out"}},
        {"cap of nothing", 2, 0, 0, 0,
         {"Structure file %1 holds 2 atoms, more than 0: the first 0 are read and 2 are left out"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray content;
        for (int index = 0; index < c.records; ++index)
            content += binaryRecord(float(index), 0.0f, 0.0f, 1.5f);
        // Every case rewrites the same file name, overwriting the previous case's file.
        const QString path = write("capped.bin", content + QByteArray(c.trailingBytes, '\x7f'));

        MessageCapture capture;
        const OwnedAtoms atoms = own(readBinAtoms(path, c.cap));
        ASSERT_EQ(c.expectedAtoms, atoms.size());
        for (size_t index = 0; index < atoms.size(); ++index)
            EXPECT_EQ(QVector3D(-float(index), 0.0f, 0.0f), atoms[index]->position) << index;
        QStringList expected;
        for (const QString& warning : c.expectedWarnings)
            expected << warning.arg(path);
        EXPECT_EQ(expected, capture.texts());
    }
}

TEST_F(AtomFileReaderTest, BinaryFileOverTheCapGivesItsFirst942416Atoms)
{
    ASSERT_EQ(942416, maxPdbAtoms);
    // There are 942415 records at (1, 2, 3), then one at (4, 5, 6) as atom 942416, then two
    // records at (7, 8, 9) that fall past the cap.
    QByteArray content = binaryRecord(1.0f, 2.0f, 3.0f, 1.5f).repeated(maxPdbAtoms - 1);
    content += binaryRecord(4.0f, 5.0f, 6.0f, 1.7f) + binaryRecord(7.0f, 8.0f, 9.0f, 1.9f).repeated(2);
    const QString path = write("large.bin", content);
    content.clear();

    MessageCapture capture;
    const OwnedAtoms atoms = own(readBinAtoms(path));
    ASSERT_EQ(size_t(942416), atoms.size());
    EXPECT_EQ(QVector3D(-1.0f, 2.0f, 3.0f), atoms.front()->position);
    EXPECT_EQ(QVector3D(-4.0f, 5.0f, 6.0f), atoms.back()->position);
    EXPECT_FLOAT_EQ(1.7f, atoms.back()->radius);
    EXPECT_EQ(QStringList{QString("Structure file %1 holds 942418 atoms, more than 942416: the first 942416 are "
                                  "read and 2 are left out")
                              .arg(path)},
              capture.texts());
}

// ---------------------------------------------------------------------------------------------
// Entry point
// ---------------------------------------------------------------------------------------------

struct LoadCase
{
    const char* name;
    const char* ingredient;
    const char* pdbName;
    int expectedElementIndex; // 0 for the text file, -1 for the binary one, 99 for a refused name
};

void PrintTo(const LoadCase& row, std::ostream* out)
{
    *out << row.name;
}

class LoadAtomsTest : public AtomFileReaderTest, public ::testing::WithParamInterface<LoadCase>
{
};

// Both files sit in the folder. A text read gives carbon, element index 0. A binary read gives -1.
// A refused name yields no atoms and exactly one message.
TEST_P(LoadAtomsTest, PicksTheFileByStructureName)
{
    const LoadCase& testCase = GetParam();
    write("prot.pdb", atom("CA"));
    write("ingredient.bin", binaryRecord(1.0f, 2.0f, 3.0f, 1.0f));
    MessageCapture capture;
    const OwnedAtoms atoms = own(loadAtoms(testCase.ingredient, testCase.pdbName, folder()));
    if (testCase.expectedElementIndex == 99) {
        EXPECT_TRUE(atoms.empty());
        EXPECT_EQ(1, capture.texts().size());
        return;
    }
    ASSERT_EQ(1u, atoms.size());
    EXPECT_EQ(testCase.expectedElementIndex, atoms[0]->elementIndex);
}

// The structure name may carry the ".pdb" suffix or not. The names "None", "null" and "" fall back
// to the ingredient's binary file. A name with "..", "/" or a backslash is refused.
const LoadCase loadCases[] = {
    {"PdbNameWithoutSuffix", "ingredient", "prot", 0},
    {"PdbNameWithSuffix", "ingredient", "prot.pdb", 0},
    {"NoneReadsTheBinaryFile", "ingredient", "None", -1},
    {"NullReadsTheBinaryFile", "ingredient", "null", -1},
    {"EmptyReadsTheBinaryFile", "ingredient", "", -1},
    {"PdbNameLeavingTheFolderRefused", "ingredient", "../prot", 99},
    {"IngredientNameWithSeparatorRefused", "sub/ingredient", "None", 99},
    {"IngredientNameWithBackslashRefused", "sub\\ingredient", "None", 99},
};

INSTANTIATE_TEST_SUITE_P(AtomFiles, LoadAtomsTest, ::testing::ValuesIn(loadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Secondary readers and list helpers
// ---------------------------------------------------------------------------------------------

TEST_F(AtomFileReaderTest, ChainIndicesCoverEveryAtomRecordOfEveryModel)
{
    const QByteArray content = atom("N", " N", "ALA", 'A') + atom("H", " H", "ALA", 'B') +
                               hetatm("FE", "FE", "HEM") + "ENDMDL\n" + atom("CA", " C", "ALA", 'Z') + "ATOM\n";
    // The four expected indices show that the hydrogen in chain B is counted, the HETATM is not,
    // reading goes on past ENDMDL with chain Z getting 2, and the bare ATOM line also gets 2.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2}), readPdbChainIndices(write("chains.pdb", content)));
}

TEST_F(AtomFileReaderTest, PositionsAreNotMirroredAndSkipNothing)
{
    const QByteArray content = atomLine("ATOM", "H", "HOH", 'A', 1, 12.5f, 1.0f, 2.0f, " H") + "ENDMDL\n" +
                               hetatm("FE", "FE", "HEM") + atom("CA");
    const std::vector<QVector3D> positions = readPdbAtomPositions(write("positions.pdb", content));
    // Positions keep x as written, 12.5 rather than -12.5. They include the hydrogen water and
    // continue past ENDMDL. The HETATM is left out in this file but included in a file whose name
    // contains "3irl", giving 3 positions.
    EXPECT_EQ((std::vector<QVector3D>{{12.5f, 1.0f, 2.0f}, {1.0f, 2.0f, 3.0f}}), positions);
    EXPECT_EQ(3u, readPdbAtomPositions(write("p3irl.pdb", content)).size());
}

TEST_F(AtomFileReaderTest, ListHelpers)
{
    // An empty list counts as both all-carbon and all-untyped.
    EXPECT_TRUE(allAtomsCarbon({}));
    EXPECT_TRUE(allAtomsUntyped({}));
    const OwnedAtoms carbons = own(readPdbAtoms(write("c.pdb", atom("CA") + atom("CB"))));
    const OwnedAtoms mixed = own(readPdbAtoms(write("m.pdb", atom("CA") + atom("N", " N"))));
    const OwnedAtoms untyped = own(readBinAtoms(write("u.bin", binaryRecord(1.0f, 2.0f, 3.0f, 0.5f))));
    const auto raw = [](const OwnedAtoms& atoms) {
        std::vector<Atom*> pointers;
        for (const auto& atom : atoms)
            pointers.push_back(atom.get());
        return pointers;
    };
    EXPECT_TRUE(allAtomsCarbon(raw(carbons)));
    EXPECT_FALSE(allAtomsCarbon(raw(mixed)));
    EXPECT_FALSE(allAtomsUntyped(raw(carbons)));
    EXPECT_TRUE(allAtomsUntyped(raw(untyped)));

    // Each sphere is the mirrored position with the atom's radius as w: 1.548 for carbon and 1.4
    // for nitrogen.
    EXPECT_EQ((std::vector<QVector4D>{{-1.0f, 2.0f, 3.0f, 1.548f}, {-1.0f, 2.0f, 3.0f, 1.4f}}),
              atomsToSpheres(raw(mixed)));
    // Sets the radius of every listed atom.
    setAtomRadii(raw(mixed), 2.5f);
    EXPECT_FLOAT_EQ(2.5f, mixed[1]->radius);
    std::vector<QVector4D> spheres = atomsToSpheres(raw(mixed));
    // Sets the w of every sphere in place.
    setSphereRadii(spheres, 0.0f);
    EXPECT_EQ((std::vector<QVector4D>{{-1.0f, 2.0f, 3.0f, 0.0f}, {-1.0f, 2.0f, 3.0f, 0.0f}}), spheres);
}

} // namespace
