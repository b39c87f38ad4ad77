// Molecule renderer resources and model instances: the registered frame buffers and programs,
// the constructor's defaults, the manual frame buffer across resizes and the model-instance
// lists following the scene graph.
#include "MoleculeRendererFixture.h"

#include "scene/Group.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QOpenGLShaderProgram>
#include <gtest/gtest.h>

namespace {

class MoleculeRendererGLTest : public MoleculeRendererFixture
{
protected:
    // The texture is bound to GL_TEXTURE_2D to read level 0's internal format, then the binding is
    // set to 0. Any texture bound before the call is not restored.
    GLint internalFormatOf(unsigned int texture)
    {
        GLint format = 0;
        functions.glBindTexture(GL_TEXTURE_2D, texture);
        functions.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        functions.glBindTexture(GL_TEXTURE_2D, 0);
        return format;
    }

    // The query returns the texture name bound at the given colour attachment of the manual frame
    // buffer, so this expects a texture, not a renderbuffer. The frame buffer binding ends at 0.
    GLint manualAttachmentFormat(GLenum attachment)
    {
        GLint texture = 0;
        functions.glBindFramebuffer(GL_FRAMEBUFFER, renderer->getManualFramebuffer());
        functions.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
        functions.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return internalFormatOf(unsigned(texture));
    }

