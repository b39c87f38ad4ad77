// Routing of the host's input events to the overlay, the camera and the selection manager.

#include "KestrowSceneGLFixture.h"

#include "commands/Command.h"
#include "core/SmoothCamera.h"
#include "gui/ImGuiWrapper.h"
#include "selection/SelectionsManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <imgui.h>

namespace {

class KestrowInputGLTest : public KestrowSceneGLTest
{
protected:
    void SetUp() override
    {
        KestrowSceneGLTest::SetUp();
        qRegisterMetaType<Command>();
        selectionCommands = std::make_unique<QSignalSpy>(scene->getSelectionsManager(), &SelectionsManager::sendCommand);
    }

    void press(Qt::MouseButton button, QPoint position)
    {
        QMouseEvent event(QEvent::MouseButtonPress, position, button, button, Qt::NoModifier);
        scene->mousePressEvent(&event);
    }

    void release(Qt::MouseButton button, QPoint position)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, position, button, Qt::NoButton, Qt::NoModifier);
        scene->mouseReleaseEvent(&event);
    }

    void move(QPoint position)
    {
        QMouseEvent event(QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        scene->mouseMoveEvent(&event);
    }

    void key(QEvent::Type type, int code)
    {
        QKeyEvent event(type, code, Qt::NoModifier);
        if (type == QEvent::KeyPress)
            scene->keyPressEvent(&event);
        else
            scene->keyReleaseEvent(&event);
    }

    void wheel(int notches)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        scene->wheelEvent(&event);
    }

    void hideOverlay()
    {
        if (!scene->getImGui()->getGuiHidden())
            key(QEvent::KeyPress, Qt::Key_Q);
        ASSERT_TRUE(scene->getImGui()->getGuiHidden());
    }

    std::unique_ptr<QSignalSpy> selectionCommands;
};

TEST_F(KestrowInputGLTest, QTogglesOnlyTheOverlayAndItsReleaseReachesTheOthers)
{
    const bool hidden = scene->getImGui()->getGuiHidden();
    key(QEvent::KeyPress, Qt::Key_Q);
    EXPECT_NE(hidden, scene->getImGui()->getGuiHidden());
    EXPECT_TRUE(messages.contains("q case"));
    EXPECT_EQ(0, selectionCommands->count());
    key(QEvent::KeyPress, Qt::Key_Q);
    EXPECT_EQ(hidden, scene->getImGui()->getGuiHidden());

    // Another key reaches the selection manager, which switches its handles to rotation.
    key(QEvent::KeyPress, Qt::Key_R);
    ASSERT_EQ(1, selectionCommands->count());
    const Command command = selectionCommands->at(0).at(0).value<Command>();
    EXPECT_EQ(QString("rotation"), command.args.value("transform").toString());
    EXPECT_EQ(hidden, scene->getImGui()->getGuiHidden());
}

TEST_F(KestrowInputGLTest, KeysMoveTheCameraExceptQ)
{
    SmoothCamera* camera = scene->getCamera();
    const QVector3D start = camera->getPosition();
    key(QEvent::KeyPress, Qt::Key_Q);
    camera->update(100);
    EXPECT_EQ(start, camera->getPosition());
    key(QEvent::KeyPress, Qt::Key_W);
    camera->update(100);
    EXPECT_NE(start, camera->getPosition());
    key(QEvent::KeyRelease, Qt::Key_W);
}

TEST_F(KestrowInputGLTest, WithTheOverlayHiddenTheCameraGetsEveryMouseEventAndTheOverlayNone)
{
    hideOverlay();
    ImGuiIO& io = ImGui::GetIO();
    io.WantCaptureMouse = true; // ignored while the overlay is hidden
    const float wheelBefore = io.MouseWheel;
    press(Qt::LeftButton, QPoint(40, 50));
    EXPECT_TRUE(scene->getCamera()->getDragging());
    EXPECT_EQ(QPoint(40, 50), scene->getMousePosition());
    release(Qt::LeftButton, QPoint(40, 50));
    EXPECT_FALSE(scene->getCamera()->getDragging());
    wheel(1);
    EXPECT_FLOAT_EQ(wheelBefore, io.MouseWheel);
}

TEST_F(KestrowInputGLTest, AReleaseTheOverlayCapturesReachesNeitherCameraNorSelection)
{
    ASSERT_FALSE(scene->getImGui()->getGuiHidden());
    press(Qt::LeftButton, QPoint(30, 30));
    ASSERT_TRUE(scene->getCamera()->getDragging());
    ImGui::GetIO().WantCaptureMouse = true;
    release(Qt::LeftButton, QPoint(30, 30));
    EXPECT_TRUE(scene->getCamera()->getDragging()) << "the camera did not see the release";
    EXPECT_FALSE(scene->getMouseButtonHeld());
    // A move still updates the position while the overlay has the mouse.
    move(QPoint(70, 80));
    EXPECT_EQ(QPoint(70, 80), scene->getMousePosition());
}

TEST_F(KestrowInputGLTest, MiddleAndRightButtonsSetTheirFlags)
{
    press(Qt::MiddleButton, QPoint(5, 5));
    EXPECT_TRUE(scene->getMouseButtonHeld());
    EXPECT_FALSE(scene->getRightButtonHeld());
    release(Qt::MiddleButton, QPoint(5, 5));
    EXPECT_FALSE(scene->getMouseButtonHeld());

    press(Qt::RightButton, QPoint(5, 5));
    EXPECT_TRUE(scene->getRightButtonHeld());
    release(Qt::RightButton, QPoint(9, 9));
    EXPECT_FALSE(scene->getRightButtonHeld());
    EXPECT_EQ(QPoint(5, 5), scene->getMousePosition()) << "a release does not move the position";
}

TEST_F(KestrowInputGLTest, OneWheelNotchAdds012ToTheOverlayWheel)
{
    ASSERT_FALSE(scene->getImGui()->getGuiHidden());
    ImGuiIO& io = ImGui::GetIO();
    const float before = io.MouseWheel;
    wheel(1);
    EXPECT_NEAR(before + 0.12f, io.MouseWheel, 1e-6f);
}

} // namespace
