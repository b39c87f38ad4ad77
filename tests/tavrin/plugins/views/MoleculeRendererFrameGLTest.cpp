// The molecular frame at 320 x 180 over synthetic lipid scenes: what reaches "molecules" with
// and without ambient occlusion, the outlined image, the styles for unselected molecules, the
// contours between instances, the cutting plane and passes whose resources are missing.
#include "MoleculeRendererFixture.h"

#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// 8-bit colour read back as float: half a step of tolerance and a little more.
bool nearByte(const QVector4D& actual, const QVector4D& expected)
{
    return PixelReadback::near(actual, expected, 1.5f / 255.0f);
}

class MoleculeRendererFrameGLTest : public MoleculeRendererFixture
{
protected:
    void renderFrame(bool transparency)
    {
        set("enableTransparency", transparency);
        renderer->render();
        EXPECT_NO_GL_ERROR("frame");
    }

    // Draws secondary instance 0 with the given global id over the left half of the view.
    void fillSecondaryParts(float globalId)
    {
        QOpenGLFramebufferObject* secondary = core->fbo("secondaryParts");
        secondary->bind();
        const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                  GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5};
        functions.glDrawBuffers(6, buffers);
        const GLfloat empty[] = {-1.0f, -1.0f, -1.0f, 0.0f};
        const GLfloat colour[] = {0.0f, 1.0f, 0.0f, 1.0f};
        const GLfloat instance[] = {0.0f, 0.0f, 0.0f, 1.0f};
        const GLfloat id[] = {globalId, 0.0f, 0.0f, 1.0f};
        for (int attachment = 0; attachment < 6; ++attachment)
            functions.glClearBufferfv(GL_COLOR, attachment, empty);
        functions.glEnable(GL_SCISSOR_TEST);
        functions.glScissor(0, 0, width / 2, height);
        functions.glClearBufferfv(GL_COLOR, 0, colour);
        functions.glClearBufferfv(GL_COLOR, 3, instance);
        functions.glClearBufferfv(GL_COLOR, 5, id);
        functions.glDisable(GL_SCISSOR_TEST);
        secondary->release();
    }

    float moleculeIdAt(int x) { return pixel("molecules", 5, QPoint(x, height / 2)).x(); }

    const QVector3D left{-12.0f, 0.0f, -50.0f};
    const QVector3D right{12.0f, 0.0f, -50.0f};
};

TEST_F(MoleculeRendererFrameGLTest, EmptySceneLeavesTheBackgroundInMolecules)
{
    for (bool transparency : {false, true}) {
        SCOPED_TRACE(transparency ? "transparency frame" : "default frame");
        renderFrame(transparency);
        for (const char* fbo : {"molecules_withSSAO", "molecules"}) {
            SCOPED_TRACE(fbo);
            for (QPoint at : {QPoint(0, 0), QPoint(width / 2, height / 2), QPoint(width - 1, height - 1)})
                EXPECT_TRUE(nearByte(pixel(fbo, 0, at), background)) << str(pixel(fbo, 0, at));
        }
        EXPECT_EQ(-1.0f, pixel("molecules", 5, QPoint(width / 2, height / 2)).x())
            << "the final frame keeps the frame's own global ids";
    }
}

