// Metaball view: the sphere pass's id and position layers, the plain frame's picture, the
// coloured frame's silhouette distance field against brute force, frame buffers made once, and
// data sets without model instance, without spheres or kept by setData.
#include "data/FiberData.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/MetaballView.h"
#include "scene/FiberModel.h"
#include "scene/Group.h"
#include "scene/SceneGraph.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QVector2D>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The frame is a square 128 × 128, so pixelAt uses the same scale on both axes.
const int size = 128;

class MetaballViewGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->resizeGL(size, size);
        core->gl43()->glViewport(0, 0, size, size);
        registerPrograms();
        // The view buffer: normals, colour and depth in 8 bits, eye positions and ids in float.
        core->addFbo("metaballs");
        // Together with the attachment that addFbo makes, this gives the five that the view needs.
        // Ids land in attachment 4 and eye positions in attachment 3.
        for (GLenum format : {GL_RGBA, GL_RGBA, GL_RGBA32F, GL_RGBA32F})
            core->addColorAttachment("metaballs", format);
        graph = std::make_unique<SceneGraph>(core.get());
        effects = std::make_unique<ScreenSpaceEffects>(core.get());
        view = std::make_unique<MetaballView>(core.get());
        view->setFboKey("metaballs");
        QMatrix4x4 projection;
        projection.ortho(-1, 1, -1, 1, -10, 10);
        view->setProjectionMatrix(projection);
        view->setSceneGraph(graph.get());
        // Screen-space effects are provided before the first frame.
        view->setEffects(effects.get());
        view->setSSAOparameters(0.05f, 1.0f, 1.0f, 1.0f, 0.0f);
        view->setParameters(2, 2, 2, 1.0f, 0.0f);
    }

    void TearDown() override
    {
        // The view is dropped first, then effects and graph, then the elements and data sets the
        // view pointed at, and core last.
        view.reset();
        effects.reset();
        graph.reset();
        elements.clear();
        dataSets.clear();
        core.reset();
    }

    void registerPrograms()
    {
        const char* fullscreen = "effects/fullscreenrect.vs";
        core->addShader("metaballs-newer", "rendering/metaballs-newer.vs", "rendering/metaballs-newer.fs");
        core->addShader("bfx", "f_vs_new.txt", "bfx_fs_new.txt");
        core->addShader("bfy", "f_vs_new.txt", "bfy_fs_new.txt");
        core->addShader("shading", "s_vs_new.txt", "s_fs_new.txt");
        core->addShader("blit", fullscreen, "effects/blit.fs");
        core->addShader("ssao2", "effects/ssao.vs", "effects/ssao.fs");
        core->addShader("ssao-composite", "effects/ssao.vs", "effects/ssao-composite.fs");
        core->addShader("gaussx-edge-preserve", fullscreen, "gaussx-edge-preserving.fs");
        core->addShader("gaussy-edge-preserve", fullscreen, "gaussy-edge-preserving.fs");
    }

    // A data set of spheres given in the coordinates the sphere program draws them at: it scales
    // positions by 0.8, so they are stored divided by it.
    FiberData* sphereSet(const std::vector<QVector4D>& spheres, int fiberId, QVector3D colour = QVector3D(1, 0, 0))
    {
        dataSets.push_back(std::make_unique<FiberData>());
        FiberData* data = dataSets.back().get();
        for (const QVector4D& sphere : spheres) {
            // For example, a sphere at (−0.5, 0.25) is stored at (−0.625, 0.3125), while its
            // radius is not divided.
            Sphere added(sphere.toVector3D() / 0.8f, double(sphere.w()), colour);
            // Every sphere in the set gets the same fibre id, which the coloured frame writes as
            // its region id.
            added.fiberId = fiberId;
            data->spheres.append(added);
        }
        return data;
    }

    int addElement()
    {
        // The element sits at the origin with identity rotation, so until a test moves it the
        // spheres appear where sphereSet placed them.
        elements.push_back(std::make_unique<FiberModel>("fibre", QVector3D(), QQuaternion(), QVector3D(1, 1, 1)));
        graph->insert(elements.back().get(), graph->getRoot());
        // The global id is what the plain frame writes into the id attachment.
        return int(elements.back()->getGlobalID());
    }

    // An identity transform keeps each sphere at its stored position.
    void addInstance(int id) { view->addModelInstance(id, QMatrix4x4()); }

    QVector<QVector4D> read(const QString& name, int attachment)
    {
        return PixelReadback::readAttachment(core->fbo(name), attachment);
    }

    // The pixel whose centre is nearest to the normalised device position.
    static int pixelAt(float x, float y)
    {
        // For example, x = −0.5 gives 0.25 × 128 = 32, and y = 0.25 gives 0.625 × 128 = 80.
        const int column = int((x + 1.0f) / 2.0f * size);
        const int row = int((y + 1.0f) / 2.0f * size);
        return row * size + column;
    }

    // Live OpenGL objects among the first names, counted through the is-a queries.
    int liveObjects(GLboolean (QOpenGLFunctions_4_3_Core::*isObject)(GLuint))
    {
        int live = 0;
        // This counts names from 1 to 19999 for which the query answers true, so created objects
        // raise the count.
        for (GLuint name = 1; name < 20000; ++name)
            live += (core->gl43()->*isObject)(name) ? 1 : 0;
        return live;
    }

    std::unique_ptr<SceneGraph> graph;
    std::unique_ptr<ScreenSpaceEffects> effects;
    std::vector<std::unique_ptr<FiberData>> dataSets;
    std::vector<std::unique_ptr<FiberModel>> elements;
    std::unique_ptr<MetaballView> view;
};

