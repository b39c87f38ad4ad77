// Lipid renderer: the culling pass read back from its draw command and batch records, pixels of
// the drawing pass, queries, cut lists and highlights (also across a cleared reload), bad ids,
// and the binary atom dump compared byte for byte with one built by hand.
#include "data/MoleculeInstance.h"
#include "plugins/views/LipidRenderer.h"
#include "scene/SceneGraph.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/ViewDump.h"

#include <QByteArray>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

// Size of both the window and the molecules framebuffer; pixelOf maps points into this grid, so
// changing it moves every pixel that the tests probe.
constexpr int width = 320;
constexpr int height = 180;
// With this scaling a lipid 50 Angstrom in front of the camera sits one scene unit away, and an
// atom (radius 1.548) covers about five pixels.
constexpr float scaling = 0.02f;

// Fixture with a real GL core that holds the lipid culling compute shader, the lipid drawing
// program and a float framebuffer named molecules. Tests fill the renderer's CPU vectors directly
// through addLipid, upload them, and read results back from GPU buffers or framebuffer
// attachments.
class LipidRendererGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, and the GL functions are resolved only after that, so every
        // call below uses a context that already exists.
        CoreGLTest::SetUp();
        functions.initializeOpenGLFunctions();
        core->resizeGL(width, height);
        core->addShader("computelipidspherebatches", "rendering/quenzel/lipids/computelipidspherebatches.compute");
        core->addShader("renderlipids", "rendering/quenzel/lipids/renderlipids.vs",
                        "rendering/quenzel/lipids/renderlipids.fs");
        core->addFbo("molecules");
        // The attachments are RGBA32F so that ids, atom indices, view positions and the -1 clear
        // value read back as exact floats rather than being clamped to 0..1.
        for (int attachment = 1; attachment < 7; ++attachment)
            core->addColorAttachment("molecules", GL_RGBA32F);
        // The scaling is set before any lipid is placed, and pixelOf uses the same constant, so
        // the test's projections and the renderer's agree.
        renderer = new LipidRenderer(core.get());
        renderer->setMolecularScaling(scaling);
        // A 60 degree field of view at aspect 320/180: at depth 1 (a lipid at -50 Angstrom) the
        // view spans about ±1.03 units across and ±0.58 up, so outOfView's x of 500 * 0.02 = 10 is
        // far outside it.
        projection.perspective(60.0f, float(width) / float(height), 0.01f, 100.0f);
        renderer->setProjectionMatrix(projection);
        // Both the drawing view and the main camera start as identity;
        // CullingFollowsTheMainCameraNotTheDrawingView changes them one at a time.
        renderer->setModelViewMatrix(QMatrix4x4());
        renderer->setMainCamModelViewMatrix(QMatrix4x4());
    }

    void TearDown() override { core.reset(); }

    // Appends a lipid the way the molecular loader does; atoms relative to the centre.
    int addLipid(QVector3D centre, const std::vector<QVector4D>& atoms, int type = 0, float cutFlag = 0.0f,
                 float boundingRadius = 5.0f)
    {
        // The new lipid's id is its index in the positions vector. Its info row stores the type,
        // the index of its first atom, its atom count and its cut flag, all as floats. For lipids
        // of 3, 2, 7 and 1 atoms, the first atoms are 0, 3, 5 and 12.
        const int id = int(renderer->lipidInstancePositions.size());
        renderer->lipidInstancePositions.emplace_back(centre, boundingRadius);
        renderer->lipidInstanceInfos.emplace_back(float(type), float(renderer->lipidAtomPositions.size()),
                                                  float(atoms.size()), cutFlag);
        // A highlight row is added for every lipid so that all three per-lipid vectors keep the
        // same length.
        renderer->lipidInstanceHighlights.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
        renderer->lipidAtomPositions.insert(renderer->lipidAtomPositions.end(), atoms.begin(), atoms.end());
        return id;
    }

    // Places the atoms on the x axis, centred on zero: 3 atoms at spacing 4 lie at -4, 0 and 4,
    // and 10 atoms run from -18 to 18.
    static std::vector<QVector4D> atomsInRow(int count, float spacing = 4.0f)
    {
        std::vector<QVector4D> atoms;
        for (int atom = 0; atom < count; ++atom)
            atoms.emplace_back(spacing * (float(atom) - float(count - 1) / 2), 0.0f, 0.0f, 1.0f);
        return atoms;
    }

    // The indirect draw command of the last culling pass, bound at storage binding 2.
    unsigned int drawCount()
    {
        // The buffer is looked up by its binding index, so the helper reads whatever the last
        // culling pass bound there, without needing a handle from the renderer.
        GLint buffer = 0;
        functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 2, &buffer);
        // The array is prefilled with 99 so that a read that did not happen shows up as a wrong
        // count instead of a plausible zero.
        GLuint args[4] = {99, 99, 99, 99};
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(buffer));
        functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof(args), args);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        // The first word is the vertex count of one instance and is fixed at three per possible
        // atom of a batch; the second word, returned here, is the number of batches drawn.
        EXPECT_EQ(GLuint(3 * LipidRenderer::maxAtomsPerBatch), args[0]) << "vertices of each batch";
        return args[1];
    }

    // Batch records (lipid, type, first atom, atom count) of the last culling pass, sorted.
    std::vector<std::array<int, 4>> batches()
    {
        // The buffer at binding 4 holds one record of four ints (16 bytes) per batch, and only the
        // first drawCount records belong to the last pass.
        const unsigned int count = drawCount();
        std::vector<std::array<int, 4>> records(count);
        GLint buffer = 0;
        functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 4, &buffer);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(buffer));
        // With no batches nothing is read, and the empty vector is returned.
        if (count > 0)
            functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(count) * 16, records.data());
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        // The records are sorted so that comparisons do not depend on the order in which the pass
        // wrote them; this orders them by lipid id first.
        std::sort(records.begin(), records.end());
        return records;
    }

    std::vector<QVector4D> highlightsOnTheGpu()
    {
        // As many vec4s are read as the CPU vector holds, so a GPU buffer left over from a larger
        // earlier load would still compare only its first rows.
        std::vector<QVector4D> values(renderer->lipidInstanceHighlights.size());
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, renderer->getLipidInstanceHighlightsGPUBuffer());
        functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(values.size() * sizeof(QVector4D)),
                                     values.data());
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return values;
    }

    void drawFrame()
    {
        // Each frame clears first, then culls with flag 0, then draws; drawing without a new
        // culling pass would reuse the last pass's batches.
        clearFrameOnly();
        renderer->computeLipidSphereBatches(0);
        renderer->renderLipids(QStringLiteral("molecules"));
    }

    void clearFrameOnly()
    {
        QOpenGLFramebufferObject* target = core->fbo("molecules");
        target->bind();
        functions.glViewport(0, 0, width, height);
        GLenum attachments[7];
        for (int index = 0; index < 7; ++index)
            attachments[index] = GLenum(GL_COLOR_ATTACHMENT0 + index);
        functions.glDrawBuffers(7, attachments);
        // Every attachment is cleared to -1 in x, which the tests treat as "no lipid here" (see
        // the x >= 0 filter and the all -1 check of the empty frame).
        functions.glClearColor(-1.0f, -1.0f, -1.0f, 0.0f);
        functions.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target->release();
    }

    // Window pixel onto which a lipid-space point (Angstrom) projects.
    QPoint pixelOf(QVector3D angstrom) const
    {
        // QMatrix4x4::map divides by w, so the result is in normalised device coordinates; for
        // example inView maps to (0, 0), which gives pixel (160, 90). The y axis is not flipped
        // because readback rows start at the bottom.
        const QVector3D ndc = projection.map(angstrom * scaling);
        return QPoint(int((ndc.x() * 0.5f + 0.5f) * width), int((ndc.y() * 0.5f + 0.5f) * height));
    }

    QVector4D pixel(int attachment, QPoint at)
    {
        return PixelReadback::pixelAt(core->fbo("molecules"), attachment, at.x(), at.y());
    }

    LipidRenderer* renderer = nullptr;
    QOpenGLFunctions_4_3_Core functions;
    QMatrix4x4 projection;
};

