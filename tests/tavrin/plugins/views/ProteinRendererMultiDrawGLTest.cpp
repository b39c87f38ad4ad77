// Protein renderer multi-draw path and colour pass: the draw command table, per-instance levels
// and packed groups read back from the compute passes, the id image compared with the one of
// the default path, and colour-pass pixels compared with a CPU computation of the colouring.
#include "ProteinRendererFixture.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace {

struct DrawCommand
{
    GLuint count;
    GLuint instanceCount;
    GLuint first;
    GLuint baseInstance;
};

struct ComputedInstance
{
    GLuint lodLevel;
    GLint lodId;
    GLuint packedOffset;
};

// The molecule renderer's kind of target: float attachments 0 to 2, integer attachments 3 to 5
// and a depth texture, all at the fixture's size.
class MultiDrawTarget
{
public:
    explicit MultiDrawTarget(QOpenGLFunctions_4_3_Core& gl, int width, int height)
        : f(gl)
    {
        f.glGenFramebuffers(1, &framebuffer);
        f.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        f.glGenTextures(6, colours);
        for (int index = 0; index < 6; ++index) {
            f.glBindTexture(GL_TEXTURE_2D, colours[index]);
            f.glTexStorage2D(GL_TEXTURE_2D, 1, index < 3 ? GL_RGBA32F : GL_RGBA32I, width, height);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            f.glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + index), GL_TEXTURE_2D,
                                     colours[index], 0);
        }
        f.glGenTextures(1, &depth);
        f.glBindTexture(GL_TEXTURE_2D, depth);
        f.glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, width, height);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        complete = f.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        f.glBindTexture(GL_TEXTURE_2D, 0);
        f.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    ~MultiDrawTarget()
    {
        f.glDeleteFramebuffers(1, &framebuffer);
        f.glDeleteTextures(6, colours);
        f.glDeleteTextures(1, &depth);
    }

    std::vector<GLint> readIntegerRed(int attachment, int width, int height)
    {
        std::vector<GLint> texels(size_t(width) * height * 4);
        f.glBindTexture(GL_TEXTURE_2D, colours[attachment]);
        f.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA_INTEGER, GL_INT, texels.data());
        f.glBindTexture(GL_TEXTURE_2D, 0);
        std::vector<GLint> red;
        for (size_t texel = 0; texel < texels.size(); texel += 4)
            red.push_back(texels[texel]);
        return red;
    }

    QOpenGLFunctions_4_3_Core& f;
    GLuint framebuffer = 0;
    GLuint colours[6] = {};
    GLuint depth = 0;
    bool complete = false;
};

class ProteinRendererMultiDrawGLTest : public ProteinRendererFixture
{
protected:
    // Positions in Angstrom, as a loader leaves them: the model scale equals the molecular scaling.
    void SetUp() override
    {
        ProteinRendererFixture::SetUp();
        setModelScales({0.01f});
    }

    template <typename Record>
    std::vector<Record> readBinding(GLuint binding, size_t count)
    {
        GLint buffer = 0;
        functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, binding, &buffer);
        std::vector<Record> records(count);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(buffer));
        functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(count * sizeof(Record)), records.data());
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return records;
    }

    // After prepareProteinDrawCall the compute bindings are still in place.
    std::vector<DrawCommand> readCommands(size_t count) { return readBinding<DrawCommand>(4, count); }
    std::vector<ComputedInstance> readComputed(size_t count) { return readBinding<ComputedInstance>(12, count); }
    std::vector<GLint> readPacked(size_t count) { return readBinding<GLint>(13, count); }

    std::vector<GLuint> instanceCounts(const std::vector<DrawCommand>& commands)
    {
        std::vector<GLuint> counts;
        for (const DrawCommand& command : commands)
            counts.push_back(command.instanceCount);
        return counts;
    }

    // Two types (10 and 20 atoms) with proxies of 5, 3 and 1 and of 6, 4 and 2 spheres.
    void addTwoTypesWithThreeLevels()
    {
        addType(atomsInRow(10), {atomsInRow(5), atomsInRow(3), atomsInRow(1)}, 1.0f);
        addType(atomsInRow(20), {atomsInRow(6), atomsInRow(4), atomsInRow(2)}, 1.0f);
        renderer->setNumLodLevels(3);
    }
};