TEST_F(MetaballViewGLTest, SpherePassWritesIdsAndSignedEyePositions)
{
    const int first = addElement();
    const int second = addElement();
    view->addData(sphereSet({QVector4D(-0.5f, 0.25f, 0, 0.2f)}, 7));
    view->addData(sphereSet({QVector4D(0.5f, -0.25f, 0, 0.2f)}, 7));
    // Data set i is drawn with instance i in the plain frame.
    addInstance(first);
    addInstance(second);
    view->render();
    EXPECT_NO_GL_ERROR("plain frame");

    const QVector<QVector4D> ids = read("metaballs", 4);
    // The id is written into all three colour channels with alpha 1.
    EXPECT_EQ(QVector4D(first, first, first, 1), ids[pixelAt(-0.5f, 0.25f)]);
    EXPECT_EQ(QVector4D(second, second, second, 1), ids[pixelAt(0.5f, -0.25f)]);
    EXPECT_EQ(QVector4D(-1, -1, -1, 1), ids[pixelAt(0, 0)]);
    // This point is 0.3 above the centre, beyond the 0.2 radius.
    EXPECT_EQ(QVector4D(-1, -1, -1, 1), ids[pixelAt(-0.5f, 0.25f + 0.3f)]) << "outside the disc";

    // Eye positions of the sphere centres keep their sign.
    const QVector<QVector4D> positions = read("metaballs", 3);
    // The eye position equals the drawn (−0.5, 0.25), not the stored value divided by 0.8.
    EXPECT_TRUE(PixelReadback::near(positions[pixelAt(-0.5f, 0.25f)], QVector4D(-0.5f, 0.25f, 0, 1), 1e-5f));
    EXPECT_TRUE(PixelReadback::near(positions[pixelAt(0.5f, -0.25f)], QVector4D(0.5f, -0.25f, 0, 1), 1e-5f));

    // Moving an element moves its blob.
    elements[1]->setPosition(QVector3D(0, 0.5f, 0));
    // The signal is connected only here, so earlier frames used the transforms given to
    // addModelInstance.
    QObject::connect(graph.get(), &SceneGraph::sceneGraphChanged, view.get(), &MetaballView::updateObjectTransforms);
    emit graph->sceneGraphChanged();
    view->render();
    const QVector<QVector4D> moved = read("metaballs", 4);
    // The element moved by (0, 0.5) from its original position, so the second blob moves from y =
    // −0.25 to y = 0.25 while keeping its id.
    EXPECT_EQ(QVector4D(second, second, second, 1), moved[pixelAt(0.5f, 0.25f)]);
    EXPECT_EQ(QVector4D(-1, -1, -1, 1), moved[pixelAt(0.5f, -0.25f)]);
    EXPECT_EQ(QVector4D(first, first, first, 1), moved[pixelAt(-0.5f, 0.25f)]);
}

