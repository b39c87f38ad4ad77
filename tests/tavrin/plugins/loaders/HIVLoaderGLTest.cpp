// The HIV data set from a synthetic directory: ingredients with one structure missing, instances
// mapped to the types really built, colours padded, the membrane grouped into lipids, the RNA
// strand, the cache written and read back, the particle file, and a failed buffer check.
#include "plugins/loaders/HIVLoader.h"
#include "tavrin/plugins/loaders/DataSetGLFixture.h"

#include <QDir>
#include <cfloat>

namespace {

class HIVLoaderGLTest : public DataSetGLFixture
{
protected:
    // Three ingredients; the second names a structure that does not exist, so only two types are
    // built. Instances name list lines 0, 1 and 2; field 3 is noise the reader must not use.
    void writeDataSet()
    {
        write("hiv/pdb/capsid.pdb", smallStructure(30, QVector3D(5.0f, 0.0f, 0.0f)));
        write("hiv/pdb/matrix.pdb", smallStructure(24, QVector3D(0.0f, 7.0f, 0.0f)));
        write("hiv/hiv-ingredient-pdbs-biomt.txt", "Capsid,capsid.pdb\nGhost,ghost\nMatrix,matrix,True\n");
        write("hiv/hiv-pos-rot-inf.txt",
              "1 2 3 999 1 0 0 0 0 0 0 0\n"
              "4 5 6 -5 1 0 0 0 1 0 0 0\n"
              "7 8 9 12345 1 0 0 0 2 0.5 0 0\n"
              "short line\n");
        write("hiv/ingredient-colors.txt", "(1,0,0)\n");
        write("hiv/membrane.mbr", membraneRecords({{1, 0, 0, 2, 3},
                                                   {3, 0, 0, 2, 3},
                                                   {0, 4, 0, 1, 5},
                                                   {-727, 0, 0, 1.5f, 3}}));
        write("hiv/rna_allpoints.txt", "1 2 3\n101 2 3 extra\n201 2 3\n");
    }
};

TEST_F(HIVLoaderGLTest, LoadsTheDataSetWithInstancesOnTheirRealTypes)
{
    writeDataSet();
    MessageCapture messages;
    HIVLoader loader(core.get());
    ASSERT_TRUE(loader.loadHIV("hiv"));

    ASSERT_EQ(2u, loader.proteinAtomCount.size());
    EXPECT_EQ((std::vector<QString>{"0", "2"}), loader.loadedProteinIngredients);
    EXPECT_EQ((std::vector<int>{0, -1, 1}), loader.getListTypes());
    // The instance of the missing ingredient is dropped; the last one points at type 1, not 2.
    ASSERT_EQ(2u, loader.proteinInstanceInfos.size());
    EXPECT_EQ(QVector4D(0, 0, 0, 0), loader.proteinInstanceInfos[0]);
    EXPECT_EQ(QVector4D(1, 0.5f, 0, 0), loader.proteinInstanceInfos[1]);
    EXPECT_EQ(QVector4D(1, 2, -3, 1), loader.proteinInstancePositions[0]);
    EXPECT_EQ(QVector4D(7, 8, -9, 1), loader.proteinInstancePositions[1]);
    EXPECT_FALSE(messages.texts().filter("Ghost (ghost) gave no atoms").isEmpty());

    // One colour line for two types: the second gets the default colour.
    ASSERT_EQ(2u, loader.proteinTypeColors.size());
    EXPECT_EQ(QVector4D(1, 0, 0, 1), loader.proteinTypeColors[0]);
    EXPECT_EQ(QVector4D(1, 1, 1, 1), loader.proteinTypeColors[1]);
    // The per-type arrays stay in step: the membrane adds no type infos.
    EXPECT_EQ(2u, loader.proteinTypeInfos.size());
}

// Colours beyond the types would go to the types of the next upload into the renderer.
TEST_F(HIVLoaderGLTest, ColoursBeyondTheTypesAreLeftOut)
{
    writeDataSet();
    write("hiv/ingredient-colors.txt", "(1,0,0)\n(0,1,0)\n(0,0,1)\n(1,1,0)\n");
    MessageCapture messages;
    HIVLoader loader(core.get());
    ASSERT_TRUE(loader.loadHIV("hiv"));
    ASSERT_EQ(2u, loader.proteinAtomCount.size());
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(1, 0, 0, 1), QVector4D(0, 1, 0, 1)}), loader.proteinTypeColors);
    EXPECT_FALSE(messages.texts().filter("2 colours in").filter("have no protein type: they are left out").isEmpty());
}

