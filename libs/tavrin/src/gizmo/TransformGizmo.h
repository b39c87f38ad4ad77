#pragma once

// The project's transform handles, drawn with Dear ImGui's draw lists and driven by its mouse state
// (ImGui::GetIO): three arrows to translate, three circles to rotate, three box-ended lines to scale.
// All state lives in the object; several kits can coexist, each with its own hover and drag.
//   - GizmoKit calls
//   - the on-screen size of the handles
//   - handle frame, hit-testing, dragging, drawing

#include "gizmo/GizmoCamera.h"
#include "gizmo/GizmoKit.h"

#include <QMatrix4x4>
#include <QRectF>
#include <QVector2D>
#include <QVector3D>
#include <optional>
#include <utility>
#include <vector>

struct ImDrawList;

class TransformGizmo : public GizmoKit
{
public:
    void beginFrame() override;
    void setRect(float x, float y, float width, float height) override;
    void manipulate(const float* view, const float* projection, int operation, int mode, float* matrix,
                    float* deltaMatrix = nullptr, const float* snap = nullptr,
                    const float* localBounds = nullptr, const float* boundsSnap = nullptr) override;
    bool isOver() const override;
    bool isOverAt(float x, float y) const override;
    bool isUsing() const override;
    float reachPixels() const override;

    // Length on screen, in pixels, of the arrows and scale lines and radius of the rotation circles.
    float handleLengthPixels() const;

private:
    // Where the handles stand this frame: origin and unit axes in world space, handle length in world units.
    struct HandleFrame
    {
        QVector3D origin;
        QVector3D axes[3];
        float length = 0.0f;
    };

    // A handle held by the mouse: what was grabbed and the state at the press.
    struct Drag
    {
        bool active = false;
        int operation = Translate;
        int axis = 0;
        QMatrix4x4 startMatrix;
        QVector3D origin;
        QVector3D axisDirection;
        float startParameter = 0.0f;
        QVector3D startVector;
    };

    QRectF effectiveRect() const;
    bool insideFrame() const;
    bool drawnLastFrame() const;
    void prepareDrawList();
    bool buildHandleFrame(const GizmoCamera& camera, const QMatrix4x4& object, int operation, int mode,
                          HandleFrame& frame) const;

    int hitTest(const GizmoCamera& camera, const HandleFrame& frame, int operation, const QVector2D& mouse) const;
    float distanceToAxis(const GizmoCamera& camera, const HandleFrame& frame, int axis, const QVector2D& mouse) const;
    float distanceToCircle(const GizmoCamera& camera, const HandleFrame& frame, int axis, const QVector2D& mouse) const;
    bool projectedAxis(const GizmoCamera& camera, const HandleFrame& frame, int axis, QVector2D& start,
                       QVector2D& end) const;
    std::vector<std::pair<QVector2D, QVector2D>> projectedCircle(const GizmoCamera& camera, const HandleFrame& frame,
                                                                 int axis) const;

    void startDrag(const GizmoCamera& camera, const HandleFrame& frame, int operation, int axis,
                   const QMatrix4x4& object, const QVector2D& mouse);
    bool draggedMatrix(const GizmoCamera& camera, const QVector2D& mouse, const float* snap, QMatrix4x4& result) const;
    bool translated(const GizmoCamera::Ray& ray, const float* snap, QMatrix4x4& result) const;
    bool rotated(const GizmoCamera::Ray& ray, const float* snap, QMatrix4x4& result) const;
    bool scaled(const GizmoCamera::Ray& ray, const float* snap, QMatrix4x4& result) const;

    void draw(const GizmoCamera& camera, const HandleFrame& frame, int operation, int highlightedAxis);
    void drawAxis(const GizmoCamera& camera, const HandleFrame& frame, int axis, bool arrowHead, unsigned colour);
    void drawCircle(const GizmoCamera& camera, const HandleFrame& frame, int axis, unsigned colour);

    // What the last manipulate call drew, so a point can be hit-tested between frames.
    struct DrawnHandles
    {
        GizmoCamera camera;
        HandleFrame frame;
        int operation = Translate;
    };

    QRectF rect;
    std::optional<DrawnHandles> drawnHandles;
    ImDrawList* drawList = nullptr;
    int drawListFrame = -1;
    int hoveredAxis = -1;
    int lastManipulatedFrame = -1;
    Drag drag;
};