const QVector3D inView(0, 0, -50);
const QVector3D outOfView(500, 0, -50);

// Decides the expected draw count for 21 cases. Of the 18 swept cases, a lipid is drawn only if it
// is in the frustum, and a nonzero flag is cut only by the plane that faces it.
TEST_F(LipidRendererGLTest, CutFlagCutPlaneAndFrustumDecideWhatIsDrawn)
{
    enum Plane { noPlane, lipidInFront, lipidBehind };
    struct Case
    {
        float cutFlag;
        Plane plane;
        bool inFrustum;
        int flagToRender;
        bool drawn;
    };
    std::vector<Case> cases;
    for (float flag : {0.0f, 1.0f, 2.0f}) {
        for (Plane plane : {noPlane, lipidInFront, lipidBehind}) {
            for (bool inFrustum : {true, false})
                cases.push_back({flag, plane, inFrustum, 0, inFrustum && !(flag != 0.0f && plane == lipidInFront)});
        }
    }
    // The flag to render spares lipids carrying it from the plane, and only those.
    cases.push_back({1.0f, lipidInFront, true, 1, true});
    // With a nonzero flag to render, even flag 0 is cut by the plane, unlike in the swept cases
    // with flag 0.
    cases.push_back({0.0f, lipidInFront, true, 1, false});
    cases.push_back({2.0f, lipidInFront, true, 1, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("flag %1, plane %2, in frustum %3, rendering flag %4")
                         .arg(c.cutFlag).arg(int(c.plane)).arg(c.inFrustum).arg(c.flagToRender).toStdString());
        // Clearing before each case keeps the single lipid at id 0 with atoms 0..2.
        renderer->clearBuffers();
        addLipid(c.inFrustum ? inView : outOfView, atomsInRow(3), 0, c.cutFlag);
        renderer->copyDataToGPU();
        // A default-constructed plane stands for the noPlane case.
        CutPlane plane;
        if (c.plane == lipidInFront)
            plane = {QVector3D(0, 0, 1), QVector3D(0, 0, -2)};
        if (c.plane == lipidBehind)
            plane = {QVector3D(0, 0, -1), QVector3D(0, 0, -2)};
        renderer->setCuttingPlane(plane);
        renderer->computeLipidSphereBatches(c.flagToRender);
        EXPECT_EQ(c.drawn ? 1u : 0u, drawCount());
    }
    EXPECT_NO_GL_ERROR("culling");
}

