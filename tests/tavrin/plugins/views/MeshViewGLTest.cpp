// Mesh view: OBJ squares on scene elements drawn in one multi-draw, element ids in attachment 1,
// moves through the scene graph's change signal, fewer or more meshes than the usual two, the
// separate mode with its composition, and the instance infos.
#include "data/MeshData.h"
#include "plugins/loaders/MeshLoader.h"
#include "plugins/views/MeshView.h"
#include "scene/Group.h"
#include "scene/MeshModel.h"
#include "scene/SceneGraph.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QRectF>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The viewport is 64 × 48, so one device unit spans 32 pixels across and 24 pixels down.
const int width = 64;
const int height = 48;
// A square of side 0.5 covers about 16 × 12 pixels in this viewport.
const float halfSide = 0.25f;

// A square of side 2 x halfSide in the z = 0 plane, already centred.
const QByteArray squareObj = "v -0.25 -0.25 0\nv 0.25 -0.25 0\nv 0.25 0.25 0\nv -0.25 0.25 0\nf 1 2 3 4\n";

class MeshViewGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->resizeGL(width, height);
        core->gl43()->glViewport(0, 0, width, height);
        // The view draws with "mesh-new", and separate mode composes its mesh frame buffers with
        // "mesh-compose".
        core->addShader("mesh-new", "rendering/mesh-new.vs", "rendering/mesh-new.fs");
        core->addShader("mesh-compose", "effects/fullscreenrect.vs", "effects/compose.fs");
        core->addFbo("meshes");
        core->addColorAttachment("meshes", GL_RGBA32F);
        graph = std::make_unique<SceneGraph>(core.get());
        loader = std::make_unique<MeshLoader>(core.get());
        view = std::make_unique<MeshView>(core.get());
        view->setSceneGraph(graph.get());
        view->setFboKey("meshes");
        QMatrix4x4 projection;
        // With an orthographic −1 to 1 projection and unit scale, element positions map directly
        // to device coordinates.
        projection.ortho(-1, 1, -1, 1, -10, 10);
        view->setProjectionMatrix(projection);
    }

    void TearDown() override
    {
        // The view goes first, then the graph that still points at the elements, then the
        // elements. The meshes go before the loader that made them, and core goes last.
        view.reset();
        graph.reset();
        elements.clear();
        meshes.clear();
        loader.reset();
        core.reset();
    }

    MeshData* loadSquare()
    {
        // The OBJ text is written to the temporary directory and loaded from there. The fixture
        // owns the mesh, and the view only gets the raw pointer.
        meshes.emplace_back(loader->load(files.write("square.obj", squareObj), 0, 0, 0, 0, 0, 0));
        return meshes.back().get();
    }

    MeshModel* addElement(QVector3D position)
    {
        // The element has identity rotation and unit scale, so its transformation only moves the
        // square to its position.
        elements.push_back(std::make_unique<MeshModel>("mesh", position, QQuaternion(), QVector3D(1, 1, 1)));
        // Inserting the element into the graph gives it the global id that the view writes as its
        // element id.
        graph->insert(elements.back().get(), graph->getRoot());
        return elements.back().get();
    }

    // The usual set-up order with one square per mesh and one element per instance.
    void setUpView(int meshCount, const std::vector<QVector3D>& instancePositions)
    {
        // Meshes and instances are added in order. In the count tests, mesh i is drawn at instance
        // i, and only as many squares as the smaller count appear.
        for (int mesh = 0; mesh < meshCount; ++mesh)
            view->addData(loadSquare());
        for (const QVector3D& position : instancePositions) {
            MeshModel* element = addElement(position);
            view->addModelInstance(int(element->getGlobalID()), element->getTransformationMatrix());
        }
        // Buffers are built once from the meshes and instances added so far; later additions need
        // another createBuffers.
        view->createBuffers();
        // The connection lets an emitted sceneGraphChanged push new element transforms into the
        // view.
        QObject::connect(graph.get(), &SceneGraph::sceneGraphChanged, view.get(), &MeshView::updateObjectTransforms);
        view->finishedLoading();
    }

    // The result is the whole attachment in rows from the bottom, indexed y × width + x.
    QVector<QVector4D> read(const QString& name, int attachment)
    {
        return PixelReadback::readAttachment(core->fbo(name), attachment);
    }

    // Fills attachments 0 and 1 of the target with a marker colour.
    void fillTarget(const QVector4D& marker)
    {
        QOpenGLFramebufferObject* target = core->fbo("meshes");
        target->bind();
        // Both attachments are cleared, so any pixel the view does not write still shows the
        // marker.
        const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        core->gl43()->glDrawBuffers(2, buffers);
        core->gl43()->glClearColor(marker.x(), marker.y(), marker.z(), marker.w());
        core->gl43()->glClear(GL_COLOR_BUFFER_BIT);
        target->release();
    }

    // One expected square, where id is the value that attachment 1 should hold inside it.
    struct Square
    {
        QVector3D centre;
        float id;
    };

    // Compares the red, green and blue of attachment 1 with the squares' footprints (alpha adds
    // up under the blending); pixels within one pixel of an edge are left out, rasterisation may
    // go either way there.
    void expectIds(const std::vector<Square>& squares)
    {
        const QVector<QVector4D> ids = read("meshes", 1);
        int covered = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // This maps a pixel centre to device coordinates; for example, x = 0 gives 1 / 64
                // − 1 ≈ −0.984.
                const float px = 2.0f * (float(x) + 0.5f) / width - 1.0f;
                const float py = 2.0f * (float(y) + 0.5f) / height - 1.0f;
                QVector3D expected(-1, -1, 0);
                bool nearEdge = false;
                for (const Square& square : squares) {
                    // Signed distance in pixels to the square's outline, negative inside.
                    const float sx = (std::fabs(px - square.centre.x()) - halfSide) * width / 2.0f;
                    const float sy = (std::fabs(py - square.centre.y()) - halfSide) * height / 2.0f;
                    // The larger of the two distances is negative only when the pixel is inside on
                    // both axes.
                    const float outside = std::max(sx, sy);
                    if (std::fabs(outside) < 1.0f)
                        nearEdge = true;
                    else if (outside < 0)
                        expected = QVector3D(square.id, square.id, square.id);
                }
                if (nearEdge)
                    continue;
                covered += expected.x() >= 0 ? 1 : 0;
                // Only red, green and blue are compared; uncovered pixels must read −1, and
                // covered ones the square's id.
                ASSERT_EQ(expected, ids[y * width + x].toVector3D()) << "pixel " << x << "," << y;
            }
        }
        // Each square has about 16 × 12 pixels, or roughly 14 × 10 once the one-pixel edge band is
        // left out, so 50 per square catches squares that are missing or shrunken.
        EXPECT_GE(covered, int(squares.size()) * 50) << "the squares cover too few pixels";
    }

    float idOf(int element) const { return float(elements[size_t(element)]->getGlobalID()); }

    TemporaryWorkingDirectory files;
    std::unique_ptr<SceneGraph> graph;
    std::unique_ptr<MeshLoader> loader;
    std::vector<std::unique_ptr<MeshData>> meshes;
    std::vector<std::unique_ptr<MeshModel>> elements;
    std::unique_ptr<MeshView> view;
};

