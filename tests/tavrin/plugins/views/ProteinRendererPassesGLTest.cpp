// Protein renderer passes on the GPU: batches, level choice and culling read back from the
// culling pass, and pixels of the seven-attachment frame buffer after the drawing pass,
// compared against hand-computed batches and analytic spheres.
#include "ProteinRendererFixture.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

class ProteinRendererPassesGLTest : public ProteinRendererFixture
{
protected:
    // Sizes of the batches of each instance, in the order of their first sphere.
    std::map<int, std::vector<int>> batchSizesPerInstance()
    {
        // Sorting by w, the first sphere of a batch, puts each instance's batch sizes in sphere
        // order.
        std::vector<QVector4D> batches = readBatches();
        std::sort(batches.begin(), batches.end(),
                  [](const QVector4D& a, const QVector4D& b) { return a.w() < b.w(); });
        std::map<int, std::vector<int>> sizes;
        for (const QVector4D& batch : batches)
            sizes[int(batch.x())].push_back(int(batch.z()));
        return sizes;
    }

    std::map<int, int> levelPerInstance()
    {
        // Keeps the level of the last batch read for each instance.
        std::map<int, int> levels;
        for (const QVector4D& batch : readBatches())
            levels[int(batch.x())] = int(batch.y());
        return levels;
    }

    std::vector<int> culledInInstances(int flagToRender)
    {
        // The flag is handed to the culling pass unchanged; the returned instances are sorted and
        // distinct.
        renderer->computeSphereBatches(flagToRender);
        std::vector<int> instances;
        for (const auto& entry : levelPerInstance())
            instances.push_back(entry.first);
        return instances;
    }

    // A type with ten atoms and proxies of 5, 3 and 1 spheres at levels 1 to 3.
    int addTypeWithThreeProxyLevels()
    {
        // Level 0 draws the ten atoms; levels 1 to 3 draw the proxies.
        return addType(atomsInRow(10), {atomsInRow(5), atomsInRow(3), atomsInRow(1)}, 1.0f);
    }

    // Nearest point of the sphere on the ray through the centre of pixel (x, y).
    QVector3D rayHitOnSphere(int x, int y, QVector3D centre, float radius) const
    {
        // Centre of pixel (x, y), with y from the bottom as in projectToPixel, mapped to
        // normalised device coordinates on the near plane (z = -1).
        const QVector3D ndc((float(x) + 0.5f) / width * 2 - 1, (float(y) + 0.5f) / height * 2 - 1, -1);
        // The camera sits at the view origin, so the near-plane point mapped back to view space
        // gives the ray's direction.
        const QVector3D ray = projection.inverted().map(ndc).normalized();
        const float along = QVector3D::dotProduct(ray, centre);
        // Solves |t * ray - centre|^2 = radius^2 for t; a positive discriminant means the ray
        // meets the sphere.
        const float discriminant = along * along - centre.lengthSquared() + radius * radius;
        EXPECT_GT(discriminant, 0.0f);
        // The smaller root is the near hit; the clamp keeps sqrt defined after the expectation
        // above has already failed.
        return ray * (along - std::sqrt(std::max(discriminant, 0.0f)));
    }

    float instanceIdAt(const char* fbo, QVector3D viewPosition)
    {
        const QPoint pixel = projectToPixel(viewPosition);
        // Red channel of the id attachment at the projected pixel.
        return PixelReadback::pixelAt(target(fbo), 3, pixel.x(), pixel.y()).x();
    }
};

