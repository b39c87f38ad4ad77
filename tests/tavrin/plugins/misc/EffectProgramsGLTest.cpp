// The passes whose programs the effects object registers itself: each program links, and each
// pass draws its picture into a 4 x 1 float target: the three-layer and the two-layer
// compositions, the outline compose, the one-pass occlusion, depth outlines, depth of field and
// fog.
#include "EffectsGLFixture.h"
#include "support/GLTestContext.h"
#include "support/QtPrinters.h"

#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <gtest/gtest.h>
#include <string>

namespace {

// Every target and texture in these tests is one row of four pixels.
const int size = 4;

// Formats a pixel for failure messages.
std::string str(const QVector4D& v)
{
    return "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ", "
           + std::to_string(v.w()) + ")";
}

class EffectProgramsGLTest : public EffectsGLFixture
{
protected:
    void SetUp() override
    {
        EffectsGLFixture::SetUp();
        core->resizeGL(size, 1);
        // The viewport must match the 4 x 1 targets so each fragment covers exactly one texel.
        core->gl43()->glViewport(0, 0, size, 1);
        // An empty texture the composition passes receive as their depth copy; recording it in
        // textures lets the fixture delete it.
        core->gl43()->glGenTextures(1, &depthCopy);
        textures.push_back(depthCopy);
    }

    // Runs a pass that draws into whatever frame buffer is bound, over a cleared float target.
    template <typename Pass>
    QVector<QVector4D> drawInto(const QVector4D& clear, Pass pass)
    {
        // A second drawInto in the same test reuses the "bound" target instead of registering it
        // again.
        QOpenGLFramebufferObject* target = core->fbo("bound") ? core->fbo("bound") : floatTarget("bound");
        QOpenGLFunctions_4_3_Core* gl = core->gl43();
        target->bind();
        gl->glViewport(0, 0, size, 1);
        // Draws go to attachment 0, the one read() returns below.
        gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
        gl->glClearColor(clear.x(), clear.y(), clear.z(), clear.w());
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // The pass draws into whatever frame buffer is bound, which is the target bound above.
        pass();
        target->release();
        EXPECT_NO_GL_ERROR("pass");
        return read(target);
    }

    unsigned int depthCopy = 0;
};

TEST_F(EffectProgramsGLTest, EveryProgramTheEffectsRegisterLinks)
{
    // Apart from contours-only, none of these names is among the programs the fixture registers.
    for (const char* name : {"protein-contours-integer-id-texture", "contours-only-single-color", "contours-only",
                             "ssao", "contours", "contours-compose", "depth-composition-two-fbos", "dof", "fog",
                             "depth-composition-three-layers"}) {
        SCOPED_TRACE(name);
        QOpenGLShaderProgram* program = core->shader(name);
        ASSERT_NE(nullptr, program);
        EXPECT_TRUE(program->isLinked());
    }
}

TEST_F(EffectProgramsGLTest, ThreeLayerCompositionShowsTheNearestDrawnLayer)
{
    // The extra attachment counts make the indices used below exist: final's ids are read from
    // attachment 1, molecules' ids are written to attachment 5.
    floatTarget("final", 2);
    floatTarget("molecules", 5);
    floatTarget("modeling", 1);
    floatTarget("selections", 4);
    const QVector4D red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), none(-1, -1, -1, 0);
    // Pixel 0: molecules only; 1: modeling in front of molecules; 2: selections in front of both;
    // 3: nothing drawn. Molecule ids and types (y) in attachment 5, overlay ids in 1 and 4.
    fillRow("molecules", 0, {red, red, red, QVector4D(0, 0, 0, 0)});
    fillRow("molecules", 5, {QVector4D(7, 0, 0, 1), QVector4D(7, 0, 0, 1), QVector4D(7, 0, 0, 1), none});
    fillRow("modeling", 0, {QVector4D(0, 0, 0, 0), green, green, QVector4D(0, 0, 0, 0)});
    fillRow("modeling", 1, {none, QVector4D(3, 0, 0, 1), QVector4D(3, 0, 0, 1), none});
    fillRow("selections", 0, {QVector4D(0, 0, 0, 0), QVector4D(0, 0, 0, 0), blue, QVector4D(0, 0, 0, 0)});
    fillRow("selections", 4, {none, none, QVector4D(9, 0, 0, 1), none});
    // The molecule, modeling and selection layers get depths 0.5, 0.4 and 0.3 in turn, so at pixel
    // 2 the selection is the nearest of the three drawn layers.
    unsigned int depths[] = {uniformTexture(size, 1, QVector4D(0.5f, 0, 0, 1)),
                             uniformTexture(size, 1, QVector4D(0.4f, 0, 0, 1)),
                             uniformTexture(size, 1, QVector4D(0.3f, 0, 0, 1))};
    const QVector4D background(0.1f, 0.2f, 0.3f, 1);
    effects->combineResults("final", core->fbo("molecules"), core->fbo("modeling"), core->fbo("selections"), depthCopy,
                            background, depths, 1.0f);
    EXPECT_NO_GL_ERROR("three-layer composition");
    const QVector<QVector4D> colour = read(core->fbo("final"));
    EXPECT_TRUE(nearColor(colour[0], red)) << str(colour[0]);
    EXPECT_TRUE(nearColor(colour[1], green)) << str(colour[1]);
    EXPECT_TRUE(nearColor(colour[2], blue)) << str(colour[2]);
    EXPECT_TRUE(nearColor(colour[3], background)) << str(colour[3]);
    // Attachment 1 of the result holds the id of the nearest drawn layer, and -1 where nothing was
    // drawn.
    const QVector<QVector4D> ids = read(core->fbo("final"), 1);
    EXPECT_EQ(7.0f, ids[0].x());
    EXPECT_EQ(3.0f, ids[1].x());
    EXPECT_EQ(9.0f, ids[2].x());
    EXPECT_EQ(-1.0f, ids[3].x());
}