TEST_F(MeshViewGLTest, TwoMeshesWriteTheirElementIdsAndMinusOneElsewhere)
{
    setUpView(2, {QVector3D(-0.5f, 0, 0), QVector3D(0.5f, 0.2f, 0)});
    view->render();
    EXPECT_NO_GL_ERROR("render");
    // The two squares are well apart, so each pixel can belong to at most one id.
    expectIds({{QVector3D(-0.5f, 0, 0), idOf(0)}, {QVector3D(0.5f, 0.2f, 0), idOf(1)}});

    const QVector<QVector4D> colors = read("meshes", 0);
    // Index 0 is the bottom-left corner, which no square reaches.
    EXPECT_EQ(QVector4D(1, 1, 1, 1), colors[0]) << "background";
    // Mesh 0 is drawn in its pale base colour, mesh 1 in its red one.
    const QVector4D first = colors[(height / 2) * width + width / 4];
    const QVector4D second = colors[(height / 2 + 5) * width + 3 * width / 4];
    EXPECT_NE(QVector4D(1, 1, 1, 1), first);
    EXPECT_GT(first.y(), second.y());
}

TEST_F(MeshViewGLTest, MovingTheSecondElementMovesOnlyTheSecondMesh)
{
    setUpView(2, {QVector3D(-0.5f, 0, 0), QVector3D(0.5f, 0, 0)});
    view->render();
    const QVector<QVector4D> before = read("meshes", 1);

    elements[1]->setPosition(QVector3D(0.4f, 0.5f, 0));
    // The signal is emitted by hand, and the connection made in setUpView carries the new position
    // to the view.
    emit graph->sceneGraphChanged();
    view->render();
    EXPECT_NO_GL_ERROR("render after the move");
    // The moved square spans x from 0.15 to 0.65, so it never reaches the first square's pixels.
    expectIds({{QVector3D(-0.5f, 0, 0), idOf(0)}, {QVector3D(0.4f, 0.5f, 0), idOf(1)}});

    const QVector<QVector4D> after = read("meshes", 1);
    for (int pixel = 0; pixel < width * height; ++pixel) {
        // Any pixel that showed mesh 0's id before or after the move must be identical in both
        // frames.
        if (before[pixel].x() == idOf(0) || after[pixel].x() == idOf(0)) {
            ASSERT_EQ(before[pixel], after[pixel]) << "mesh 0 pixel " << pixel;
        }
    }
}