TEST_F(MoleculeRendererFrameGLTest, WithoutAmbientOcclusionTheRendererOutputPassesThrough)
{
    addLipid(left, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    set("enableSSAO", false);
    for (bool transparency : {false, true}) {
        SCOPED_TRACE(transparency ? "transparency frame" : "default frame");
        renderFrame(transparency);
        const QPoint centre = pixelOf(left);
        EXPECT_EQ(QVector4D(0, 2, 0, 1), pixel("molecules", 3, centre)) << "lipid 0 drawn";
        EXPECT_TRUE(nearByte(pixel("molecules", 0, centre), QVector4D(1.0f, 0.1f, 0.1f, 1.0f)))
            << "the lipid renderer's own colour " << str(pixel("molecules", 0, centre));
        EXPECT_TRUE(nearByte(pixel("molecules", 0, QPoint(2, 2)), QVector4D(0, 0, 0, 0))) << "cleared, not shaded";
    }
}

TEST_F(MoleculeRendererFrameGLTest, DontRenderStyleGivesTheOutlinedImage)
{
    addLipid(left, blob());
    addLipid(right, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    renderFrame(false);
    EXPECT_EQ(read("molecules_withContours"), read("withSecondaryParts"));
    EXPECT_EQ(read("molecules_withContours"), read("molecules")) << "the final frame copies it into molecules";
}

TEST_F(MoleculeRendererFrameGLTest, GhostingWritesTheSecondaryIdsWhereSecondaryMoleculesAre)
{
    set("style", "ghosting");
    fillSecondaryParts(42.0f);
    renderFrame(false);
    EXPECT_EQ(42.0f, moleculeIdAt(10));
    EXPECT_EQ(42.0f, moleculeIdAt(width / 2 - 1));
    EXPECT_EQ(-1.0f, moleculeIdAt(width / 2)) << "no secondary molecule there";
}

TEST_F(MoleculeRendererFrameGLTest, ContoursWriteTheOutlineIdsBetweenRegions)
{
    unsigned int labels = 0;
    functions.glGenBuffers(1, &labels);
    core->copyArrayToBuffer(std::vector<QVector4D>{QVector4D(0, 0, 5, 0)}, labels, GL_SHADER_STORAGE_BUFFER,
                            GL_STATIC_READ);
    renderer->setLabelingInfoGPUBuffer(labels);
    set("style", "contours");
    fillSecondaryParts(42.0f);
    renderFrame(false);
    // Region 5 on the left meets no region on the right: both sides of the edge are outlined.
    EXPECT_EQ(0.0f, moleculeIdAt(width / 2 - 1));
    EXPECT_EQ(0.0f, moleculeIdAt(width / 2));
    EXPECT_EQ(-1.0f, moleculeIdAt(width / 4)) << "inside a region";
    EXPECT_EQ(-1.0f, moleculeIdAt(3 * width / 4));
    const QVector4D outline(0.8f + 0.2f * background.x(), 0.8f + 0.2f * background.y(),
                            0.8f + 0.2f * background.z(), 0.8f * 0.8f + 0.2f);
    EXPECT_TRUE(nearByte(pixel("withSecondaryParts", 0, QPoint(width / 2, height / 2)), outline))
        << "white outline at alpha 0.8 over the image "
        << str(pixel("withSecondaryParts", 0, QPoint(width / 2, height / 2)));
    functions.glDeleteBuffers(1, &labels);
}

TEST_F(MoleculeRendererFrameGLTest, DontRenderLeavesTheFrameIds)
{
    set("style", "Don't Render");
    fillSecondaryParts(42.0f);
    renderFrame(false);
    EXPECT_EQ(-1.0f, moleculeIdAt(10));
}

TEST_F(MoleculeRendererFrameGLTest, GhostingLaysUnselectedMoleculesOverTheBackground)
{
    set("style", "Ghosting");
    fillSecondaryParts(5.0f);
    renderFrame(false);
    // Nothing solid was drawn: 0.3 of the green secondary colour over 0.7 of the background.
    const QVector4D expected(0.7f * background.x(), 0.3f + 0.7f * background.y(), 0.7f * background.z(), 1.0f);
    EXPECT_TRUE(nearByte(pixel("withSecondaryParts", 0, QPoint(10, 10)), expected))
        << str(pixel("withSecondaryParts", 0, QPoint(10, 10)));
}

TEST_F(MoleculeRendererFrameGLTest, ContoursStyleWithoutLabellingBufferDrawsAndLogsNothingAmiss)
{
    set("style", "Contours");
    fillSecondaryParts(3.0f);
    MessageCapture capture;
    renderFrame(false);
    EXPECT_FALSE(capture.contains("skipped"));
    // Every secondary pixel belongs to instance 0 and to no region.
    EXPECT_EQ(QVector4D(0, -1, 0, 1), pixel("multiscale-contours-regions", 1, QPoint(20, 20)));
    EXPECT_EQ(QVector4D(-1, -1, -1, 1), pixel("multiscale-contours-regions", 1, QPoint(width - 20, 20)));
}

TEST_F(MoleculeRendererFrameGLTest, TwoInstancesShowMoleculePixelsWithDarkerContoursAtTheirBorders)
{
    addLipid(left, blob());
    addLipid(right, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    renderFrame(true);

    const QVector<QVector4D> ids = read("molecules", 3);
    const QVector<QVector4D> shaded = read("molecules_withSSAO");
    const QVector<QVector4D> final = read("molecules");
    int interior = 0;
    int border = 0;
    const int y = pixelOf(left).y();
    for (int x = 1; x + 1 < width; ++x) {
        SCOPED_TRACE(x);
        const int index = y * width + x;
        const float id = ids[index].x();
        const bool inside = ids[index - 1].x() == id && ids[index + 1].x() == id && ids[index - width].x() == id
                            && ids[index + width].x() == id;
        // The outline darkens both sides of an id change by 5 %.
        const QVector4D expected = inside ? shaded[index] : shaded[index] * 0.95f + QVector4D(0, 0, 0, 0.05f);
        EXPECT_TRUE(nearByte(final[index], expected)) << str(final[index]) << " " << str(expected);
        if (id < 0) {
            EXPECT_TRUE(nearByte(shaded[index], background));
            continue;
        }
        EXPECT_FALSE(nearByte(shaded[index], background)) << "molecule pixel";
        if (ids[index - 1].x() != id || ids[index + 1].x() != id)
            ++border;
        else if (inside)
            ++interior;
    }
    EXPECT_EQ(4, border) << "two edges of each of the two instances";
    EXPECT_GT(interior, 4);
}

TEST_F(MoleculeRendererFrameGLTest, InstancesSeenInTheLastFrameAreListed)
{
    addLipid(left, blob());
    addLipid(QVector3D(500, 0, -50), blob());
    addLipid(right, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    renderFrame(false);
    EXPECT_EQ((QSet<int>{0, 2}), renderer->getAllInstancesAppearInIDFrameBuffer());
}

TEST_F(MoleculeRendererFrameGLTest, CuttingPlaneRemovesTheHalfInFrontOfIt)
{
    addLipid(left, blob(), 1.0f);
    addLipid(right, blob(), 1.0f);
    renderer->getLipidRenderer()->copyDataToGPU();
    // Normal +x through the origin: the right lipid lies in front of the plane.
    renderer->resetCuttingPlane(QVector3D(0, 0, 0), QVector3D(1, 0, 0));
    renderer->getLipidRenderer()->setCuttingPlane(renderer->getCutPlane());
    renderFrame(false);
    EXPECT_EQ(QVector4D(0, 2, 0, 1), pixel("molecules", 3, pixelOf(left)));
    EXPECT_EQ(-1.0f, pixel("molecules", 3, pixelOf(right)).x());
    EXPECT_TRUE(nearByte(pixel("molecules", 0, pixelOf(right)), background));
    EXPECT_FALSE(nearByte(pixel("molecules", 0, pixelOf(left)), background));
}

TEST_F(MoleculeRendererFrameGLTest, MissingFrameBufferSkipsPassesWithALogLine)
{
    renderer->setFboKey("nowhere");
    MessageCapture capture;
    for (bool transparency : {false, true})
        renderFrame(transparency);
    EXPECT_TRUE(capture.contains("MoleculeRenderer: clearFrame skipped, frame buffer \"nowhere\" is missing"));
    EXPECT_TRUE(capture.contains("MoleculeRenderer: post-processing skipped, frame buffer \"nowhere\" is missing"));
    EXPECT_FALSE(renderer->processCommand(Command(nullptr, "render", "moleculerenderer", QMap<QString, QVariant>()))
                     .isValid());
}

TEST_F(MoleculeRendererFrameGLTest, MissingProgramsSkipTheirPassesWithALogLine)
{
    // A core whose shader root holds none of the renderer's programs.
    Tavrin bare(GLTestContext::context());
    bare.initializeGL();
    bare.setShaderPath(":/no-such-root");
    bare.resizeGL(width, height);
    bare.addFbo("molecules");
    for (int attachment = 1; attachment < 7; ++attachment)
        bare.addColorAttachment("molecules", GL_RGBA32F);
    MessageCapture capture;
    {
        MoleculeRenderer withoutPrograms(&bare);
        withoutPrograms.setFboKey("molecules");
        withoutPrograms.setStyle(Ghosting);
        withoutPrograms.render();
        EXPECT_NO_GL_ERROR("frame without programs or effects");
    }
    EXPECT_TRUE(capture.contains("MoleculeRenderer: ambient occlusion skipped, no source frame buffer or effects "
                                 "object"));
    EXPECT_TRUE(capture.contains("MoleculeRenderer: ghosting skipped, program \"simple-ghosting\" is missing"));
    EXPECT_TRUE(capture.contains("MoleculeRenderer: final frame skipped, program \"linear-combiner\" is missing"));
}

TEST_F(MoleculeRendererFrameGLTest, NewDrawcallBeforeTheFirstResizeIsSkipped)
{
    set("newDrawcall", true);
    MessageCapture capture;
    renderer->render();
    EXPECT_NO_GL_ERROR("new draw call without manual frame buffer");
    EXPECT_TRUE(capture.contains(
        "MoleculeRenderer: no manual frame buffer before the first resize; new draw call skipped"));
}

TEST_F(MoleculeRendererFrameGLTest, NewDrawcallFrameCopiesTheManualIdsWhenAsked)
{
    renderer->resizeGL(width, height);
    functions.glViewport(0, 0, width, height);
    set("newDrawcall", true);
    set("copyAllMoleculesToFbo", false);
    renderer->render();
    EXPECT_NO_GL_ERROR("new draw call frame");
    EXPECT_EQ(QVector4D(-1, -1, -1, 0), pixel("molecules", 3, QPoint(width / 2, height / 2))) << "not copied";

    set("copyAllMoleculesToFbo", true);
    renderer->render();
    EXPECT_NO_GL_ERROR("new draw call frame with the copy");
    // The protein pass cleared the manual ids to -1; the copy writes them as (id, 0, 0, 1).
    for (int attachment : {3, 4, 5})
        EXPECT_EQ(QVector4D(-1, 0, 0, 1), pixel("molecules", attachment, QPoint(width / 2, height / 2)))
            << "attachment " << attachment;
}

TEST_F(MoleculeRendererFrameGLTest, SavedFrameHoldsColourAndGlobalIds)
{
    addLipid(left, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    renderFrame(false);
    renderer->saveFrameAfterClick();
    EXPECT_NO_GL_ERROR("saving the frame");
    const QPoint centre = pixelOf(left);
    EXPECT_TRUE(nearByte(pixel("savedLastClickFrame", 0, centre), pixel("molecules", 0, centre)));
    EXPECT_EQ(pixel("molecules", 5, centre), pixel("savedLastClickFrame", 1, centre));
}

} // namespace