TEST_F(LipidRendererGLTest, SurvivorsWriteTheirBatchRecords)
{
    // Lipid 1 is outside the frustum and lipid 3 is behind the camera (z = +50), so only lipids 0
    // and 2 survive. Lipid 2 keeps its flag 1 because no cutting plane is set. Its atoms start at
    // 3 + 2 = 5.
    addLipid(inView, atomsInRow(3), 4);
    addLipid(outOfView, atomsInRow(2), 1);
    addLipid(inView + QVector3D(5, 0, 0), atomsInRow(7), 2, 1.0f);
    addLipid(QVector3D(0, 0, 50), atomsInRow(1), 3);
    renderer->copyDataToGPU();
    renderer->computeLipidSphereBatches(0);
    const std::vector<std::array<int, 4>> expected = {{0, 4, 0, 3}, {2, 2, 5, 7}};
    EXPECT_EQ(expected, batches());
}

TEST_F(LipidRendererGLTest, CullingFollowsTheMainCameraNotTheDrawingView)
{
    addLipid(inView, atomsInRow(2));
    renderer->copyDataToGPU();
    // Only the drawing view is turned away at first, and the lipid is still counted; once the main
    // camera turns too, the lipid is culled.
    QMatrix4x4 turnedAway;
    turnedAway.rotate(180.0f, 0, 1, 0);
    renderer->setModelViewMatrix(turnedAway);
    renderer->computeLipidSphereBatches(0);
    EXPECT_EQ(1u, drawCount());
    renderer->setMainCamModelViewMatrix(turnedAway);
    renderer->computeLipidSphereBatches(0);
    EXPECT_EQ(0u, drawCount());
}

TEST_F(LipidRendererGLTest, TenAtomLipidShowsTenDistinctAtomIds)
{
    // The three atoms of the out-of-view lipid shift the ten-atom lipid's atoms to the global
    // indices 3..12, which shows that attachment 4 holds global indices, not indices within the
    // lipid.
    addLipid(outOfView, atomsInRow(3));
    addLipid(inView, atomsInRow(10));
    renderer->copyDataToGPU();
    drawFrame();
    EXPECT_NO_GL_ERROR("drawing");

    const QVector<QVector4D> instances = PixelReadback::readAttachment(core->fbo("molecules"), 3);
    const QVector<QVector4D> atoms = PixelReadback::readAttachment(core->fbo("molecules"), 4);
    std::set<int> atomIds;
    for (int index = 0; index < instances.size(); ++index) {
        // Attachment 3 is compared as a whole value whose x is the lipid id (1 here); attachment
        // 4's x is the atom index.
        if (instances[index] == QVector4D(1, 2, 0, 1))
            atomIds.insert(int(atoms[index].x()));
    }
    EXPECT_EQ((std::set<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), atomIds);
    // The first atom sits at x = -18 Angstrom, -0.36 units at depth 1, well inside the view and
    // clear of its neighbours 4 Angstrom away.
    const QPoint firstAtom = pixelOf(inView + atomsInRow(10).front().toVector3D());
    EXPECT_EQ(QVector4D(3, 0, 0, 1), pixel(4, firstAtom));
    EXPECT_TRUE(PixelReadback::near(QVector4D(1.0f, 0.1f, 0.1f, 1.0f), pixel(0, firstAtom)));
    EXPECT_EQ(QVector4D(0, 0, 0, 1), pixel(5, firstAtom));
}

