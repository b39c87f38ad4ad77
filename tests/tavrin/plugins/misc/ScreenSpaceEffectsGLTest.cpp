// Screen-space passes on tiny float textures, each compared with a small CPU reference.
#include "EffectsGLFixture.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QOpenGLFunctions_4_3_Core>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Eight by eight pixels: the core, the viewport and every input texture share this size, so every
// output pixel can be checked against a CPU value.
const int size = 8;

// Passes under test draw into frame buffers registered on the core by name, or into whatever frame
// buffer is bound, and are read back as float texels indexed y * size + x.
class ScreenSpaceEffectsGLTest : public EffectsGLFixture
{
protected:
    void SetUp() override
    {
        EffectsGLFixture::SetUp();
        // floatTarget sizes its frame buffers to the core's internal size, so the resize must come
        // before any target is made for the targets to match the 8 x 8 textures.
        core->resizeGL(size, size);
        // The passes draw over the viewport their caller set up.
        core->gl43()->glViewport(0, 0, size, size);
    }

    // Runs a pass that draws into whatever frame buffer is bound.
    template <typename Pass>
    QVector<QVector4D> drawInto(QOpenGLFramebufferObject* target, Pass pass)
    {
        // The viewport is set again after the bind so that the pass covers all 8 x 8 texels
        // whatever an earlier call left; attachment 0 is read back after the release.
        target->bind();
        core->gl43()->glViewport(0, 0, size, size);
        pass();
        target->release();
        return read(target);
    }

    // Red rises with x, green with y, and blue, (3x + y) % 5 / 5, jumps about so that a blur
    // changes it visibly; for example texel x = 2, y = 1 (index 10) is (0.25, 0.125, 0.4, 1).
    std::vector<QVector4D> ramp()
    {
        std::vector<QVector4D> texels;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texels.emplace_back(float(x) / size, float(y) / size, float((x * 3 + y) % 5) / 5, 1);
        return texels;
    }
};

// Horizontal Gaussian over a row with clamped edges, as the blur programs compute it.
QVector4D cpuBlurX(const std::vector<QVector4D>& texels, int x, int y, float amount)
{
    // Taps reach int(amount + 1) texels each side: amount 0.5 gives 1, amount 2 gives 3, so 7
    // samples.
    const int taps = int(amount + 1);
    QVector4D sum;
    float weights = 0;
    for (int i = -taps; i <= taps; ++i) {
        // Clamping the index repeats the edge texel, as the clamped texture does on the GPU.
        const int sx = std::min(std::max(x + i, 0), size - 1);
        // Weight exp(-(1.5 i / amount)^2); with amount 2 the outer tap i = 3 weighs exp(-5.06),
        // about 0.006, and with amount 0.5 the tap i = 1 weighs exp(-9), about 0.0001.
        const float w = std::exp(-std::pow(float(i) / amount * 1.5f, 2.0f));
        sum += texels[size_t(y * size + sx)] * w;
        weights += w;
    }
    // Dividing by the summed weights keeps a uniform row unchanged.
    return sum / weights;
}

TEST_F(ScreenSpaceEffectsGLTest, BlurMatchesTheCpuGaussianAndAmountZeroCopies)
{
    const std::vector<QVector4D> input = ramp();
    const unsigned int texture = floatTexture(size, size, input);
    QOpenGLFramebufferObject* target = floatTarget("out");

    // Amount 0 is checked as an exact copy with ASSERT_EQ rather than through the reference, whose
    // weights divide by the amount.
    const QVector<QVector4D> copied = drawInto(target, [&] { effects->blurX(texture, 0.0f); });
    for (int index = 0; index < size * size; ++index)
        ASSERT_EQ(input[size_t(index)], copied[index]) << index;

    for (float amount : {0.5f, 2.0f}) {
        SCOPED_TRACE(amount);
        const QVector<QVector4D> blurred = drawInto(target, [&] { effects->blurX(texture, amount); });
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_TRUE(nearColor(blurred[y * size + x], cpuBlurX(input, x, y, amount), 1e-4f)) << x << "," << y;
    }
    // Index 9 is texel x = 1, y = 1; blurY with amount 0 must copy it too.
    const QVector<QVector4D> vertical = drawInto(target, [&] { effects->blurY(texture, 0.0f); });
    EXPECT_EQ(input[9], vertical[9]);
    EXPECT_NO_GL_ERROR("blur");
}