// Fewer or more meshes and instances than the two-and-two the view was laid out for.
struct MeshCountCase
{
    // This name is used by PrintTo and by the generated test name.
    const char* name;
    int meshes;
    std::vector<QVector3D> instances;
    // The number of squares expected on screen, the smaller of the mesh and instance counts.
    int drawnSquares;
};

// gtest prints the case by its name instead of as raw bytes.
void PrintTo(const MeshCountCase& row, std::ostream* out)
{
    *out << row.name;
}

class MeshViewCountGLTest : public MeshViewGLTest, public ::testing::WithParamInterface<MeshCountCase>
{
};

TEST_P(MeshViewCountGLTest, DrawsOneSquarePerMeshWithAnInstance)
{
    const MeshCountCase& param = GetParam();
    // The target is filled before the view is set up, so a render that draws nothing leaves the
    // marker everywhere.
    fillTarget(QVector4D(0.25f, 0.5f, 0.75f, 1));
    setUpView(param.meshes, param.instances);
    view->render();
    EXPECT_NO_GL_ERROR("render");
    // With nothing to draw, not even a clear may touch attachment 1.
    if (param.drawnSquares == 0) {
        for (const QVector4D& pixel : read("meshes", 1))
            ASSERT_EQ(QVector4D(0.25f, 0.5f, 0.75f, 1), pixel) << "the target must stay untouched";
        return;
    }
    std::vector<Square> squares;
    for (int square = 0; square < param.drawnSquares; ++square)
        squares.push_back({param.instances[size_t(square)], idOf(square)});
    expectIds(squares);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MeshViewCountGLTest,
    ::testing::Values(MeshCountCase{"NoMesh", 0, {QVector3D(0, 0, 0)}, 0},
                      MeshCountCase{"OneMeshNoInstance", 1, {}, 0},
                      MeshCountCase{"OneMeshAlone", 1, {QVector3D(0.2f, -0.3f, 0)}, 1},
                      MeshCountCase{"TwoMeshesOneInstance", 2, {QVector3D(-0.5f, 0, 0)}, 1},
                      MeshCountCase{"OneMeshTwoInstances", 1, {QVector3D(-0.5f, 0, 0), QVector3D(0.5f, 0, 0)}, 1},
                      MeshCountCase{"ThreeMeshes",
                                    3,
                                    {QVector3D(-0.6f, 0, 0), QVector3D(0, 0.4f, 0), QVector3D(0.6f, -0.3f, 0)},
                                    3}),
    [](const ::testing::TestParamInfo<MeshCountCase>& info) { return std::string(info.param.name); });

TEST_F(MeshViewGLTest, MeshesAddedAfterTheBuffersAreNotDrawnUntilTheyAreRebuilt)
{
    // There is one mesh for two instances, so only the first instance is drawn.
    setUpView(1, {QVector3D(-0.5f, 0, 0), QVector3D(0.5f, 0, 0)});
    view->addData(loadSquare());
    view->render();
    // The mesh added after createBuffers is not drawn yet.
    expectIds({{QVector3D(-0.5f, 0, 0), idOf(0)}});
    view->createBuffers();
    view->finishedLoading();
    view->render();
    EXPECT_NO_GL_ERROR("render");
    // After the rebuild, the second mesh pairs with the second instance.
    expectIds({{QVector3D(-0.5f, 0, 0), idOf(0)}, {QVector3D(0.5f, 0, 0), idOf(1)}});
}