TEST_F(LipidRendererGLTest, OneAtomLipidIsVisibleWithTheSphereDepth)
{
    addLipid(inView, {QVector4D(0, 0, 0, 1)});
    renderer->copyDataToGPU();
    drawFrame();
    EXPECT_NO_GL_ERROR("drawing");
    const QPoint middle = pixelOf(inView);
    EXPECT_EQ(QVector4D(0, 2, 0, 1), pixel(3, middle));
    EXPECT_EQ(QVector4D(0, 0, 0, 1), pixel(4, middle));
    // The nearest point of the sphere: its centre lifted towards the camera by the radius.
    EXPECT_NEAR(inView.z() * scaling + 1.548f * scaling, pixel(2, middle).z(), 2e-3f);
    // The impostor's normal at the pixel centre: its offset from the atom's centre on the plane
    // through that centre, in atom radii.
    const QVector3D ndc((middle.x() + 0.5f) / width * 2 - 1, (middle.y() + 0.5f) / height * 2 - 1, 0.5f);
    const QVector3D ray = projection.inverted().map(ndc);
    const QVector3D centre = inView * scaling;
    const QVector3D offset = (ray * (centre.z() / ray.z()) - centre) / (1.548f * scaling);
    const QVector3D normal(offset.x(), offset.y(), std::sqrt(1 - offset.lengthSquared()));
    // Attachment 1 stores the normal remapped from -1..1 to 0..1.
    EXPECT_TRUE(PixelReadback::near(QVector4D(normal * 0.5f + QVector3D(0.5f, 0.5f, 0.5f), 1), pixel(1, middle), 0.01f))
        << pixel(1, middle).x() << " " << pixel(1, middle).y() << " " << pixel(1, middle).z();
}

TEST_F(LipidRendererGLTest, DrawingIntoAGlFramebufferLeavesTheDefaultOneBound)
{
    addLipid(inView, {QVector4D(0, 0, 0, 1)});
    renderer->copyDataToGPU();
    drawFrame();
    const QPoint middle = pixelOf(inView);
    // The view position from drawing by fbo name is kept as a reference for drawing the same lipid
    // through the raw GL handle.
    const QVector4D viewPosition = pixel(2, middle);
    clearFrameOnly();
    renderer->computeLipidSphereBatches(0);
    renderer->renderLipids(core->fbo("molecules")->handle());
    GLint bound = -1;
    functions.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // After drawing by handle, the renderer has to leave framebuffer 0 bound.
    EXPECT_EQ(0, bound);
    EXPECT_EQ(QVector4D(0, 2, 0, 1), pixel(3, middle));
    EXPECT_EQ(viewPosition, pixel(2, middle));
    EXPECT_NO_GL_ERROR("drawing by name");
}

TEST_F(LipidRendererGLTest, LipidsOverTheBatchSizeAreSplitNotTruncated)
{
    // All atoms but the last lie on the centre; the last one stands apart where it can be seen.
    std::vector<QVector4D> atoms(5000, QVector4D(0, 0, 0, 1));
    // The last atom lies 20 Angstrom (0.4 units) from the others, so its pixel shows only it,
    // while the other 4999 overlap at the centre.
    atoms.back() = QVector4D(20, 0, 0, 1);
    addLipid(inView, atoms);
    // The capture starts before the upload because the upload is what logs the warning about
    // lipids over the batch size.
    MessageCapture capture;
    renderer->copyDataToGPU();
    EXPECT_TRUE(capture.contains("LipidRenderer: 1 lipids of more than 64 atoms are drawn in several batches"))
        << capture.texts().join('\n').toStdString();
    renderer->computeLipidSphereBatches(0);
    std::vector<std::array<int, 4>> expected;
    // 5000 atoms give 78 full batches of 64 and a last batch of 5000 - 4992 = 8, all with the same
    // lipid and type.
    for (int first = 0; first < 5000; first += 64)
        expected.push_back({0, 0, first, std::min(64, 5000 - first)});
    EXPECT_EQ(expected, batches());
    drawFrame();
    EXPECT_NO_GL_ERROR("drawing");
    EXPECT_EQ(QVector4D(4999, 0, 0, 1), pixel(4, pixelOf(inView + QVector3D(20, 0, 0))));
}

