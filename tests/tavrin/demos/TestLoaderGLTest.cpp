// The synthetic data set: grid placement with and without a hole, and the whole set over two
// 5-atom structures written by the test.
#include "demos/TestLoader.h"

#include "support/CoreGLTest.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray fiveAtoms(float offset)
{
    QByteArray text;
    const char* const elements[] = {" C", " N", " O", " C", " S"};
    for (int atom = 0; atom < 5; ++atom)
        text += TestFiles::pdbAtomLine(atom + 1, atom + 1, QVector3D(offset + float(atom), 2.0f * float(atom), -float(atom)), elements[atom]);
    return text;
}

class TestLoaderGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        files = std::make_unique<TemporaryWorkingDirectory>();
        loader = std::make_unique<TestLoader>(core.get());
    }
    void TearDown() override
    {
        loader.reset();
        files.reset();
    }

    std::unique_ptr<TemporaryWorkingDirectory> files;
    std::unique_ptr<TestLoader> loader;
};

void expectNear(QVector3D expected, QVector4D actual)
{
    EXPECT_NEAR(expected.x(), actual.x(), 1e-5);
    EXPECT_NEAR(expected.y(), actual.y(), 1e-5);
    EXPECT_NEAR(expected.z(), actual.z(), 1e-5);
    EXPECT_EQ(0.0f, actual.w());
}

TEST_F(TestLoaderGLTest, FullGridStartsAtTheLowerCornerAndStopsAStepShort)
{
    loader->generateGrid(QVector3D(1, 2, 3), QVector3D(2, 4, 6), 2, 2, 3, 4);
    ASSERT_EQ(12u, loader->proteinInstancePositions.size());
    ASSERT_EQ(12u, loader->proteinInstanceRotations.size());
    ASSERT_EQ(12u, loader->proteinInstanceInfos.size());
    // k runs innermost, i outermost.
    expectNear(QVector3D(0, 0, 0), loader->proteinInstancePositions[0]);
    expectNear(QVector3D(0, 0, 2), loader->proteinInstancePositions[1]);
    expectNear(QVector3D(0, 2, 0), loader->proteinInstancePositions[3]);
    expectNear(QVector3D(1, 0, 0), loader->proteinInstancePositions[6]);
    expectNear(QVector3D(1, 2, 4), loader->proteinInstancePositions[11]);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(QVector4D(4, 0, 0, 0), loader->proteinInstanceInfos[i]);
        EXPECT_EQ(QQuaternion(0, 1, 0, 0), loader->proteinInstanceRotations[i]);
    }
}

TEST_F(TestLoaderGLTest, HoleLeavesOutPointsOnItsBoundsToo)
{
    // Points at -1.5, -0.5 and 0.5 per axis. A hole of size 1 reaches to +-0.5 inclusive and
    // leaves out the 8 points made of -0.5 and 0.5; a slightly smaller one leaves out nothing.
    loader->generateGrid(QVector3D(0, 0, 0), QVector3D(3, 3, 3), QVector3D(1, 1, 1), 3, 3, 3, 0);
    EXPECT_EQ(19u, loader->proteinInstancePositions.size());
    loader->generateGrid(QVector3D(0, 0, 0), QVector3D(3, 3, 3), QVector3D(0.99f, 0.99f, 0.99f), 3, 3, 3, 1);
    EXPECT_EQ(19u + 27u, loader->proteinInstancePositions.size());
    // A slab over the whole x-y extent leaves only the layer at z = -1.5.
    loader->generateGrid(QVector3D(0, 0, 0), QVector3D(3, 3, 3), QVector3D(3, 3, 1), 3, 3, 3, 2);
    ASSERT_EQ(19u + 27u + 9u, loader->proteinInstancePositions.size());
    EXPECT_EQ(-1.5f, loader->proteinInstancePositions.back().z());
}

TEST_F(TestLoaderGLTest, LoadBuildsTheSyntheticSet)
{
    files->write("data/velquor/Covid/ntd.pdb", fiveAtoms(0));
    files->write("data/velquor/Covid/e.pdb", fiveAtoms(10));
    loader->load();
    ASSERT_EQ((std::vector<QString>{"ntd", "e"}), loader->loadedProteinIngredients);
    EXPECT_EQ((std::vector<int>{5, 5}), loader->proteinAtomCount);
    ASSERT_EQ(144u, loader->proteinInstancePositions.size());
    int typeZero = 0;
    int typeOne = 0;
    for (const QVector4D& info : loader->proteinInstanceInfos)
        (info.x() == 0.0f ? typeZero : typeOne) += 1;
    EXPECT_EQ(117, typeZero);
    EXPECT_EQ(27, typeOne);
    EXPECT_EQ(0.0f, loader->proteinInstanceInfos[116].x());
    EXPECT_EQ(1.0f, loader->proteinInstanceInfos[117].x());
    expectNear(QVector3D(-0.25f, -0.25f, -0.25f), loader->proteinInstancePositions.front());
    const float last = -0.125f + 2.0f * (0.25f / 3.0f);
    expectNear(QVector3D(last, last, last), loader->proteinInstancePositions.back());
    EXPECT_NEAR(0.0417, double(last), 1e-4);
    // The box of the instance positions: the outer grid's corners.
    EXPECT_EQ(QVector3D(-0.25f, -0.25f, -0.25f), loader->bbMin);
    EXPECT_NEAR(0.15, double(loader->bbMax.x()), 1e-6);
}

} // namespace