TEST_F(EffectProgramsGLTest, TwoLayerCompositionShowsTheNearerLayerAndBlendsTerritories)
{
    floatTarget("final", 3);
    floatTarget("territories", 4);
    floatTarget("domains", 4);
    floatTarget("domain-depth");
    const QVector4D none(-1, -1, -1, 0);
    // Pixel 0: territory only; 1: domain in front of a territory; 2: domain only; 3: nothing.
    fillRow("territories", 1, {QVector4D(1, 0, 0, 1), QVector4D(1, 0, 0, 1), QVector4D(0, 0, 0, 0), QVector4D()});
    fillRow("territories", 4, {QVector4D(1, 0, 0, 1), QVector4D(1, 0, 0, 1), none, none});
    fillRow("domains", 1, {QVector4D(), QVector4D(0, 1, 0, 1), QVector4D(0, 1, 0, 1), QVector4D()});
    fillRow("domains", 4, {none, QVector4D(2, 0, 0, 1), QVector4D(2, 0, 0, 1), none});
    // Territories are at depth 0.6 and domains at 0.4, so the domain is in front at pixel 1; the
    // third entry is 0.
    unsigned int depths[] = {uniformTexture(size, 1, QVector4D(0.6f, 0, 0, 1)),
                             uniformTexture(size, 1, QVector4D(0.4f, 0, 0, 1)), 0};
    effects->combineTerritoriesAndTads("final", core->fbo("territories"), core->fbo("domains"),
                                       core->fbo("domain-depth"), depthCopy, QVector4D(0, 0, 0, 1), depths, 0.25f);
    EXPECT_NO_GL_ERROR("two-layer composition");
    const QVector<QVector4D> colour = read(core->fbo("final"));
    EXPECT_TRUE(nearColor(colour[0], QVector4D(1, 0, 0, 1))) << str(colour[0]);
    // This is 0.75 of the territory red plus 0.25 of the domain green, a split matching the 0.25
    // passed last.
    EXPECT_TRUE(nearColor(colour[1], QVector4D(0.75f, 0.25f, 0, 1))) << str(colour[1]);
    EXPECT_TRUE(nearColor(colour[2], QVector4D(0, 1, 0, 1))) << str(colour[2]);
    EXPECT_TRUE(nearColor(colour[3], QVector4D(0, 0, 0, 1))) << str(colour[3]);
}

TEST_F(EffectProgramsGLTest, OutlineComposeLaysTheOutlineWhereItsIdsAre)
{
    floatTarget("composed");
    // Grey image in pixels 0 and 1, transparent in 2 and 3; the outline is white at alpha 0.8; ids
    // exist only in pixels 0 and 2.
    const unsigned int image = floatTexture(size, 1, {QVector4D(0.5f, 0.5f, 0.5f, 1), QVector4D(0.5f, 0.5f, 0.5f, 1),
                                                      QVector4D(0, 0, 0, 0), QVector4D(0, 0, 0, 0)});
    const unsigned int outline = uniformTexture(size, 1, QVector4D(1, 1, 1, 0.8f));
    const unsigned int ids = floatTexture(size, 1, {QVector4D(0, 0, 0, 1), QVector4D(-1, -1, -1, 0),
                                                    QVector4D(0, 0, 0, 1), QVector4D(-1, -1, -1, 0)});
    const QVector4D background(0.2f, 0.2f, 0.2f, 1);
    effects->proteinContourCompose(image, outline, ids, background, "composed");
    const QVector<QVector4D> out = read(core->fbo("composed"));
    // Where an id exists the outline covers by its alpha: pixel 0 is 0.5 × 0.2 + 1 × 0.8 = 0.9,
    // and pixel 2, with the background 0.2 behind a transparent image, is 0.2 × 0.2 + 0.8 = 0.84.
    EXPECT_TRUE(nearColor(out[0], QVector4D(0.9f, 0.9f, 0.9f, 1))) << str(out[0]);
    EXPECT_TRUE(nearColor(out[1], QVector4D(0.5f, 0.5f, 0.5f, 1))) << str(out[1]);
    EXPECT_TRUE(nearColor(out[2], QVector4D(0.84f, 0.84f, 0.84f, 1))) << str(out[2]);
    EXPECT_TRUE(nearColor(out[3], background)) << str(out[3]);
}