// A wall of 40 x 20 lipids of 200 atoms each (160,000 spheres), every lipid in its own spot:
// every one of them shows (the batches once went through a tessellation stage that showed about
// a third of them on this renderer).
TEST_F(LipidRendererGLTest, EveryLipidOfAFullViewIsDrawn)
{
    std::vector<QVector4D> atoms;
    // The 200 atoms are stacked 0.05 Angstrom apart along -z, so each lipid shows only its front
    // atom, and the lipids' own spots do not overlap.
    for (int atom = 0; atom < 200; ++atom)
        atoms.emplace_back(0.0f, 0.0f, -0.05f * float(atom), 1.0f);
    std::set<int> placed;
    for (int column = 0; column < 40; ++column) {
        // x runs from -48.8 to 50.65 and y from -25.8 to 25.5 Angstrom, inside the roughly ±51 by
        // ±29 Angstrom that the view covers at depth 50. The ids are 0..799.
        for (int row = 0; row < 20; ++row)
            placed.insert(addLipid(QVector3D(-48.8f + 2.55f * float(column), -25.8f + 2.7f * float(row), -50.0f), atoms));
    }
    renderer->copyDataToGPU();
    drawFrame();
    EXPECT_NO_GL_ERROR("drawing");

    std::set<int> shown;
    for (const QVector4D& value : PixelReadback::readAttachment(core->fbo("molecules"), 3)) {
        // Pixels still holding the -1 clear are skipped, and the others contribute their lipid id.
        if (value.x() >= 0.0f)
            shown.insert(int(value.x()));
    }
    EXPECT_EQ(placed, shown);
}

TEST_F(LipidRendererGLTest, NoLipidsDispatchNothingAndDrawNothing)
{
    // With nothing loaded, the upload and the pass must still run, give zero batches, and leave
    // every id pixel at the clear value.
    EXPECT_TRUE(renderer->dataEmpty());
    renderer->copyDataToGPU();
    renderer->computeLipidSphereBatches(0);
    EXPECT_EQ(0u, drawCount());
    drawFrame();
    const QVector<QVector4D> ids = PixelReadback::readAttachment(core->fbo("molecules"), 3);
    EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](const QVector4D& id) { return id.x() == -1.0f; }));
    EXPECT_NO_GL_ERROR("empty frame");
}

TEST_F(LipidRendererGLTest, MissingProgramsAndFrameBuffersAreLoggedAndDrawNothing)
{
    addLipid(inView, atomsInRow(2));
    renderer->copyDataToGPU();
    renderer->computeLipidSphereBatches(0);
    ASSERT_EQ(1u, drawCount());

    // A second core with a shader path but no added shaders, and an fbo without the extra
    // attachments. Its renderer gets copies of the fixture's CPU data, so only the missing
    // resources differ.
    Tavrin bare(GLTestContext::context());
    bare.initializeGL();
    bare.setShaderPath(":/shaders");
    bare.addFbo("molecules");
    auto* lonely = new LipidRenderer(&bare);
    lonely->lipidInstancePositions = renderer->lipidInstancePositions;
    lonely->lipidInstanceInfos = renderer->lipidInstanceInfos;
    lonely->lipidAtomPositions = renderer->lipidAtomPositions;
    lonely->copyDataToGPU();
    // Capturing starts after the upload, so only messages from culling and drawing are checked.
    MessageCapture capture;
    lonely->computeLipidSphereBatches(0);
    lonely->renderLipids(QStringLiteral("molecules"));
    // A name that has no fbo must be logged rather than drawn into.
    lonely->renderLipids(QStringLiteral("absent"));
    EXPECT_TRUE(capture.contains("\"computelipidspherebatches\" no such shader"));
    EXPECT_TRUE(capture.contains("\"renderlipids\" no such shader"));
    EXPECT_TRUE(capture.contains("\"absent\" no such fbo"));
    EXPECT_NO_GL_ERROR("missing resources");
    // The renderer is deleted while bare, the core it was built on, still exists.
    delete lonely;
}

