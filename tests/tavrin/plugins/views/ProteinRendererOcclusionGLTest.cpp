// Protein renderer occlusion culling and picking: flags of the occlusion pass against the depth
// of a drawn frame (also under model and scene scales), the culling pass skipping flagged
// instances, and instance ids read back from attachment 3 in window coordinates.
#include "ProteinRendererFixture.h"
#include "scene/SceneGraph.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

class ProteinRendererOcclusionGLTest : public ProteinRendererFixture
{
protected:
    // Flags of the last occlusion pass, from the buffer it left at binding 3.
    std::vector<int> readOcclusionFlags()
    {
        // Asks which buffer sits at indexed storage binding 3, so the helper depends on the
        // occlusion pass leaving its flag buffer bound there.
        GLint buffer = 0;
        functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 3, &buffer);
        // One entry per instance, prefilled with -1, which is neither of the flag values 0 and 1
        // the tests expect, so entries the read does not fill make the comparison fail.
        std::vector<int> flags(size_t(renderer->getInstancesCount()), -1);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(buffer));
        // Reads one int per instance from offset 0; the tests compare entry i with instance i, so
        // the flags are taken to be in instance order.
        functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(flags.size() * sizeof(int)), flags.data());
        // Only the generic binding point is reset; the indexed binding 3 queried above is left as
        // the occlusion pass set it.
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return flags;
    }

    // Runs the culling pass and returns the distinct instance indices (x of each batch) in
    // ascending order, because the map sorts and merges them; batches for instances 2, 0, 2 give
    // {0, 2}.
    std::vector<int> instancesWithBatches()
    {
        // Flag 0 is the same value drawFrame culls with, so this compares like with like.
        renderer->computeSphereBatches(0);
        std::map<int, int> seen;
        for (const QVector4D& batch : readBatches())
            seen[int(batch.x())] = 1;
        std::vector<int> instances;
        for (const auto& entry : seen)
            instances.push_back(entry.first);
        return instances;
    }

    // Culls and then draws the non-transparent pass into "molecules", giving the occlusion pass a
    // depth buffer to test against.
    void drawFrame()
    {
        renderer->computeSphereBatches(0);
        renderer->renderProteins("molecules", false);
    }

    void clearTarget()
    {
        target()->bind();
        // Colour -1, -1, -1, 0 is the background id the drawing tests expect in attachment 3; the
        // depth clear resets every pixel to the clear depth, so nothing can hide an instance.
        functions.glClearColor(-1, -1, -1, 0);
        functions.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target()->release();
    }

    // Writes id = 1000 * row + column (rows from the bottom) into attachment 3.
    void fillIdsByPosition()
    {
        // Four floats per pixel; only the red channel gets an id, the rest stay 0.
        std::vector<float> ids(size_t(width) * height * 4, 0.0f);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column)
                ids[(size_t(row) * width + size_t(column)) * 4] = float(1000 * row + column);
        }
        // Writes straight into the id texture of the current target, so picking is tested without
        // any drawing.
        functions.glBindTexture(GL_TEXTURE_2D, target()->textures().at(3));
        functions.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, ids.data());
        functions.glBindTexture(GL_TEXTURE_2D, 0);
    }
};

// One scale setup for the parameterised test; name becomes the test suffix.
struct ScaleCase
{
    const char* name;
    float modelScale;
    float sceneScaling;
};

// Lets gtest print a case by its name in failure messages instead of raw bytes.
void PrintTo(const ScaleCase& scales, std::ostream* stream)
{
    *stream << scales.name;
}

class ProteinRendererOcclusionScalesGLTest : public ProteinRendererOcclusionGLTest,
                                             public ::testing::WithParamInterface<ScaleCase>
{
};

