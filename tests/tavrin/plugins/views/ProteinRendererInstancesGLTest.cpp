// Protein renderer instance data: adding, removing, per-instance arrays kept in step, highlight
// and visibility tables, bad ids, the rotation layout on the GPU and the binary atom dump.
#include "data/MoleculeInstance.h"
#include "ProteinRendererFixture.h"
#include "scene/Group.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/ViewDump.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

class ProteinRendererInstancesGLTest : public ProteinRendererFixture
{
protected:
    // Five instances of one type; instance k sits at x = k and has colour (k, 0, 0, 1).
    void addFiveInstances()
    {
        // A single three-atom type 0, which every instance below uses.
        addType(atomsInRow(3));
        for (int k = 0; k < 5; ++k) {
            addInstance(QVector3D(float(k), 0, 0), 0);
            renderer->setProteinInstanceColor(k, QVector4D(float(k), 0, 0, 1), false);
        }
    }

    // With instance k at x = k, this list names which original indices survive, e.g. {0, 2, 4}
    // after removing 3 and 1; colourReds gives the same list, so a mismatch shows the two arrays
    // out of step.
    std::vector<float> instanceXs() const
    {
        std::vector<float> xs;
        for (const QVector4D& position : renderer->getProteinInstancePositions())
            xs.push_back(position.x());
        return xs;
    }

    std::vector<float> colourReds() const
    {
        std::vector<float> reds;
        for (const QVector4D& colour : renderer->getProteinInstanceColors())
            reds.push_back(colour.x());
        return reds;
    }
};

TEST_F(ProteinRendererInstancesGLTest, AddReturnsIndicesAndAppendsAColourPerInstance)
{
    // A fresh renderer holds no data; indices count up from 0 in the order of adding, and a new
    // instance's colour is all zero until set.
    EXPECT_TRUE(renderer->dataEmpty());
    EXPECT_EQ(0, addInstance(QVector3D(1, 2, 3), 0));
    EXPECT_EQ(1, addInstance(QVector3D(4, 5, 6), 0));
    EXPECT_EQ(2, renderer->getInstancesCount());
    EXPECT_EQ(2u, renderer->getProteinInstanceColors().size());
    EXPECT_EQ(QVector4D(0, 0, 0, 0), renderer->getProteinInstanceColor(1));
    renderer->setProteinInstanceColor(1, QVector4D(1, 0, 0, 1), false);
    EXPECT_EQ(QVector4D(1, 0, 0, 1), renderer->getProteinInstanceColor(1));
    EXPECT_EQ(QVector4D(4, 5, 6, 1), renderer->getProteinInstancePosition(1));
}