TEST_F(HIVLoaderGLTest, InstanceFieldThreeHasNoEffect)
{
    writeDataSet();
    write("other/hiv-pos-rot-inf.txt", "1 2 3 -77777 1 0 0 0 0 0 0 0\n");
    HIVLoader loader(core.get());
    ASSERT_TRUE(loader.loadHIV("hiv"));
    const QVector4D withNoise = loader.proteinInstancePositions[0];
    const QQuaternion rotation = loader.proteinInstanceRotations[0];
    loader.loadProteinInstances("other/hiv-pos-rot-inf.txt");
    ASSERT_EQ(1u, loader.proteinInstancePositions.size());
    EXPECT_EQ(withNoise, loader.proteinInstancePositions[0]);
    EXPECT_EQ(rotation, loader.proteinInstanceRotations[0]);
    EXPECT_EQ(QVector3D(1, 2, -3), loader.bbMin);
}

// A list line beyond the int range was converted with undefined behaviour (caught by the
// sanitizer build); it names no ingredient, so the instance is dropped like any unknown line.
TEST_F(HIVLoaderGLTest, ListLineBeyondTheIntRangeDropsTheInstance)
{
    writeDataSet();
    HIVLoader loader(core.get());
    ASSERT_TRUE(loader.loadHIV("hiv"));
    for (const char* line : {"3e10", "-3e10", "2147483648", "-2147483904"}) {
        SCOPED_TRACE(line);
        write("other/hiv-pos-rot-inf.txt", QByteArray("1 2 3 0 1 0 0 0 ") + line + " 0 0 0\n4 5 6 0 1 0 0 0 2 0 0 0\n");
        loader.loadProteinInstances("other/hiv-pos-rot-inf.txt");
        ASSERT_EQ(1u, loader.proteinInstanceInfos.size());
        EXPECT_EQ(QVector4D(1, 0, 0, 0), loader.proteinInstanceInfos[0]);
    }
}

TEST_F(HIVLoaderGLTest, MembraneGroupsBecomeLipidsWithRunningStarts)
{
    writeDataSet();
    HIVLoader loader(core.get());
    loader.loadMembrane("hiv/membrane.mbr");

    ASSERT_EQ(3u, loader.lipidInstanceInfos.size());
    EXPECT_EQ(QVector4D(0, 0, 2, 0), loader.lipidInstanceInfos[0]);
    EXPECT_EQ(QVector4D(0, 2, 1, 0), loader.lipidInstanceInfos[1]);
    // A lone atom at x = -727 sits, negated, exactly 727 from the centre: the outer kind.
    EXPECT_EQ(QVector4D(1, 3, 1, 0), loader.lipidInstanceInfos[2]);
    // Lipid 0: atoms at x -1 and -3, centred on -2; the sphere radius is the box diagonal.
    EXPECT_EQ(QVector4D(-2, 0, 0, 2), loader.lipidInstancePositions[0]);
    EXPECT_EQ(QVector4D(1, 0, 0, 2), loader.lipidAtomPositions[0]);
    EXPECT_EQ(QVector4D(-1, 0, 0, 2), loader.lipidAtomPositions[1]);
    EXPECT_EQ(QVector4D(727, 0, 0, 0), loader.lipidInstancePositions[2]);
    EXPECT_EQ((std::vector<QString>{"lipid0", "lipid1"}), loader.loadedLipidIngredients);
    EXPECT_EQ(4u, loader.lipidAtomPositions.size());
    EXPECT_TRUE(loader.proteinTypeInfos.empty());

    // A second membrane counts its atoms on from the first.
    loader.loadMembrane("hiv/membrane.mbr");
    ASSERT_EQ(6u, loader.lipidInstanceInfos.size());
    EXPECT_EQ(QVector4D(0, 4, 2, 0), loader.lipidInstanceInfos[3]);
    EXPECT_EQ(QVector4D(0, 6, 1, 0), loader.lipidInstanceInfos[4]);
    EXPECT_EQ(QVector4D(1, 7, 1, 0), loader.lipidInstanceInfos[5]);
}