TEST_F(MetaballViewGLTest, PlainFrameIsTransparentWhiteOutsideTheBlobs)
{
    addInstance(addElement());
    // The two spheres of radius 0.25 lie 0.2 apart and merge into one blob.
    view->addData(sphereSet({QVector4D(-0.1f, 0, 0, 0.25f), QVector4D(0.1f, 0, 0, 0.25f)}, 1));
    view->render();
    EXPECT_NO_GL_ERROR("plain frame");
    // The view provides the "metaballs-shading" frame buffer itself; SetUp never registered it.
    const QVector<QVector4D> picture = read("metaballs-shading", 0);
    // The corners and a point above the blob read transparent white.
    for (int pixel : {pixelAt(-0.9f, -0.9f), pixelAt(0.9f, 0.9f), pixelAt(0, 0.5f)})
        EXPECT_EQ(QVector4D(1, 1, 1, 0), picture[pixel]) << pixel;
    for (int pixel : {pixelAt(0, 0), pixelAt(-0.1f, 0.1f), pixelAt(0.2f, -0.1f)})
        EXPECT_TRUE(PixelReadback::near(picture[pixel], QVector4D(0, 0, 1, 1)))
            << ::testing::PrintToString(picture[pixel]);

    // The plain frame leaves the coloured frame's buffers alone.
    view->renderWithColors();
    const QVector<QVector4D> distances = read("metaballs-distance", 1);
    const QVector<QVector4D> composed = read("metaballs-composed", 0);
    view->render();
    EXPECT_EQ(distances, read("metaballs-distance", 1));
    EXPECT_EQ(composed, read("metaballs-composed", 0));
}

// Shading darkens a blob but keeps its hue: the given channel leads the other two clearly.
bool ledBy(const QVector4D& colour, int channel)
{
    // For example, (0.6, 0.2, 0.1) is led by channel 0, but (0.6, 0.4, 0.1) is not.
    return colour[channel] > colour[(channel + 1) % 3] + 0.3f && colour[channel] > colour[(channel + 2) % 3] + 0.3f;
}

TEST_F(MetaballViewGLTest, ColouredFrameDrawsEachSphereInItsOwnColour)
{
    // The plain frame draws a data set only with a model instance of its own.
    for (int dataSet = 0; dataSet < 3; ++dataSet)
        addInstance(addElement());
    view->addDataWithColors(sphereSet({QVector4D(-0.5f, 0, 0, 0.2f)}, 1, QVector3D(1, 0, 0)));
    view->addDataWithColors(sphereSet({QVector4D(0.5f, 0, 0, 0.2f)}, 2, QVector3D(0, 1, 0)));
    // This set comes through addData, and its red colour is not used: the coloured frame draws it
    // led by blue, as in the third blob entry.
    view->addData(sphereSet({QVector4D(0, 0.5f, 0, 0.2f)}, 3, QVector3D(1, 0, 0)));
    const struct
    {
        QVector2D centre;
        int channel;
    } blobs[] = {{{-0.5f, 0}, 0}, {{0.5f, 0}, 1}, {{0, 0.5f}, 2}};

    view->renderWithColors();
    EXPECT_NO_GL_ERROR("coloured frame");
    const QVector<QVector4D> picture = read("metaballs", 1);
    for (const auto& blob : blobs) {
        SCOPED_TRACE(blob.channel);
        const QVector4D colour = picture[pixelAt(blob.centre.x(), blob.centre.y())];
        EXPECT_TRUE(ledBy(colour, blob.channel)) << ::testing::PrintToString(colour);
    }

    view->render();
    const QVector<QVector4D> plainColours = read("metaballs", 1);
    for (const auto& blob : blobs)
        EXPECT_EQ(QVector4D(0, 0, 1, 1), plainColours[pixelAt(blob.centre.x(), blob.centre.y())])
            << "the plain frame draws every sphere blue";
}

