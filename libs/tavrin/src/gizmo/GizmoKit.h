#pragma once

// Transform handles drawn over the scene in the current Dear ImGui frame: translate, rotate and
// scale a 4x4 matrix (16 floats, column-major, as QMatrix4x4::data gives them) with the mouse.
// Callers hold a GizmoKit so tests can hand them a scripted stand-in; TransformGizmo is the real one.
//   - operations and frames
//   - per-frame calls: beginFrame, setRect, manipulate
//   - queries: isOver, isOverAt, isUsing, reachPixels

class GizmoKit
{
public:
    enum Operation { Translate = 0, Rotate = 1, Scale = 2 };
    enum Mode { Local = 0, World = 1 };

    virtual ~GizmoKit() = default;

    // Starts the handles' drawing for this Dear ImGui frame; call between NewFrame and Render.
    virtual void beginFrame() = 0;
    // The screen rectangle, in display pixels with the origin top left, that the projection maps to.
    virtual void setRect(float x, float y, float width, float height) = 0;
    // Draws the handles of `operation` (Operation) in `mode` (Mode) at `matrix` and, while the user
    // drags one, rewrites `matrix` in place. Untouched when nothing is dragged. `deltaMatrix`, when
    // given, receives this call's change D (new = D * old; the identity without change). `snap`, when
    // given, holds the step: three per-axis distances for Translate, degrees in snap[0] for Rotate,
    // a factor step in snap[0] for Scale. The kit draws no bounds box: `localBounds` and `boundsSnap`
    // are taken for callers that pass them and otherwise ignored.
    virtual void manipulate(const float* view, const float* projection, int operation, int mode,
                            float* matrix, float* deltaMatrix = nullptr, const float* snap = nullptr,
                            const float* localBounds = nullptr, const float* boundsSnap = nullptr) = 0;
    // True while the cursor is over a handle drawn in the last frame, or while a handle is dragged.
    virtual bool isOver() const = 0;
    // True when the screen point (display pixels, origin top left) lies over a handle drawn in the
    // last frame, or while a handle is dragged. Mouse events arrive between frames, so their own
    // position is tested here rather than the one the last frame saw. A kit that cannot test a
    // point answers as isOver.
    virtual bool isOverAt(float x, float y) const
    {
        static_cast<void>(x);
        static_cast<void>(y);
        return isOver();
    }
    // True while a handle is dragged.
    virtual bool isUsing() const = 0;
    // How far from their centre, in display pixels, the handles reach on screen; 0 for a kit that
    // cannot say. Callers keep labels beyond it.
    virtual float reachPixels() const { return 0.0f; }
};
