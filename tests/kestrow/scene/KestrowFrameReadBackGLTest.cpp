// What a frame of the modeling scene reads back from the GPU, counted through the core object's
// read-back helpers: nothing while no button is held, and while one is held only queued reads
// into pack buffers, never a read that makes the frame wait.

#include "KestrowSceneGLFixture.h"

#include "gui/ImGuiWrapper.h"

#include <QMouseEvent>
#include <ostream>

namespace {

struct HeldButton
{
    const char* name;
    Qt::MouseButton button;
    bool queuesReads;
};

void PrintTo(const HeldButton& held, std::ostream* out)
{
    *out << held.name;
}

const HeldButton heldButtons[] = {
    {"NoButton", Qt::NoButton, false},
    // The left button turns the camera, and a turning camera hovers nothing.
    {"LeftButton", Qt::LeftButton, false},
    {"RightButton", Qt::RightButton, true},
};

class KestrowFrameReadBackGLTest : public KestrowSceneGLTest, public testing::WithParamInterface<HeldButton>
{
};

TEST_P(KestrowFrameReadBackGLTest, FramesNeverWaitForAReadBack)
{
    const HeldButton& held = GetParam();
    scene->getImGui()->toggleHideAllGui();
    renderFrames({0});
    if (held.button != Qt::NoButton) {
        // The press picks at once; that read belongs to the event, not to the frames below.
        const QPointF position(width / 2, height / 2);
        QMouseEvent press(QEvent::MouseButtonPress, position, held.button, held.button, Qt::NoModifier);
        scene->mousePressEvent(&press);
    }
    const int waitingReads = core->transfers().synchronousReadBackCount();
    const int queuedReads = core->transfers().pixelRequestCount();
    renderFrames({16, 33, 50});
    EXPECT_NO_GL_ERROR("frames");
    EXPECT_EQ(waitingReads, core->transfers().synchronousReadBackCount());
    if (held.queuesReads)
        EXPECT_GT(core->transfers().pixelRequestCount(), queuedReads);
    else
        EXPECT_EQ(queuedReads, core->transfers().pixelRequestCount());
}

INSTANTIATE_TEST_SUITE_P(Buttons, KestrowFrameReadBackGLTest, testing::ValuesIn(heldButtons),
                         [](const testing::TestParamInfo<HeldButton>& info) { return info.param.name; });

} // namespace
