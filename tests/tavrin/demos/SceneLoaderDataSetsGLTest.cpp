// The cell scene with its SARS-CoV-2 data set, switching between data sets, one structure as
// one instance, and the synthetic grid set, over the fixture's data directory.
#include "tavrin/demos/DemoSceneGLFixture.h"

#include "demos/TestLoader.h"
#include "plugins/loaders/CovidLoader.h"
#include "plugins/loaders/MycoplasmaLoader.h"
#include "scene/Group.h"
#include "scene/SceneElement.h"
#include "support/MessageCapture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cmath>

namespace {

class SceneLoaderDataSetsGLTest : public DemoSceneGLFixture
{
protected:
    // This is a shorthand for looking an element up by name in the fixture's graph; the tests
    // assert non-null before using the result where it matters.
    SceneElement* element(const char* name) const { return graph->getByName(name); }

    // Each axis is compared separately with EXPECT_FLOAT_EQ, so a failure names the axis that is
    // off.
    static void expectUniform(float expected, QVector3D scale)
    {
        EXPECT_FLOAT_EQ(expected, scale.x());
        EXPECT_FLOAT_EQ(expected, scale.y());
        EXPECT_FLOAT_EQ(expected, scale.z());
    }

    // The fixture's two proteins lie 10 apart on x: half the extent is 5.
    static constexpr float hivScaling = 0.12f / 5.0f;
};

TEST_F(SceneLoaderDataSetsGLTest, CellSceneScalesByTheCellWidthAndTheMolecules)
{
    // loadVelquorScene() builds the cell scene and selects the SARS-CoV-2 data set, as the checks
    // below show.
    loader->loadVelquorScene();
    const char* const names[] = {"Cell Membrane", "HIV-sized nucleus", "HIV", "Mitochondria Fiber",
                                 "Microtubules Fiber"};
    SceneElement* membrane = element(names[0]);
    ASSERT_NE(nullptr, membrane);
    // The five elements have consecutive global IDs starting at the membrane, come in this order,
    // and are all direct children of the root.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        SceneElement* placed = graph->fetch(int(membrane->getGlobalID()) + i);
        ASSERT_NE(nullptr, placed);
        EXPECT_EQ(names[i], placed->getName());
        EXPECT_EQ(static_cast<SceneElement*>(graph->getRoot()), placed->getParent());
    }
    // With the fixture's cube edge of 4, the membrane scale is 0.3/4 = 0.075 and the nucleus scale
    // is 0.12/4 = 0.03.
    expectUniform(0.3f / cellWidth, membrane->getScale());
    expectUniform(0.12f / cellWidth, element("HIV-sized nucleus")->getScale());
    // The HIV model and the microtubule fibre are both scaled by 0.12/5 = 0.024, which comes from
    // the molecules' half extent.
    expectUniform(hivScaling, element("HIV")->getScale());
    expectUniform(hivScaling, element("Microtubules Fiber")->getScale());
    EXPECT_EQ(QVector3D(-0.05f, 0, 0), element("HIV")->getPosition());
    EXPECT_EQ(QVector3D(0.404f, 0, 0), element("Mitochondria Fiber")->getPosition());

    // Id 2 is the SARS-CoV-2 data set, matching the switching table further down.
    EXPECT_EQ(2, loader->getCurrentMolecularModelId());
    ASSERT_NE(nullptr, loader->getCovidData());
    // The current loader is the SARS-CoV-2 loader itself, compared through its MolecularLoader
    // base pointer.
    EXPECT_EQ(static_cast<MolecularLoader*>(loader->getCovidData()), loader->getCurrentLoader());
    EXPECT_NE(nullptr, loader->getMycoplasmaData());
    EXPECT_FLOAT_EQ(hivScaling, loader->getCurrentScaling());
    // testScaling is hivScaling times 0.001, which gives 0.000024.
    EXPECT_FLOAT_EQ(hivScaling * 0.001f, float(loader->testScaling));
    EXPECT_EQ(element("HIV"), loader->datasetModel);
    // The two proteins listed in SARS-CoV-2.txt become two instances in the renderer.
    EXPECT_EQ(2u, molecules->getProteinInstancePositions().size());
    // There is one model scale, for the single data-set model.
    ASSERT_EQ(1u, molecules->getModelScales().size());
    EXPECT_FLOAT_EQ(hivScaling, molecules->getModelScales()[0]);
}

TEST_F(SceneLoaderDataSetsGLTest, MovingTheDataSetModelReachesTheMoleculeRenderer)
{
    loader->loadVelquorScene();
    // Moving the element and announcing the change must move the renderer's model matrix too.
    // Mapping the origin gives the translation (1,2,3) whatever the scale.
    element("HIV")->setPosition(QVector3D(1, 2, 3));
    emit graph->sceneGraphChanged();
    ASSERT_EQ(1u, molecules->getModelMatrices().size());
    EXPECT_EQ(QVector3D(1, 2, 3), molecules->getModelMatrices()[0].map(QVector3D()));
}

