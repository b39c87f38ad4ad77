// The modeling layer's buffers are rebuilt and uploaded when something in the layer changed, not
// on every frame in which a handle is hovered or held.
#include "RulesManagerFixture.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct HandleFrame
{
    const char* name;
    bool handleHovered;
    bool handleHeld;
    bool elementMoved;
    bool uploads;
};

void PrintTo(const HandleFrame& frame, std::ostream* out)
{
    *out << frame.name;
}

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
    manager->updateBuffersRequest();
    manager->render();
    EXPECT_NO_GL_ERROR("first frame");

    gizmo.over = frame.handleHovered;
    gizmo.usingHandle = frame.handleHeld;
    if (frame.elementMoved) {
        protein->setPosition(QVector3D(0.02f, 0, 0), true);
        manager->elementMoved(protein);
    }
    const int uploadsBefore = core->bufferUploadCount();
    for (int frameIndex = 0; frameIndex < 3; ++frameIndex)
        manager->render();
    EXPECT_NO_GL_ERROR("frames");
    const int uploads = core->bufferUploadCount() - uploadsBefore;
    if (frame.uploads) {
        // One rebuild for the change, none in the frames after it.
        EXPECT_GT(uploads, 0);
        const int afterRebuild = core->bufferUploadCount();
        manager->render();
        EXPECT_EQ(afterRebuild, core->bufferUploadCount());
    } else {
        EXPECT_EQ(0, uploads);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, RulesManagerLayerUploadsGLTest, testing::ValuesIn(handleFrames),
                         [](const testing::TestParamInfo<HandleFrame>& info) { return info.param.name; });

} // namespace