TEST_F(LipidRendererGLTest, HighlightsAreRightAfterAClearedReload)
{
    for (int k = 0; k < 3; ++k)
        addLipid(inView, atomsInRow(2));
    renderer->loadedLipidIngredients = {"POPC", "POPE"};
    renderer->copyDataToGPU();
    MoleculeInstance third;
    third.instanceId = 2;
    renderer->hightlightInstances({third});
    EXPECT_TRUE(renderer->getSomethingIsHighlighted());
    // Highlighting lipid 2 sets the z of its GPU row to 1.
    EXPECT_EQ(1.0f, highlightsOnTheGpu()[2].z());

    // clearBuffers must drop the ingredient names and the highlight rows as well as the lipids, or
    // the reload below would inherit the old third row.
    renderer->clearBuffers();
    EXPECT_TRUE(renderer->getLoadedLipidIngredients().empty());
    EXPECT_TRUE(renderer->lipidInstanceHighlights.empty());
    addLipid(inView, atomsInRow(2));
    addLipid(inView, atomsInRow(2));
    renderer->copyDataToGPU();
    // After reloading two lipids, both GPU rows are zero: nothing from the highlight before the
    // reload carries over.
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(), QVector4D()}), highlightsOnTheGpu());

    MessageCapture capture;
    MoleculeInstance second;
    second.instanceId = 1;
    // Id 2 no longer exists with two lipids loaded, so it is logged and skipped while id 1 is
    // still highlighted.
    renderer->hightlightInstances({second, third});
    EXPECT_TRUE(capture.contains("LipidRenderer: hightlightInstances ignores lipid 2 of 2"));
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(), QVector4D(0, 0, 1, 0)}), highlightsOnTheGpu());

    MoleculeInstance first;
    first.instanceId = 0;
    // Highlighting lipid 0 leaves lipid 1 highlighted, so a non-empty list adds to the highlights;
    // only the empty list below clears them all.
    renderer->hightlightInstances({first});
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(0, 0, 1, 0), QVector4D(0, 0, 1, 0)}), highlightsOnTheGpu());
    renderer->hightlightInstances({});
    EXPECT_FALSE(renderer->getSomethingIsHighlighted());
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(), QVector4D()}), highlightsOnTheGpu());
}

TEST_F(LipidRendererGLTest, QueriesScalePositionsAndPickPerType)
{
    SceneGraph graph(core.get());
    graph.setScaleFactor(1.0f / 3.0f);
    renderer->setSceneGraph(&graph);
    // The positions that the queries return are in Angstrom times both the molecular scaling and
    // the scene graph's scaling.
    const float factor = scaling * float(graph.getSceneScaling());
    addLipid(QVector3D(0, 0, 0), atomsInRow(1), 0);
    addLipid(QVector3D(10, 0, 0), atomsInRow(1), 1);
    addLipid(QVector3D(20, 0, 0), atomsInRow(1), 0);
    addLipid(QVector3D(30, 0, 0), atomsInRow(1), 1);

    EXPECT_EQ(QVector3D(20 * factor, 0, 0), renderer->getLipidInstancePositionScaled(2));
    const std::vector<MoleculeInstance> ofType = renderer->getInstancesForType(1);
    ASSERT_EQ(2u, ofType.size());
    EXPECT_EQ(1, ofType[0].instanceId);
    EXPECT_EQ(3, ofType[1].instanceId);
    EXPECT_EQ(QVector3D(30 * factor, 0, 0), ofType[1].position);
    EXPECT_FLOAT_EQ(0.001f, ofType[1].radius);
    // The result follows the order of the given list, so 3 comes before 1.
    const std::vector<MoleculeInstance> listed = renderer->getInstancesForType({3, 0, 1}, 1);
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(3, listed[0].instanceId);

    // Type 0 lipids sit at 0 and 20: 14 is nearer to 20, which gives id 2. 10 is equally far from
    // both, and id 0 is returned.
    EXPECT_EQ(2, renderer->getClosestInstanceForType(0, QVector3D(14 * factor, 0, 0)).instanceId);
    EXPECT_EQ(0, renderer->getClosestInstanceForType(0, QVector3D(10 * factor, 0, 0)).instanceId);
    EXPECT_EQ(-1, renderer->getClosestInstanceForType(5, QVector3D()).instanceId);
    // Of the listed ids 0 and 3, only 3 has type 1, so it wins however far it is.
    EXPECT_EQ(3, renderer->getClosestInstanceForType({0, 3}, 1, QVector3D()).instanceId);

    // Near 30 the closest of each type is lipid 2 for type 0 (at 20) and lipid 3 for type 1 (at
    // 30).
    EXPECT_EQ((std::map<int, int>{{0, 2}, {1, 3}}),
              renderer->getLipidRepresentativesMap({0, 1, 2, 3}, QVector3D(30 * factor, 0, 0)));
    EXPECT_EQ((std::vector<int>{0, 2}), renderer->filterLipidInstances({0}));
    EXPECT_TRUE(renderer->filterLipidInstances({}).empty());
    EXPECT_TRUE(renderer->computeTakeAllInstances({{0, 0}}).empty());
    // The local graph is detached before it goes out of scope.
    renderer->setSceneGraph(nullptr);
}