TEST_F(ProteinRendererPassesGLTest, BatchesSplitEvenlyUpToTwoHundredSpheres)
{
    // Batches hold at most 200 spheres and are split evenly: 450 gives 3 x 150, 401 gives 134,
    // 134, 133, 1 gives 1 and 200 gives one full batch, 8 in all.
    const int small = addType(atomsInRow(450));
    const int odd = addType(atomsInRow(401));
    const int one = addType(atomsInRow(1));
    const int exact = addType(atomsInRow(200));
    for (int type : {small, odd, one, exact})
        addInstance(QVector3D(0, 0, -2), float(type));
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    EXPECT_NO_GL_ERROR("culling");
    EXPECT_EQ(8u, renderer->getDrawingBatchesNum());
    const std::map<int, std::vector<int>> expected = {
        {0, {150, 150, 150}}, {1, {134, 134, 133}}, {2, {1}}, {3, {200}}};
    EXPECT_EQ(expected, batchSizesPerInstance());

    std::vector<QVector4D> batches = readBatches();
    std::vector<int> firstsOfOdd;
    for (const QVector4D& batch : batches) {
        if (int(batch.x()) == 1)
            firstsOfOdd.push_back(int(batch.w()));
    }
    std::sort(firstsOfOdd.begin(), firstsOfOdd.end());
    // w indexes one sphere array shared by all types: type 1 starts after the 450 spheres of type
    // 0, so its batches start at 450, 584 and 718.
    EXPECT_EQ((std::vector<int>{450, 584, 718}), firstsOfOdd);
}

TEST_F(ProteinRendererPassesGLTest, LevelFollowsTheDistanceWithTheDefaultTable)
{
    addTypeWithThreeProxyLevels();
    const float distances[] = {0.1f, 0.3f, 5.0f, 15.0f, 25.0f};
    for (float distance : distances)
        addInstance(QVector3D(0, 0, -distance), 0);
    renderer->setNumLodLevels(3);
    renderer->copyDataToGPU();

    renderer->computeSphereBatches(0);
    // Nearer instances keep more spheres: 0.1 draws the atoms, 0.3 level 1, 5 level 2, and 15 and
    // 25 the last level.
    EXPECT_EQ((std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}}), levelPerInstance());
    EXPECT_EQ((std::map<int, std::vector<int>>{{0, {10}}, {1, {5}}, {2, {3}}, {3, {1}}, {4, {1}}}),
              batchSizesPerInstance());

    renderer->disableLod();
    // With LOD disabled every instance takes the manual level whatever its distance.
    renderer->setManualLODLevel(2);
    renderer->computeSphereBatches(0);
    EXPECT_EQ((std::map<int, int>{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}), levelPerInstance());

    // A manual level above the number of levels set is clamped to 3, the highest.
    renderer->setManualLODLevel(7);
    renderer->computeSphereBatches(0);
    EXPECT_EQ((std::map<int, int>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}), levelPerInstance());

    renderer->enableLod();
    // With LOD back on but no levels, every instance draws its atoms.
    renderer->setNumLodLevels(0);
    renderer->computeSphereBatches(0);
    EXPECT_EQ((std::map<int, int>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}), levelPerInstance());
    EXPECT_NO_GL_ERROR("culling");
}

TEST_F(ProteinRendererPassesGLTest, EmptyTableLeavesTheUploadedOneInUse)
{
    addTypeWithThreeProxyLevels();
    addInstance(QVector3D(0, 0, -0.3f), 0);
    addInstance(QVector3D(0, 0, -5.0f), 0);
    renderer->setNumLodLevels(3);
    renderer->copyDataToGPU();
    // The empty table is set after copyDataToGPU: the CPU list is emptied, but the distances still
    // switch as with the default table uploaded before.
    renderer->setLodSettings({});
    EXPECT_TRUE(renderer->lodLevelsInfos.empty());
    renderer->computeSphereBatches(0);
    EXPECT_EQ((std::map<int, int>{{0, 1}, {1, 2}}), levelPerInstance());
}

TEST_F(ProteinRendererPassesGLTest, ShortTableSwitchesOnlyAsFarAsItGoes)
{
    addTypeWithThreeProxyLevels();
    addInstance(QVector3D(0, 0, -0.1f), 0);
    addInstance(QVector3D(0, 0, -25.0f), 0);
    renderer->setNumLodLevels(3);
    // A one-entry table set before uploading: the near instance keeps level 0 and the far one goes
    // no further than level 1, not to level 3.
    renderer->setLodSettings({QVector4D(0.2f, 0, 0, 1)});
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    EXPECT_EQ((std::map<int, int>{{0, 0}, {1, 1}}), levelPerInstance());
    renderer->renderProteins("molecules", false);
    EXPECT_NO_GL_ERROR("drawing");
}

