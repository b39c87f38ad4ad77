// Hand-over straight into a molecule renderer: its upload count stamps the instances, and the
// count, bounding box and level count come back into it; a refused upload leaves it as it was.
#include "tavrin/plugins/loaders/MolecularLoaderGLFixture.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/MessageCapture.h"

#include <memory>

namespace {

// Each test starts from one four-atom type A0 with instances at x = 0 and x = 2 and the bounding
// box already computed, handed to a single molecule renderer.
class MolecularLoaderMoleculeRendererGLTest : public MolecularLoaderGLFixture
{
protected:
    void SetUp() override
    {
        MolecularLoaderGLFixture::SetUp();
        renderer = std::make_unique<MoleculeRenderer>(core.get());
        loader = std::make_unique<CheckedMolecularLoader>(core.get());
        addSyntheticType(*loader, "A0", 4);
        for (float x : {0.0f, 2.0f})
            addInstance(*loader, 0, QVector3D(x, 0.0f, 0.0f));
        loader->computeBoundingBox();
    }

    // The loader and renderer are released before the base teardown removes the working directory.
    void TearDown() override
    {
        loader.reset();
        renderer.reset();
        MolecularLoaderGLFixture::TearDown();
    }

    std::unique_ptr<MoleculeRenderer> renderer;
    std::unique_ptr<CheckedMolecularLoader> loader;
};

// Each upload appends both instances and stamps their y with the upload's index, so two uploads
// give 0, 0, 1, 1. The box size (2, 0, 0) comes from the instances two apart on x. Clearing first
// drops both earlier uploads, leaving one model of two instances.
TEST_F(MolecularLoaderMoleculeRendererGLTest, UploadsStampTheModelIndexAndReturnTheBoundingBox)
{
    loader->uploadData(renderer.get(), false);
    loader->uploadData(renderer.get(), false);
    EXPECT_EQ(2, renderer->loadedModelCount);
    std::vector<float> stamps;
    for (const QVector4D& info : renderer->getProteinInstanceInfos())
        stamps.push_back(info.y());
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1}), stamps);
    EXPECT_EQ(QVector3D(2.0f, 0.0f, 0.0f), renderer->bbSize);
    EXPECT_FLOAT_EQ(2.0f, renderer->getBoundingBoxSize());

    loader->uploadData(renderer.get(), true);
    EXPECT_EQ(1, renderer->loadedModelCount);
    EXPECT_EQ(2u, renderer->getProteinInstanceInfos().size());
}

TEST_F(MolecularLoaderMoleculeRendererGLTest, RefusedUploadLeavesTheRendererAsItWas)
{
    loader->uploadData(renderer.get(), false);
    // With one rotation short, the upload is refused and the renderer keeps the first upload's
    // single model and two instances.
    loader->proteinInstanceRotations.pop_back();
    MessageCapture messages;
    loader->uploadData(renderer.get(), false);
    EXPECT_TRUE(messages.contains("Buffers are not consistent!"));
    EXPECT_EQ(1, renderer->loadedModelCount);
    EXPECT_EQ(2u, renderer->getProteinInstanceInfos().size());
    // The cast picks the overload that takes a molecule renderer, so a null one is reported rather
    // than uploaded to.
    loader->uploadData(static_cast<MoleculeRenderer*>(nullptr), false);
    EXPECT_TRUE(messages.contains("Molecular data are not uploaded: no molecule renderer"));
}

} // namespace
