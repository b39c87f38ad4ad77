// Structure lists: the base name of a listed file in any folder picks the structure, one
// instance per type at the origin, unreadable paths, and the instance adjustments.
#include "plugins/loaders/PDBLoader2.h"
#include "core/MathHelper.h"
#include "tavrin/plugins/loaders/DataSetGLFixture.h"

namespace {

using PDBLoader2GLTest = DataSetGLFixture;

// The rows cover folders being dropped, a path with no extension, a repeated .pdb suffix
// ("x.pdb.pdb" gives "x") and a folder whose name ends in .pdb.
TEST_F(PDBLoader2GLTest, BaseNames)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"1abc.pdb", "1abc"},
        {"some/folder/1abc.pdb", "1abc"},
        {"/abs/path/1abc", "1abc"},
        {"x.pdb.pdb", "x"},
        {"folder.pdb/2xyz.pdb", "2xyz"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(QString(entry.name), PDBLoader2::baseName(entry.path)) << entry.path;
}

TEST_F(PDBLoader2GLTest, ListedFilesFromAnyFolderReadTheDataFolderStructures)
{
    // Structures are read from pdbs-all under the data folder passed to load, picked by the base
    // name of each listed path.
    write("data/pdbs-all/1abc.pdb", smallStructure(20, QVector3D(10.0f, 0.0f, 0.0f)));
    write("data/pdbs-all/2xyz.pdb", smallStructure(16, QVector3D(0.0f, -4.0f, 0.0f)));
    // The listed files only need to exist; their contents are never read.
    write("elsewhere/deep/1abc.pdb", "not a structure");
    write("2xyz.pdb", QByteArray());
    PDBLoader2 loader(core.get());
    // "missing/3qqq.pdb" has neither a file nor a structure, so it yields no type; the other two
    // types keep their list order.
    ASSERT_TRUE(loader.load("data", std::vector<QString>{"elsewhere/deep/1abc.pdb", "missing/3qqq.pdb", "2xyz.pdb"}));

    EXPECT_EQ((std::vector<QString>{"1abc", "2xyz"}), loader.loadedProteinIngredients);
    ASSERT_EQ(2u, loader.proteinInstancePositions.size());
    // x of an instance's info holds its type index, here 1 for the second type.
    EXPECT_EQ(QVector4D(1, 0, 0, 0), loader.proteinInstanceInfos[1]);
    EXPECT_EQ(QQuaternion(), loader.proteinInstanceRotations[0]);
    // Each type gets one instance at the origin whose w equals the w of that type's mean atom.
    for (size_t type = 0; type < 2; ++type) {
        const QVector4D average = MathHelper::computeAverage(loader.proteinAtomPositions, loader.proteinAtomStart[type],
                                                             loader.proteinAtomCount[type]);
        EXPECT_EQ(QVector4D(0, 0, 0, average.w()), loader.proteinInstancePositions[type]);
    }
    // Both types are centred: the box of their mean atoms is nearly a point at the origin.
    EXPECT_LT(loader.bbSize.length(), 10.0f);
}

TEST_F(PDBLoader2GLTest, AdjustingInstances)
{
    write("data/pdbs-all/1abc.pdb", smallStructure(20, QVector3D()));
    write("1abc.pdb", QByteArray());
    PDBLoader2 loader(core.get());
    ASSERT_TRUE(loader.load("data", QString("1abc.pdb")));
    // Copy taken to show afterwards that adjusting an instance leaves the atom positions
    // untouched.
    const std::vector<QVector4D> atoms = loader.proteinAtomPositions;
    // w is kept so the next check can show that setOffset changes only x.
    const float w = loader.proteinInstancePositions[0].w();
    loader.setIngredientType(0, 3);
    loader.setOffset(0, 2.5f);
    EXPECT_EQ(QVector4D(3, 0, 0, 0), loader.proteinInstanceInfos[0]);
    EXPECT_EQ(QVector4D(2.5f, 0, 0, w), loader.proteinInstancePositions[0]);
    EXPECT_EQ(atoms, loader.proteinAtomPositions);

    MessageCapture messages;
    // Indices 1 and -1 both lie outside the single instance; each call logs "there is no instance"
    // and changes nothing.
    loader.setIngredientType(1, 0);
    loader.setOffset(-1, 1.0f);
    EXPECT_EQ(2, messages.texts().filter("there is no instance").size());
    EXPECT_EQ(1u, loader.proteinInstanceInfos.size());
}

TEST_F(PDBLoader2GLTest, UnreadablePathsAreSafe)
{
    PDBLoader2 loader(core.get());
    // An empty path, a missing file and a folder are all passed over, and load still reports
    // success.
    ASSERT_TRUE(loader.load("data", std::vector<QString>{"", "/no/such/file.pdb", "."}));
    EXPECT_TRUE(loader.proteinAtomCount.empty());
    EXPECT_TRUE(loader.proteinInstancePositions.empty());
}

TEST_F(PDBLoader2GLTest, FailedBufferCheckLeavesTheLoaderAsItWas)
{
    write("data/pdbs-all/1abc.pdb", smallStructure(20, QVector3D()));
    write("1abc.pdb", QByteArray());
    PDBLoader2 loader(core.get());
    // A start/count pair for 100000 atoms, with no positions behind it, makes the buffer check
    // fail.
    loader.proteinAtomStart.push_back(0);
    loader.proteinAtomCount.push_back(100000);
    MessageCapture messages;
    // Besides returning false, the load adds no atoms or instances and leaves the pre-existing
    // entry as it was.
    EXPECT_FALSE(loader.load("data", QString("1abc.pdb")));
    EXPECT_TRUE(loader.proteinAtomPositions.empty());
    EXPECT_TRUE(loader.proteinInstancePositions.empty());
    EXPECT_EQ(1u, loader.proteinAtomCount.size());
    EXPECT_FALSE(messages.texts().filter("Buffers are not consistent!!!").isEmpty());
}

} // namespace