// A large instance in front hides a small one behind it; a third stands beside both. Positions
// are given where they end up after the model scale and the scene scaling.
TEST_P(ProteinRendererOcclusionScalesGLTest, HiddenInstanceIsFlaggedAndSkipped)
{
    const ScaleCase& scales = GetParam();
    SceneGraph graph(core.get());
    // The scaling the graph derives is read back below instead of using sceneScaling directly, so
    // the layout holds whatever value the graph ends up with.
    graph.setScaleFactor(std::log10(scales.sceneScaling) / 3.0f);
    renderer->setSceneGraph(&graph);
    setModelScales({scales.modelScale});
    // Positions are divided by model scale times scene scaling so they land at the given view
    // positions; for modelHalfSceneTwice this divisor is 0.5 times the graph's scaling.
    const float positionScale = scales.modelScale * float(graph.getSceneScaling());
    // Type radii are multiplied by 0.01 and the scene scaling on the way to the screen; dividing
    // by this factor makes the final radii 0.5 and 0.05.
    const float radiusScale = 0.01f * float(graph.getSceneScaling());

    // Radius 0.5 at z = -2 covers, as seen from the camera, the 0.05 sphere at z = -4 straight
    // behind it, while the one at x = 3 lies outside that disc.
    const int large = addType({QVector4D(0, 0, 0, 0.5f / radiusScale)}, {}, 0.5f / radiusScale);
    const int small = addType({QVector4D(0, 0, 0, 0.05f / radiusScale)}, {}, 0.05f / radiusScale);
    addInstance(QVector3D(0, 0, -2) / positionScale, float(large));
    addInstance(QVector3D(0, 0, -4) / positionScale, float(small));
    addInstance(QVector3D(3, 0, -4) / positionScale, float(small));
    renderer->copyDataToGPU();

    // The depth of this frame contains only what was drawn, which is what the occlusion pass tests
    // the bounding spheres against.
    drawFrame();
    renderer->renderProteinsOcclCull_Invisible("molecules");
    EXPECT_NO_GL_ERROR("occlusion pass");
    // The hidden instance gets flag 0; the large one and the one beside it get 1.
    EXPECT_EQ((std::vector<int>{1, 0, 1}), readOcclusionFlags());

    // With occlusionCulling off the flags are ignored and all three instances get batches.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), instancesWithBatches());
    renderer->occlusionCulling = true;
    // Once enabled, the culling pass uses the flags left by the occlusion pass above and drops
    // instance 1.
    EXPECT_EQ((std::vector<int>{0, 2}), instancesWithBatches());
    // The graph is a local of this test; it is detached before it goes out of scope.
    renderer->setSceneGraph(nullptr);
}