TEST_F(MetaballViewGLTest, DistanceFieldIsWithinOnePixelOfBruteForce)
{
    addInstance(addElement());
    // The two overlapping spheres share fibre id 3 and form one region.
    view->addDataWithColors(sphereSet({QVector4D(-0.4f, -0.3f, 0, 0.3f), QVector4D(-0.15f, -0.2f, 0, 0.2f)}, 3));
    view->addDataWithColors(sphereSet({QVector4D(0.5f, 0.4f, 0, 0.25f)}, 9));
    view->renderWithColors();
    EXPECT_NO_GL_ERROR("coloured frame");

    const QVector<QVector4D> ids = read("metaballs", 4);
    // In the coloured frame the id attachment holds fibre ids, not element ids.
    EXPECT_EQ(QVector4D(3, 3, 3, 1), ids[pixelAt(-0.4f, -0.3f)]);
    EXPECT_EQ(QVector4D(9, 9, 9, 1), ids[pixelAt(0.5f, 0.4f)]);

    // Seeds: every region edge pixel holds its own texture coordinates at distance 0.
    const QVector<QVector4D> seeds = read("metaballs-seeds", 1);
    std::vector<QVector2D> seedPositions;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QVector4D seed = seeds[y * size + x];
            // A seed is marked by z = 0; every other pixel is skipped.
            if (seed.z() != 0.0f)
                continue;
            const QVector2D centre((float(x) + 0.5f) / size, (float(y) + 0.5f) / size);
            // A seed's x and y must be its own pixel centre in texture coordinates, (x + 0.5) /
            // 128.
            ASSERT_LT((seed.toVector2D() - centre).length(), 1e-5f) << x << "," << y;
            seedPositions.push_back(centre);
        }
    }
    // More than 100 and fewer than 4096 seeds means the seeds trace the outlines rather than being
    // empty or filling the regions.
    ASSERT_GT(seedPositions.size(), 100u);
    ASSERT_LT(seedPositions.size(), size_t(size * size / 4));

    // Distances are in texture units times internal size / 512: times 512 they are pixels.
    const QVector<QVector4D> field = read("metaballs-distance", 1);
    float worst = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QVector2D centre((float(x) + 0.5f) / size, (float(y) + 0.5f) / size);
            float nearest = std::numeric_limits<float>::max();
            // This brute-force search scans all seeds for every pixel.
            for (const QVector2D& seed : seedPositions)
                nearest = std::min(nearest, (seed - centre).length());
            // The nearest seed distance in texture units times 128 gives pixels.
            const float expectedPixels = nearest * size;
            const float actualPixels = field[y * size + x].z() * 512.0f;
            worst = std::max(worst, std::fabs(actualPixels - expectedPixels));
            // The tolerance is one pixel per pixel of the frame.
            ASSERT_LE(std::fabs(actualPixels - expectedPixels), 1.0f) << "pixel " << x << "," << y;
        }
    }
    // The largest error is recorded in the test output even when the test passes.
    RecordProperty("worstErrorInPixels", std::to_string(worst));
}

TEST_F(MetaballViewGLTest, DataSetsSharingAFibreIdFormOneRegion)
{
    addInstance(addElement());
    view->addDataWithColors(sphereSet({QVector4D(-0.15f, 0, 0, 0.2f)}, 5));
    // A second data set with the same fibre id 5 joins the first data set's region.
    view->addDataWithColors(sphereSet({QVector4D(0.15f, 0, 0, 0.2f)}, 5));
    view->renderWithColors();
    EXPECT_NO_GL_ERROR("coloured frame");
    const QVector<QVector4D> ids = read("metaballs", 4);
    EXPECT_EQ(QVector4D(5, 5, 5, 1), ids[pixelAt(-0.15f, 0)]);
    EXPECT_EQ(QVector4D(5, 5, 5, 1), ids[pixelAt(0.15f, 0)]);
    // Where the two discs meet there is no silhouette edge.
    EXPECT_EQ(1.0f, read("metaballs-seeds", 1)[pixelAt(0, 0)].z());
}

TEST_F(MetaballViewGLTest, FrameBuffersAreMadeOnceAcrossAHundredFrames)
{
    addInstance(addElement());
    view->addDataWithColors(sphereSet({QVector4D(0, 0, 0, 0.3f)}, 1));
    MessageCapture quiet;
    // The first coloured and plain frames create their frame buffers and textures before counting
    // starts.
    view->renderWithColors();
    view->render();
    // glFinish lets pending deletions and creations finish before names are counted.
    core->gl43()->glFinish();
    const int framebuffers = liveObjects(&QOpenGLFunctions_4_3_Core::glIsFramebuffer);
    const int textures = liveObjects(&QOpenGLFunctions_4_3_Core::glIsTexture);
    for (int frame = 0; frame < 100; ++frame)
        view->renderWithColors();
    core->gl43()->glFinish();
    EXPECT_NO_GL_ERROR("a hundred frames");
    // A hundred further coloured frames must create no new frame buffers or textures.
    EXPECT_EQ(framebuffers, liveObjects(&QOpenGLFunctions_4_3_Core::glIsFramebuffer));
    EXPECT_EQ(textures, liveObjects(&QOpenGLFunctions_4_3_Core::glIsTexture));
}

