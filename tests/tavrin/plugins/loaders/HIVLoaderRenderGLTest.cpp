// An HIV data set loaded from a synthetic directory and uploaded into the molecule renderer:
// its proteins and membrane lipids reach the molecule frame.
#include "plugins/loaders/HIVLoader.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/Group.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"
#include "support/TestFiles.h"
#include "support/TemporaryWorkingDirectory.h"
#include "tavrin/plugins/views/MoleculeRendererFixture.h"


namespace {

class HIVLoaderRenderGLTest : public MoleculeRendererFixture
{
protected:
    void SetUp() override
    {
        MoleculeRendererFixture::SetUp();
        workingDirectory = std::make_unique<TemporaryWorkingDirectory>();
        core->addShader("computespherebatches", "rendering/quenzel/proteins/computespherebatches.compute");
        core->addShader("renderproteins", "rendering/quenzel/proteins/renderproteins.vs",
                        "rendering/quenzel/proteins/renderproteins.fs");
        graph = std::make_unique<SceneGraph>(core.get());
        // Scene scale 10^0: instance positions stay in the units the file gives.
        graph->setScaleFactor(0.0f);
        renderer->setSceneGraph(graph.get());
        model = std::make_unique<MolecularModel>("hiv", QVector3D(), QQuaternion(), QVector3D(1, 1, 1));
        graph->insert(model.get(), graph->getRoot());
    }

    void TearDown() override
    {
        renderer.reset();
        model.reset();
        graph.reset();
        workingDirectory.reset();
        MoleculeRendererFixture::TearDown();
    }

    // A small protein left of the view's centre and a membrane of two lipids on the right, one
    // scene unit in front of the camera. Protein instances are placed in scene units (the
    // instance file's z is negated on reading), lipids in Angstrom.
    void writeDataSet()
    {
        QByteArray structure;
        for (int index = 0; index < 27; ++index) {
            const QVector3D position(float(index % 3) * 2.0f, float(index / 3 % 3) * 2.0f, float(index / 9) * 2.0f);
            structure += TestFiles::pdbAtomLine(1, 1, position);
        }
        workingDirectory->write("hiv/pdb/capsid.pdb", structure);
        workingDirectory->write("hiv/hiv-ingredient-pdbs-biomt.txt", "Capsid,capsid\n");
        workingDirectory->write("hiv/hiv-pos-rot-inf.txt", "-0.24 0 1 0 1 0 0 0 0 0 0 0\n");
        workingDirectory->write("hiv/ingredient-colors.txt", "(0.9,0.1,0.1)\n");
        QByteArray membrane;
        for (float group : {1.0f, 2.0f})
            for (const QVector4D& atom : blob()) {
                // Stored x is negated: x = -12 in the file puts the lipid at +12.
                membrane += TestFiles::floats({-(atom.x() + 12.0f), atom.y() + 8.0f * (group - 1.5f),
                                               atom.z() - 50.0f, atom.w(), group});
            }
        workingDirectory->write("hiv/membrane.mbr", membrane);
    }

    std::unique_ptr<TemporaryWorkingDirectory> workingDirectory;
    std::unique_ptr<SceneGraph> graph;
    std::unique_ptr<MolecularModel> model;
};

TEST_F(HIVLoaderRenderGLTest, UploadedDataSetDrawsProteinsAndLipids)
{
    writeDataSet();
    HIVLoader loader(core.get());
    ASSERT_TRUE(loader.loadHIV("hiv"));
    ASSERT_EQ(1u, loader.proteinInstancePositions.size());
    ASSERT_EQ(2u, loader.lipidInstanceInfos.size());
    loader.uploadData(renderer.get(), false);
    ASSERT_EQ(0, renderer->addModelInstance(int(model->getGlobalID()), QMatrix4x4()));
    renderer->finishedLoading();
    renderer->render();
    EXPECT_NO_GL_ERROR("frame");

    const QVector<QVector4D> colours = read("molecules");
    const QVector<QVector4D> ids = read("molecules", 3);
    int drawn = 0;
    int proteinPixels = 0;
    int lipidPixels = 0;
    for (int index = 0; index < colours.size(); ++index) {
        if (!PixelReadback::near(colours[index], background, 2.0f / 255.0f))
            ++drawn;
        if (ids[index].x() < 0.0f)
            continue;
        if (ids[index].y() == 0.0f)
            ++proteinPixels;
        else if (ids[index].y() == 2.0f)
            ++lipidPixels;
    }
    EXPECT_GT(drawn, 50);
    EXPECT_GT(proteinPixels, 10);
    EXPECT_GT(lipidPixels, 10);
}

} // namespace