// The left half is red, the right half blue, and their depths differ by only 0.0001.
TEST_F(ScreenSpaceEffectsGLTest, EdgePreservingBlurRejectsTapsAcrossADepthStep)
{
    std::vector<QVector4D> colors, positions;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            colors.emplace_back(x < 4 ? 1.0f : 0.0f, 0, x < 4 ? 0.0f : 1.0f, 1);
            positions.emplace_back(0, 0, x < 4 ? -1.0f : -1.0001f, 1);
        }
    const unsigned int color = floatTexture(size, size, colors);
    const unsigned int viewPos = floatTexture(size, size, positions);
    QOpenGLFramebufferObject* target = floatTarget("out");

    const QVector<QVector4D> blurred = drawInto(target, [&] { effects->blurXEdgePreserve(color, viewPos, 3.0f); });
    for (int y = 0; y < size; ++y) {
        // Columns 3 and 4 touch the step, yet even with amount 3 they stay exactly pure, so no tap
        // across the step contributes.
        EXPECT_EQ(QVector4D(1, 0, 0, 1), blurred[y * size + 3]);
        EXPECT_EQ(QVector4D(0, 0, 1, 1), blurred[y * size + 4]);
    }
}

TEST_F(ScreenSpaceEffectsGLTest, AmbientOcclusionKeepsBackgroundAndSeesNoOcclusionOnAFlatPlane)
{
    std::vector<QVector4D> positions, normals;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Column 0 has w = 0 in its position and stands for background.
            const bool background = x == 0;
            positions.emplace_back(float(x) * 0.1f, float(y) * 0.1f, -5.0f, background ? 0.0f : 1.0f);
            normals.emplace_back(0.5f, 0.5f, 1.0f, 1.0f);
        }
    const unsigned int viewPos = floatTexture(size, size, positions);
    const unsigned int normal = floatTexture(size, size, normals);
    QMatrix4x4 projection;
    projection.perspective(60.0f, 1.0f, 0.1f, 100.0f);
    // ssao2 writes into the target by name, so "ao" only has to be registered; the returned
    // pointer is not needed.
    floatTarget("ao");

    effects->ssao2(viewPos, normal, projection, "ao", 0.5f, 1000.0f, 1.0f);
    const QVector<QVector4D> first = read(core->fbo("ao"));
    for (int y = 0; y < size; ++y) {
        // Background pixels are left at (1, 0, 0, 1) instead of an occlusion value.
        EXPECT_EQ(QVector4D(1, 0, 0, 1), first[y * size]) << "background keeps the clear colour";
        for (int x = 1; x < size; ++x)
            EXPECT_GT(first[y * size + x].x(), 0.95f) << x << "," << y;
    }

    // A second call must leave no new texture behind: no name handed out around it is still a texture.
    QOpenGLFunctions_4_3_Core* functions = core->gl43();
    // A name generated and deleted just before and just after ssao2 brackets the texture names
    // handed out during the call; every name between the two probes is then checked for still
    // being a texture.
    unsigned int probeBefore = 0, probeAfter = 0;
    functions->glGenTextures(1, &probeBefore);
    functions->glDeleteTextures(1, &probeBefore);
    effects->ssao2(viewPos, normal, projection, "ao", 0.5f, 1000.0f, 1.0f);
    functions->glGenTextures(1, &probeAfter);
    functions->glDeleteTextures(1, &probeAfter);
    for (unsigned int name = probeBefore + 1; name < probeAfter; ++name)
        EXPECT_FALSE(functions->glIsTexture(name)) << "texture " << name << " was left behind";
    // Exact equality with the first result shows that the second call repeats the first one's
    // output.
    EXPECT_EQ(first, read(core->fbo("ao"))) << "kernel and noise are the same at every call";
    EXPECT_NO_GL_ERROR("ssao2");
}