TEST_F(SceneLoaderDataSetsGLTest, CellSceneWithoutCellMeshOrMoleculesScalesWithOne)
{
    // Without the cell mesh its width is 0, and without the protein list the half extent is 0;
    // both divisors fall back to 1. So the scales are 0.3, 0.12 and 0.12 undivided.
    QFile::remove("data/velquor/cell06/mesh/cell.obj");
    QFile::remove("data/velquor/Covid/SARS-CoV-2.txt");
    MessageCapture messages;
    loader->loadVelquorScene();
    expectUniform(0.3f, element("Cell Membrane")->getScale());
    expectUniform(0.12f, element("HIV-sized nucleus")->getScale());
    expectUniform(0.12f, element("HIV")->getScale());
    // No model matrix may hold a NaN or an infinity from a division by zero.
    for (const QMatrix4x4& matrix : molecules->getModelMatrices())
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(std::isfinite(matrix.constData()[k]));
    EXPECT_TRUE(messages.contains("SceneLoader: cell mesh width is 0 ; scaling with 1 instead"))
        << messages.texts().join("\n").toStdString();
    EXPECT_TRUE(messages.contains("SceneLoader: molecules' half extent is 0 ; scaling with 1 instead"));
}

TEST_F(SceneLoaderDataSetsGLTest, SwitchingUploadsTheDataSetAndRescalesItsModel)
{
    loader->loadVelquorScene();
    // Each step names a switch method, the data-set id it must select, the instance count it must
    // upload, and the sparsification file it must report.
    struct Step
    {
        void (SceneLoader::*switchTo)();
        int id;
        size_t instances;
        const char* sparsification;
    };
    // The HIV and Mycoplasma sets upload no instances over this data directory. Switching back to
    // SARS-CoV-2 must upload its two instances again.
    const Step steps[] = {
        {&SceneLoader::switchToHIVDataset, 0, 0, "data/velquor/hiv-sparsification-hierarchy.json"},
        {&SceneLoader::switchToMycoDataset, 1, 0, ""},
        {&SceneLoader::switchToCovidDataset, 2, 2, "data/velquor/Covid/covid-sparsification-hierarchy.json"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        (loader.get()->*step.switchTo)();
        EXPECT_EQ(step.id, loader->getCurrentMolecularModelId());
        EXPECT_EQ(step.instances, molecules->getProteinInstancePositions().size());
        EXPECT_EQ(QString(step.sparsification), loader->getCurrentSparsificationHierarchyFile());
        // Every switch leaves the HIV model, and the renderer's first model scale, at 0.024.
        expectUniform(hivScaling, element("HIV")->getScale());
        EXPECT_FLOAT_EQ(hivScaling, molecules->getModelScales()[0]);
    }
}

TEST_F(SceneLoaderDataSetsGLTest, SwitchingBeforeTheCellSceneChangesNothing)
{
    MessageCapture messages;
    // Before the cell scene exists, both switches leave the id at -1, and together they log two
    // messages.
    loader->switchToHIVDataset();
    loader->switchToCovidDataset();
    EXPECT_EQ(-1, loader->getCurrentMolecularModelId());
    EXPECT_EQ(2, messages.messages().size());
}

TEST_F(SceneLoaderDataSetsGLTest, SingleStructureReturnsTheIndexOfItsInstance)
{
    // The file is named as it is found; its atoms are read from the data directory's "pdbs-all".
    const QString structure = "data/velquor/pdbs-all/single.pdb";
    // Each call returns the index of its new instance, so the first gets 0 and the second 1. The
    // last argument shows up as the instance's x position: 0.5 and 1.0.
    EXPECT_EQ(0, loader->loadPDB("data/velquor", structure, "first", 0, 0.5f));
    EXPECT_EQ(1, loader->loadPDB("data/velquor", structure, "second", 0, 1.0f));
    SceneElement* second = element("second");
    ASSERT_NE(nullptr, second);
    // The structure is placed at -0.05 on x, the same place as the HIV model in the cell scene.
    EXPECT_EQ(QVector3D(-0.05f, 0, 0), second->getPosition());
    // Each loaded structure adds one model scale.
    EXPECT_EQ(2u, molecules->getModelScales().size());
    const std::vector<QVector4D> positions = molecules->getProteinInstancePositions();
    ASSERT_EQ(2u, positions.size());
    EXPECT_FLOAT_EQ(0.5f, positions[0].x());
    EXPECT_FLOAT_EQ(1.0f, positions[1].x());
}

TEST_F(SceneLoaderDataSetsGLTest, SingleStructureAfterTheCellSceneIsAddedAfterItsInstances)
{
    loader->loadVelquorScene();
    ASSERT_EQ(2u, molecules->getProteinInstancePositions().size());
    // The cell scene's two instances come first, so the new instance's index is 2.
    EXPECT_EQ(2, loader->loadPDB("data/velquor", "data/velquor/pdbs-all/single.pdb", "single", 0, 0));
    // The cell scene's two types come first, so the structure's type 0 becomes type 2.
    EXPECT_EQ(2.0f, molecules->getProteinInstanceInfos()[2].x());
}

TEST_F(SceneLoaderDataSetsGLTest, SyntheticGridSetReachesTheRenderer)
{
    loader->loadVelquorScene();
    ASSERT_NE(nullptr, loader->testLoader);
    // The synthetic set is built and uploaded by hand, because the cell scene only creates its
    // loader.
    loader->testLoader->load();
    loader->testLoader->uploadData(molecules.get(), true);
    const std::vector<QVector4D> positions = molecules->getProteinInstancePositions();
    // The 144 grid instances reach the renderer unchanged: the first is at the lower corner -0.25,
    // and the last is at -0.125 + 2·(0.25/3) ≈ 0.0417 on x and z.
    ASSERT_EQ(144u, positions.size());
    EXPECT_EQ(QVector4D(-0.25f, -0.25f, -0.25f, 0), positions.front());
    EXPECT_NEAR(0.0417, double(positions.back().x()), 1e-4);
    EXPECT_NEAR(0.0417, double(positions.back().z()), 1e-4);
}

} // namespace
