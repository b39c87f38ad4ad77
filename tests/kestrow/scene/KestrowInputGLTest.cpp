// Routing of the host's input events to the overlay, the camera and the selection manager.

#include "KestrowSceneGLFixture.h"

#include "commands/Command.h"
#include "core/SmoothCamera.h"
#include "gui/ImGuiWrapper.h"
#include "gizmo/TransformGizmo.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "selection/SelectionsManager.h"

#include <QKeyEvent>
#include <utility>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QVector2D>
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

// ---------------------------------------------------------------------------------------------
// Picking and handles through the scene's own handlers: a placed protein of the first ingredient
// in front of the camera, selected through the selection manager's commands.

class KestrowPickingGLTest : public KestrowInputGLTest
{
protected:
    void SetUp() override
    {
        KestrowInputGLTest::SetUp();
        QObject::connect(scene->getSelectionsManager(), &SelectionsManager::sendCommand,
                         [this](const Command& command) { return scene->getSelectionsManager()->processCommand(command); });
    }

    ProteinRenderer* renderer() { return scene->getMoleculeRenderer()->getProteinRenderer(); }

    // A protein one unit in front of the camera, seen at `pixel` (from the top left).
    void placeProteinAt(QPointF pixel)
    {
        renderFrames({0});
        const QMatrix4x4 view = scene->getCamera()->getModelViewMatrix();
        const QMatrix4x4 viewProjection = scene->getProjectionMatrix() * view;
        const float depth = viewProjection.map(view.inverted().map(QVector3D(0, 0, -1))).z();
        const QVector3D ahead = viewProjection.inverted().map(
            QVector3D(float(pixel.x()) / width * 2 - 1, 1 - float(pixel.y()) / height * 2, depth));
        // Named like the first ingredient's reference, so it is placed rather than parked.
        SceneRuleElement* reference = scene->getRulesManager()->getReferenceByType(0);
        ASSERT_NE(nullptr, reference);
        const int index = renderer()->addProteinInstance(QVector4D(ahead, 1.0f), QQuaternion(), QVector4D(0, 0, 0, 0));
        placed = new ProteinInstanceSceneElement(index, reference->getName(), renderer());
        scene->getRulesManager()->registerElement(placed, false, nullptr);
        renderer()->copyDataToGPU();
    }

    // The placed protein selected, its handles drawn in one frame with the cursor in a corner;
    // returns that frame's time.
    int showHandlesOfAProteinAt(QPointF pixel)
    {
        placeProteinAt(pixel);
        SelectionsManager* selections = scene->getSelectionsManager();
        selections->processCommand(Command(nullptr, "action", "selections", "select",
                                           selections->getSelectionString(placed)));
        move(QPoint(5, 5));
        renderFrames({20});
        return 20;
    }

    QPointF onScreen(QVector3D world) const
    {
        const QVector3D ndc = (scene->getProjectionMatrix() * scene->getCamera()->getModelViewMatrix()).map(world);
        return QPointF((ndc.x() + 1) / 2 * width, (1 - ndc.y()) / 2 * height);
    }

    // Instance ids as the protein renderer writes them for picking: -1 everywhere, `id` in a
    // 9 x 9 block around `centre` (pixels from the top left).
    void writePickIds(QPoint centre, int id)
    {
        QOpenGLFramebufferObject* target = core->fbo(renderer()->getFboKey());
        ASSERT_NE(nullptr, target);
        std::vector<QVector4D> pixels(size_t(width * height), QVector4D(-1, 0, 0, 0));
        for (int y = centre.y() - 4; y <= centre.y() + 4; ++y)
            for (int x = centre.x() - 4; x <= centre.x() + 4; ++x)
                pixels[size_t((height - 1 - y) * width + x)] = QVector4D(float(id), 0, 0, 0);
        core->glBindTexture(GL_TEXTURE_2D, target->textures().at(3));
        core->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
        core->glBindTexture(GL_TEXTURE_2D, 0);
    }

    // A point on the x arrow of the placed protein's handles, 60 % of the way out from their centre,
    // and the arrow's direction on screen.
    std::pair<QPointF, QVector2D> pointOnXArrow() const
    {
        const QPointF centre = onScreen(placed->getPosition());
        const QPointF xTip = onScreen(placed->getPosition() + QVector3D(0.01f, 0, 0));
        QVector2D along(xTip - centre);
        along.normalize();
        const float length =
            static_cast<TransformGizmo*>(scene->getSelectionsManager()->getGizmoKit())->handleLengthPixels();
        return {centre + (along * 0.6f * length).toPointF(), along};
    }

