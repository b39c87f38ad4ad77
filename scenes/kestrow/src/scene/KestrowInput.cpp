// Input of the modeling scene: key, mouse and wheel events go to the overlay, the camera and the
// selection manager; the mouse members feed the frame's hover and pixel read-back.

#include "scene/Kestrow.h"

#include "core/SmoothCamera.h"
#include "core/Tavrin.h"
#include "gui/ImGuiWrapper.h"
#include "plugins/views/MoleculeRenderer.h"
#include "selection/SelectionsManager.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QWheelEvent>
#include <imgui.h>

// The overlay runs on the current ImGui context, which set-up made the overlay's own.
bool Kestrow::overlayCapturesMouse() const
{
    return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse && !imgui->getGuiHidden();
}

void Kestrow::keyPressEvent(QKeyEvent* e)
{
    qDebug() << "key pressed: " << e->key();
    if (e->key() == Qt::Key_Q) {
        imgui->toggleHideAllGui();
        showOverlayStateInMenu();
        qDebug() << "q case";
        return;
    }
    camera->processKeyPress(e);
    selectionsManager->keyPressEvent(e);
}

void Kestrow::keyReleaseEvent(QKeyEvent* e)
{
    camera->processKeyRelease(e);
    selectionsManager->keyReleaseEvent(e);
}

// The handles are drawn by the overlay, so a hidden overlay has none to take.
bool Kestrow::pressTakesHandle(QMouseEvent* e) const
{
    return e->button() == Qt::LeftButton && !imgui->getGuiHidden() && selectionsManager->isHandleAt(e->pos());
}

void Kestrow::mouseMoveEvent(QMouseEvent* e)
{
    if (!overlayCapturesMouse() && !handleDragHeld)
        camera->processMouseMove(e);
    selectionsManager->mouseMoveEvent(e);
    mousePosition = e->pos();
    if (!imgui->getGuiHidden())
        imgui->setMousePosition(e->pos());
}

// The host delivers input outside its paint, when the window's compositing context may be the
// current one; a press reads pixels from this scene's frame buffers, which live in the canvas's.
void Kestrow::makeCanvasContextCurrent()
{
    if (auto* canvas = dynamic_cast<QOpenGLWidget*>(core->getPaintDevice()))
        canvas->makeCurrent();
}

void Kestrow::mousePressEvent(QMouseEvent* e)
{
    makeCanvasContextCurrent();
    handleDragHeld = pressTakesHandle(e);
    if (!overlayCapturesMouse() && !handleDragHeld)
        camera->processMousePress(e);
    mouseButtonHeld = true;
    mousePosition = e->pos();
    moleculeRenderer->setMousePosition(mousePosition);
    selectionsManager->setMousePosition(mousePosition);
    if (!imgui->getGuiHidden()) {
        imgui->setMousePressed(true);
        imgui->setMousePosition(e->pos());
    }
    if (e->button() == Qt::RightButton)
        rightButtonHeld = true;
    selectionsManager->mousePressEvent(e);
}

void Kestrow::mouseReleaseEvent(QMouseEvent* e)
{
    if (!overlayCapturesMouse()) {
        camera->processMouseRelease(e);
        selectionsManager->mouseReleaseEvent(e);
    }
    mouseButtonHeld = false;
    if (e->button() == Qt::LeftButton)
        handleDragHeld = false;
    if (!imgui->getGuiHidden())
        imgui->setMousePressed(false);
    if (e->button() == Qt::RightButton)
        rightButtonHeld = false;
}

void Kestrow::wheelEvent(QWheelEvent* e)
{
    if (!overlayCapturesMouse())
        camera->processWheel(e);
    if (!imgui->getGuiHidden() && ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.MouseWheelH += float(e->angleDelta().x()) * 0.001f;
        io.MouseWheel += float(e->angleDelta().y()) * 0.001f;
    }
}