TEST_F(ProteinRendererMultiDrawGLTest, CommandTableForTwoTypesAndThreeLevels)
{
    addTwoTypesWithThreeLevels();
    addInstance(QVector3D(0, 0, -10), 1);
    addInstance(QVector3D(0, 0, -12), 0);
    renderer->copyDataToGPU();
    renderer->prepareProteinDrawCall(false);
    EXPECT_NO_GL_ERROR("preparing the draw call");

    const std::vector<DrawCommand> commands = readCommands(8);
    EXPECT_EQ((std::vector<GLuint>{1, 1, 0, 0, 0, 0, 0, 0}), instanceCounts(commands));
    const GLuint expectedCounts[] = {10, 20, 5, 3, 1, 6, 4, 2};
    const GLuint expectedFirsts[] = {0, 10, 0, 5, 8, 9, 15, 19};
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(expectedCounts[c], commands[size_t(c)].count);
        EXPECT_EQ(expectedFirsts[c], commands[size_t(c)].first);
    }
    // The two groups of one instance take places 0 and 1 in either order.
    EXPECT_EQ(1u, commands[0].baseInstance + commands[1].baseInstance);
    const std::vector<GLint> packed = readPacked(2);
    EXPECT_EQ(1, packed[commands[0].baseInstance]);
    EXPECT_EQ(0, packed[commands[1].baseInstance]);

    const std::vector<ComputedInstance> computed = readComputed(2);
    EXPECT_EQ(0u, computed[0].lodLevel);
    EXPECT_EQ(1, computed[0].lodId);
    EXPECT_EQ(0, computed[1].lodId);
}

// The transparent sphere counts at binding 14: a type's command reads its count at its own index,
// a proxy command at its index less the number of types.
TEST_F(ProteinRendererMultiDrawGLTest, ProxyCommandsReadTransparentCountsAtTheirIndexLessTheTypeCount)
{
    addTwoTypesWithThreeLevels();
    addInstance(QVector3D(0, 0, -10), 0);
    renderer->copyDataToGPU();
    renderer->prepareProteinDrawCall(false);
    GLint countsBuffer = 0;
    functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 14, &countsBuffer);
    ASSERT_NE(0, countsBuffer);
    const GLint transparentCounts[] = {1, 2, 3, 4, 5, 6, 7, 8};
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(countsBuffer));
    functions.glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof(transparentCounts), transparentCounts);
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);

    // Sphere counts 10, 20 | 5, 3, 1, 6, 4, 2; transparent counts read at 0, 1 | 0, 1, 2, 3, 4, 5,
    // each at most the command's sphere count.
    const GLuint transparent[] = {1, 2, 1, 2, 1, 4, 4, 2};
    const GLuint sphereCounts[] = {10, 20, 5, 3, 1, 6, 4, 2};
    const GLuint sphereFirsts[] = {0, 10, 0, 5, 8, 9, 15, 19};
    renderer->prepareProteinDrawCall(false);
    const std::vector<DrawCommand> opaque = readCommands(8);
    renderer->prepareProteinDrawCall(true);
    const std::vector<DrawCommand> transparentPart = readCommands(8);
    EXPECT_NO_GL_ERROR("preparing the draw calls");
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(sphereCounts[c] - transparent[c], opaque[size_t(c)].count);
        EXPECT_EQ(sphereFirsts[c], opaque[size_t(c)].first);
        EXPECT_EQ(transparent[c], transparentPart[size_t(c)].count);
        EXPECT_EQ(sphereFirsts[c] + sphereCounts[c] - transparent[c], transparentPart[size_t(c)].first);
    }
}

