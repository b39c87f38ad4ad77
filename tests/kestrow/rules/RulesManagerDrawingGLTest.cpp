// The modeling layer's hooks per flag (grid, curve points, skeletons, normals, bounding volumes,
// closest-point cross, surface, labels) and one real draw into the "modeling" frame buffer.
#include "RulesManagerFixture.h"

#include "modeling/LayerGeometry.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "modeling/skeletons/spatial/MeshOctTree.h"
#include "modeling/skeletons/spatial/PolygonSkeleton.h"
#include "modeling/surface/MeshFace.h"
#include "modeling/surface/SurfaceMesh.h"
#include "modeling/surface/SurfaceVertex.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Each layer vertex takes 16 floats: its position starts at offset 0, its colour fills offsets 4
// to 7 and its id sits at offset 8, which is how colourOf and coloursWithId read it.
constexpr int floatsPerVertex = 16;
// The default grid built by grid() is 768 floats, which is 48 vertices of 16 floats, or 24 line
// segments; the first test asserts this size, and later tests use it as the size of a grid-only
// lines buffer.
constexpr int gridFloats = 768;

// Builds the grid the same way the manager draws it, so that tests can compare whole buffers float
// by float.
QVector<float> grid()
{
    QVector<float> lines;
    addXZGrid(lines, 0.01f, 10, 10);
    return lines;
}

QVector4D colourOf(const QVector<float>& buffer, int vertex)
{
    // The colour starts four floats into the vertex; for example, vertex 2 starts at float 32, so
    // its colour is floats 36 to 39.
    const int at = vertex * floatsPerVertex + 4;
    return QVector4D(buffer[at], buffer[at + 1], buffer[at + 2], buffer[at + 3]);
}

// Colours of the vertices drawn under the id.
QList<QVector4D> coloursWithId(const QVector<float>& buffer, int id)
{
    QList<QVector4D> colours;
    // The integer division drops any trailing partial vertex. The id float is truncated to int, so
    // vertices written with id -1 match a query for -1.
    for (int vertex = 0; vertex < buffer.size() / floatsPerVertex; ++vertex) {
        if (int(buffer[vertex * floatsPerVertex + 8]) == id)
            colours.append(colourOf(buffer, vertex));
    }
    return colours;
}

class RulesManagerDrawingGLTest : public RulesManagerGLTest
{
protected:
    // Asks for a rebuild first, because renderLayerLinesBuffer leaves the buffer empty unless an
    // update was requested (see LinesAreRebuiltOnRequestAndNotForAnActiveGizmo).
    QVector<float> lines()
    {
        manager->updateBuffersRequest();
        QVector<float> buffer;
        manager->renderLayerLinesBuffer(buffer);
        return buffer;
    }

    // Only the flag under test draws.
    void drawNothingByDefault()
    {
        // The grid and the skeletons are on by default, so turning both off leaves only the output
        // of the flag a test switches on.
        manager->setShowGrid(false);
        manager->setShowSkeletons(false);
    }
};

TEST_F(RulesManagerDrawingGLTest, DefaultFlagsDrawTheGridAndTheSkeletonsOnly)
{
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    // With the default flags the placed protein adds nothing to the lines buffer, so the buffer is
    // the grid followed by the skeleton's lines.
    registerPlacedProtein("A", QVector3D(0, 0.01f, 0));
    QVector<float> expected = grid();
    ASSERT_EQ(expected.size(), gridFloats);
    model->getSkeleton()->renderLines(expected, false);
    EXPECT_EQ(lines(), expected);

    QVector<float> triangles;
    // No surface mesh is set and the triangle switch is off, so this call must leave the buffer
    // empty.
    manager->renderLayerTrianglesBuffer(triangles);
    EXPECT_TRUE(triangles.isEmpty()) << "the triangle switch is off by default";
}

TEST_F(RulesManagerDrawingGLTest, LinesAreRebuiltOnRequestAndNotForAnActiveGizmo)
{
    // The buffer fills only when an update was requested. A hovered or held gizmo alone does not
    // trigger a rebuild, and the last case shows that a request still rebuilds while the gizmo is
    // both hovered and held. No model is registered, so a rebuild is the grid only.
    const struct {
        bool requested;
        bool over;
        bool usingHandle;
        bool drawn;
    } cases[] = {{false, false, false, false}, {true, false, false, true}, {false, true, false, false},
                 {false, false, true, false}, {true, true, true, true}};
    for (const auto& c : cases) {
        // The stream prints the three bools as 0 and 1, so a trace like "100" names the case.
        SCOPED_TRACE(testing::Message() << c.requested << c.over << c.usingHandle);
        manager->setBufferUpdateRequested(c.requested);
        gizmo.over = c.over;
        gizmo.usingHandle = c.usingHandle;
        QVector<float> buffer;
        manager->renderLayerLinesBuffer(buffer);
        EXPECT_EQ(buffer.size(), c.drawn ? gridFloats : 0);
    }
}