TEST_F(MeshViewGLTest, AddDataNamesFrameBuffersAndRefusesANullMesh)
{
    MessageCapture capture;
    view->addData(nullptr);
    // A null mesh is refused with a message and takes no frame buffer.
    EXPECT_TRUE(capture.contains("Mesh not loaded correctly"));
    EXPECT_FALSE(core->getFBOsList().contains("MeshViewFBO0"));
    view->addData(loadSquare());
    view->addData(loadSquare());
    // Frame buffer names count the accepted meshes from 0, so the null mesh used no index.
    EXPECT_TRUE(core->getFBOsList().contains("MeshViewFBO0"));
    EXPECT_TRUE(core->getFBOsList().contains("MeshViewFBO1"));
}

TEST_F(MeshViewGLTest, SeparateModeComposesTheFirstTwoMeshesOnlyWhenBothExist)
{
    // The "proteins" frame buffer is the composition target; it is cleared to green so that any
    // write by composeFinal would show.
    core->addFbo("proteins");
    setUpView(1, {QVector3D(-0.5f, 0, 0)});
    QOpenGLFramebufferObject* proteins = core->fbo("proteins");
    proteins->bind();
    core->gl43()->glClearColor(0, 1, 0, 1);
    core->gl43()->glClear(GL_COLOR_BUFFER_BIT);
    proteins->release();
    view->renderSeparate();
    view->composeFinal();
    EXPECT_NO_GL_ERROR("one mesh");
    for (const QVector4D& pixel : read("proteins", 0))
        ASSERT_EQ(QVector4D(0, 1, 0, 1), pixel) << "nothing to compose with one mesh";

    view->addData(loadSquare());
    view->createBuffers();
    view->finishedLoading();
    view->renderSeparate();
    view->composeFinal();
    EXPECT_NO_GL_ERROR("two meshes");
    // Each mesh frame buffer holds its mesh at every instance; the composition mixes them 0.4 : 0.6.
    const QVector<QVector4D> first = read("MeshViewFBO0", 0);
    const QVector<QVector4D> second = read("MeshViewFBO1", 0);
    const QVector<QVector4D> composed = read("proteins", 0);
    // Pixel (16, 24) lies inside the square at x = −0.5.
    const int centre = (height / 2) * width + width / 4;
    // The first mesh frame buffer must show its square here, otherwise the mix would only compare
    // backgrounds.
    EXPECT_NE(QVector4D(1, 1, 1, 1), first[centre]);
    for (int pixel : {0, centre}) {
        // The expected colour is 0.4 × the first buffer plus 0.6 × the second, with alpha forced
        // to 1.
        const QVector4D expected = QVector4D((0.4f * first[pixel] + 0.6f * second[pixel]).toVector3D(), 1);
        // The tolerance of 2 / 255 allows two 8-bit steps.
        EXPECT_TRUE(PixelReadback::near(composed[pixel], expected, 2.0f / 255))
            << ::testing::PrintToString(composed[pixel]);
    }
}

TEST_F(MeshViewGLTest, VisibilityAndCutChangeTheInfosAndUploadThem)
{
    setUpView(2, {QVector3D(-0.5f, 0, 0), QVector3D(0.5f, 0, 0)});
    // Setting visibility for mesh 0 here sets w to 0.5 in both instance infos, one per instance.
    view->setVisibilityForMeshes({0}, 0.5f);
    std::vector<QVector4D> infos = view->getMeshInstanceInfos();
    ASSERT_EQ(2u, infos.size());
    for (const QVector4D& info : infos)
        EXPECT_EQ(QVector4D(0, 0, 0, 0.5f), info);
    // Mesh index 3 does not exist, so the infos stay as they were.
    view->setVisibilityForMeshes({3}, 0.25f);
    EXPECT_EQ(QVector4D(0, 0, 0, 0.5f), view->getMeshInstanceInfos()[0]);
    view->resetCut({0}, true);
    // After resetCut on mesh 0, the second info reads all zeros.
    EXPECT_EQ(QVector4D(0, 0, 0, 0), view->getMeshInstanceInfos()[1]);
    // The infos are bound at storage binding 3 by every one-call frame.
    view->render();
    GLint bound = 0;
    // This asks which buffer is bound at indexed shader storage binding 3 after the frame.
    core->gl43()->glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 3, &bound);
    std::vector<QVector4D> uploaded(2);
    core->gl43()->glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(bound));
    // The first two vec4 entries of that buffer are read back, one per instance.
    core->gl43()->glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 2 * sizeof(QVector4D), uploaded.data());
    EXPECT_EQ(QVector4D(0, 0, 0, 0.5f), uploaded[0]) << "the cut without upload stays on the CPU";
    EXPECT_NO_GL_ERROR("infos");
}

} // namespace