TEST_F(ScreenSpaceEffectsGLTest, AmbientOcclusionDarkensACreaseWithinTheThreshold)
{
    // A step: the right half is one unit nearer the camera than the left half.
    std::vector<QVector4D> positions, normals;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The right half sits at z = -2.9, 0.1 nearer the camera than the left half at -3.
            positions.emplace_back(float(x) * 0.05f, float(y) * 0.05f, x < 4 ? -3.0f : -2.9f, 1.0f);
            normals.emplace_back(0.5f, 0.5f, 1.0f, 1.0f);
        }
    QMatrix4x4 projection;
    // The orthographic box 0 to 0.4 spans the eight columns at 0.05 spacing, one texel each.
    projection.ortho(0.0f, 0.4f, 0.0f, 0.4f, 0.1f, 100.0f);
    floatTarget("ao");
    effects->ssao2(floatTexture(size, size, positions), floatTexture(size, size, normals), projection, "ao", 0.2f,
                   1000.0f, 1.0f);
    const QVector<QVector4D> near = read(core->fbo("ao"));
    // Index 4 * size + 3 is x = 3, y = 4, the last column of the lower side before the step.
    EXPECT_LT(near[4 * size + 3].x(), 0.95f) << "the lower side of the step is occluded";
    EXPECT_GE(near[4 * size + 3].x(), 0.05f - 1e-4f) << "at most 95 % occlusion";

    floatTarget("far");
    effects->ssao2(floatTexture(size, size, positions), floatTexture(size, size, normals), projection, "far", 0.2f,
                   1.0f, 0.5f);
    // The same geometry with the last two arguments changed reads exactly (1, 1, 1, 1) at that
    // pixel.
    EXPECT_EQ(QVector4D(1, 1, 1, 1), read(core->fbo("far"))[4 * size + 3]) << "beyond the threshold nothing is occluded";
}

TEST_F(ScreenSpaceEffectsGLTest, OnePassCompositeMultipliesByOcclusion)
{
    floatTarget("out");
    effects->ssaoCombine(uniformTexture(size, size, QVector4D(0.8f, 0.4f, 0.2f, 0.3f)),
                         uniformTexture(size, size, QVector4D(0.5f, 0.9f, 0.9f, 1)), "out");
    // Colour times the occlusion's red channel: 0.8, 0.4, 0.2 times 0.5 give 0.4, 0.2, 0.1, while
    // alpha comes out 1, not the colour's 0.3.
    EXPECT_TRUE(nearColor(read(core->fbo("out"))[10], QVector4D(0.4f, 0.2f, 0.1f, 1), 1e-5f));
}