TEST_F(ProteinRendererMultiDrawGLTest, LevelsFollowDistanceAndSkipBadTypesAndCulledInstances)
{
    addTwoTypesWithThreeLevels();
    // Model scale 0.01: depths 0.1, 0.3, 5 and 15 in scene units.
    addInstance(QVector3D(0, 0, -10), 0);
    addInstance(QVector3D(0, 0, -30), 1);
    addInstance(QVector3D(0, 0, -500), 0);
    addInstance(QVector3D(0, 0, -1500), 1);
    addInstance(QVector3D(0, 0, -30), 2);
    addInstance(QVector3D(0, 0, -30), -1);
    addInstance(QVector3D(0, 0, 300), 0);
    addInstance(QVector3D(5000, 0, -30), 1);
    renderer->copyDataToGPU();
    renderer->prepareProteinDrawCall(false);

    const std::vector<ComputedInstance> computed = readComputed(8);
    const GLint expectedLodIds[] = {0, 2 + 3 + 0, 2 + 1, 2 + 3 + 2, -1, -1, -1, -1};
    const GLuint expectedLevels[] = {0, 1, 2, 3};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expectedLodIds[i], computed[size_t(i)].lodId);
        if (i < 4) {
            EXPECT_EQ(expectedLevels[i], computed[size_t(i)].lodLevel);
        }
    }
    EXPECT_EQ((std::vector<GLuint>{1, 0, 0, 1, 0, 1, 0, 1}), instanceCounts(readCommands(8)));

    renderer->disableLod();
    renderer->setManualLODLevel(2);
    renderer->prepareProteinDrawCall(false);
    EXPECT_EQ((std::vector<GLuint>{0, 0, 0, 2, 0, 0, 2, 0}), instanceCounts(readCommands(8)));
}

// Positions already in scene units (model scale 1, as in the modeling scene) stay where they are:
// the molecular scaling sizes the molecules only and pulls no instance towards the origin.
TEST_F(ProteinRendererMultiDrawGLTest, InstancesStandWhereTheModelScalePlacesThem)
{
    addTwoTypesWithThreeLevels();
    addInstance(QVector3D(0, 0, -0.3f), 0);
    addInstance(QVector3D(0, 0, -15), 1);
    for (const float modelScale : {1.0f, 0.01f}) {
        SCOPED_TRACE(modelScale);
        setModelScales({modelScale});
        renderer->copyDataToGPU();
        renderer->prepareProteinDrawCall(false);
        const std::vector<ComputedInstance> computed = readComputed(2);
        // Depths 0.3 and 15 in scene units, or 0.003 and 0.15.
        EXPECT_EQ(modelScale == 1.0f ? 1u : 0u, computed[0].lodLevel);
        EXPECT_EQ(modelScale == 1.0f ? 3u : 0u, computed[1].lodLevel);
    }
}

TEST_F(ProteinRendererMultiDrawGLTest, OcclusionFlagsDropInstancesWhenCullingIsOn)
{
    addType(atomsInRow(1), {}, 1.0f);
    addInstance(QVector3D(0, 0, -100), 0);
    addInstance(QVector3D(0, 0, -200), 0);
    renderer->copyDataToGPU();
    renderer->occlusionCulling = true;
    renderer->prepareProteinDrawCall(false);
    EXPECT_EQ(0u, readCommands(1)[0].instanceCount);
    renderer->occlusionCulling = false;
    renderer->prepareProteinDrawCall(false);
    EXPECT_EQ(2u, readCommands(1)[0].instanceCount);
    // All spheres are opaque: the transparent command draws none.
    renderer->prepareProteinDrawCall(true);
    EXPECT_EQ(0u, readCommands(1)[0].count);
}

// Flags set by an occlusion pass are per instance; they must not count as transparent spheres
// of the commands.
TEST_F(ProteinRendererMultiDrawGLTest, OcclusionFlagsDoNotShortenTheCommands)
{
    addType(atomsInRow(10), {atomsInRow(5)}, 1.0f);
    renderer->setNumLodLevels(1);
    // The occlusion pass places instances as the default path does, by the model scale.
    setModelScales({0.01f});
    for (int i = 0; i < 3; ++i)
        addInstance(QVector3D(0, 0, -100.0f * float(i + 1)), 0);
    renderer->copyDataToGPU();
    target()->bind();
    functions.glClear(GL_DEPTH_BUFFER_BIT);
    target()->release();
    renderer->renderProteinsOcclCull_Invisible("molecules");
    renderer->occlusionCulling = true;
    renderer->prepareProteinDrawCall(false);
    const std::vector<DrawCommand> commands = readCommands(2);
    EXPECT_EQ(10u, commands[0].count);
    EXPECT_EQ(5u, commands[1].count);
    EXPECT_EQ(3u, commands[0].instanceCount + commands[1].instanceCount);
}