TEST_F(ProteinRendererInstancesGLTest, RemovingAListKeepsPositionsAndColoursInStep)
{
    struct Case
    {
        const char* name;
        QList<int> removed;
        std::vector<float> remaining;
    };
    // A duplicate index takes out one instance and indices outside 0 to 4 are passed over; a list
    // given highest first, such as {4, 0, 2}, still leaves 1 and 3.
    const Case cases[] = {
        {"three and one", {3, 1}, {0, 2, 4}},
        {"an index twice removes one instance", {1, 1}, {0, 2, 3, 4}},
        {"negative and past-the-end indices are skipped", {-1, 7, 0}, {1, 2, 3, 4}},
        {"empty list", {}, {0, 1, 2, 3, 4}},
        {"every other from the first", {4, 0, 2}, {1, 3}},
        {"every instance", {0, 1, 2, 3, 4}, {}},
        {"the first and the last", {4, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // clearBuffers also drops the types, as the clearing test shows, so addFiveInstances
        // re-adds type 0 each round and every case starts from the same five instances.
        renderer->clearBuffers();
        addFiveInstances();
        renderer->removeProteinInstances(c.removed, false);
        EXPECT_EQ(c.remaining, instanceXs());
        EXPECT_EQ(c.remaining, colourReds());
        // Rotations, infos and occlusion flags carry no distinct per-instance values here, so only
        // their lengths are checked to stay in step.
        EXPECT_EQ(c.remaining.size(), renderer->getProteinInstanceRotations().size());
        EXPECT_EQ(c.remaining.size(), renderer->getProteinInstanceInfos().size());
        EXPECT_EQ(c.remaining.size(), renderer->proteinInstanceOcclusionFlags.size());
    }
}

TEST_F(ProteinRendererInstancesGLTest, RemovingFromAnIndexTruncatesEveryInstanceArray)
{
    addFiveInstances();
    // The single-index overload truncates: from 2 it removes indices 2, 3 and 4 and leaves 0 and
    // 1; from 9, past the end, it changes nothing.
    renderer->removeProteinInstances(2, false);
    EXPECT_EQ((std::vector<float>{0, 1}), instanceXs());
    EXPECT_EQ((std::vector<float>{0, 1}), colourReds());
    EXPECT_EQ(2u, renderer->proteinInstanceOcclusionFlags.size());
    renderer->removeProteinInstances(9, false);
    EXPECT_EQ(2, renderer->getInstancesCount());
}

TEST_F(ProteinRendererInstancesGLTest, RemovalTakesTheNamedSceneElementsOutOfTheGraph)
{
    SceneGraph graph(core.get());
    renderer->setSceneGraph(&graph);
    MolecularModel first("Instance 1", QVector3D(), QQuaternion(), QVector3D(1, 1, 1));
    MolecularModel third("Instance 3", QVector3D(), QQuaternion(), QVector3D(1, 1, 1));
    MolecularModel kept("Instance 2", QVector3D(), QQuaternion(), QVector3D(1, 1, 1));
    // Only indices 1, 2 and 3 have elements, each named "Instance " and its index; the ones for
    // removed indices 3 and 1 must be gone while the one for 2 stays.
    for (MolecularModel* element : {&first, &third, &kept})
        graph.insert(element, graph.getRoot());
    addFiveInstances();
    renderer->removeProteinInstances(QList<int>{3, 1}, false);
    EXPECT_EQ(nullptr, graph.getByName("Instance 1"));
    EXPECT_EQ(nullptr, graph.getByName("Instance 3"));
    EXPECT_EQ(&kept, graph.getByName("Instance 2"));
    // Detached so the renderer keeps no pointer to the local graph after the test.
    renderer->setSceneGraph(nullptr);
}

TEST_F(ProteinRendererInstancesGLTest, ClearingForgetsInstanceColoursFlagsAndNames)
{
    addFiveInstances();
    // Clearing empties the colour list, occlusion flags and type names, so the next instance is
    // index 0 again and gets no old colour.
    renderer->clearBuffers();
    EXPECT_TRUE(renderer->getProteinInstanceColors().empty());
    EXPECT_TRUE(renderer->proteinInstanceOcclusionFlags.empty());
    EXPECT_TRUE(renderer->getLoadedProteinIngredients().empty());
    addType(atomsInRow(3));
    EXPECT_EQ(0, addInstance(QVector3D(), 0));
    EXPECT_EQ(QVector4D(0, 0, 0, 0), renderer->getProteinInstanceColor(0));
}

TEST_F(ProteinRendererInstancesGLTest, PositionRotationAndInfoSetters)
{
    addFiveInstances();
    renderer->setProteinInstancePosition(1, QVector3D(7, 8, 9), false);
    EXPECT_EQ(QVector4D(7, 8, 9, 1), renderer->getProteinInstancePosition(1));
    // The 3D overload stored w = 1, the 4D one stores w as given (4 here); getInstancePosition
    // drops w, and the scaled form multiplies by the fixture's 0.01 molecular scaling, so (1, 2,
    // 3) becomes (0.01, 0.02, 0.03).
    renderer->setProteinInstancePosition(1, QVector4D(1, 2, 3, 4), false);
    EXPECT_EQ(QVector4D(1, 2, 3, 4), renderer->getProteinInstancePosition(1));
    EXPECT_EQ(QVector3D(1, 2, 3), renderer->getInstancePosition(1));
    EXPECT_EQ(QVector3D(0.01f, 0.02f, 0.03f), renderer->getInstancePositionScaled(1));

    const QQuaternion turned = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    renderer->setProteinInstanceRotation(2, turned, false);
    EXPECT_EQ(turned, renderer->getProteinInstanceRotation(2));
    // Index 5 is one past the last of five instances, so nothing is appended and the rotation list
    // keeps five entries.
    renderer->setProteinInstanceRotation(5, turned, false);
    EXPECT_EQ(5u, renderer->getProteinInstanceRotations().size());

    // Visibility lives in z of the info vector; the test expects 0.5 still to count as visible and
    // 1.0 as hidden.
    renderer->setProteinInstanceInfos(3, QVector4D(0, 0, 0.5f, 0), false);
    EXPECT_EQ(0.5f, renderer->getVisibilityOfProteinInstance(3));
    EXPECT_TRUE(renderer->isProteinInstanceVisible(3));
    renderer->setVisibilityForProteinInstances(std::vector<int>{3}, 1.0f);
    EXPECT_FALSE(renderer->isProteinInstanceVisible(3));
}

TEST_F(ProteinRendererInstancesGLTest, BoundingSphereOfAnInstance)
{
    addType(atomsInRow(1));
    addType(atomsInRow(1));
    // Types 0 and 1 use the default radius 10; type 2 has 40.
    addType(atomsInRow(1), {}, 40.0f);
    renderer->setMolecularScaling(5e-5f);
    addInstance(QVector3D(1, 2, 3), 2);
    // Instance 1 names type 9 of three, so its sphere is the zero vector, as is the one for index
    // 2, past both instances.
    addInstance(QVector3D(1, 2, 3), 9);
    const QVector4D sphere = renderer->getProteinInstanceBoundingSphere(0);
    // The centre is the stored position unchanged, while the radius comes out shrunk to 0.0014.
    EXPECT_EQ(QVector3D(1, 2, 3), sphere.toVector3D());
    EXPECT_NEAR(0.0014f, sphere.w(), 1e-7f);
    EXPECT_EQ(QVector4D(), renderer->getProteinInstanceBoundingSphere(1));
    EXPECT_EQ(QVector4D(), renderer->getProteinInstanceBoundingSphere(2));
}

TEST_F(ProteinRendererInstancesGLTest, HighlightTable)
{
    struct Case
    {
        const char* name;
        std::function<void(ProteinRenderer*)> act;
        std::vector<float> highlights;
        bool flag;
    };
    // Instances 0 and 2 are of type 0, instance 1 of type 1; instance 1 starts highlighted and
    // the flag starts set.
    const Case cases[] = {
        {"list with an index past the end", [](ProteinRenderer* r) { r->highlightInstances(std::vector<int>{0, 99}); },
         {1, 0, 0}, true},
        {"empty list clears", [](ProteinRenderer* r) { r->highlightInstances(std::vector<int>{}); }, {0, 0, 0}, false},
        {"records keep earlier highlights",
         [](ProteinRenderer* r) {
             MoleculeInstance record;
             record.instanceId = 2;
             r->highlightInstances(std::vector<MoleculeInstance>{record});
         },
         {0, 1, 1}, true},
        {"empty records clear", [](ProteinRenderer* r) { r->highlightInstances(std::vector<MoleculeInstance>{}); },
         {0, 0, 0}, false},
        {"of a type leaves the flag", [](ProteinRenderer* r) { r->highlightInstancesOfType(0); }, {1, 1, 1}, true},
        {"of types", [](ProteinRenderer* r) { r->highlightInstancesOfTypes({0}); }, {1, 1, 1}, true},
        {"of no types clears", [](ProteinRenderer* r) { r->highlightInstancesOfTypes({}); }, {0, 0, 0}, false},
        {"single instance", [](ProteinRenderer* r) { r->highlightInstance(0); }, {1, 1, 0}, true},
        {"single negative instance", [](ProteinRenderer* r) { r->highlightInstance(-1); }, {0, 1, 0}, true},
        {"unhighlight all", [](ProteinRenderer* r) { r->unhighlightAll(false); }, {0, 0, 0}, false},
    };
    addType(atomsInRow(1));
    addType(atomsInRow(1));
    // Worked rows: {0, 99} drops the starting highlight of 1, marks 0 and skips 99, giving {1, 0,
    // 0}; highlightInstance(-1) changes nothing and leaves {0, 1, 0}; type 0 adds instances 0 and
    // 2 to 1, giving {1, 1, 1}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Truncating from 0 empties the instances but, unlike clearBuffers, keeps the two types.
        renderer->removeProteinInstances(0, false);
        addInstance(QVector3D(), 0);
        addInstance(QVector3D(), 1);
        addInstance(QVector3D(), 0);
        // The single-int overload sets the starting state: only instance 1 highlighted, with the
        // flag set.
        renderer->highlightInstances(1);
        c.act(renderer);
        std::vector<float> highlights;
        for (const QVector4D& info : renderer->getProteinInstanceInfos())
            highlights.push_back(info.w());
        EXPECT_EQ(c.highlights, highlights);
        EXPECT_EQ(c.flag, renderer->getSomethingIsHighlighted());
    }
}

TEST_F(ProteinRendererInstancesGLTest, VisibilityTable)
{
    struct Case
    {
        const char* name;
        std::function<void(ProteinRenderer*)> act;
        std::vector<float> visibilities;
    };
    const Case cases[] = {
        {"all", [](ProteinRenderer* r) { r->setVisibilityForAllProteins(0.5f); }, {0.5f, 0.5f, 0.5f}},
        {"listed instances, bad ones skipped",
         [](ProteinRenderer* r) { r->setVisibilityForProteinInstances(std::vector<int>{2, -4, 3}, 1.0f); },
         {0, 0, 1}},
        {"records, bad ones skipped",
         [](ProteinRenderer* r) {
             MoleculeInstance good;
             good.instanceId = 1;
             MoleculeInstance bad;
             bad.instanceId = 12;
             // The set holds a valid id, an id past the three instances and a null pointer; only
             // instance 1 changes, and the value 2 is stored as given.
             r->setVisibilityForProteinInstances(QSet<MoleculeInstance*>{&good, &bad, nullptr}, 2.0f);
         },
         {0, 2, 0}},
        {"types", [](ProteinRenderer* r) { r->setVisibilityForProteinTypes({0}, 1.0f); }, {1, 0, 1}},
    };
    addType(atomsInRow(1));
    addType(atomsInRow(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->removeProteinInstances(0, false);
        addInstance(QVector3D(), 0);
        addInstance(QVector3D(), 1);
        addInstance(QVector3D(), 0);
        // Worked rows: the list {2, -4, 3} touches only index 2, giving {0, 0, 1}; type 0 selects
        // instances 0 and 2, giving {1, 0, 1}.
        c.act(renderer);
        std::vector<float> visibilities;
        for (const QVector4D& info : renderer->getProteinInstanceInfos())
            visibilities.push_back(info.z());
        EXPECT_EQ(c.visibilities, visibilities);
    }
}

TEST_F(ProteinRendererInstancesGLTest, BadIdsAreIgnoredWithALogLine)
{
    struct Case
    {
        const char* name;
        std::function<void(ProteinRenderer*)> act;
    };
    const Case cases[] = {
        {"position", [](ProteinRenderer* r) { r->setProteinInstancePosition(5, QVector3D(9, 9, 9), true); }},
        {"position vector", [](ProteinRenderer* r) { r->setProteinInstancePosition(-1, QVector4D(9, 9, 9, 9), true); }},
        {"rotation", [](ProteinRenderer* r) { r->setProteinInstanceRotation(2, QQuaternion(0, 1, 0, 0), true); }},
        {"info", [](ProteinRenderer* r) { r->setProteinInstanceInfos(2, QVector4D(9, 9, 9, 9), true); }},
        {"colour", [](ProteinRenderer* r) { r->setProteinInstanceColor(2, QVector4D(9, 9, 9, 9), true); }},
        {"colour list",
         [](ProteinRenderer* r) { r->setProteinInstanceColor(QList<int>{-3}, QVector4D(9, 9, 9, 9), true); }},
        {"colour reset", [](ProteinRenderer* r) { r->resetProteinInstanceColor(QList<int>{7}, true); }},
        {"type colour", [](ProteinRenderer* r) { r->setProteinTypeColor(-1, QVector4D(9, 9, 9, 9), true); }},
        {"highlight", [](ProteinRenderer* r) { r->highlightInstance(2); }},
        {"highlight one", [](ProteinRenderer* r) { r->highlightInstances(-2); }},
        {"visibility list", [](ProteinRenderer* r) { r->setVisibilityForProteinInstances(std::vector<int>{2}, 9); }},
    };
    // One type and instances 0 and 1, so every case names an out-of-range id: instance 2, 5, 7,
    // -1, -2 or -3, or type -1.
    addType(atomsInRow(3));
    addInstance(QVector3D(1, 1, 1), 0);
    addInstance(QVector3D(2, 2, 2), 0);
    renderer->copyDataToGPU();
    // Snapshots of every array the cases could touch; each case must leave all of them unchanged.
    const std::vector<QVector4D> positions = renderer->getProteinInstancePositions();
    const std::vector<QVector4D> infos = renderer->getProteinInstanceInfos();
    const std::vector<QVector4D> colours = renderer->getProteinInstanceColors();
    const std::vector<QVector4D> typeColours = renderer->getProteinTypeColors();
    const std::vector<QQuaternion> rotations = renderer->getProteinInstanceRotations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture per case, so the log count below covers one call only.
        MessageCapture capture;
        c.act(renderer);
        // Exactly one log line per bad call; on failure the captured lines are printed.
        EXPECT_EQ(1, capture.texts().size()) << capture.texts().join('\n').toStdString();
        EXPECT_EQ(positions, renderer->getProteinInstancePositions());
        EXPECT_EQ(infos, renderer->getProteinInstanceInfos());
        EXPECT_EQ(colours, renderer->getProteinInstanceColors());
        EXPECT_EQ(typeColours, renderer->getProteinTypeColors());
        EXPECT_EQ(rotations, renderer->getProteinInstanceRotations());
        // Highlighting a missing instance must not set the flag.
        EXPECT_FALSE(renderer->getSomethingIsHighlighted());
    }
}

TEST_F(ProteinRendererInstancesGLTest, QueriesWithBadIdsGiveNeutralValues)
{
    addType(atomsInRow(3));
    addInstance(QVector3D(1, 1, 1), 0);
    // Instance 1 names type 4 while only type 0 exists, so its atom list below comes back empty
    // while instance 0 gives its three atoms.
    addInstance(QVector3D(1, 1, 1), 4);
    MessageCapture capture;
    // Every position, rotation, info or colour query past either end returns a default-constructed
    // value.
    EXPECT_EQ(QVector4D(), renderer->getProteinInstancePosition(-1));
    EXPECT_EQ(QVector4D(), renderer->getProteinInstancePosition(2));
    EXPECT_EQ(QQuaternion(), renderer->getProteinInstanceRotation(2));
    EXPECT_EQ(QVector4D(), renderer->getProteinInstanceInfo(-5));
    EXPECT_EQ(QVector4D(), renderer->getInstanceInfo(3));
    EXPECT_EQ(QVector3D(), renderer->getInstancePosition(3));
    EXPECT_EQ(QVector3D(), renderer->getInstancePositionScaled(-1));
    EXPECT_EQ(QVector4D(), renderer->getProteinInstanceColor(2));
    EXPECT_EQ(QVector4D(), renderer->getProteinTypeColor(-1));
    // Type queries follow the same rule: radius 0 for type 1 of one, and -1 as the type of missing
    // instance 2.
    EXPECT_EQ(0.0f, renderer->getBoundingRadiusForIngredient(1));
    EXPECT_EQ(-1, renderer->getProteinInstanceIngredientType(2));
    EXPECT_TRUE(renderer->getProteinInstanceAtoms(2).isEmpty());
    EXPECT_TRUE(renderer->getProteinInstanceAtoms(1).isEmpty());
    EXPECT_EQ(3, renderer->getProteinInstanceAtoms(0).size());
    EXPECT_FALSE(renderer->isProteinInstanceVisible(2));
}

TEST_F(ProteinRendererInstancesGLTest, TypeColoursReplaceOrAppend)
{
    addType(atomsInRow(1));
    addType(atomsInRow(1));
    // Type 5 with two types appends one colour at index 2 rather than growing the list to six.
    renderer->setProteinTypeColor(5, QVector4D(0, 0, 1, 1), false);
    EXPECT_EQ(3u, renderer->getProteinTypeColors().size());
    EXPECT_EQ(QVector4D(0, 0, 1, 1), renderer->getProteinTypeColor(2));
    // A one-colour list replaces type 0 only; the list keeps its three entries.
    renderer->setProteinTypeColors(QVector<QVector4D>{QVector4D(1, 0, 0, 1)});
    EXPECT_EQ(QVector4D(1, 0, 0, 1), renderer->getProteinTypeColor(0));
    EXPECT_EQ(3u, renderer->getCpuProteinTypesColors().size());
}

TEST_F(ProteinRendererInstancesGLTest, RotationBufferLayoutFollowsTheGizmoSetting)
{
    struct Case
    {
        const char* name;
        bool gizmo;
        QVector4D stored;
    };
    // QQuaternion takes the scalar first; the plain layout stores (x, y, z, scalar), here all 0.5,
    // and the gizmo layout stores (scalar, x, -y, -z), here (0.5, 0.5, -0.5, -0.5).
    const Case cases[] = {
        {"plain", false, QVector4D(0.5f, 0.5f, 0.5f, 0.5f)},
        {"gizmo", true, QVector4D(0.5f, 0.5f, -0.5f, -0.5f)},
    };
    addType(atomsInRow(1));
    addInstance(QVector3D(), 0);
    addInstance(QVector3D(), 0);
    renderer->copyDataToGPU();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->useImGuizmoCoordinateRotations(c.gizmo);
        renderer->setProteinInstanceRotation(1, QQuaternion(0.5f, 0.5f, 0.5f, 0.5f), true);
        // Drawing leaves the rotation buffer at storage binding 4, where it is read back as two
        // float vectors.
        renderer->renderProteins("molecules", false);
        EXPECT_NO_GL_ERROR("draw");
        GLint rotations = 0;
        functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 4, &rotations);
        const std::vector<QVector4D> gpu = readFloatVectors(GLuint(rotations), 2);
        EXPECT_EQ(c.stored, gpu[1]);
        // Instance 0 keeps the identity rotation: (0, 0, 0, 1) in the plain layout, (1, 0, 0, 0)
        // in the gizmo layout.
        EXPECT_EQ(c.gizmo ? QVector4D(1, 0, 0, 0) : QVector4D(0, 0, 0, 1), gpu[0]);
    }
}