// The last argument names each instantiated test after its ScaleCase, so a failure shows which
// scaling broke.
INSTANTIATE_TEST_SUITE_P(Scales, ProteinRendererOcclusionScalesGLTest,
                         ::testing::Values(ScaleCase{"unscaled", 1.0f, 1.0f}, ScaleCase{"sceneTwice", 1.0f, 2.0f},
                                           ScaleCase{"modelHalfSceneTwice", 0.5f, 2.0f},
                                           ScaleCase{"modelTwiceSceneTenth", 2.0f, 0.1f}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

TEST_F(ProteinRendererOcclusionGLTest, ClearedTargetFlagsEveryInstanceInView)
{
    const int type = addType({QVector4D(0, 0, 0, 5)}, {}, 5);
    addInstance(QVector3D(0, 0, -2), float(type));
    addInstance(QVector3D(0.5f, 0, -3), float(type));
    // At z = +5 this instance lies behind the camera, outside the view, so it is flagged 0 even
    // though nothing was drawn.
    addInstance(QVector3D(0, 0, 5), float(type));
    renderer->copyDataToGPU();
    // After the clear no depth can hide anything, so instance 1 is flagged 1 although instance 0
    // stands in front of it.
    clearTarget();
    renderer->renderProteinsOcclCull_Invisible("molecules");
    EXPECT_EQ((std::vector<int>{1, 1, 0}), readOcclusionFlags());
}

// The square of a bounding sphere that reaches past the near plane would be clipped away.
TEST_F(ProteinRendererOcclusionGLTest, InstanceAroundTheCameraStaysVisible)
{
    // The bounding sphere is much larger than its distance to the camera, so it encloses the eye
    // and crosses the near plane.
    const int type = addType({QVector4D(0, 0, 0, 50)}, {}, 50);
    addInstance(QVector3D(0, 0, -0.2f), float(type));
    renderer->copyDataToGPU();
    clearTarget();
    renderer->renderProteinsOcclCull_Invisible("molecules");
    // The instance must still come out as 1 rather than 0 from a square that was clipped away.
    EXPECT_EQ((std::vector<int>{1}), readOcclusionFlags());
}

TEST_F(ProteinRendererOcclusionGLTest, OcclusionPassLeavesTheTargetsPicture)
{
    const int type = addType({QVector4D(0, 0, 0, 10)}, {}, 10);
    addInstance(QVector3D(0, 0, -2), float(type));
    renderer->copyDataToGPU();
    drawFrame();
    // Snapshot of the id attachment and of the depth under the drawn sphere, compared after the
    // pass.
    const QVector<QVector4D> before = PixelReadback::readAttachment(target(), 3);
    const QPoint centre = projectToPixel(QVector3D(0, 0, -2));
    const float depthBefore = depthAt(target(), centre.x(), centre.y());
    renderer->renderProteinsOcclCull_Invisible("molecules");
    // The occlusion pass must leave ids and depth exactly as the drawing pass wrote them.
    EXPECT_EQ(before, PixelReadback::readAttachment(target(), 3));
    EXPECT_EQ(depthBefore, depthAt(target(), centre.x(), centre.y()));
    GLboolean depthWrites = GL_FALSE;
    functions.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // The depth state afterwards must be writes on and GL_LESS, so the pass does not leave its own
    // test settings behind.
    EXPECT_TRUE(depthWrites);
    GLint depthFunction = 0;
    functions.glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(GL_LESS, depthFunction);
    EXPECT_NO_GL_ERROR("occlusion pass");
}

TEST_F(ProteinRendererOcclusionGLTest, OcclusionBufferViewShowsFlagsAsCells)
{
    const int type = addType({QVector4D(0, 0, 0, 5)}, {}, 5);
    addInstance(QVector3D(0, 0, -2), float(type));
    addInstance(QVector3D(0, 0, 5), float(type));
    renderer->copyDataToGPU();
    // Flags come from a cleared target: instance 0 in view gets 1, instance 1 behind the camera
    // gets 0.
    clearTarget();
    renderer->renderProteinsOcclCull_Invisible("molecules");
    renderer->setShowOcclusionBuffer(true);
    drawFrame();
    renderer->renderOcclusionBufferOverlay("molecules");
    EXPECT_NO_GL_ERROR("drawing with the flag view");
    // One cell per instance along the bottom row: x = 1 lies in instance 0's cell (flag 1, green),
    // x = 3 in instance 1's (flag 0, red), and x = 5, past the last cell, stays transparent black.
    EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target(), 0, 1, 1), QVector4D(0, 1, 0, 1)));
    EXPECT_TRUE(PixelReadback::near(PixelReadback::pixelAt(target(), 0, 3, 0), QVector4D(1, 0, 0, 1)));
    EXPECT_EQ(QVector4D(0, 0, 0, 0), PixelReadback::pixelAt(target(), 0, 5, 0));
}