    // Probes framebuffer names 1 to 1999 one by one and counts those that glIsFramebuffer accepts.
    // Names above 1999 go unseen. Comparing two counts shows whether a step left extra frame
    // buffers alive.
    int framebufferNamesInUse()
    {
        int count = 0;
        for (GLuint name = 1; name < 2000; ++name)
            count += functions.glIsFramebuffer(name) ? 1 : 0;
        return count;
    }
};

TEST_F(MoleculeRendererGLTest, RegistersTheIntermediateFramebuffersWithTheirAttachments)
{
    // Each entry is a frame buffer name and the number of colour attachments it must carry. All of
    // them are registered on the core by the time the fixture has built the renderer.
    const std::pair<const char*, int> expected[] = {
        {"proteinsSSAObuffer", 1},       {"proteinsSSAObuffer2", 1},          {"ssaoBufferBlurred", 1},
        {"ssaoBuffer2Blurred", 1},       {"molecules_withSSAO", 1},           {"ssaoBlurInterstep", 1},
        {"molecules_withContours", 1},   {"molecules_withSSAO-alpha", 1},     {"molecules_withContours-alpha", 1},
        {"savedLastClickFrame", 2},      {"secondaryParts", 6},               {"secondaryParts-alpha", 6},
        {"secondaryParts-styled", 2},    {"multiscale-contours-regions", 2},  {"molecules-copy", 2},
        {"withGhostedParts", 1},         {"withContouredParts", 1},           {"onlyContours", 2},
        {"withSecondaryParts", 2},       {"withSecondaryParts-alpha", 2},     {"multiscale-contours", 3}};
    for (const auto& [name, attachments] : expected) {
        SCOPED_TRACE(name);
        QOpenGLFramebufferObject* framebuffer = core->fbo(name);
        ASSERT_NE(nullptr, framebuffer);
        // Every intermediate frame buffer has the fixture's view size, 320 x 180.
        EXPECT_EQ(QSize(width, height), framebuffer->size());
        const QVector<GLuint> textures = framebuffer->textures();
        ASSERT_EQ(attachments, textures.size());
        // Attachment 0 is always 8-bit colour. Every later attachment must be 32-bit float, so ids
        // and values outside 0 to 1 survive.
        EXPECT_EQ(GL_RGBA8, internalFormatOf(textures[0]));
        for (int index = 1; index < textures.size(); ++index)
            EXPECT_EQ(GL_RGBA32F, internalFormatOf(textures[index])) << "attachment " << index;
    }
}

TEST_F(MoleculeRendererGLTest, RegistersFourLinkedPrograms)
{
    // The four programs are fetched from the core by name. Each must exist and be linked, not
    // merely compiled.
    for (const char* name : {"simple-ghosting", "linear-combiner", "prepare-contour-regions",
                             "debug-molecules-fbo-copy"}) {
        SCOPED_TRACE(name);
        QOpenGLShaderProgram* program = core->shader(name);
        ASSERT_NE(nullptr, program);
        EXPECT_TRUE(program->isLinked());
    }
}

// Reads every default straight after construction, before any resize, render or setting. Some
// members, such as mFadeCurrentAlpha, are read directly rather than through getters.
TEST_F(MoleculeRendererGLTest, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ(DontRender, renderer->getStyle());
    EXPECT_FLOAT_EQ(1.0f, renderer->mFadeCurrentAlpha);
    EXPECT_FLOAT_EQ(0.0f, renderer->mCutPlaneCurrentPerc);
    EXPECT_TRUE(renderer->fadingIsFinished());
    EXPECT_FALSE(renderer->getNewDrawcall());
    EXPECT_FALSE(renderer->getComputeOcclusionCulling());
    EXPECT_FALSE(renderer->getUseOcclusionCulling());
    EXPECT_FALSE(renderer->getCopyAllMoleculesToFbo());
    EXPECT_TRUE(renderer->getEnableSSAO());
    EXPECT_TRUE(renderer->getEnableContours());
    EXPECT_TRUE(renderer->getEnableSecondaryParts());
    EXPECT_TRUE(renderer->getEnableTransparency());
    EXPECT_EQ(nullptr, renderer->getWidget());
    EXPECT_EQ(0u, renderer->getManualFramebuffer());
    EXPECT_FLOAT_EQ(0.0f, renderer->getBoundingBoxSize());
    EXPECT_EQ(QVector3D(), renderer->getOrbitingAnchor());
    EXPECT_EQ("moleculerenderer", renderer->getName());
    EXPECT_NE(nullptr, renderer->getProteinRenderer());
    EXPECT_NE(nullptr, renderer->getLipidRenderer());
    EXPECT_NE(nullptr, renderer->getFiberRenderer());
}

TEST_F(MoleculeRendererGLTest, ResizeTwiceLeavesOneManualFramebufferWithThirtyTwoBitIds)
{
    // The first resize creates the manual frame buffer. The count taken after it is the baseline
    // for the second resize.
    renderer->resizeGL(64, 32);
    EXPECT_NO_GL_ERROR("first resize");
    const int inUseAfterFirst = framebufferNamesInUse();
    renderer->resizeGL(80, 40);
    EXPECT_NO_GL_ERROR("second resize");
    // An equal count after resizing to 80 x 40 shows the second resize left no additional frame
    // buffer names in use.
    EXPECT_EQ(inUseAfterFirst, framebufferNamesInUse());

    ASSERT_NE(0u, renderer->getManualFramebuffer());
    functions.glBindFramebuffer(GL_FRAMEBUFFER, renderer->getManualFramebuffer());
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), functions.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    functions.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Attachments 3, 4 and 5 store instance, atom and global ids as 32-bit signed integers.
    // Attachment 2 is a 16-bit float RGB texture.
    EXPECT_EQ(GL_R32I, manualAttachmentFormat(GL_COLOR_ATTACHMENT3)) << "instance ids";
    EXPECT_EQ(GL_R32I, manualAttachmentFormat(GL_COLOR_ATTACHMENT4)) << "atom ids";
    EXPECT_EQ(GL_R32I, manualAttachmentFormat(GL_COLOR_ATTACHMENT5)) << "global ids";
    EXPECT_EQ(GL_RGB16F, manualAttachmentFormat(GL_COLOR_ATTACHMENT2));
    EXPECT_NE(0u, renderer->getDepthTexture());
    GLint depthWidth = 0;
    functions.glBindTexture(GL_TEXTURE_2D, renderer->getDepthTexture());
    functions.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &depthWidth);
    functions.glBindTexture(GL_TEXTURE_2D, 0);
    // The depth texture is 80 wide, the width of the latest resize, not the first one at 64.
    EXPECT_EQ(80, depthWidth);
}

class MoleculeRendererInstancesGLTest : public MoleculeRendererGLTest
{
protected:
    // Three models are inserted under the root. Model i sits at x = i with a scale of (i + 2, 1,
    // 1), so their x scales are 2, 3 and 4, and idOf(i) gives each one's global id.
    void SetUp() override
    {
        MoleculeRendererGLTest::SetUp();
        graph = std::make_unique<SceneGraph>(core.get());
        graph->setScaleFactor(1.0f);
        renderer->setSceneGraph(graph.get());
        for (int index = 0; index < 3; ++index) {
            models.push_back(std::make_unique<MolecularModel>("model", QVector3D(float(index), 0, 0), QQuaternion(),
                                                              QVector3D(float(index + 2), 1, 1)));
            graph->insert(models.back().get(), graph->getRoot());
        }
    }

    void TearDown() override
    {
        // The renderer is released before the models and the scene graph it was given with
        // setSceneGraph.
        renderer.reset();
        models.clear();
        graph.reset();
        MoleculeRendererGLTest::TearDown();
    }

    int idOf(int model) const { return int(models[size_t(model)]->getGlobalID()); }