TEST_F(ProteinRendererInstancesGLTest, AddingUploadsNothing)
{
    addType(atomsInRow(1));
    addInstance(QVector3D(3, 3, 3), 0);
    renderer->copyDataToGPU();
    renderer->renderProteins("molecules", false);
    GLint positions = 0;
    // After drawing, binding 3 holds the position buffer, 16 bytes for one instance.
    functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 3, &positions);
    GLint64 bytesBefore = 0;
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, GLuint(positions));
    functions.glGetBufferParameteri64v(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &bytesBefore);
    // No copyDataToGPU follows, so the size stays 16 bytes: adding touches only the CPU arrays.
    addInstance(QVector3D(4, 4, 4), 0);
    GLint64 bytesAfter = 0;
    functions.glGetBufferParameteri64v(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &bytesAfter);
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    EXPECT_EQ(16, bytesBefore);
    EXPECT_EQ(16, bytesAfter);
}

TEST_F(ProteinRendererInstancesGLTest, DumpOfOneInstanceOfThreeAtomsIsSixtyFourBytes)
{
    addType(atomsInRow(1));
    // Type 1 has three atoms of distinct radii; the instance below is of type 1 at (10, 20, 30).
    addType({QVector4D(1, 0, 0, 1.5f), QVector4D(0, 2, 0, 2.0f), QVector4D(0, 0, 3, 2.5f)});
    renderer->addProteinInstance(QVector4D(10, 20, 30, 1), QQuaternion::fromAxisAndAngle(0, 0, 1, 90),
                                 QVector4D(1, 0, 0, 0));
    const QByteArray bytes = dumpOf(*renderer);
    // A 4-byte count followed by 20 bytes per atom: 4 + 3 × 20 = 64.
    ASSERT_EQ(64, bytes.size());

    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0), (0, 2, 0) to (-2, 0, 0).
    struct Record
    {
        float x, y, z, radius;
        qint32 type;
    };
    // Each position is the instance position plus the rotated atom, unscaled by the fixture's
    // 0.01: the third atom lies on the z axis, so the turn leaves it at (10, 20, 33). The type
    // field holds the instance's type, 1.
    const Record expected[] = {{10, 21, 30, 1.5f, 1}, {8, 20, 30, 2.0f, 1}, {10, 20, 33, 2.5f, 1}};
    qint32 count = 0;
    memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(3, count);
    for (int atom = 0; atom < 3; ++atom) {
        SCOPED_TRACE(atom);
        Record actual;
        // Record is five 4-byte fields, 20 bytes, so each copy fills exactly one.
        memcpy(&actual, bytes.data() + 4 + 20 * atom, 20);
        EXPECT_NEAR(expected[atom].x, actual.x, 1e-5f);
        EXPECT_NEAR(expected[atom].y, actual.y, 1e-5f);
        EXPECT_NEAR(expected[atom].z, actual.z, 1e-5f);
        EXPECT_EQ(expected[atom].radius, actual.radius);
        EXPECT_EQ(expected[atom].type, actual.type);
    }
}

TEST_F(ProteinRendererInstancesGLTest, DumpSkipsInstancesOfUnknownTypes)
{
    addType(atomsInRow(2));
    addInstance(QVector3D(), 0);
    addInstance(QVector3D(), 7);
    MessageCapture capture;
    const QByteArray bytes = dumpOf(*renderer);
    // Only the type-0 instance's two atoms are written: 4 + 2 × 20 = 44 bytes; the type-7 instance
    // is left out with one log line.
    EXPECT_EQ(4 + 2 * 20, bytes.size());
    EXPECT_EQ(1, capture.count("ProteinRenderer: dumpData ignores protein type 7 of 1"));
}

} // namespace