    void drag(QPointF position)
    {
        QMouseEvent event(QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        scene->mouseMoveEvent(&event);
    }

    // Presses the left button at `from`, drags to `to` over a few frames, releases; returns the
    // camera's matrix and the protein's position before and after.
    void pressAndDrag(QPointF from, QPointF to, int& time)
    {
        press(Qt::LeftButton, from.toPoint());
        renderFrames({time += 20});
        for (int step = 1; step <= 4; ++step) {
            drag(from + (to - from) * (step / 4.0));
            renderFrames({time += 20});
        }
        release(Qt::LeftButton, to.toPoint());
        for (int frame = 0; frame < 30; ++frame)
            renderFrames({time += 50});
    }

    // Owned by the scene's rules manager.
    ProteinInstanceSceneElement* placed = nullptr;
};

TEST_F(KestrowPickingGLTest, MoveAndPressInOneStepPicksUnderTheNewPosition)
{
    placeProteinAt(QPointF(width / 2.0, height / 2.0));
    // The last frame saw the cursor in a corner; the press comes with the cursor elsewhere.
    move(QPoint(300, 170));
    renderFrames({20});
    const QPoint target(200, 60);
    writePickIds(target, placed->getId());
    press(Qt::LeftButton, target);
    EXPECT_EQ(placed, scene->getSelectionsManager()->getHoveredElement());
    release(Qt::LeftButton, target);
    EXPECT_EQ(QList<SceneRuleElement*>{placed}, scene->getSelectionsManager()->getSelectedElements());
}

// The molecule renderer's overlay panel covers the display from (60, 60) on and takes the mouse
// there: the handles and the presses stay left of it or above it.
TEST_F(KestrowPickingGLTest, PressOnAHandleDragsTheElementAndLeavesTheCamera)
{
    int time = showHandlesOfAProteinAt(QPointF(20, 40));
    SelectionsManager* selections = scene->getSelectionsManager();
    const auto [onArrow, along] = pointOnXArrow();
    ASSERT_TRUE(selections->isHandleAt(onArrow.toPoint())) << onArrow.x() << ", " << onArrow.y();

    const QMatrix4x4 cameraBefore = scene->getCamera()->getModelViewMatrix();
    const QVector3D positionBefore = placed->getPosition();
    pressAndDrag(onArrow, onArrow + (along * 30.0f).toPointF(), time);

    EXPECT_EQ(cameraBefore, scene->getCamera()->getModelViewMatrix());
    const QVector3D moved = placed->getPosition() - positionBefore;
    EXPECT_GT(moved.x(), 0.0f) << "dragged along x";
    EXPECT_NEAR(0.0f, moved.y(), 1e-6f);
    EXPECT_NEAR(0.0f, moved.z(), 1e-6f);
    EXPECT_EQ(QList<SceneRuleElement*>{placed}, selections->getSelectedElements())
        << "the drag's release is no click";
}

// A handle drag changes what the saved model holds; the host asks before such work goes.
TEST_F(KestrowPickingGLTest, HandleDragMakesASavedSceneUnsaved)
{
    int time = showHandlesOfAProteinAt(QPointF(20, 40));
    MenuDialogs dialogs;
    dialogs.fileForWriting = [](const QString&, const QString&) { return QStringLiteral("saved.txt"); };
    scene->setMenuDialogs(dialogs);
    ASSERT_TRUE(scene->saveChanges());
    ASSERT_FALSE(scene->hasUnsavedChanges());

    const auto [onArrow, along] = pointOnXArrow();
    ASSERT_TRUE(scene->getSelectionsManager()->isHandleAt(onArrow.toPoint()));
    const QVector3D positionBefore = placed->getPosition();
    pressAndDrag(onArrow, onArrow + (along * 30.0f).toPointF(), time);

    ASSERT_NE(positionBefore, placed->getPosition()) << "the handle did not move the protein";
    EXPECT_TRUE(scene->hasUnsavedChanges());
}

TEST_F(KestrowPickingGLTest, PressBesideTheHandlesOrbits)
{
    int time = showHandlesOfAProteinAt(QPointF(20, 40));
    SelectionsManager* selections = scene->getSelectionsManager();
    const QPointF beside(45, 150);
    ASSERT_FALSE(selections->isHandleAt(beside.toPoint()));

    const QMatrix4x4 cameraBefore = scene->getCamera()->getModelViewMatrix();
    const QVector3D positionBefore = placed->getPosition();
    pressAndDrag(beside, beside + QPointF(-30, 0), time);

    EXPECT_NE(cameraBefore, scene->getCamera()->getModelViewMatrix());
    EXPECT_EQ(positionBefore, placed->getPosition());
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