TEST_F(RulesManagerDrawingGLTest, SelectedModelsSkeletonIsDrawnSelected)
{
    SkeletalModel* chosen = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    SkeletalModel* other = registerLineModel(QVector3D(-0.1f, 0.1f, 0), QVector3D(0.1f, 0.1f, 0));
    // The selected model's two line vertices are coloured green, then red. The unselected model's
    // two vertices are both orange.
    selection = {chosen};
    const QVector<float> buffer = lines();
    const QVector4D green(0, 1, 0, 1), red(1, 0, 0, 1), orange(1, 0.5f, 0, 1);
    EXPECT_EQ(coloursWithId(buffer, chosen->getSkeleton()->getId()), (QList<QVector4D>{green, red}));
    EXPECT_EQ(coloursWithId(buffer, other->getSkeleton()->getId()), (QList<QVector4D>{orange, orange}));

    // Once the selection is empty, a rebuild gives the formerly selected skeleton the unselected
    // orange.
    selection.clear();
    EXPECT_EQ(coloursWithId(lines(), chosen->getSkeleton()->getId()), (QList<QVector4D>{orange, orange}));
}

TEST_F(RulesManagerDrawingGLTest, NormalAxesSkipParkedElements)
{
    drawNothingByDefault();
    manager->setShowNormals(true);
    ProteinInstanceSceneElement* placed = registerPlacedProtein("A", QVector3D(0.01f, 0.02f, 0.03f));
    QVector<float> expected;
    // The expected buffer holds only the placed element's axes with id -1, so no other element in
    // the manager may add anything to the lines.
    addAxes(expected, placed->getPosition(), placed->getNormal(), placed->getAxis(), placed->getSide(), -1);
    EXPECT_EQ(lines(), expected);
}

// The spheres are instances of one mesh, built with the layer's buffers: none goes into the lines.
TEST_F(RulesManagerDrawingGLTest, BoundingSpheresIncludeParkedElementsAndModelsTwice)
{
    drawNothingByDefault();
    manager->setShowInstanceBoundingSpheres(true);
    ProteinInstanceSceneElement* reference = registerProtein("A", QVector3D(), 0);
    ProteinInstanceSceneElement* placed = registerProtein("A", QVector3D(0.01f, 0, 0), 0);
    manager->render();
    // Spheres come out in registration order, one vec4 per element.
    EXPECT_EQ(manager->getBoundingSphereInstances(),
              (QVector<QVector4D>{reference->getBoundingSphere(), placed->getBoundingSphere()}));
    // The spheres go to the instance list only; the lines buffer stays empty.
    EXPECT_TRUE(lines().isEmpty());

    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    manager->updateBuffersRequest();
    manager->render();
    const QVector<QVector4D> spheres = manager->getBoundingSphereInstances();
    // With the model registered the list grows to four entries: the two elements, then the model,
    // then the model again at index 3.
    ASSERT_EQ(spheres.size(), 4) << "every element, then every model once more";
    EXPECT_EQ(spheres[3], model->getBoundingSphere());

    // After the flag is switched off, the next render leaves the instance list empty.
    manager->setShowInstanceBoundingSpheres(false);
    manager->render();
    EXPECT_TRUE(manager->getBoundingSphereInstances().isEmpty());
}

TEST_F(RulesManagerDrawingGLTest, TriangleSkeletonsDrawTheirOctreeOrTheirBox)
{
    drawNothingByDefault();
    auto* icosa = new IcosaSkeleton();
    // The mesh octree is built once the skeleton knows the molecular scaling.
    icosa->setScaling(scaling);
    ASSERT_NE(icosa->getOctTree(), nullptr);
    auto* polygon = new PolygonSkeleton();
    // A polygon skeleton has no octree, so its bounding box is drawn instead.
    ASSERT_EQ(polygon->getOctTree(), nullptr);
    manager->registerElement(new SkeletalModel(icosa, ""), false, nullptr);
    manager->registerElement(new SkeletalModel(polygon, ""), false, nullptr);
    EXPECT_TRUE(lines().isEmpty()) << "the flag is off";

    manager->setShowTriangleBoundingBoxes(true);
    QVector<float> expected;
    // The expected order follows registration order: first the icosa skeleton's octree lines, then
    // the polygon's box.
    icosa->getOctTree()->renderLines(expected);
    QVector3D min, max;
    polygon->computeBoundingBox(min, max);
    addBoundingBox(expected, min, max);
    EXPECT_EQ(lines(), expected);
}