TEST_F(ProteinRendererPassesGLTest, VisibilityValueSelectsWhatTheCullingPassKeeps)
{
    addType(atomsInRow(1));
    // Instances 0 to 3 get visibility values 0, 0.5, 2 and 1.
    for (float visibility : {0.0f, 0.5f, 2.0f, 1.0f})
        addInstance(QVector3D(0, 0, -2), 0, visibility);
    renderer->copyDataToGPU();
    // Flag 0 keeps visibilities 0 and 0.5; flag 2 adds the instance with 2 and flag 1 the one with
    // 1.
    EXPECT_EQ((std::vector<int>{0, 1}), culledInInstances(0));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), culledInInstances(2));
    EXPECT_EQ((std::vector<int>{0, 1, 3}), culledInInstances(1));
}

TEST_F(ProteinRendererPassesGLTest, InstancesOutsideTheFrustumGetNoBatch)
{
    addType(atomsInRow(1));
    addInstance(QVector3D(0, 0, -2), 0);
    // Behind the camera, far to the side, and past the far end of the view: only instance 0 stays.
    addInstance(QVector3D(0, 0, 2), 0);
    addInstance(QVector3D(50, 0, -2), 0);
    addInstance(QVector3D(0, 0, -200), 0);
    renderer->copyDataToGPU();
    EXPECT_EQ((std::vector<int>{0}), culledInInstances(0));
}

TEST_F(ProteinRendererPassesGLTest, InstancesNamingMissingTypesOrModelsAreSkipped)
{
    addType(atomsInRow(3));
    addInstance(QVector3D(0, 0, -2), 0);
    // Instances 1 and 2 name types that do not exist; instances 3 and 4 name models 4 and 1
    // through the fourth argument.
    addInstance(QVector3D(0, 0, -2), 9);
    addInstance(QVector3D(0, 0, -2), -1);
    addInstance(QVector3D(0, 0, -2), 0, 0.0f, 4.0f);
    addInstance(QVector3D(0, 0, -2), 0, 0.0f, 1.0f);
    renderer->copyDataToGPU();
    EXPECT_EQ((std::vector<int>{0}), culledInInstances(0));
    setModelScales({1.0f, 1.0f});
    // With two model scales, model 1 exists and instance 4 is drawn; model 4 still does not.
    EXPECT_EQ((std::vector<int>{0, 4}), culledInInstances(0));
    renderer->renderProteins("molecules", false);
    EXPECT_NO_GL_ERROR("drawing");
}

TEST_F(ProteinRendererPassesGLTest, BatchRoomFollowsTheLargestTypeAndCapsLaterInstances)
{
    // Batch room per instance follows the largest type, 450 atoms or 3 batches.
    addType(atomsInRow(50));
    addType(atomsInRow(450));
    addInstance(QVector3D(0, 0, -2), 1);
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    EXPECT_EQ(3u, renderer->getDrawingBatchesNum());

    // Two more instances uploaded one array at a time: the batch room is still that of one.
    addInstance(QVector3D(0, 0, -2), 1);
    addInstance(QVector3D(0, 0, -2), 1);
    // Only some arrays are uploaded here, so the batch room stays that of one instance and the
    // count stays 3 although three instances would need 9.
    renderer->setProteinInstancePosition(2, QVector3D(0, 0, -2), true);
    renderer->copyProteinInfoBufferToGPU();
    renderer->computeSphereBatches(0);
    EXPECT_EQ(3u, renderer->getDrawingBatchesNum());
    // Drawing with more instances than room must not raise a GL error.
    renderer->renderProteins("molecules", false);
    EXPECT_NO_GL_ERROR("drawing past the room");

    // A full upload sizes the room for three instances: 3 x 3 = 9 batches.
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    EXPECT_EQ(9u, renderer->getDrawingBatchesNum());
}