TEST_F(HIVLoaderGLTest, MembraneFilesOfOddLengthOrMissing)
{
    QByteArray records = membraneRecords({{1, 0, 0, 2, 3}, {3, 0, 0, 2, 3}});
    write("partial.mbr", records + records.left(12));
    write("empty.mbr", QByteArray());
    MessageCapture messages;
    HIVLoader loader(core.get());
    loader.loadMembrane("partial.mbr");
    ASSERT_EQ(1u, loader.lipidInstanceInfos.size());
    EXPECT_EQ(QVector4D(0, 0, 2, 0), loader.lipidInstanceInfos[0]);
    EXPECT_FALSE(messages.texts().filter("the last 12 bytes are skipped").isEmpty());

    loader.loadMembrane("empty.mbr");
    EXPECT_EQ(1u, loader.lipidInstanceInfos.size());
    loader.loadMembrane("missing.mbr");
    EXPECT_TRUE(messages.contains("Can't load membrane file"));
    EXPECT_EQ(1u, loader.lipidInstanceInfos.size());
}

TEST_F(HIVLoaderGLTest, RnaPointsFlipXAndZ)
{
    writeDataSet();
    HIVLoader loader(core.get());
    loader.loadRNA("hiv/rna_allpoints.txt");
    EXPECT_EQ((std::vector<QString>{"RNA"}), loader.loadedFiberIngredients);
    ASSERT_EQ(1u, loader.curveInstanceTypes.size());
    ASSERT_FALSE(loader.curveControlPoints.empty());
    // The strand from (1, 2, 3) to (201, 2, 3) runs, resampled, from (-1, 2, -3) to (-201, 2, -3).
    float meanX = 0.0f;
    for (const QVector4D& point : loader.curveControlPoints) {
        meanX += point.x() / float(loader.curveControlPoints.size());
        EXPECT_FLOAT_EQ(2.0f, point.y());
        EXPECT_FLOAT_EQ(-3.0f, point.z());
    }
    // Unflipped, the points would lie at positive x.
    EXPECT_LT(meanX, -30.0f);
    // A second strand replaces the first and keeps the curve arrays parallel.
    loader.loadRNA("hiv/rna_allpoints.txt");
    EXPECT_EQ(1u, loader.loadedFiberIngredients.size());
    EXPECT_EQ(1u, loader.curveIngredientInfos.size());
    EXPECT_EQ(1u, loader.curveInstanceTypes.size());
}

TEST_F(HIVLoaderGLTest, FirstLoadWritesTheCacheAndTheSecondReadsItBack)
{
    writeDataSet();
    HIVLoader first(core.get());
    ASSERT_TRUE(first.loadHIV("hiv"));
    ASSERT_TRUE(QFile::exists("hiv/cache-files/ingredients-cache.bin"));

    // With the cache present the list is not needed: removing it proves it is never opened.
    QFile::remove("hiv/hiv-ingredient-pdbs-biomt.txt");
    const QByteArray cacheBefore = workingDirectory->read("hiv/cache-files/ingredients-cache.bin");
    MessageCapture messages;
    HIVLoader second(core.get());
    ASSERT_TRUE(second.loadHIV("hiv"));
    EXPECT_FALSE(messages.texts().filter("found cache file").isEmpty());
    EXPECT_EQ(first.getListTypes(), second.getListTypes());
    expectSameData(first, second);
    EXPECT_EQ(cacheBefore, workingDirectory->read("hiv/cache-files/ingredients-cache.bin"));
}

