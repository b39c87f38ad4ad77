// The modeling layer's buffers are rebuilt and uploaded when something in the layer changed, not
// on every frame in which a handle is hovered or held; a drag rewrites only what moved.
#include "RulesManagerFixture.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Each row sets the gizmo state for the frames after the first, says whether an element is
// dragged, and says whether those frames should upload anything.
struct HandleFrame
{
    const char* name;
    bool handleHovered;
    bool handleHeld;
    bool elementMoved;
    bool uploads;
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const HandleFrame& frame, std::ostream* out)
{
    *out << frame.name;
}

// Hovering or holding a handle alone uploads nothing. A moved element uploads even while a handle
// is hovered.
const HandleFrame handleFrames[] = {
    {"HoveredHandleNothingMoved", true, false, false, false},
    {"HeldHandleNothingMoved", true, true, false, false},
    {"HoveredHandleElementMoved", true, false, true, true},
    {"NoHandleElementMoved", false, false, true, true},
};

class RulesManagerLayerUploadsGLTest : public RulesManagerGLTest, public testing::WithParamInterface<HandleFrame>
{
};

TEST_P(RulesManagerLayerUploadsGLTest, FramesUploadTheLayerOnlyAfterAChange)
{
    const HandleFrame& frame = GetParam();
    registerLineModel(QVector3D(-0.04f, 0, 0.025f), QVector3D(0.04f, 0, 0.025f));
    ProteinInstanceSceneElement* protein = registerPlacedProtein("A", QVector3D(0.01f, 0, 0));
    manager->setShowInstanceBoundingSpheres(true);
    // The first frame builds and uploads the layer, so the counter taken afterwards sees only the
    // later frames.
    manager->updateBuffersRequest();
    manager->render();
    EXPECT_NO_GL_ERROR("first frame");

    gizmo.over = frame.handleHovered;
    gizmo.usingHandle = frame.handleHeld;
    if (frame.elementMoved) {
        protein->setPosition(QVector3D(0.02f, 0, 0), true);
        manager->elementMoved(protein);
    }
    // Uploads are counted across three frames, so a rebuild repeated on every frame would still
    // show up as more than one rebuild.
    const int uploadsBefore = core->transfers().bufferUploadCount();
    for (int frameIndex = 0; frameIndex < 3; ++frameIndex)
        manager->render();
    EXPECT_NO_GL_ERROR("frames");
    const int uploads = core->transfers().bufferUploadCount() - uploadsBefore;
    if (frame.uploads) {
        // One rebuild for the change, none in the frames after it.
        EXPECT_GT(uploads, 0);
        // One more frame after the change must upload nothing, which shows the rebuild is not
        // repeated.
        const int afterRebuild = core->transfers().bufferUploadCount();
        manager->render();
        EXPECT_EQ(afterRebuild, core->transfers().bufferUploadCount());
    } else {
        EXPECT_EQ(0, uploads);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, RulesManagerLayerUploadsGLTest, testing::ValuesIn(handleFrames),
                         [](const testing::TestParamInfo<HandleFrame>& info) { return info.param.name; });

// A dragged element rewrites only its own bounding sphere, unless the line list or the labels show
// it too: then the layer is rebuilt.
struct MovedElement
{
    const char* name;
    bool moveModel;
    bool showNormals;
    bool labelled;
    bool registeredSinceRebuild;
    bool onlyItsSphere;
};

void PrintTo(const MovedElement& moved, std::ostream* out)
{
    *out << moved.name;
}

// Only a plain placed protein gets the single-sphere rewrite. Shown normals, a label, registration
// after the last rebuild, or moving a model each force a rebuild.
const MovedElement movedElements[] = {
    {"PlacedProtein", false, false, false, false, true},
    {"ProteinWithNormalsShown", false, true, false, false, false},
    {"LabelledProtein", false, false, true, false, false},
    {"ProteinRegisteredSinceTheRebuild", false, false, false, true, false},
    {"Model", true, false, false, false, false},
};

class RulesManagerMovedElementGLTest : public RulesManagerGLTest, public testing::WithParamInterface<MovedElement>
{
};

TEST_P(RulesManagerMovedElementGLTest, DragRewritesOnlyWhatShowsTheElement)
{
    const MovedElement& moved = GetParam();
    SkeletalModel* model = registerLineModel(QVector3D(-0.04f, 0, 0.025f), QVector3D(0.04f, 0, 0.025f));
    ProteinInstanceSceneElement* protein = registerPlacedProtein("A", QVector3D(0.01f, 0, 0));
    // Ten extra proteins make a full rebuild upload far more bytes than one sphere.
    for (int i = 0; i < 10; ++i)
        registerProtein("A", QVector3D(-0.02f, 0.002f * float(i), 0));
    manager->setShowInstanceBoundingSpheres(true);
    manager->setShowNormals(moved.showNormals);
    if (moved.labelled)
        manager->setLabel(protein, "(A)");
    // This frame builds the layer; a protein registered after it counts as registered since the
    // rebuild.
    manager->render();
    if (moved.registeredSinceRebuild)
        protein = registerProtein("A", QVector3D(0.03f, 0, 0));
    const int spheresBefore = manager->getBoundingSphereInstances().size();

    SceneRuleElement* element = moved.moveModel ? static_cast<SceneRuleElement*>(model) : protein;
    element->setPosition(element->getPosition() + QVector3D(0.005f, 0, 0), true);
    manager->elementMoved(element);
    const int uploadsBefore = core->transfers().bufferUploadCount();
    const qint64 bytesBefore = core->transfers().bufferUploadByteCount();
    manager->render();
    EXPECT_NO_GL_ERROR("frame after the move");
    const int uploads = core->transfers().bufferUploadCount() - uploadsBefore;
    const qint64 bytes = core->transfers().bufferUploadByteCount() - bytesBefore;
    const QVector<QVector4D> spheres = manager->getBoundingSphereInstances();
    EXPECT_TRUE(spheres.contains(element->getBoundingSphere()));
    if (moved.onlyItsSphere) {
        EXPECT_EQ(1, uploads);
        // Exactly one upload of one vec4: only the moved element's sphere is written.
        EXPECT_EQ(qint64(sizeof(QVector4D)), bytes);
    } else {
        // A rebuild uploads at least every sphere instance. The instance count grows by one only
        // when a protein was registered after the last build.
        EXPECT_GE(bytes, qint64(spheres.size() * sizeof(QVector4D))) << "the layer is rebuilt";
        EXPECT_EQ(spheres.size(), spheresBefore + (moved.registeredSinceRebuild ? 1 : 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Elements, RulesManagerMovedElementGLTest, testing::ValuesIn(movedElements),
                         [](const testing::TestParamInfo<MovedElement>& info) { return info.param.name; });

} // namespace