    // Reads GL_BUFFER_SIZE of a shader storage buffer in bytes. A buffer that was never given
    // storage reports 0.
    GLint bufferSize(unsigned int buffer)
    {
        GLint size = 0;
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        functions.glGetBufferParameteriv(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &size);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return size;
    }

    std::unique_ptr<SceneGraph> graph;
    std::vector<std::unique_ptr<MolecularModel>> models;
};

TEST_F(MoleculeRendererInstancesGLTest, IndicesFollowRegistrationAndADuplicateIdKeepsBothEntries)
{
    QMatrix4x4 given;
    given.translate(5, 6, 7);
    // The returned index is the position in the renderer's lists in order of registration.
    // Registering model 0 a second time adds a third entry, index 2, instead of being refused.
    EXPECT_EQ(0, renderer->addModelInstance(idOf(0), given));
    EXPECT_EQ(1, renderer->addModelInstance(idOf(1), QMatrix4x4()));
    EXPECT_EQ(2, renderer->addModelInstance(idOf(0), QMatrix4x4()));
    EXPECT_EQ(3u, renderer->getModelMatrices().size());
    // Each entry's scale is the x scale of its model: 2 for model 0 (entries 0 and 2) and 3 for
    // model 1.
    EXPECT_EQ((std::vector<float>{2, 3, 2}), renderer->getModelScales());
    EXPECT_EQ(given, renderer->getModelMatrices()[0]) << "the matrix is kept as given";

    // Running the update twice must change neither the number of entries nor the outcome checked
    // below.
    renderer->updateObjectTransforms();
    renderer->updateObjectTransforms();
    ASSERT_EQ(3u, renderer->getModelMatrices().size());
    // The duplicate id maps to its later index; the earlier entry keeps what it had.
    EXPECT_EQ(given, renderer->getModelMatrices()[0]);
    // Entry 2, the later registration of model 0, takes the model's transformation matrix times
    // the graph's scene scale.
    EXPECT_EQ(models[0]->getTransformationMatrix() * graph->getSceneScale(), renderer->getModelMatrices()[2]);
}

TEST_F(MoleculeRendererInstancesGLTest, TransformsAndScalesFollowTheSceneGraph)
{
    renderer->addModelInstance(idOf(0), QMatrix4x4());
    renderer->addModelInstance(idOf(1), QMatrix4x4());
    // finishedLoading comes after both registrations and before the changes. The update afterwards
    // must still pick up the new scale and position.
    renderer->finishedLoading();
    models[1]->setScale(QVector3D(7, 1, 1));
    models[1]->setPosition(QVector3D(0, 3, 0));
    renderer->updateObjectTransforms();

    // The expected matrix is the translation (0, 3, 0), then the scale (7, 1, 1), then a uniform
    // factor of 10. That factor is the scene scale this setup must yield for the test to pass.
    QMatrix4x4 expected;
    expected.translate(0, 3, 0);
    expected.scale(7, 1, 1);
    expected.scale(10.0f);
    EXPECT_TRUE(qFuzzyCompare(expected, renderer->getModelMatrices()[1])) << "element world matrix x scene scale";
    EXPECT_EQ((std::vector<float>{2, 7}), renderer->getModelScales());

    std::vector<float> uploaded(2);
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, renderer->getModelScalesGPUBuffer());
    // Eight bytes are read back, the two floats for the two registered instances. They must match
    // the scales held on the CPU.
    functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 8, uploaded.data());
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    EXPECT_EQ((std::vector<float>{2, 7}), uploaded);
    // Two 4 x 4 float matrices take 2 x 16 x 4 = 128 bytes.
    EXPECT_EQ(2 * 64, bufferSize(renderer->getModelMatricesGPUBuffer()));
}

TEST_F(MoleculeRendererInstancesGLTest, NothingRegisteredUploadsNothing)
{
    renderer->finishedLoading();
    // With nothing registered, finishedLoading leaves both storage buffers at size 0.
    EXPECT_EQ(0, bufferSize(renderer->getModelMatricesGPUBuffer()));
    EXPECT_EQ(0, bufferSize(renderer->getModelScalesGPUBuffer()));
}

TEST_F(MoleculeRendererInstancesGLTest, UnknownElementIsLoggedAndNotRegistered)
{
    MessageCapture capture;
    // 987654 names no element in the scene graph. Registration returns -1, adds no entry and
    // writes one log line.
    EXPECT_EQ(-1, renderer->addModelInstance(987654, QMatrix4x4()));
    EXPECT_TRUE(renderer->getModelMatrices().empty());
    EXPECT_TRUE(capture.contains("MoleculeRenderer: no scene element 987654 to register as a model instance"));
}

} // namespace