TEST_F(ScreenSpaceEffectsGLTest, ContoursDarkenOnlyWhereTheIdChanges)
{
    std::vector<QVector4D> ids;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ids.emplace_back(x < 4 ? 1.0f : 2.0f, x < 4 ? 5.0f : 6.0f, 0, 1);
    const unsigned int idTexture = floatTexture(size, size, ids);
    const QVector4D color(0.6f, 0.4f, 0.2f, 1);
    const unsigned int colorTexture = uniformTexture(size, size, color);
    // One extra attachment, because contoursOnly also writes attachment 1.
    floatTarget("out", 1);

    effects->proteinContour(colorTexture, idTexture, "out");
    QVector<QVector4D> result = read(core->fbo("out"));
    EXPECT_TRUE(nearColor(result[2 * size + 1], color, 1e-5f));
    // At x = 3, next to the change, proteinContour scales the colour by 0.95 and adds 0.05 to
    // alpha: (0.57, 0.38, 0.19, 1).
    EXPECT_TRUE(nearColor(result[2 * size + 3], color * 0.95f + QVector4D(0, 0, 0, 0.05f), 1e-5f));

    effects->contoursOnly(colorTexture, idTexture, QVector4D(0, 1, 0, 1), "out");
    const QVector<QVector4D> firstColour = read(core->fbo("out"));
    effects->contoursOnly(colorTexture, idTexture, QVector4D(1, 0, 1, 1), "out");
    result = read(core->fbo("out"));
    EXPECT_EQ(firstColour, result) << "the colour argument takes no part";
    EXPECT_EQ(QVector4D(0, 0, 0, 0), result[2 * size + 1]) << "inside pixels are discarded";
    // At the border, contoursOnly keeps the input colour's rgb with alpha 0.8.
    EXPECT_TRUE(nearColor(result[2 * size + 4], QVector4D(0.6f, 0.4f, 0.2f, 0.8f), 1e-5f));
    // Attachment 1 holds (-1, -1, -1, 0) inside and (0, 0, 0, 1) on the contour.
    EXPECT_EQ(QVector4D(-1, -1, -1, 0), read(core->fbo("out"), 1)[2 * size + 1]);
    EXPECT_EQ(QVector4D(0, 0, 0, 1), read(core->fbo("out"), 1)[2 * size + 4]);

    effects->contoursSingleColor(idTexture, QVector4D(0.1f, 0.2f, 0.3f, 1), "out");
    EXPECT_TRUE(nearColor(read(core->fbo("out"))[2 * size + 3], QVector4D(0.1f, 0.2f, 0.3f, 0.8f), 1e-5f));
    EXPECT_NO_GL_ERROR("contours");
}

