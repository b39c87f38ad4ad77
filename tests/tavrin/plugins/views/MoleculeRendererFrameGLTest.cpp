// The molecular frame at 320 x 180 over synthetic lipid scenes: what reaches "molecules" with
// and without ambient occlusion, the outlined image, the contours between instances, the cutting
// plane and passes whose resources are missing. The styles for unselected molecules are tested on
// a scene with proteins in MoleculeRendererStylesGLTest.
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
    // The tolerance 1.5 / 255 (about 0.0059) is wider than one 8-bit step (about 0.0039) but
    // narrower than two (about 0.0078).
    return PixelReadback::near(actual, expected, 1.5f / 255.0f);
}

// Each test draws at most a few lipids through the fixture's renderer. It reads the result back by
// frame buffer name and attachment index, as colour, instance ids or global ids.
class MoleculeRendererFrameGLTest : public MoleculeRendererFixture
{
protected:
    // Setting "enableTransparency" before each render lets a single test body run the transparency
    // frame and the default frame in turn. Any GL error is reported under the label "frame".
    void renderFrame(bool transparency)
    {
        set("enableTransparency", transparency);
        renderer->render();
        EXPECT_NO_GL_ERROR("frame");
    }

    // The two lipid positions sit 24 units apart at the same height and depth on either side of
    // the view axis. Their images therefore share one row and occupy separate columns.
    const QVector3D left{-12.0f, 0.0f, -50.0f};
    const QVector3D right{12.0f, 0.0f, -50.0f};
};

TEST_F(MoleculeRendererFrameGLTest, EmptySceneLeavesTheBackgroundInMolecules)
{
    // The same empty-scene checks run once for the default frame and once for the transparency
    // frame, and SCOPED_TRACE names which one failed.
    for (bool transparency : {false, true}) {
        SCOPED_TRACE(transparency ? "transparency frame" : "default frame");
        renderFrame(transparency);
        for (const char* fbo : {"molecules_withSSAO", "molecules"}) {
            SCOPED_TRACE(fbo);
            // The three sample points are the first pixel, the centre and the last pixel of the
            // 320 x 180 view. Each must match the background in both the shaded buffer and the
            // final buffer.
            for (QPoint at : {QPoint(0, 0), QPoint(width / 2, height / 2), QPoint(width - 1, height - 1)})
                EXPECT_TRUE(nearByte(pixel(fbo, 0, at), background)) << str(pixel(fbo, 0, at));
        }
        // Attachment 5 of "molecules" is read as the global-id layer. An x of -1 there means no
        // molecule wrote an id.
        EXPECT_EQ(-1.0f, pixel("molecules", 5, QPoint(width / 2, height / 2)).x())
            << "the final frame keeps the frame's own global ids";
    }
}