TEST_F(EffectProgramsGLTest, OnePassOcclusionLeavesAFlatImageAndDarkensBehindAStep)
{
    const QVector4D colour(0.2f, 0.4f, 0.6f, 1);
    const unsigned int image = uniformTexture(size, 1, colour);
    const unsigned int flat = uniformTexture(size, 1, QVector4D(0.5f, 0, 0, 1));
    // A flat depth has no neighbour in front, so every pixel keeps its colour.
    QVector<QVector4D> out = drawInto(QVector4D(0, 0, 0, 0), [&] { effects->ssao(flat, image, 1.0f, 1.0f, 1.0f); });
    for (const QVector4D& pixel : out)
        EXPECT_TRUE(nearColor(pixel, colour)) << str(pixel);
    // The depth steps from 0.2 to 0.8 between pixels 1 and 2.
    const unsigned int step = floatTexture(size, 1, {QVector4D(0.2f, 0, 0, 1), QVector4D(0.2f, 0, 0, 1),
                                                     QVector4D(0.8f, 0, 0, 1), QVector4D(0.8f, 0, 0, 1)});
    out = drawInto(QVector4D(0, 0, 0, 0), [&] { effects->ssao(step, image, 1.0f, 1.0f, 1.0f); });
    EXPECT_TRUE(nearColor(out[1], colour)) << "the near side is not occluded " << str(out[1]);
    EXPECT_LT(out[2].z(), colour.z() - 0.01f) << "the far side next to the step is";
}

TEST_F(EffectProgramsGLTest, DepthOutlinesDarkenWhereTheDepthJumps)
{
    const unsigned int image = uniformTexture(size, 1, QVector4D(1, 1, 1, 1));
    const unsigned int step = floatTexture(size, 1, {QVector4D(0.2f, 0, 0, 1), QVector4D(0.2f, 0, 0, 1),
                                                     QVector4D(0.8f, 0, 0, 1), QVector4D(0.8f, 0, 0, 1)});
    const QVector<QVector4D> out =
        drawInto(QVector4D(0, 0, 0, 0), [&] { effects->contours(image, step, 0, 1.0f, 1.0f); });
    EXPECT_TRUE(nearColor(out[0], QVector4D(1, 1, 1, 1))) << str(out[0]);
    EXPECT_TRUE(nearColor(out[1], QVector4D(0, 0, 0, 1))) << str(out[1]);
    EXPECT_TRUE(nearColor(out[2], QVector4D(0, 0, 0, 1))) << str(out[2]);
    EXPECT_TRUE(nearColor(out[3], QVector4D(1, 1, 1, 1))) << str(out[3]);
}

TEST_F(EffectProgramsGLTest, DepthOfFieldKeepsTheFocusSharp)
{
    const std::vector<QVector4D> stripes = {QVector4D(1, 0, 0, 1), QVector4D(0, 1, 0, 1), QVector4D(1, 0, 0, 1),
                                            QVector4D(0, 1, 0, 1)};
    const unsigned int image = floatTexture(size, 1, stripes);
    const unsigned int depth = uniformTexture(size, 1, QVector4D(0.5f, 0, 0, 1));
    // The focus 0.5 equals every depth, so the stripes come through unchanged; with focus 0, red
    // from pixels 0 and 2 reaches green pixel 1.
    QVector<QVector4D> out = drawInto(QVector4D(0, 0, 0, 0), [&] { effects->dof(image, depth, 0.5f, 0.1f, 2.0f); });
    for (int x = 0; x < size; ++x)
        EXPECT_TRUE(nearColor(out[x], stripes[size_t(x)])) << "in focus " << str(out[x]);
    out = drawInto(QVector4D(0, 0, 0, 0), [&] { effects->dof(image, depth, 0.0f, 0.1f, 2.0f); });
    EXPECT_GT(out[1].x(), 0.1f) << "out of focus: the neighbours' colour mixes in " << str(out[1]);
}

TEST_F(EffectProgramsGLTest, FogThickensWithDepth)
{
    const unsigned int depth = floatTexture(size, 1, {QVector4D(0, 0, 0, 1), QVector4D(0.5f, 0, 0, 1),
                                                      QVector4D(1, 0, 0, 1), QVector4D(2, 0, 0, 1)});
    const QVector<QVector4D> out =
        drawInto(QVector4D(0, 0, 0, 1), [&] { effects->fog(depth, depth, false, 0.0f, 1.0f, 1.0f); });
    // The pass leaves blending on for the passes after it; this test's neighbours expect it off.
    core->gl43()->glDisable(GL_BLEND);
    // White fog blended over black by its opacity (the float target keeps alpha unclamped).
    const float expected[] = {0.0f, 0.5f, 1.0f, 1.0f};
    // Depth 2 still gives 1, not 2; only rgb is compared, with alpha forced to 1, within 0.01.
    for (int x = 0; x < size; ++x)
        EXPECT_TRUE(nearColor(QVector4D(out[x].toVector3D(), 1), QVector4D(QVector3D(1, 1, 1) * expected[x], 1), 0.01f))
            << str(out[x]);
}

} // namespace