TEST_F(ProteinRendererOcclusionGLTest, PickingReadsTheRowCountedFromTheTop)
{
    // Picking reads from the frame buffer named by this key.
    renderer->setFboKey("molecules");
    fillIdsByPosition();
    struct Case
    {
        QPoint point;
        int expected;
    };
    // Points are window coordinates with y counted from the top, so (12, 30) reads texture row
    // height - 31 and gives 1000 * (height - 31) + 12; points outside the window give -1.
    const Case cases[] = {
        {QPoint(0, 0), 1000 * (height - 1)},
        {QPoint(width - 1, 0), 1000 * (height - 1) + width - 1},
        {QPoint(7, height - 1), 7},
        {QPoint(12, 30), 1000 * (height - 31) + 12},
        {QPoint(-1, 0), -1},
        {QPoint(0, -1), -1},
        {QPoint(width, 5), -1},
        {QPoint(5, height), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("point %1, %2").arg(c.point.x()).arg(c.point.y()).toStdString());
        EXPECT_EQ(c.expected, renderer->fetchInstanceId(c.point));
    }
    // The hovered id is read at the mouse position in the same window coordinates as
    // fetchInstanceId.
    renderer->setMousePosition(QPoint(12, 30));
    EXPECT_EQ(1000 * (height - 31) + 12, renderer->getHoveredInstanceId());

    // The rectangle from (10, 0) to (12, 2) covers columns 10 and 11 of the two top rows, so its
    // end is exclusive, and ids come row by row from the top.
    const int top = 1000 * (height - 1);
    EXPECT_EQ((std::vector<int>{top + 10, top + 11, top - 1000 + 10, top - 1000 + 11}),
              renderer->fetchHoveredInstanceIds(QPoint(10, 0), QPoint(12, 2)));
    // A rectangle reaching past the window is cut at its edge, leaving only the
    // bottom-left-of-texture... the pixel (width - 1, height - 1), whose id is width - 1.
    EXPECT_EQ((std::vector<int>{width - 1}),
              renderer->fetchHoveredInstanceIds(QPoint(width - 1, height - 1), QPoint(width + 5, height + 5)));
    // A zero-width or reversed rectangle gives no ids.
    EXPECT_TRUE(renderer->fetchHoveredInstanceIds(QPoint(5, 5), QPoint(5, 9)).empty());
    EXPECT_TRUE(renderer->fetchHoveredInstanceIds(QPoint(9, 9), QPoint(5, 5)).empty());
    EXPECT_NO_GL_ERROR("picking");
}

TEST_F(ProteinRendererOcclusionGLTest, PickingDrawnInstances)
{
    renderer->setFboKey("molecules");
    const int type = addType({QVector4D(0, 0, 0, 10)}, {}, 10);
    addInstance(QVector3D(-0.5f, 0, -2), float(type));
    addInstance(QVector3D(0.5f, 0, -2), float(type));
    renderer->copyDataToGPU();
    drawFrame();
    // projectToPixel counts rows from the bottom; picking wants them from the top, hence the flip.
    const auto fromTop = [](QPoint bottomUp) { return QPoint(bottomUp.x(), height - 1 - bottomUp.y()); };
    const QPoint second = fromTop(projectToPixel(QVector3D(0.5f, 0, -2)));
    EXPECT_EQ(0, renderer->fetchInstanceId(fromTop(projectToPixel(QVector3D(-0.5f, 0, -2)))));
    EXPECT_EQ(1, renderer->fetchInstanceId(second));
    EXPECT_EQ(-1, renderer->fetchInstanceId(QPoint(0, 0)));
    // The 2x2 rectangle inside instance 1 gives its id once per pixel; duplicates are kept.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1}), renderer->fetchHoveredInstanceIds(second, second + QPoint(2, 2)));
    // Background pixels are left out of the list, unlike fetchInstanceId, which returns -1 for
    // them.
    EXPECT_EQ((std::vector<int>{}), renderer->fetchHoveredInstanceIds(QPoint(0, 0), QPoint(2, 2)));
}

TEST_F(ProteinRendererOcclusionGLTest, PickingWithoutTheFrameBufferGivesNothing)
{
    // With no frame buffer under this key, picking gives -1 and an empty list instead of failing.
    renderer->setFboKey("absent");
    EXPECT_EQ(-1, renderer->fetchInstanceId(QPoint(1, 1)));
    EXPECT_TRUE(renderer->fetchHoveredInstanceIds(QPoint(0, 0), QPoint(4, 4)).empty());
}

} // namespace
