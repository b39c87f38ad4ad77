// The SARS-CoV-2 data set from a synthetic directory: ingredient names matched in any case,
// protein instances scaled by the scale lines, lipid and RNA pieces with their own atoms, a
// missing structure whose instances are dropped, and the name map rebuilt when the cache is used.
#include "plugins/loaders/CovidLoader.h"
#include "plugins/loaders/AtomUtils.h"
#include "tavrin/plugins/loaders/DataSetGLFixture.h"

#include <QDir>

namespace {

class CovidLoaderGLTest : public DataSetGLFixture
{
protected:
    void writeDataSet()
    {
        write("cov/Covid/spike.pdb", smallStructure(20, QVector3D(3.0f, 0.0f, 0.0f)));
        write("cov/Covid/crystall_cut_single.pdb", smallStructure(12, QVector3D(0.0f, 5.0f, 0.0f)));
        write("cov/Covid/fluid_cut_single2.pdb", smallStructure(9, QVector3D(0.0f, 0.0f, 8.0f)));
        write("cov/Covid/g.pdb", smallStructure(6, QVector3D(1.0f, 1.0f, 1.0f)));
        write("cov/Covid/covid-ingredient-pdbs.txt",
              "Spike,spike\nMissing,nothing\nCrystal,crystall_cut_single\nFluid2,fluid_cut_single2.pdb\nG base,g\n");
        write("cov/Covid/covid-ingredient-colors.txt", "(1,0,0)\n(0,1,0)\n(0,0,1)\n(1,1,0)\n");
        write("cov/Covid/SARS-CoV-2.txt",
              "spike 1 2 3 0.1 0.2 0.3 0.9\n"
              "#scale: 0.0005\n"
              "SPIKE 1 0 0 0 0 0 1\n"
              "nothing 1 1 1 0 0 0 1\n"
              "unknown 0 0 0 0 0 0 1\n"
              "SPIKE 1 2 3 4 5\n"
              "SPIKE 1 2 3 4\n"
              "#scale: 0\n"
              "#scale:\n"
              "#scale: 1 2 3 4 5 6 7\n"
              "FLUID_CUT_SINGLE2 10 0 0 1 0 0 0\n"
              "Crystall_cut_single 5 0 0 1 0 0 0\n"
              "G 0 0 1 1 0 0 0\n"
              "fluid_cut_single2 1 2\n"
              "fluid_cut_single 3 0 0 1 0 0 0\n");
    }
};

TEST_F(CovidLoaderGLTest, LoadsProteinsLipidsAndRnaPieces)
{
    writeDataSet();
    MessageCapture messages;
    CovidLoader loader(core.get());
    loader.loadCovid("cov");

    ASSERT_EQ(4u, loader.proteinAtomCount.size());
    const QMap<QString, int> expectedMap{
        {"SPIKE", 0}, {"NOTHING", -1}, {"CRYSTALL_CUT_SINGLE", 1}, {"FLUID_CUT_SINGLE2", 2}, {"G", 3}};
    EXPECT_EQ(expectedMap, loader.getInstanceNameMap());
    EXPECT_FLOAT_EQ(0.0005f, loader.getPositionScale());
    EXPECT_TRUE(messages.contains("CovidLoader:: Finished reading Covid model"));

    // Protein lines: before the scale line unscaled, after it times 2000; "nothing" has no type
    // and is dropped, an unknown name is skipped with a log line naming it (so is the scale line
    // with eight fields, an instance named "#scale:"), six fields are too few and five are not an
    // instance.
    ASSERT_EQ(2u, loader.proteinInstancePositions.size());
    EXPECT_EQ(QVector4D(1, 2, 3, 0), loader.proteinInstancePositions[0]);
    EXPECT_EQ(QQuaternion(-0.9f, 0.1f, 0.2f, -0.3f), loader.proteinInstanceRotations[0]);
    EXPECT_NEAR(0.0f, (QVector4D(2000, 0, 0, 0) - loader.proteinInstancePositions[1]).length(), 0.01f);
    const QString instances = QDir::currentPath() + "/cov/Covid/SARS-CoV-2.txt";
    EXPECT_TRUE(messages.contains(instances + ": 1 line names the unknown instance name \"unknown\": skipped"));
    EXPECT_TRUE(messages.contains(instances + ": 1 line names the unknown instance name \"#scale:\": skipped"));
    for (const QVector4D& info : loader.proteinInstanceInfos)
        EXPECT_EQ(QVector4D(0, 0, 0, 0), info);
    EXPECT_FALSE(messages.texts().filter("a scale line needs a scale other than 0").isEmpty());

    // Two lipids and one RNA piece, each with its own copy of its ingredient's atoms.
    ASSERT_EQ(3u, loader.lipidInstanceInfos.size());
    EXPECT_EQ(QVector4D(1, 0, 9, 0), loader.lipidInstanceInfos[0]);
    EXPECT_EQ(QVector4D(0, 9, 12, 0), loader.lipidInstanceInfos[1]);
    EXPECT_EQ(QVector4D(2, 21, 6, 0), loader.lipidInstanceInfos[2]);
    EXPECT_EQ(QVector3D(20000, 0, 0), loader.lipidInstancePositions[0].toVector3D());
    EXPECT_EQ(QVector3D(10000, 0, 0), loader.lipidInstancePositions[1].toVector3D());
    EXPECT_EQ(27u, loader.lipidAtomPositions.size());
    // The atoms lie around the centre of their box, with w = 0.
    QVector3D extent;
    const std::vector<QVector4D> fluid(loader.lipidAtomPositions.begin(), loader.lipidAtomPositions.begin() + 9);
    const QVector3D centre = AtomUtils::centerAtoms(fluid, extent);
    EXPECT_NEAR(0.0f, centre.length(), 1e-4f);
    EXPECT_FLOAT_EQ(extent.length(), loader.lipidInstancePositions[0].w());
    for (const QVector4D& atom : loader.lipidAtomPositions)
        EXPECT_EQ(0.0f, atom.w());
    EXPECT_EQ(4u, loader.proteinTypeColors.size());
    // "fluid_cut_single" is a lipid name that names no ingredient: no copy of another type's atoms.
    EXPECT_TRUE(messages.contains(instances + ": 1 line names the unknown instance name \"fluid_cut_single\": "
                                              "skipped"));
}

TEST_F(CovidLoaderGLTest, LipidsOfASecondFileCountOnFromTheFirst)
{
    writeDataSet();
    CovidLoader loader(core.get());
    loader.loadCovid("cov");
    loader.loadLipids("/cov/Covid/SARS-CoV-2.txt");
    ASSERT_EQ(5u, loader.lipidInstanceInfos.size());
    EXPECT_EQ(QVector4D(1, 27, 9, 0), loader.lipidInstanceInfos[3]);
    EXPECT_EQ(QVector4D(0, 36, 12, 0), loader.lipidInstanceInfos[4]);
}

TEST_F(CovidLoaderGLTest, CacheGivesTheSameDataAndNameMap)
{
    writeDataSet();
    CovidLoader first(core.get());
    first.loadCovid("cov");
    first.writeToCacheFile("cov/cache-files/", "covid-cache.bin");

    MessageCapture messages;
    CovidLoader second(core.get());
    second.loadCovid("cov");
    EXPECT_TRUE(messages.contains("CovidLoader:: ingredients loaded from cache file"));
    EXPECT_EQ(first.getInstanceNameMap(), second.getInstanceNameMap());
    expectSameData(first, second);
}

TEST_F(CovidLoaderGLTest, WithoutTypesEveryPieceIsDropped)
{
    write("cov/Covid/SARS-CoV-2.txt", "spike 1 2 3 0 0 0 1\nG 0 0 1 1 0 0 0\n");
    MessageCapture messages;
    CovidLoader loader(core.get());
    loader.loadCovid("cov");
    EXPECT_TRUE(loader.proteinInstancePositions.empty());
    EXPECT_TRUE(loader.lipidInstanceInfos.empty());
    EXPECT_FALSE(messages.texts().filter("covid-ingredient-pdbs.txt does not exist").isEmpty());
}

} // namespace