TEST_F(HIVLoaderGLTest, FailedBufferCheckLeavesTheLoaderAsItWas)
{
    writeDataSet();
    HIVLoader loader(core.get());
    // A type whose atom range runs past the atoms.
    loader.proteinAtomCount.push_back(100000);
    loader.proteinAtomStart.push_back(0);
    const std::vector<int> countsBefore = loader.proteinAtomCount;
    MessageCapture messages;
    EXPECT_FALSE(loader.loadHIV("hiv"));
    EXPECT_EQ(countsBefore, loader.proteinAtomCount);
    EXPECT_TRUE(loader.proteinAtomPositions.empty());
    EXPECT_TRUE(loader.proteinInstancePositions.empty());
    EXPECT_TRUE(loader.lipidInstanceInfos.empty());
    EXPECT_TRUE(loader.loadedFiberIngredients.empty());
    bool critical = false;
    for (const MessageCapture::Message& message : messages.messages())
        critical = critical
                   || (message.type == QtCriticalMsg && message.text.contains("Buffers are not consistent!!!"));
    EXPECT_TRUE(critical);
    EXPECT_FALSE(QFile::exists("hiv/cache-files/ingredients-cache.bin"));
}

TEST_F(HIVLoaderGLTest, BufferCheckBoundary)
{
    const struct
    {
        const char* name;
        int start;
        int count;
        bool passes;
    } cases[] = {
        {"no types", -1, 0, true},
        {"start plus count equals the atoms", 2, 3, true},
        {"one atom more", 2, 4, false},
        {"negative count", 0, -1, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        HIVLoader loader(core.get());
        loader.proteinAtomPositions.resize(5);
        if (entry.start >= 0) {
            loader.proteinAtomStart.push_back(entry.start);
            loader.proteinAtomCount.push_back(entry.count);
        }
        EXPECT_EQ(entry.passes, loader.checkBuffers());
    }
}

TEST_F(HIVLoaderGLTest, ParticleFileReplacesInstancesAndSetsTheBox)
{
    writeDataSet();
    write("particle.txt", "0 1 2 3 0 0 0 1\n2 -1 5 0 0 1 0 0\n1 9 9 9 0 0 0 1\nbad\n");
    write("empty.txt", QByteArray());
    HIVLoader loader(core.get());
    ASSERT_TRUE(loader.loadHIV("hiv"));
    loader.loadHIVParticle("/particle.txt");
    // Line 1 names the ingredient without a type and is dropped.
    ASSERT_EQ(2u, loader.proteinInstancePositions.size());
    EXPECT_EQ(QVector4D(1, 2, 3, 1), loader.proteinInstancePositions[0]);
    EXPECT_EQ(QVector4D(1, 0, 0, 0), loader.proteinInstanceInfos[1]);
    EXPECT_EQ(QQuaternion(0, 0, 1, 0), loader.proteinInstanceRotations[1]);
    EXPECT_EQ(QVector3D(-1, 2, 0), loader.bbMin);
    EXPECT_EQ(QVector3D(1, 5, 3), loader.bbMax);
    EXPECT_EQ(QVector3D(0, 3.5f, 1.5f), loader.bbCenter);

    // An empty particle file adds nothing: the instances and the finite box stay.
    MessageCapture messages;
    loader.loadHIVParticle("/empty.txt");
    EXPECT_EQ(2u, loader.proteinInstancePositions.size());
    EXPECT_EQ(QVector3D(-1, 2, 0), loader.bbMin);
    EXPECT_EQ(QVector3D(1, 5, 3), loader.bbMax);
    EXPECT_EQ(QVector3D(2, 3, 3), loader.bbSize);
    EXPECT_FALSE(messages.texts().filter("empty.txt holds no instance").isEmpty());
}

} // namespace