TEST_F(LipidRendererGLTest, CutListsKeepTheTypeAndWhatLiesBeyondThePosition)
{
    for (int k = 0; k < 5; ++k)
        addLipid(QVector3D(10.0f * k, 0, 0), atomsInRow(1), k % 2);
    const QVector3D viewpoint(0, 0, 0);
    const QVector3D position(25 * scaling, 0, 0);
    // Type 1 adds lipids 1 and 3 to the 3 and 4 beyond the position, which gives {1, 3, 4}; type 7
    // matches nothing, which leaves only {3, 4}.
    EXPECT_EQ((std::vector<int>{1, 3, 4}), renderer->computeCutAtPosition(1, position, viewpoint));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), renderer->computeCutAtPosition({0, 1}, position, viewpoint));
    EXPECT_EQ((std::vector<int>{3, 4}), renderer->computeCutAtPosition(7, position, viewpoint));
    EXPECT_EQ((std::vector<int>{4, 0}), renderer->computeCutAtLastRepresentative({{0, 0}}, position, viewpoint));
    EXPECT_EQ((std::vector<int>{3, 4, 2, 1}),
              renderer->computeCutAtLastRepresentative({{0, 2}, {1, 1}}, position, viewpoint));
}

TEST_F(LipidRendererGLTest, CutFlagsReachTheCullingPassOnlyWhenUploaded)
{
    addLipid(inView, atomsInRow(1), 0);
    addLipid(inView, atomsInRow(1), 1);
    addLipid(inView, atomsInRow(1), 1);
    renderer->copyDataToGPU();
    // This plane cuts every lipid whose flag is nonzero while the pass renders flag 0, so the
    // batches show exactly which lipids have flag 0 on the GPU.
    renderer->setCuttingPlane({QVector3D(0, 0, 1), QVector3D(0, 0, -2)});
    const auto drawnLipids = [this] {
        renderer->computeLipidSphereBatches(0);
        std::vector<int> ids;
        for (const auto& record : batches())
            ids.push_back(record[0]);
        return ids;
    };
    const auto cutFlags = [this] {
        std::vector<float> flags;
        for (const QVector4D& info : renderer->getLipidInstanceInfos())
            flags.push_back(info.w());
        return flags;
    };

    // This call sets the flags and uploads them at once: the next pass already draws only lipid 1.
    renderer->cullAwayAllLipidsButThese({1});
    EXPECT_EQ((std::vector<float>{1, 0, 1}), cutFlags());
    EXPECT_EQ((std::vector<int>{1}), drawnLipids());

    // Only the CPU flags change here; the pass still sees the old ones until
    // copyLipidInfoBufferToGPU runs.
    renderer->resetCut({0}, true);
    EXPECT_EQ((std::vector<float>{0, 0, 1}), cutFlags());
    EXPECT_EQ((std::vector<int>{1}), drawnLipids());
    renderer->copyLipidInfoBufferToGPU();
    EXPECT_EQ((std::vector<int>{0, 1}), drawnLipids());

    // These three setters also change only the CPU flags, so the pass still draws lipids 0 and 1
    // from the last upload.
    renderer->setVisibilityForAllLipids(2.0f);
    renderer->setVisibilityForLipidTypes({1}, 0.0f);
    renderer->setVisibilityForLipidInstances({2}, 3.0f);
    EXPECT_EQ((std::vector<float>{2, 0, 3}), cutFlags());
    EXPECT_EQ((std::vector<int>{0, 1}), drawnLipids());
    renderer->resetCut({1}, false);
    EXPECT_EQ((std::vector<int>{1, 2}), drawnLipids());
    renderer->resetCuttingLipids();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), drawnLipids());
}