TEST_F(MoleculeRendererFrameGLTest, WithoutAmbientOcclusionMoleculesAreShadedWithoutOcclusion)
{
    // Lipids are uploaded with copyDataToGPU after they are added and before any frame is drawn.
    // Every lipid test here keeps that order.
    addLipid(left, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    set("enableSSAO", false);
    for (bool transparency : {false, true}) {
        SCOPED_TRACE(transparency ? "transparency frame" : "default frame");
        renderFrame(transparency);
        const QPoint centre = pixelOf(left);
        // Attachment 3 is the instance-id layer, and 0 is the index of the only lipid added. Ids
        // are compared exactly, not with nearByte.
        EXPECT_EQ(QVector4D(0, 2, 0, 1), pixel("molecules", 3, centre)) << "lipid 0 drawn";
        // Lipids keep their renderer's colour through the shading; no occlusion darkens it.
        EXPECT_TRUE(nearByte(pixel("molecules", 0, centre), QVector4D(1.0f, 0.1f, 0.1f, 1.0f)))
            << str(pixel("molecules", 0, centre));
        // Pixel (2, 2) lies outside the lipid. It must still show the background, so shading
        // without occlusion adds nothing where no molecule was drawn.
        EXPECT_TRUE(nearByte(pixel("molecules", 0, QPoint(2, 2)), background)) << "shaded over the background";
    }
}

TEST_F(MoleculeRendererFrameGLTest, DontRenderStyleGivesTheOutlinedImage)
{
    addLipid(left, blob());
    addLipid(right, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    renderFrame(false);
    // No style is set, so the renderer keeps its default DontRender style. Whole buffers are
    // compared exactly: the secondary-parts composite adds nothing to the contoured image.
    EXPECT_EQ(read("molecules_withContours"), read("withSecondaryParts"));
    EXPECT_EQ(read("molecules_withContours"), read("molecules")) << "the final frame copies it into molecules";
}

TEST_F(MoleculeRendererFrameGLTest, TwoInstancesShowMoleculePixelsWithDarkerContoursAtTheirBorders)
{
    addLipid(left, blob());
    addLipid(right, blob());
    renderer->getLipidRenderer()->copyDataToGPU();
    renderFrame(true);

    // Three full read-backs are taken: the instance ids, the occlusion-shaded colour, and the
    // final colour after the outline.
    const QVector<QVector4D> ids = read("molecules", 3);
    const QVector<QVector4D> shaded = read("molecules_withSSAO");
    const QVector<QVector4D> final = read("molecules");
    int interior = 0;
    int border = 0;
    const int y = pixelOf(left).y();
    // The scan stops one pixel short of each side so that both horizontal neighbours exist. The
    // vertical neighbours at plus and minus one width are only valid because the lipids' row is
    // not the first or last.
    for (int x = 1; x + 1 < width; ++x) {
        SCOPED_TRACE(x);
        const int index = y * width + x;
        const float id = ids[index].x();
        const bool inside = ids[index - 1].x() == id && ids[index + 1].x() == id && ids[index - width].x() == id
                            && ids[index + width].x() == id;
        // The outline darkens both sides of an id change by 5 %.
        const QVector4D expected = inside ? shaded[index] : shaded[index] * 0.95f + QVector4D(0, 0, 0, 0.05f);
        EXPECT_TRUE(nearByte(final[index], expected)) << str(final[index]) << " " << str(expected);
        // Pixels with no instance (id below 0) must be the background in the shaded buffer. They
        // are left out of both counts.
        if (id < 0) {
            EXPECT_TRUE(nearByte(shaded[index], background));
            continue;
        }
        EXPECT_FALSE(nearByte(shaded[index], background)) << "molecule pixel";
        // A molecule pixel whose left or right neighbour has another id is a row edge, so each
        // separate blob adds two. Pixels that differ only from a vertical neighbour count as
        // neither edge nor interior.
        if (ids[index - 1].x() != id || ids[index + 1].x() != id)
            ++border;
        else if (inside)
            ++interior;
    }
    // Four edges hold only while the two blobs stay apart on this row. Touching blobs would share
    // an edge.
    EXPECT_EQ(4, border) << "two edges of each of the two instances";
    // More than four fully surrounded pixels shows that the instances are drawn wider than a thin
    // line.
    EXPECT_GT(interior, 4);
}

TEST_F(MoleculeRendererFrameGLTest, InstancesSeenInTheLastFrameAreListed)
{
    addLipid(left, blob());
    // The middle lipid sits far to the side at x 500 and never reaches the id buffer. Its index 1
    // is missing from the list, while indices 0 and 2 follow the order of registration.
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
    // The plane is reset on the molecule renderer first. It is then handed on to the lipid
    // renderer explicitly before the frame is drawn.
    renderer->getLipidRenderer()->setCuttingPlane(renderer->getCutPlane());
    renderFrame(false);
    // The left lipid survives the cut with its instance id and a colour that differs from the
    // background. The right one leaves id -1 and the background colour.
    EXPECT_EQ(QVector4D(0, 2, 0, 1), pixel("molecules", 3, pixelOf(left)));
    EXPECT_EQ(-1.0f, pixel("molecules", 3, pixelOf(right)).x());
    EXPECT_TRUE(nearByte(pixel("molecules", 0, pixelOf(right)), background));
    EXPECT_FALSE(nearByte(pixel("molecules", 0, pixelOf(left)), background));
}

TEST_F(MoleculeRendererFrameGLTest, MissingFrameBufferSkipsPassesWithALogLine)
{
    // "nowhere" names no registered frame buffer, so every pass that looks up the renderer's frame
    // buffer by this key finds nothing.
    renderer->setFboKey("nowhere");
    MessageCapture capture;
    // Both frame kinds are drawn under the same capture. Each expected log line must appear at
    // least once over the two frames.
    for (bool transparency : {false, true})
        renderFrame(transparency);
    EXPECT_TRUE(capture.contains("MoleculeRenderer: clearFrame skipped, frame buffer \"nowhere\" is missing"));
    EXPECT_TRUE(capture.contains("MoleculeRenderer: post-processing skipped, frame buffer \"nowhere\" is missing"));
    // A "render" command sent through processCommand, with a null first argument and no
    // parameters, must give a result whose isValid() is false.
    EXPECT_FALSE(renderer->processCommand(Command(nullptr, "render", "moleculerenderer", QMap<QString, QVariant>()))
                     .isValid());
}

// A separate Tavrin core is built here instead of the fixture's. Its shader root names a resource
// path with no programs, so every program lookup by name fails.
TEST_F(MoleculeRendererFrameGLTest, MissingProgramsSkipTheirPassesWithALogLine)
{
    // A core whose shader root holds none of the renderer's programs.
    Tavrin bare(GLTestContext::context());
    bare.initializeGL();
    bare.setShaderPath(":/no-such-root");
    bare.resizeGL(width, height);
    // The "molecules" frame buffer gets six more RGBA32F attachments, numbered 1 to 6. The passes
    // then find the attachment indices they use, even without their programs.
    bare.addFbo("molecules");
    for (int attachment = 1; attachment < 7; ++attachment)
        bare.addColorAttachment("molecules", GL_RGBA32F);
    MessageCapture capture;
    {
        // The inner block ends this renderer's lifetime while the capture is still recording.
        // Anything logged on destruction is caught as well.
        MoleculeRenderer withoutPrograms(&bare);
        withoutPrograms.setFboKey("molecules");
        // Choosing Ghosting makes the frame attempt the ghosting pass, so its missing-program line
        // can be checked.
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
    // resizeGL creates the manual frame buffer that the new draw call renders into. The viewport
    // is set to the full view to match.
    renderer->resizeGL(width, height);
    functions.glViewport(0, 0, width, height);
    set("newDrawcall", true);
    set("copyAllMoleculesToFbo", false);
    renderer->render();
    EXPECT_NO_GL_ERROR("new draw call frame");
    // Without the copy, the id attachment at the centre keeps (-1, -1, -1, 0), which is not what
    // the copy writes.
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
    // After a frame, saving copies the colour and the global ids into "savedLastClickFrame", whose
    // two attachments are checked next.
    renderer->saveFrameAfterClick();
    EXPECT_NO_GL_ERROR("saving the frame");
    const QPoint centre = pixelOf(left);
    // Colour is compared within 8-bit tolerance. The global id in "molecules" attachment 5 must
    // reappear unchanged in attachment 1 of the saved frame.
    EXPECT_TRUE(nearByte(pixel("savedLastClickFrame", 0, centre), pixel("molecules", 0, centre)));
    EXPECT_EQ(pixel("molecules", 5, centre), pixel("savedLastClickFrame", 1, centre));
}

} // namespace