TEST_F(MetaballViewGLTest, DataSetsWithoutModelInstanceAreSkippedWithOneWarning)
{
    addInstance(addElement());
    view->addData(sphereSet({QVector4D(-0.5f, 0, 0, 0.2f)}, 1));
    view->addData(sphereSet({QVector4D(0.5f, 0, 0, 0.2f)}, 1));
    MessageCapture capture;
    view->render();
    view->render();
    EXPECT_NO_GL_ERROR("plain frame");
    // The plain frame needs one instance per data set; with one instance, data set 1 on is
    // skipped, and the warning appears once over both frames.
    EXPECT_EQ(1, capture.count("MetaballView::render: data sets from 1 on have no model instance and are not drawn"));
    const QVector<QVector4D> ids = read("metaballs", 4);
    // The first data set is drawn with the only instance.
    EXPECT_NE(-1.0f, ids[pixelAt(-0.5f, 0)].x());
    EXPECT_EQ(-1.0f, ids[pixelAt(0.5f, 0)].x());
}

TEST_F(MetaballViewGLTest, ColouredFrameWithoutInstanceOrWithAnEmptyDataSetIsSafe)
{
    view->addDataWithColors(sphereSet({}, 1));
    view->addDataWithColors(sphereSet({QVector4D(0.5f, 0, 0, 0.2f)}, 4));
    {
        MessageCapture capture;
        view->renderWithColors();
        // With no instance registered, the coloured frame draws nothing and says so.
        EXPECT_TRUE(capture.contains("MetaballView::renderWithColors: no model instance registered; nothing drawn"));
    }
    // The id attachment stays −1 where the second set's sphere would be.
    EXPECT_EQ(-1.0f, read("metaballs", 4)[pixelAt(0.5f, 0)].x());

    addInstance(addElement());
    view->renderWithColors();
    EXPECT_NO_GL_ERROR("coloured frame");
    // One instance is enough for the coloured frame to draw both data sets. The empty set before
    // this one does not stop it, and fibre id 4 lands in the id attachment.
    EXPECT_EQ(4.0f, read("metaballs", 4)[pixelAt(0.5f, 0)].x()) << "the data set after the empty one is drawn";
}

TEST_F(MetaballViewGLTest, SetDataKeepsItsBufferApartFromTheDrawnDataSets)
{
    addInstance(addElement());
    // The set given to setData is not among the drawn data sets, so with one instance the added
    // set is data set 0.
    view->setData(sphereSet({QVector4D(-0.5f, 0, 0, 0.2f)}, 1));
    view->addData(sphereSet({QVector4D(0.5f, 0, 0, 0.2f)}, 1));
    view->render();
    EXPECT_NO_GL_ERROR("plain frame");
    const QVector<QVector4D> ids = read("metaballs", 4);
    EXPECT_EQ(-1.0f, ids[pixelAt(-0.5f, 0)].x()) << "the set data set is not drawn";
    EXPECT_NE(-1.0f, ids[pixelAt(0.5f, 0)].x()) << "the added data set is drawn from its own buffer";
}

TEST_F(MetaballViewGLTest, ViewBufferWithTooFewAttachmentsDrawsNothing)
{
    // A bare addFbo gives one colour attachment.
    core->addFbo("small");
    view->setFboKey("small");
    addInstance(addElement());
    view->addData(sphereSet({QVector4D(0, 0, 0, 0.2f)}, 1));
    MessageCapture capture;
    view->render();
    view->renderWithColors();
    // Each of the two frames refuses the frame buffer and logs once, so the message appears twice.
    EXPECT_EQ(2, capture.count("MetaballView: frame buffer \"small\" has 1 colour attachments, needs 5; nothing drawn"))
        << capture.texts().join("\n").toStdString();
    EXPECT_NO_GL_ERROR("refused frames");
}

} // namespace
