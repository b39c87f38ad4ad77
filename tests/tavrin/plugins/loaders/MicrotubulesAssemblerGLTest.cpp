// Microtubules along the fibres of a fibre data set: one per run of equal fibre ids, the last
// run included, cumulative counts, calls in a row giving the same units, and an empty set.
#include "data/FiberData.h"
#include "data/Microtubule.h"
#include "plugins/loaders/MicrotubulesAssembler.h"
#include "tavrin/plugins/loaders/DataSetGLFixture.h"

namespace {

class MicrotubulesAssemblerGLTest : public DataSetGLFixture
{
protected:
    static void addFibre(FiberData& data, int fiberId, const std::vector<QVector3D>& points)
    {
        for (const QVector3D& point : points) {
            Sphere sphere(point, 1.0, QVector3D(1, 1, 1));
            sphere.fiberId = fiberId;
            data.spheres.append(sphere);
        }
    }
};

TEST_F(MicrotubulesAssemblerGLTest, EveryRunIsBuiltTheLastToo)
{
    write("data/pdb/1tub.pdb", smallStructure(30, QVector3D()));
    FiberData fibres;
    addFibre(fibres, 1, {QVector3D(0, 0, 0), QVector3D(50, 0, 0), QVector3D(100, 0, 0)});
    addFibre(fibres, 2, {QVector3D(0, 10, 0), QVector3D(0, 10, 100)});
    MicrotubulesAssembler assembler("data", core.get());
    ASSERT_EQ(1u, assembler.proteinAtomCount.size());
    EXPECT_EQ((std::vector<QString>{"1tub"}), assembler.loadedProteinIngredients);
    assembler.setFiberData(&fibres);
    // The scene scale is taken times 10: fibres of 100 units long hold 12 resampled points.
    assembler.setScale(0.01f);
    assembler.createMicrotubules();

    const std::vector<Microtubule*>& microtubules = assembler.getMicrotubules();
    ASSERT_EQ(2u, microtubules.size());
    EXPECT_EQ(1, microtubules[0]->id);
    EXPECT_EQ(3u, microtubules[0]->controlPoints.size());
    EXPECT_EQ(QVector3D(50, 0, 0), microtubules[0]->controlPoints[1]);
    EXPECT_EQ(2, microtubules[1]->id);
    EXPECT_EQ(143u, microtubules[1]->positions.size());
    EXPECT_EQ((std::vector<int>{143, 286}), assembler.getCumulativeInstanceCounts());
    EXPECT_EQ(286, assembler.getTotalInstanceCount());
    EXPECT_EQ(286u, assembler.proteinInstancePositions.size());
    EXPECT_EQ(286u, assembler.proteinInstanceInfos.size());

    // The stored scale is not changed: a second call builds the same units.
    const std::vector<QVector4D> first = assembler.proteinInstancePositions;
    assembler.createMicrotubules();
    EXPECT_EQ(first, assembler.proteinInstancePositions);
    EXPECT_EQ(2u, assembler.getMicrotubules().size());
}

TEST_F(MicrotubulesAssemblerGLTest, EmptyOrMissingFibreSetsDoNothing)
{
    MicrotubulesAssembler assembler("data", core.get());
    EXPECT_TRUE(assembler.proteinAtomCount.empty());
    assembler.setScale(1.0f);
    assembler.createMicrotubules();
    FiberData empty;
    assembler.setFiberData(&empty);
    assembler.createMicrotubules();
    EXPECT_TRUE(assembler.getMicrotubules().empty());
    EXPECT_TRUE(assembler.proteinInstancePositions.empty());
    EXPECT_EQ(0, assembler.getTotalInstanceCount());
}

} // namespace