TEST_F(LipidRendererGLTest, BadLipidIdsAreLoggedAndSkipped)
{
    addLipid(inView, atomsInRow(1));
    addLipid(inView, atomsInRow(1));
    renderer->copyDataToGPU();
    MessageCapture capture;

    // The out-of-range ids -1 and 5 are logged and skipped, while id 1 in the same list still gets
    // flag 4.
    renderer->setVisibilityForLipidInstances({-1, 1, 5}, 4.0f);
    EXPECT_EQ(4.0f, renderer->getLipidInstanceInfos()[1].w());
    // Id 7 is skipped, and its message carries the setVisibilityForLipidInstances name; lipid 0
    // still ends up with flag 0.
    renderer->cullAwayAllLipidsButThese({7, 0});
    EXPECT_EQ(0.0f, renderer->getLipidInstanceInfos()[0].w());
    // An out-of-range id yields a zero vector rather than a position.
    EXPECT_EQ(QVector3D(), renderer->getLipidInstancePositionScaled(2));
    EXPECT_TRUE(renderer->getInstancesForType({9, -4}, 0).empty());
    EXPECT_EQ((std::map<int, int>{{0, 1}}), renderer->getLipidRepresentativesMap({-3, 1}, QVector3D()));
    EXPECT_TRUE(renderer->computeCutAtLastRepresentative({{0, 99}}, QVector3D(0, 0, 100), QVector3D()).empty());

    for (const char* text : {"LipidRenderer: setVisibilityForLipidInstances ignores lipid -1 of 2",
                             "LipidRenderer: setVisibilityForLipidInstances ignores lipid 5 of 2",
                             "LipidRenderer: setVisibilityForLipidInstances ignores lipid 7 of 2",
                             "LipidRenderer: getLipidInstancePositionScaled ignores lipid 2 of 2",
                             "LipidRenderer: getInstancesForType ignores lipid 9 of 2",
                             "LipidRenderer: getLipidRepresentativesMap ignores lipid -3 of 2",
                             "LipidRenderer: computeCutAtLastRepresentative ignores lipid 99 of 2"})
        EXPECT_TRUE(capture.contains(text)) << text << "\n" << capture.texts().join('\n').toStdString();
}

TEST_F(LipidRendererGLTest, DumpMatchesByteForByte)
{
    // With no lipids the dump is only a zero atom count in 4 bytes.
    EXPECT_EQ(QByteArray(4, '\0'), dumpOf(*renderer));

    addLipid(QVector3D(1, 2, 3), {QVector4D(0.5f, 0, 0, 1), QVector4D(0, -0.25f, 0, 2)}, 2, 0.0f, 6.0f);
    addLipid(QVector3D(-4, 0, 8), {QVector4D(1, 1, 1, 1)}, 0, 0.0f, 1.5f);
    QByteArray expected;
    // The dump is the atom count followed, for each atom, by four floats and an int32 type. The
    // floats are the lipid centre plus the atom's offset, and the atom's w plus the lipid's
    // bounding radius: (1, 2, 3) + (0.5, 0, 0) and 1 + 6 give (1.5, 2, 3, 7).
    TestFiles::appendInt32(expected, 3);
    const float atoms[3][4] = {{1.5f, 2, 3, 7}, {1, 1.75f, 3, 8}, {-3, 1, 9, 2.5f}};
    const qint32 types[3] = {47, 47, 45};
    for (int atom = 0; atom < 3; ++atom) {
        for (float value : atoms[atom])
            TestFiles::appendFloat(expected, value);
        TestFiles::appendInt32(expected, types[atom]);
    }
    // The comparison is done on hex strings so that a failure prints readable bytes.
    EXPECT_EQ(expected.toHex().toStdString(), dumpOf(*renderer).toHex().toStdString());
}

TEST_F(LipidRendererGLTest, LipidsWhoseAtomsAreMissingAreSkipped)
{
    addLipid(inView, {QVector4D(1, 1, 1, 1)});
    // Atom runs past the end, and counts and starts no integer holds.
    const QVector4D badInfos[] = {QVector4D(0, 0, 5, 0), QVector4D(0, 0, 1e20f, 0), QVector4D(0, NAN, 1, 0),
                                  QVector4D(0, -1e20f, 1, 0)};
    // Each bad row also gets a position, so that only its atom run is wrong, not the vector
    // lengths.
    for (const QVector4D& info : badInfos) {
        renderer->lipidInstanceInfos.push_back(info);
        renderer->lipidInstancePositions.emplace_back(inView, 1.0f);
    }
    MessageCapture capture;
    const QByteArray bytes = dumpOf(*renderer);
    // Only lipid 0's single atom is written: a 4-byte count plus 20 bytes, read back as
    // little-endian.
    EXPECT_EQ(4 + 20, bytes.size());
    EXPECT_EQ(1, qFromLittleEndian<qint32>(bytes.constData()));
    for (int lipid = 1; lipid <= 4; ++lipid)
        EXPECT_TRUE(capture.contains(
            QStringLiteral("LipidRenderer: dumpData skips lipid %1 whose atoms lie outside the 1 atoms").arg(lipid)));

    // Drawing with the same bad rows must raise no GL error and still show atom 0 at its own
    // pixel.
    renderer->copyDataToGPU();
    drawFrame();
    EXPECT_NO_GL_ERROR("drawing lipids with bad atom runs");
    EXPECT_EQ(QVector4D(0, 0, 0, 1), pixel(4, pixelOf(inView + QVector3D(1, 1, 1))));
}

} // namespace