TEST_F(ProteinRendererMultiDrawGLTest, PacksMoreInstancesThanOneGroupPerInstanceCouldDispatch)
{
    const int count = 70000;
    addType(atomsInRow(1), {}, 1.0f);
    addType(atomsInRow(1), {}, 1.0f);
    for (int i = 0; i < count; ++i)
        addInstance(QVector3D(0, 0, -100), float(i % 2));
    renderer->copyDataToGPU();
    renderer->prepareProteinDrawCall(false);
    EXPECT_NO_GL_ERROR("preparing the draw call");

    const std::vector<DrawCommand> commands = readCommands(2);
    EXPECT_EQ(GLuint(count / 2), commands[0].instanceCount);
    EXPECT_EQ(GLuint(count / 2), commands[1].instanceCount);
    std::vector<GLint> packed = readPacked(size_t(count));
    for (GLuint slot = 0; slot < GLuint(count / 2); ++slot)
        ASSERT_EQ(0, packed[commands[0].baseInstance + slot] % 2) << slot;
    std::sort(packed.begin(), packed.end());
    std::vector<GLint> everyInstance(static_cast<size_t>(count));
    std::iota(everyInstance.begin(), everyInstance.end(), 0);
    EXPECT_EQ(everyInstance, packed);
}

// With no scene scaling and model scale equal to the molecular scaling both paths place the
// instances alike; atoms of radius 2 and proxies without radius take the same sizes on both,
// and atoms on the x axis do not see the two paths' different reading of the rotation.
TEST_F(ProteinRendererMultiDrawGLTest, IdImageEqualsTheTessellatedPathsForAnUnscaledScene)
{
    const auto onXAxis = [](int count, float radius) {
        std::vector<QVector4D> spheres;
        for (int k = 0; k < count; ++k)
            spheres.emplace_back(6.0f * float(k - count / 2), 0.0f, 0.0f, radius);
        return spheres;
    };
    addType(onXAxis(5, 2), {onXAxis(3, 0), onXAxis(2, 0), onXAxis(1, 0)}, 15.0f);
    addType(onXAxis(3, 2), {onXAxis(2, 0), onXAxis(1, 0), onXAxis(1, 0)}, 15.0f);
    renderer->setNumLodLevels(3);
    setModelScales({0.01f});
    const QVector3D positions[] = {QVector3D(-20, 10, -25), QVector3D(10, -5, -40), QVector3D(60, 30, -120),
                                   QVector3D(-150, -60, -600), QVector3D(300, 200, -1500), QVector3D(0, 0, -2500)};
    for (int i = 0; i < 6; ++i)
        addInstance(positions[i], float(i % 2));
    renderer->copyDataToGPU();

    renderer->computeSphereBatches(0);
    renderer->renderProteins("molecules", false);
    MultiDrawTarget multiDraw(functions, width, height);
    ASSERT_TRUE(multiDraw.complete);
    renderer->renderProteinsNew(multiDraw.framebuffer);
    EXPECT_NO_GL_ERROR("multi-draw");

    const QVector<QVector4D> defaultPath = PixelReadback::readAttachment(target(), 3);
    const std::vector<GLint> drawn = multiDraw.readIntegerRed(3, width, height);
    ASSERT_EQ(size_t(defaultPath.size()), drawn.size());
    std::vector<int> seen;
    int differing = 0;
    for (size_t pixel = 0; pixel < drawn.size(); ++pixel) {
        differing += int(defaultPath[int(pixel)].x()) != drawn[pixel];
        if (drawn[pixel] >= 0 && std::find(seen.begin(), seen.end(), drawn[pixel]) == seen.end())
            seen.push_back(drawn[pixel]);
    }
    EXPECT_EQ(0, differing);
    EXPECT_EQ(6u, seen.size());
}