// What a loader tells the user of a scene beyond the renderer: each instance drawn in full reserves
// the batches of the largest type (450 atoms: 3 batches of 16 bytes) in one storage block, and the
// culling pass covers 128 instances a work group.
TEST_F(ProteinRendererPassesGLTest, InstancesDrawnInFullFollowTheLargestTypeAndTheDriversLimits)
{
    GLint64 blockBytes = 0;
    GLint groups = 0;
    functions.glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &blockBytes);
    functions.glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
    // The culling pass covers 128 instances per work group, so the group limit caps the instances
    // it can reach.
    const qint64 culled = qint64(groups) * 128;
    EXPECT_EQ(0, renderer->instancesDrawnInFull()) << "no type, nothing known";

    addType(atomsInRow(1));
    // One atom means one 16-byte batch per instance, so the block holds blockBytes / 16 instances.
    EXPECT_EQ(std::min<qint64>(culled, blockBytes / 16), renderer->instancesDrawnInFull());
    addType(atomsInRow(450));
    addType(atomsInRow(50));
    // The 450-atom type needs 3 batches, so the room per instance triples; the 50-atom type added
    // after it changes nothing.
    EXPECT_EQ(std::min<qint64>(culled, blockBytes / 16 / 3), renderer->instancesDrawnInFull());
    EXPECT_NO_GL_ERROR("asking the limits");
}

TEST_F(ProteinRendererPassesGLTest, CullingCoversMoreInstancesThanFitInTheOldDispatch)
{
    // Above 65535 x 32 instances a dispatch of one group per 32 would exceed the group limit.
    const int count = 65535 * 32 + 1000;
    addType(atomsInRow(1));
    // The arrays are filled directly; info z of 1 is a visibility the culling pass with flag 0
    // drops, so only the last instance, set to 0, should get a batch.
    renderer->proteinInstancePositions.assign(size_t(count), QVector4D(0, 0, -2, 1));
    renderer->proteinInstanceRotations.assign(size_t(count), QQuaternion());
    renderer->proteinInstanceInfos.assign(size_t(count), QVector4D(0, 0, 1, 0));
    renderer->proteinInstanceColors.assign(size_t(count), QVector4D());
    renderer->proteinInstanceInfos.back().setZ(0.0f);
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    EXPECT_NO_GL_ERROR("culling");
    ASSERT_EQ(1u, renderer->getDrawingBatchesNum());
    // The one batch belongs to instance count - 1, so the dispatch reaches the very last instance.
    EXPECT_EQ(count - 1, int(readBatches().front().x()));
}

TEST_F(ProteinRendererPassesGLTest, DrawingWritesInstanceIdsAtProjectedCentres)
{
    // Radius 10 draws as 0.1 in view units, the same factor the analytic sphere test below uses.
    addType({QVector4D(0, 0, 0, 10)});
    const QVector3D centres[] = {QVector3D(-0.5f, 0, -2), QVector3D(0, 0, -2), QVector3D(0.5f, 0.2f, -2.5f)};
    for (const QVector3D& centre : centres)
        addInstance(centre, 0);
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    renderer->renderProteins("molecules", false);
    EXPECT_NO_GL_ERROR("drawing");

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QPoint pixel = projectToPixel(centres[i]);
        // The id attachment holds the instance index with alpha 1 at each centre.
        EXPECT_EQ(QVector4D(float(i), 0, 0, 1), PixelReadback::pixelAt(target(), 3, pixel.x(), pixel.y()));
        EXPECT_EQ(QVector4D(0, 0, 0, 1), PixelReadback::pixelAt(target(), 4, pixel.x(), pixel.y()));
        EXPECT_EQ(QVector4D(0, 0, 0, 1), PixelReadback::pixelAt(target(), 5, pixel.x(), pixel.y()));
        // Multiplying by (0, 0, 1, 1) zeroes x and y, so only z and w of attachment 6 are
        // compared.
        EXPECT_EQ(QVector4D(0, 0, 1, 1), PixelReadback::pixelAt(target(), 6, pixel.x(), pixel.y()) *
                                             QVector4D(0, 0, 1, 1));
    }
    // Corners lie off every sphere and keep the background id.
    const QPoint corners[] = {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, height - 1), QPoint(width - 1, height - 1)};
    for (const QPoint& corner : corners)
        EXPECT_EQ(QVector4D(-1, -1, -1, 0), PixelReadback::pixelAt(target(), 3, corner.x(), corner.y()));
}