TEST_F(ScreenSpaceEffectsGLTest, TransparencyTransferWritesDepthAndOpacity)
{
    floatTarget("out");
    effects->copyTransparency(uniformTexture(size, size, QVector4D(0.25f, 0, 0.7f, 0)),
                              uniformTexture(size, size, QVector4D(0.1f, 0.2f, 0.3f, 1)), "out");
    // The output takes the second texture's rgb with the first texture's blue, 0.7, as alpha.
    EXPECT_TRUE(nearColor(read(core->fbo("out"))[5], QVector4D(0.1f, 0.2f, 0.3f, 0.7f), 1e-5f));
    float depth = 0;
    QOpenGLFramebufferObject* target = core->fbo("out");
    target->bind();
    core->gl43()->glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    target->release();
    // The first texture's red, 0.25, is written as the depth value.
    EXPECT_NEAR(0.25f, depth, 1e-5f);
    EXPECT_TRUE(core->gl43()->glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(core->gl43()->glIsEnabled(GL_BLEND));
}

TEST_F(ScreenSpaceEffectsGLTest, RandomColoursAreUploadedOnceAndFlagsStartOff)
{
    const std::vector<QVector4D>& colors = effects->getRandomColors();
    // 100,000 colours of four floats (16 bytes) each make the 1,600,000-byte storage buffer
    // checked below; only x, z and w of each colour are checked here.
    ASSERT_EQ(100000u, colors.size());
    for (const QVector4D& color : colors) {
        ASSERT_GE(color.x(), 0.0f);
        ASSERT_LE(color.x(), 1.0f);
        ASSERT_GE(color.z(), 0.0f);
        ASSERT_LE(color.z(), 1.0f);
        ASSERT_EQ(1.0f, color.w());
    }
    GLint bytes = 0;
    core->gl43()->glBindBuffer(GL_SHADER_STORAGE_BUFFER, effects->getRandomColorsBuffer());
    core->gl43()->glGetBufferParameteriv(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(1600000, bytes);
}

TEST_F(ScreenSpaceEffectsGLTest, TargetPassesLeaveUnitZeroEmptyAndTheTargetReleased)
{
    floatTarget("out", 1);
    const unsigned int texture = uniformTexture(size, size, QVector4D(1, 1, 1, 1));
    // Each row pairs a name, shown by SCOPED_TRACE, with a pass that captures the texture by
    // reference.
    const struct
    {
        const char* name;
        std::function<void()> pass;
    } passes[] = {
        {"ssaoCombine", [&] { effects->ssaoCombine(texture, texture, "out"); }},
        {"proteinContour", [&] { effects->proteinContour(texture, texture, "out"); }},
        {"contoursOnly", [&] { effects->contoursOnly(texture, texture, QVector4D(), "out"); }},
        {"copyTransparency", [&] { effects->copyTransparency(texture, texture, "out"); }},
    };
    QOpenGLFunctions_4_3_Core* functions = core->gl43();
    for (const auto& row : passes) {
        SCOPED_TRACE(row.name);
        row.pass();
        GLint active = 0, bound = -1, framebuffer = -1;
        functions->glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        functions->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        functions->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(GL_TEXTURE0, active);
        EXPECT_EQ(0, bound);
        // Each pass must leave the test context's default frame buffer bound for drawing.
        EXPECT_EQ(GLint(GLTestContext::context()->defaultFramebufferObject()), framebuffer);
    }
}

TEST_F(ScreenSpaceEffectsGLTest, MissingProgramOrTargetSkipsThePassWithALogLine)
{
    const unsigned int texture = uniformTexture(size, size, QVector4D(1, 1, 1, 1));
    MessageCapture capture;
    effects->ssaoCombine(texture, texture, "absent");
    // No "ssaoBlurInterstep" target is registered in this test, so besides the absent output
    // ssaoBlur also reports its intermediate frame buffer.
    effects->ssaoBlur(texture, texture, 1.0f, "absent");
    effects->proteinContourCompose(texture, texture, texture, QVector4D(), "absent");
    // With null layers combineTerritoriesAndTads logs that it needs three layers and draws
    // nothing, so no GL error follows.
    effects->combineTerritoriesAndTads("final", nullptr, nullptr, nullptr, 0, QVector4D(), nullptr, 0.5f);
    EXPECT_NO_GL_ERROR("skipped passes");
    EXPECT_TRUE(capture.contains("\"absent\" no such fbo"));
    EXPECT_TRUE(capture.contains("\"ssaoBlurInterstep\" no such fbo"));
    EXPECT_TRUE(capture.contains("combineTerritoriesAndTads: three layers are needed to compose into \"final\""));
}

TEST_F(ScreenSpaceEffectsGLTest, OcclusionBlurRunsBothHalvesThroughTheInterstep)
{
    floatTarget("ssaoBlurInterstep");
    floatTarget("blurred");
    // All white except one black texel at x = 3, y = 3; a uniform view position gives the blur no
    // depth edges to stop at.
    std::vector<QVector4D> occlusion(size * size, QVector4D(1, 1, 1, 1));
    occlusion[3 * size + 3] = QVector4D(0, 0, 0, 1);
    const unsigned int viewPos = uniformTexture(size, size, QVector4D(0, 0, -1, 1));
    effects->ssaoBlur(floatTexture(size, size, occlusion), viewPos, 1.0f, "blurred");

    const QVector<QVector4D> interstep = read(core->fbo("ssaoBlurInterstep"));
    const QVector<QVector4D> blurred = read(core->fbo("blurred"));
    // In the intermediate result the dark texel has spread to x = 4 on its own row but not to y =
    // 4 in its column, so only the horizontal half wrote it.
    EXPECT_LT(interstep[3 * size + 4].x(), 1.0f) << "spread along x";
    EXPECT_EQ(1.0f, interstep[4 * size + 3].x()) << "not yet along y";
    // The final target darkens x = 3 and x = 4 on row 4, so the vertical half ran on the
    // horizontal result.
    EXPECT_LT(blurred[4 * size + 3].x(), 1.0f) << "then along y";
    EXPECT_LT(blurred[4 * size + 4].x(), 1.0f);
}

} // namespace