TEST_F(RulesManagerDrawingGLTest, ClosestPointCrossOnlyWithoutASelectedModel)
{
    drawNothingByDefault();
    manager->setShowClosestPointOnSkeleton(true);
    ModelingRule rule("", "A", ModelingRule::parentChildRelative);
    SkeletalModel* model = registerLineModel(QVector3D(-0.1f, 0, 0), QVector3D(0.1f, 0, 0));
    ProteinInstanceSceneElement* placed = registerPlacedProtein("A", QVector3D(0.02f, 0.01f, 0));
    // The protein must be a child of the model for the model's skeleton to be the one the cross is
    // measured against.
    placeUnder(model, &rule, placed);
    QVector<float> cross;
    // The cross is built the way the manager should draw it: centred on the skeleton point
    // returned for the protein's position, with size 0.001 and id -1.
    addCross(cross, model->getSkeleton()->getClosestPoint(placed->getPosition()), 0.001f, -1);

    const struct {
        const char* name;
        QList<SceneRuleElement*> selected;
        bool drawn;
    } cases[] = {{"nothing selected", {}, false},
                 {"a protein", {placed}, true},
                 {"a protein and its model", {placed, model}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        selection = c.selected;
        EXPECT_EQ(lines(), c.drawn ? cross : QVector<float>());
    }
}

TEST_F(RulesManagerDrawingGLTest, CurvePointsFormAPolyline)
{
    drawNothingByDefault();
    manager->setRnaPoints({QVector3D(0, 0, 0)});
    // A single point makes no segment, so the buffer stays empty.
    EXPECT_TRUE(lines().isEmpty()) << "one point makes no segment";
    manager->setRnaPoints({QVector3D(0, 0, 0), QVector3D(0.01f, 0, 0), QVector3D(0.01f, 0.01f, 0)});
    const QVector<float> buffer = lines();
    // Three points make two segments, and each segment carries its own two vertices: 4 vertices,
    // which is 64 floats.
    ASSERT_EQ(buffer.size(), 4 * floatsPerVertex);
    EXPECT_EQ(coloursWithId(buffer, -1), QVector<QVector4D>(4, QVector4D(1.0f, 0.85f, 0.75f, 1.0f)).toList());
    // Floats 32 to 34 are the position of vertex 2. That vertex is the first vertex of the second
    // segment, and it repeats the middle point (0.01, 0, 0).
    EXPECT_EQ(QVector3D(buffer[32], buffer[33], buffer[34]), QVector3D(0.01f, 0, 0)) << "second segment starts";
}

TEST_F(RulesManagerDrawingGLTest, SurfaceTrianglesAreScaledByTheMolecularScaling)
{
    auto* mesh = new SurfaceMesh();
    mesh->addVertex(new SurfaceVertex(0, 0, 0));
    mesh->addVertex(new SurfaceVertex(10, 0, 0));
    mesh->addVertex(new SurfaceVertex(0, 20, 0));
    mesh->addFace(new MeshFace(0, 1, 2));
    // Vertex 7 does not exist, so this face is dropped; only the first face's 3 vertices, 48
    // floats, are expected.
    mesh->addFace(new MeshFace(0, 1, 7));
    manager->setSurfaceMesh(mesh);

    const struct {
        bool requested;
        bool triangles;
        int floats;
    } cases[] = {{true, false, 0}, {false, true, 0}, {true, true, 3 * floatsPerVertex}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested << c.triangles);
        manager->setRenderTriangles(c.triangles);
        manager->setBufferUpdateRequested(c.requested);
        QVector<float> triangles;
        manager->renderLayerTrianglesBuffer(triangles);
        ASSERT_EQ(triangles.size(), c.floats) << "the face with a missing vertex is skipped";
    }
    // The request set by the last case still holds after the loop, so this call rebuilds the same
    // single triangle.
    QVector<float> triangles;
    manager->renderLayerTrianglesBuffer(triangles);
    QVector<float> expected;
    // The expected normal is the unnormalised cross product of the two edges: (10s, 0, 0) × (0,
    // 20s, 0) = (0, 0, 200s²), where s is the scaling.
    const QVector4D normal(0, 0, 10 * scaling * 20 * scaling, 0);
    for (QVector3D corner : {QVector3D(0, 0, 0), QVector3D(10, 0, 0), QVector3D(0, 20, 0)})
        addLayerVertex(expected, corner * scaling, QVector4D(0.5f, 0.5f, 0.5f, 1), normal, -1, 2.0f, 10.0f);
    ASSERT_EQ(triangles.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(triangles[i], expected[i]) << "float " << i;
}

TEST_F(RulesManagerDrawingGLTest, LabelsFreeOnesByTextThenElementLabels)
{
    ProteinInstanceSceneElement* placed = registerPlacedProtein("A", QVector3D(0.01f, 0, 0));
    // The free labels are set with "b" first, but they come out sorted by text, so "a" precedes
    // "b".
    manager->setPositionLabel("b", QVector3D(0, 2, 0));
    manager->setPositionLabel("a", QVector3D(0, 1, 0));
    // The flag is cleared here, so the next assertion shows that setLabel itself raises the
    // request.
    manager->setBufferUpdateRequested(false);
    manager->setLabel(placed, "(A)");
    EXPECT_TRUE(manager->bufferUpdateRequested());
    // A second label on the same element replaces the first, so only "(B)" appears.
    manager->setLabel(placed, "(B)");
    QVector<QVector3D> positions;
    QVector<QString> texts;
    manager->renderText(positions, texts);
    EXPECT_EQ(texts, (QVector<QString>{"a", "b", "(B)"}));
    // The element's label is placed at the element's position.
    EXPECT_EQ(positions, (QVector<QVector3D>{{0, 1, 0}, {0, 2, 0}, {0.01f, 0, 0}}));

    // clearLabels drops only the element labels; the free position labels remain.
    manager->clearLabels();
    positions.clear();
    texts.clear();
    manager->renderText(positions, texts);
    EXPECT_EQ(texts, (QVector<QString>{"a", "b"}));
}

// The bounding spheres as the layer drew them before they became instances: 120 line vertices
// each in the line list, drawn with the layer's own program.
class LineSpheresLayer : public MViewLayer
{
public:
    // Draws one line sphere per entry in elements, duplicates included, into the same "modeling"
    // frame buffer as the manager. It serves as the pixel reference for the instanced spheres.
    LineSpheresLayer(Tavrin* core, QList<SceneRuleElement*> elements)
        : MViewLayer(core, "modeling", nullptr)
        , elements(elements)
    {
    }

    void renderLayerLinesBuffer(QVector<float>& lines) override
    {
        for (SceneRuleElement* element : elements)
            addBoundingSphere(lines, element);
    }

private:
    QList<SceneRuleElement*> elements;
};

// Looks straight down on the y = 0 plane: x to the right, z down the picture.
class RulesManagerLayerGLTest : public RulesManagerGLTest
{
protected:
    static constexpr int width = 64;
    static constexpr int height = 64;

    void SetUp() override
    {
        RulesManagerGLTest::SetUp();
        core->resizeGL(width, height);
        core->gl43()->glViewport(0, 0, width, height);
        core->addFbo("modeling");
        core->addColorAttachment("modeling", GL_RGBA32F);
        // With up set to -z and the ortho box at ±0.064 over 64 pixels, each pixel spans 0.002
        // scene units.
        modelView.lookAt(QVector3D(0, 1, 0), QVector3D(0, 0, 0), QVector3D(0, 0, -1));
        projection.ortho(-0.064f, 0.064f, -0.064f, 0.064f, 0.1f, 10.0f);
        manager->setModelViewMatrix(modelView);
        manager->setProjectionMatrix(projection);
    }

    // The pixel a point of the scene lands in.
    QPoint pixelOf(QVector3D point) const
    {
        const QVector3D ndc = (projection * modelView).map(point);
        // Maps normalised device coordinates from [-1, 1] to a pixel index. For example, x = 0.01
        // gives ndc 0.15625, which gives column int(1.15625 × 0.5 × 64) = 37.
        return QPoint(int((ndc.x() + 1.0f) * 0.5f * width), int((ndc.y() + 1.0f) * 0.5f * height));
    }

    QVector4D pixel(int attachment, QPoint at)
    {
        // Attachment 0 holds colours; attachment 1 carries the drawn id in x, which is -1 where
        // nothing with an id was drawn.
        return PixelReadback::pixelAt(core->fbo("modeling"), attachment, at.x(), at.y());
    }

    QMatrix4x4 modelView;
    QMatrix4x4 projection;
};

TEST_F(RulesManagerLayerGLTest, GridAndSkeletonIdReachTheFrameBuffer)
{
    // The skeleton runs along z = 0.025 from x = -0.04 to 0.04, inside the ±0.064 view.
    SkeletalModel* model = registerLineModel(QVector3D(-0.04f, 0, 0.025f), QVector3D(0.04f, 0, 0.025f));
    manager->updateBuffersRequest();
    manager->render();
    EXPECT_NO_GL_ERROR("render");

    // On the grid line x = 0.01, halfway between the lines z = 0 and z = 0.01.
    const QPoint onGrid = pixelOf(QVector3D(0.01f, 0, 0.005f));
    EXPECT_NE(pixel(0, onGrid), QVector4D(0, 0, 0, 0));
    EXPECT_EQ(pixel(1, onGrid).x(), -1.0f) << "grid lines carry no id";
    // On the skeleton, between two grid lines.
    const QPoint onSkeleton = pixelOf(QVector3D(0.005f, 0, 0.025f));
    EXPECT_EQ(pixel(1, onSkeleton).x(), float(model->getSkeleton()->getId()));
    // The point (0.005, 0, 0.005) lies between grid lines and off the skeleton, so it must keep
    // the zero colour and id -1.
    const QPoint empty = pixelOf(QVector3D(0.005f, 0, 0.005f));
    EXPECT_EQ(pixel(0, empty), QVector4D(0, 0, 0, 0));
    EXPECT_EQ(pixel(1, empty).x(), -1.0f);
}

TEST_F(RulesManagerLayerGLTest, InstancedBoundingSpheresCoverThePixelsOfTheLineSpheres)
{
    manager->setShowGrid(false);
    manager->setShowSkeletons(false);
    manager->setShowInstanceBoundingSpheres(true);
    QList<SceneRuleElement*> drawn;
    ProteinInstanceSceneElement* reference = registerProtein("A", QVector3D());
    drawn.append(reference);
    // The radii are set through setCustomBoundingSphere. The third position sits off the y = 0
    // plane.
    const QVector3D positions[] = {{-0.03f, 0, -0.02f}, {0.025f, 0, 0.01f}, {0.0f, 0.01f, 0.03f}};
    const float radii[] = {0.02f, 0.012f, 0.03f};
    for (int i = 0; i < 3; ++i) {
        ProteinInstanceSceneElement* placed = registerProtein("A", positions[i]);
        placed->setCustomBoundingSphere(QVector4D(0, 0, 0, radii[i]));
        drawn.append(placed);
    }
    drawn.append(registerLineModel(QVector3D(-0.04f, 0, 0.025f), QVector3D(0.04f, 0, 0.025f)));
    // The model is listed twice to match the manager, which draws every model's sphere a second
    // time.
    drawn.append(drawn.last());
    LineSpheresLayer lineSpheres(core.get(), drawn);
    lineSpheres.setModelViewMatrix(modelView);
    lineSpheres.setProjectionMatrix(projection);

    // Renders the manager and reads both attachments, then renders the line-sphere reference into
    // the same frame buffer and compares the results pixel for pixel.
    auto expectSamePixels = [&](const char* step) {
        SCOPED_TRACE(step);
        manager->render();
        EXPECT_NO_GL_ERROR("instanced spheres");
        const QVector<QVector4D> colours = PixelReadback::readAttachment(core->fbo("modeling"), 0);
        const QVector<QVector4D> infos = PixelReadback::readAttachment(core->fbo("modeling"), 1);
        lineSpheres.updateBuffersRequest();
        lineSpheres.render();
        EXPECT_NO_GL_ERROR("line spheres");
        const QVector<QVector4D> expectedColours = PixelReadback::readAttachment(core->fbo("modeling"), 0);
        ASSERT_EQ(colours.size(), width * height);
        // This counts the reference's pure blue pixels. Requiring more than 200 keeps the
        // comparison from passing on two empty images.
        const int lit = int(std::count(expectedColours.begin(), expectedColours.end(), QVector4D(0, 0, 1, 1)));
        EXPECT_GT(lit, 200) << "the large spheres cover many pixels";
        EXPECT_EQ(colours, expectedColours);
        EXPECT_EQ(infos, PixelReadback::readAttachment(core->fbo("modeling"), 1));
    };
    manager->updateBuffersRequest();
    expectSamePixels("built with the layer");

    // A dragged element: only its sphere is rewritten, and it is drawn at the new place.
    auto* moved = static_cast<ProteinInstanceSceneElement*>(drawn[2]);
    moved->setPosition(QVector3D(0.035f, 0, -0.03f), true);
    // No rebuild is requested here. The pixels match only if elementMoved updates the moved
    // element's instance, because the reference layer reads the element's current sphere.
    manager->elementMoved(moved);
    expectSamePixels("one element moved");
}

} // namespace