TEST_F(ProteinRendererPassesGLTest, DepthAndViewPositionMatchTheAnalyticSphere)
{
    const float radius = 0.1f;
    const QVector3D centre(0, 0, -2);
    addType({QVector4D(0, 0, 0, 10)});
    addInstance(centre, 0);
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    renderer->renderProteins("molecules", false);
    EXPECT_NO_GL_ERROR("drawing");

    // The impostor lifts its flat triangle onto the sphere along the view axis, not along each
    // pixel's ray: exact at the centre, drifting towards the rim, so the inner disc is compared.
    const QPoint middle = projectToPixel(centre);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            SCOPED_TRACE(QStringLiteral("offset %1, %2").arg(dx).arg(dy).toStdString());
            const int x = middle.x() + dx;
            const int y = middle.y() + dy;
            const QVector3D hit = rayHitOnSphere(x, y, centre, radius);
            // Normalised depth mapped into the default [0, 1] depth range.
            const float expectedDepth = projection.map(hit).z() * 0.5f + 0.5f;

            const QVector4D surface = PixelReadback::pixelAt(target(), 2, x, y);
            EXPECT_NEAR(hit.x(), surface.x(), 1e-3f);
            EXPECT_NEAR(hit.y(), surface.y(), 1e-3f);
            EXPECT_NEAR(hit.z(), surface.z(), 1e-3f);
            EXPECT_NEAR(expectedDepth, depthAt(target(), x, y), 1e-5f);
            // Attachment 6's y holds the same depth as the depth buffer.
            EXPECT_NEAR(depthAt(target(), x, y), PixelReadback::pixelAt(target(), 6, x, y).y(), 1e-6f);
            // A unit normal, stored in attachment 1 as normal * 0.5 + 0.5 with alpha 1.
            const QVector3D normal = (hit - centre) / radius;
            const QVector4D encoded = PixelReadback::pixelAt(target(), 1, x, y);
            EXPECT_TRUE(PixelReadback::near(QVector4D(normal * 0.5f + QVector3D(0.5f, 0.5f, 0.5f), 1), encoded, 0.01f))
                << "normal " << encoded.x() << " " << encoded.y() << " " << encoded.z() << " expected " << normal.x()
                << " " << normal.y() << " " << normal.z();
        }
    }
}

TEST_F(ProteinRendererPassesGLTest, EmptyLevelRangeTakesTheSmallestLevelRadius)
{
    // Level 1 begins and ends at 0.2; its proxy sphere carries no radius of its own.
    addType(atomsInRow(1), {{QVector4D(0, 0, 0, 0)}});
    addInstance(QVector3D(0, 0, -2), 0);
    renderer->setNumLodLevels(1);
    renderer->setLodSettings({QVector4D(0.2f, 1, 1, 1), QVector4D(0.2f, 3, 6, 1)});
    renderer->copyDataToGPU();
    renderer->computeSphereBatches(0);
    renderer->renderProteins("molecules", false);
    EXPECT_NO_GL_ERROR("drawing");
    const QPoint middle = projectToPixel(QVector3D(0, 0, -2));
    EXPECT_NEAR(rayHitOnSphere(middle.x(), middle.y(), QVector3D(0, 0, -2), 3 * 0.01f).z(),
                PixelReadback::pixelAt(target(), 2, middle.x(), middle.y()).z(), 1e-3f);
}