// An L of four atoms under a rotation about a skew axis, in both layouts of the rotation buffer:
// both paths draw every atom at the same place. The default path reads the stored vector v as
// the quaternion with scalar v.z and vector part (v.w, v.x, v.y); with the scene's layout that is
// the instance's rotation after a half turn about y, which the CPU check below pins down.
TEST_F(ProteinRendererMultiDrawGLTest, RotatedAsymmetricInstanceIsDrawnAlikeOnBothPaths)
{
    const std::vector<QVector4D> atoms = {{0, 0, 0, 2}, {6, 0, 0, 2}, {12, 0, 0, 2}, {0, 9, 0, 2}};
    // Without proxy levels every instance is drawn with its atoms.
    addType(atoms, {}, 15.0f);
    setModelScales({0.01f});
    const QVector3D position(0, 0, -30);
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(QVector3D(1, 2, 3).normalized(), 50.0f);
    renderer->addProteinInstance(QVector4D(position, 1.0f), rotation, QVector4D(0, 0, 0, 0));

    for (bool sceneLayout : {false, true}) {
        SCOPED_TRACE(sceneLayout ? "scene layout (scalar, x, -y, -z)" : "plain layout (x, y, z, scalar)");
        renderer->useImGuizmoCoordinateRotations(sceneLayout);
        renderer->copyDataToGPU();
        renderer->computeSphereBatches(0);
        renderer->renderProteins("molecules", false);
        MultiDrawTarget multiDraw(functions, width, height);
        ASSERT_TRUE(multiDraw.complete);
        renderer->renderProteinsNew(multiDraw.framebuffer);
        EXPECT_NO_GL_ERROR("both paths");

        const QVector<QVector4D> defaultPath = PixelReadback::readAttachment(target(), 4);
        const std::vector<GLint> drawn = multiDraw.readIntegerRed(4, width, height);
        ASSERT_EQ(size_t(defaultPath.size()), drawn.size());
        int covered = 0;
        int differing = 0;
        for (size_t pixel = 0; pixel < drawn.size(); ++pixel) {
            covered += drawn[pixel] >= 0;
            differing += int(defaultPath[int(pixel)].x()) != drawn[pixel];
        }
        EXPECT_GT(covered, 200);
        EXPECT_LE(differing, covered / 50) << "of " << covered << " covered pixels";

        if (sceneLayout) {
            const QQuaternion drawnRotation = rotation * QQuaternion(0, 0, 1, 0);
            for (int atom = 0; atom < int(atoms.size()); ++atom) {
                const QVector3D centre = position * 0.01f + 0.01f * drawnRotation.rotatedVector(atoms[atom].toVector3D());
                const QPoint pixel = projectToPixel(centre);
                const int index = pixel.y() * width + pixel.x();
                EXPECT_EQ(atom, int(defaultPath[index].x())) << "default path, atom " << atom;
                EXPECT_EQ(atom, drawn[size_t(index)]) << "multi-draw, atom " << atom;
            }
        }
    }
}

TEST_F(ProteinRendererMultiDrawGLTest, DebuggingOperationsShowTheFirstCommandAndCopyATexture)
{
    addType(atomsInRow(7), {}, 1.0f);
    addInstance(QVector3D(0, 0, -100), 0);
    renderer->copyDataToGPU();
    renderer->prepareProteinDrawCall(false);
    {
        MessageCapture capture;
        renderer->debugInspectDrawCommand();
        EXPECT_TRUE(capture.contains("first draw command count: 7"));
    }

    core->addShader("blit", "effects/fullscreenrect.vs", "effects/blit.fs");
    core->addFbo("final");
    // Green and alpha 1 in every texel.
    std::vector<float> texels(size_t(width) * height * 4, 0.0f);
    for (size_t component = 1; component < texels.size(); component += 2)
        texels[component] = 1.0f;
    GLuint texture = 0;
    functions.glGenTextures(1, &texture);
    functions.glBindTexture(GL_TEXTURE_2D, texture);
    functions.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    functions.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    renderer->debugCopyToFinal("final", texture);
    EXPECT_NO_GL_ERROR("copy to the final frame buffer");
    EXPECT_EQ(QVector4D(0, 1, 0, 1), PixelReadback::pixelAt(core->fbo("final"), 0, width / 2, height / 2));
    GLboolean depthWrites = GL_FALSE;
    functions.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    functions.glDeleteTextures(1, &texture);
}

TEST_F(ProteinRendererMultiDrawGLTest, EmptySceneDrawsNothing)
{
    MultiDrawTarget multiDraw(functions, width, height);
    renderer->renderProteinsNew(multiDraw.framebuffer);
    EXPECT_NO_GL_ERROR("multi-draw");
    const std::vector<GLint> ids = multiDraw.readIntegerRed(3, width, height);
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](GLint id) { return id == -1; }));
}

} // namespace