TEST_F(ProteinRendererPassesGLTest, EmptySceneLeavesMinusOneEverywhere)
{
    // Nothing uploaded: no batches, and every id pixel keeps the background value.
    renderer->computeSphereBatches(0);
    renderer->renderProteins("molecules", false);
    EXPECT_NO_GL_ERROR("drawing");
    EXPECT_EQ(0u, renderer->getDrawingBatchesNum());
    const QVector<QVector4D> ids = PixelReadback::readAttachment(target(), 3);
    const auto isBackground = [](const QVector4D& id) { return id == QVector4D(-1, -1, -1, 0); };
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), isBackground));
}

TEST_F(ProteinRendererPassesGLTest, OpaqueAndTransparentPassesSplitByVisibility)
{
    addType({QVector4D(0, 0, 0, 10)});
    const QVector3D left(-0.5f, 0, -2);
    const QVector3D middle(0, 0, -2);
    const QVector3D right(0.5f, 0, -2);
    addInstance(left, 0, 0.0f);
    addInstance(middle, 0, 0.5f);
    addInstance(right, 0, 2.0f);
    renderer->copyDataToGPU();

    renderer->computeSphereBatches(0);
    renderer->renderProteins("molecules", false);
    renderer->renderProteins("molecules-alpha", true);
    // Flag 0: visibility 0 is drawn opaque, 0.5 only in the transparent pass, and 2 in neither.
    EXPECT_EQ(0.0f, instanceIdAt("molecules", left));
    EXPECT_EQ(-1.0f, instanceIdAt("molecules", middle));
    EXPECT_EQ(-1.0f, instanceIdAt("molecules", right));
    EXPECT_EQ(-1.0f, instanceIdAt("molecules-alpha", left));
    EXPECT_EQ(1.0f, instanceIdAt("molecules-alpha", middle));
    EXPECT_EQ(-1.0f, instanceIdAt("molecules-alpha", right));

    // Flag 2 brings in the instance with visibility 2, drawn into the transparent frame buffer
    // with z of -1 in attachment 6, where the opaque draw gave 1.
    renderer->computeSphereBatches(2);
    renderer->renderProteins("molecules-alpha", true);
    EXPECT_EQ(2.0f, instanceIdAt("molecules-alpha", right));
    const QPoint pixel = projectToPixel(right);
    EXPECT_NEAR(-1.0f, PixelReadback::pixelAt(target("molecules-alpha"), 6, pixel.x(), pixel.y()).z(), 1e-6f);
    EXPECT_NO_GL_ERROR("drawing");
}

TEST_F(ProteinRendererPassesGLTest, MissingProgramsOrFrameBuffersAreLoggedAndSkipped)
{
    // Captures log messages so the exact text for a missing frame buffer can be checked.
    MessageCapture capture;
    renderer->renderProteins("absent", false);
    EXPECT_TRUE(capture.contains("\"absent\" no such fbo"));
    EXPECT_NO_GL_ERROR("missing frame buffer");
}

TEST_F(ProteinRendererPassesGLTest, ResizingReplacesTheDepthCopyTexture)
{
    // resizeGL is expected to leave its depth copy texture bound to GL_TEXTURE_2D; the test reads
    // the name from that binding.
    renderer->resizeGL(width, height);
    GLint first = 0;
    functions.glGetIntegerv(GL_TEXTURE_BINDING_2D, &first);
    ASSERT_TRUE(functions.glIsTexture(GLuint(first)));
    renderer->resizeGL(width, height);
    GLint second = 0;
    functions.glGetIntegerv(GL_TEXTURE_BINDING_2D, &second);
    EXPECT_TRUE(functions.glIsTexture(GLuint(second)));
    // GL may reuse the name of a deleted texture, so the old one is only checked when the names
    // differ.
    if (first != second) {
        EXPECT_FALSE(functions.glIsTexture(GLuint(first)));
    }
    EXPECT_NO_GL_ERROR("resize");
}

} // namespace
