// TransformGizmo
//   - geometry helpers: closest point on an axis, plane hit, distance to a segment, snapping
//   - frame start, rectangle, queries
//   - manipulate: drag update, handle frame, hover and press
//   - hit-testing the handles on screen
//   - dragging: translate along an axis, rotate about it, scale along it
//   - drawing into the kit's draw list

#include "gizmo/TransformGizmo.h"

#include <QDebug>
#include <QtMath>
#include <QVector4D>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"

namespace {

// Handle length as a share of the rectangle's height, so the handles keep their size on screen.
const float handleLengthFraction = 0.15f;
// How far from a handle, in pixels, the cursor still counts as over it.
const float hitDistancePixels = 8.0f;
// The first part of each axis stays free, so the three axes are not all grabbed at their common origin.
const float axisGrabStart = 0.15f;
// An axis seen almost end-on shrinks to a point on screen; below this share of its length it is hidden.
const float shortestVisibleAxis = 0.1f;
const int circleSegments = 64;
// A line of sight this close to parallel with an axis or a plane gives no usable drag position.
const float parallelTolerance = 1e-4f;
// Scale factors stay positive: a zero or negative scale would collapse or mirror the object.
const float smallestScaleFactor = 0.001f;
const float lineThickness = 3.0f;
const float arrowLength = 12.0f;
const float arrowHalfWidth = 6.0f;
const float scaleBoxHalfSize = 5.0f;
const float centreRadius = 4.0f;

const ImU32 axisColours[3] = {IM_COL32(230, 60, 60, 255), IM_COL32(60, 200, 60, 255), IM_COL32(70, 110, 240, 255)};
const ImU32 highlightColour = IM_COL32(255, 210, 40, 255);
const ImU32 centreColour = IM_COL32(240, 240, 240, 255);

const QVector3D worldAxes[3] = {QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1)};

ImVec2 toImVec(const QVector2D& point)
{
    return ImVec2(point.x(), point.y());
}

// Parameter t of the point origin + t * axis closest to the ray; false when the two are parallel.
bool closestAxisParameter(const QVector3D& origin, const QVector3D& axis, const GizmoCamera::Ray& ray, float& t)
{
    const float cosine = QVector3D::dotProduct(axis, ray.direction);
    const float denominator = 1.0f - cosine * cosine;
    if (denominator < parallelTolerance)
        return false;
    const QVector3D fromRay = origin - ray.origin;
    t = (cosine * QVector3D::dotProduct(ray.direction, fromRay) - QVector3D::dotProduct(axis, fromRay)) / denominator;
    return std::isfinite(t);
}

// Where the ray meets the plane through origin with the given unit normal; false when it runs along it.
bool planeHit(const QVector3D& origin, const QVector3D& normal, const GizmoCamera::Ray& ray, QVector3D& hit)
{
    const float approach = QVector3D::dotProduct(ray.direction, normal);
    if (std::fabs(approach) < parallelTolerance)
        return false;
    const float distance = QVector3D::dotProduct(origin - ray.origin, normal) / approach;
    hit = ray.origin + ray.direction * distance;
    return true;
}

float distanceToSegment(const QVector2D& point, const QVector2D& start, const QVector2D& end)
{
    const QVector2D along = end - start;
    const float lengthSquared = along.lengthSquared();
    if (lengthSquared <= 0.0f)
        return (point - start).length();
    const float share = std::clamp(QVector2D::dotProduct(point - start, along) / lengthSquared, 0.0f, 1.0f);
    return (point - (start + along * share)).length();
}

float snapped(float value, float step)
{
    return step > 0.0f ? std::round(value / step) * step : value;
}

void writeColumnMajor(const QMatrix4x4& matrix, float* values)
{
    std::copy(matrix.constData(), matrix.constData() + 16, values);
}

// Two unit vectors spanning the plane perpendicular to a unit axis.
void perpendicularBasis(const QVector3D& axis, QVector3D& first, QVector3D& second)
{
    const QVector3D helper = std::fabs(axis.x()) < 0.9f ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0);
    first = QVector3D::crossProduct(axis, helper).normalized();
    second = QVector3D::crossProduct(axis, first);
}

QVector3D circlePoint(const QVector3D& centre, float radius, const QVector3D& first, const QVector3D& second,
                      int segment)
{
    const float angle = 2.0f * float(M_PI) * float(segment) / float(circleSegments);
    return centre + (first * std::cos(angle) + second * std::sin(angle)) * radius;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Frame start, rectangle, queries

void TransformGizmo::beginFrame()
{
    if (!insideFrame()) {
        qWarning() << "Transform handles: beginFrame called outside a Dear ImGui frame";
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    if (drag.active && !io.MouseDown[ImGuiMouseButton_Left])
        drag.active = false;
    hoveredAxis = -1;

    // An invisible full-display window that takes no input: its draw list carries the handles,
    // below the panels, which stay usable where they cover a handle.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::Begin("##TransformGizmo", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground
                     | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing
                     | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoMove);
    drawList = ImGui::GetWindowDrawList();
    ImGui::End();
    ImGui::PopStyleVar(2);
    drawListFrame = ImGui::GetFrameCount();
}

void TransformGizmo::setRect(float x, float y, float width, float height)
{
    rect = QRectF(x, y, width, height);
}

bool TransformGizmo::isOver() const
{
    return (hoveredAxis >= 0 && drawnLastFrame()) || isUsing();
}

bool TransformGizmo::isOverAt(float x, float y) const
{
    if (isUsing())
        return true;
    return drawnHandles && drawnLastFrame()
           && hitTest(drawnHandles->camera, drawnHandles->frame, drawnHandles->operation, QVector2D(x, y)) >= 0;
}

bool TransformGizmo::isUsing() const
{
    return drag.active && drawnLastFrame();
}

// The arrow heads stick out furthest, beyond the circles and the scale boxes.
float TransformGizmo::reachPixels() const
{
    return handleLengthPixels() + arrowLength;
}

float TransformGizmo::handleLengthPixels() const
{
    return float(effectiveRect().height()) * handleLengthFraction;
}

// Without a rectangle set, the handles map to the whole display.
QRectF TransformGizmo::effectiveRect() const
{
    if ((rect.width() > 0.0 && rect.height() > 0.0) || !ImGui::GetCurrentContext())
        return rect;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    return QRectF(0.0, 0.0, display.x, display.y);
}

bool TransformGizmo::insideFrame() const
{
    const ImGuiContext* context = ImGui::GetCurrentContext();
    return context && context->WithinFrameScope;
}

// Hover and drag belong to handles the user can see: once the kit stops being drawn (nothing
// selected any more), they no longer count. Mouse events come between frames, hence the previous one.
bool TransformGizmo::drawnLastFrame() const
{
    return ImGui::GetCurrentContext() && lastManipulatedFrame >= 0
           && lastManipulatedFrame >= ImGui::GetFrameCount() - 1;
}

void TransformGizmo::prepareDrawList()
{
    if (!drawList || drawListFrame != ImGui::GetFrameCount())
        beginFrame();
}

// ---------------------------------------------------------------------------------------------
// Manipulate

void TransformGizmo::manipulate(const float* view, const float* projection, int operation, int mode,
                                float* matrix, float* deltaMatrix, const float* snap,
                                const float* /*localBounds*/, const float* /*boundsSnap*/)
{
    if (deltaMatrix)
        writeColumnMajor(QMatrix4x4(), deltaMatrix);
    if (!view || !projection || !matrix) {
        qWarning() << "Transform handles: manipulate needs a view, a projection and a matrix";
        return;
    }
    if (operation < Translate || operation > Scale || mode < Local || mode > World) {
        qWarning() << "Transform handles: unknown operation" << operation << "or mode" << mode;
        return;
    }
    if (!insideFrame()) {
        qWarning() << "Transform handles: manipulate called outside a Dear ImGui frame";
        return;
    }
    prepareDrawList();
    lastManipulatedFrame = ImGui::GetFrameCount();

    const ImGuiIO& io = ImGui::GetIO();
    const bool mouseValid = ImGui::IsMousePosValid();
    const QVector2D mouse(io.MousePos.x, io.MousePos.y);
    const GizmoCamera camera(view, projection, effectiveRect());
    QMatrix4x4 object = GizmoCamera::fromColumnMajor(matrix);

    if (drag.active && (!io.MouseDown[ImGuiMouseButton_Left] || drag.operation != operation))
        drag.active = false;
    QMatrix4x4 result;
    if (drag.active && mouseValid && draggedMatrix(camera, mouse, snap, result) && result != object) {
        bool invertible = false;
        const QMatrix4x4 inverse = object.inverted(&invertible);
        if (deltaMatrix && invertible)
            writeColumnMajor(result * inverse, deltaMatrix);
        writeColumnMajor(result, matrix);
        object = result;
    }

    HandleFrame frame;
    if (!buildHandleFrame(camera, object, operation, mode, frame)) {
        hoveredAxis = -1;
        drawnHandles.reset();
        return;
    }
    drawnHandles = DrawnHandles{camera, frame, operation};
    if (!drag.active) {
        hoveredAxis = mouseValid && !io.WantCaptureMouse ? hitTest(camera, frame, operation, mouse) : -1;
        if (hoveredAxis >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            startDrag(camera, frame, operation, hoveredAxis, object, mouse);
    }
    draw(camera, frame, operation, drag.active ? drag.axis : hoveredAxis);
}

// Scale always works along the object's own axes: scaling a turned object along world axes would shear it.
bool TransformGizmo::buildHandleFrame(const GizmoCamera& camera, const QMatrix4x4& object, int operation,
                                      int mode, HandleFrame& frame) const
{
    frame.origin = object.column(3).toVector3D();
    const bool ownAxes = mode == Local || operation == Scale;
    for (int axis = 0; axis < 3; ++axis) {
        const QVector3D column = object.column(axis).toVector3D();
        frame.axes[axis] = ownAxes && !column.isNull() ? column.normalized() : worldAxes[axis];
    }
    const float pixelsPerUnit = camera.pixelsPerWorldUnit(frame.origin);
    if (!(pixelsPerUnit > 0.0f))
        return false;
    frame.length = handleLengthPixels() / pixelsPerUnit;
    return std::isfinite(frame.length) && frame.length > 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Hit-testing

int TransformGizmo::hitTest(const GizmoCamera& camera, const HandleFrame& frame, int operation,
                            const QVector2D& mouse) const
{
    int nearestAxis = -1;
    float nearestDistance = hitDistancePixels;
    for (int axis = 0; axis < 3; ++axis) {
        const float distance = operation == Rotate ? distanceToCircle(camera, frame, axis, mouse)
                                                   : distanceToAxis(camera, frame, axis, mouse);
        if (distance <= nearestDistance) {
            nearestDistance = distance;
            nearestAxis = axis;
        }
    }
    return nearestAxis;
}

float TransformGizmo::distanceToAxis(const GizmoCamera& camera, const HandleFrame& frame, int axis,
                                     const QVector2D& mouse) const
{
    QVector2D start;
    QVector2D end;
    if (!projectedAxis(camera, frame, axis, start, end))
        return std::numeric_limits<float>::infinity();
    return distanceToSegment(mouse, start + (end - start) * axisGrabStart, end);
}

float TransformGizmo::distanceToCircle(const GizmoCamera& camera, const HandleFrame& frame, int axis,
                                       const QVector2D& mouse) const
{
    float nearest = std::numeric_limits<float>::infinity();
    for (const auto& [start, end] : projectedCircle(camera, frame, axis))
        nearest = std::min(nearest, distanceToSegment(mouse, start, end));
    return nearest;
}

// False for an axis behind the eye or seen almost end-on.
bool TransformGizmo::projectedAxis(const GizmoCamera& camera, const HandleFrame& frame, int axis,
                                   QVector2D& start, QVector2D& end) const
{
    return camera.project(frame.origin, start) && camera.project(frame.origin + frame.axes[axis] * frame.length, end)
           && (end - start).length() >= shortestVisibleAxis * handleLengthPixels();
}

// The rotation circle about an axis as screen segments; parts behind the eye are left out.
std::vector<std::pair<QVector2D, QVector2D>> TransformGizmo::projectedCircle(const GizmoCamera& camera,
                                                                             const HandleFrame& frame,
                                                                             int axis) const
{
    QVector3D first;
    QVector3D second;
    perpendicularBasis(frame.axes[axis], first, second);
    std::vector<std::pair<QVector2D, QVector2D>> segments;
    QVector2D previous;
    bool previousVisible = camera.project(circlePoint(frame.origin, frame.length, first, second, 0), previous);
    for (int segment = 1; segment <= circleSegments; ++segment) {
        QVector2D current;
        const bool visible = camera.project(circlePoint(frame.origin, frame.length, first, second, segment), current);
        if (visible && previousVisible)
            segments.emplace_back(previous, current);
        previous = current;
        previousVisible = visible;
    }
    return segments;
}

// ---------------------------------------------------------------------------------------------
// Dragging: each frame the new matrix is worked out afresh from the matrix at the press, so
// rounding does not pile up over a long drag.

void TransformGizmo::startDrag(const GizmoCamera& camera, const HandleFrame& frame, int operation, int axis,
                               const QMatrix4x4& object, const QVector2D& mouse)
{
    GizmoCamera::Ray ray;
    if (!camera.rayThrough(mouse, ray))
        return;
    Drag next;
    next.operation = operation;
    next.axis = axis;
    next.startMatrix = object;
    next.origin = frame.origin;
    next.axisDirection = frame.axes[axis];
    if (operation == Rotate) {
        QVector3D hit;
        if (!planeHit(next.origin, next.axisDirection, ray, hit) || (hit - next.origin).isNull())
            return;
        next.startVector = hit - next.origin;
    } else if (!closestAxisParameter(next.origin, next.axisDirection, ray, next.startParameter)) {
        return;
    }
    // A scale grabbed at the origin would divide by zero; the grab zone keeps clear of it anyway.
    if (operation == Scale && std::fabs(next.startParameter) < axisGrabStart * 0.5f * frame.length)
        return;
    next.active = true;
    drag = next;
}

bool TransformGizmo::draggedMatrix(const GizmoCamera& camera, const QVector2D& mouse, const float* snap,
                                   QMatrix4x4& result) const
{
    GizmoCamera::Ray ray;
    if (!camera.rayThrough(mouse, ray))
        return false;
    switch (drag.operation) {
    case Translate:
        return translated(ray, snap, result);
    case Rotate:
        return rotated(ray, snap, result);
    default:
        return scaled(ray, snap, result);
    }
}

bool TransformGizmo::translated(const GizmoCamera::Ray& ray, const float* snap, QMatrix4x4& result) const
{
    float parameter = 0.0f;
    if (!closestAxisParameter(drag.origin, drag.axisDirection, ray, parameter))
        return false;
    const float offset = snapped(parameter - drag.startParameter, snap ? snap[drag.axis] : 0.0f);
    result = drag.startMatrix;
    if (offset != 0.0f) {
        QMatrix4x4 move;
        move.translate(drag.axisDirection * offset);
        result = move * drag.startMatrix;
    }
    return true;
}

bool TransformGizmo::rotated(const GizmoCamera::Ray& ray, const float* snap, QMatrix4x4& result) const
{
    QVector3D hit;
    if (!planeHit(drag.origin, drag.axisDirection, ray, hit) || (hit - drag.origin).isNull())
        return false;
    const QVector3D current = hit - drag.origin;
    const float sine = QVector3D::dotProduct(drag.axisDirection, QVector3D::crossProduct(drag.startVector, current));
    const float cosine = QVector3D::dotProduct(drag.startVector, current);
    const float degrees = snapped(qRadiansToDegrees(std::atan2(sine, cosine)), snap ? snap[0] : 0.0f);
    result = drag.startMatrix;
    if (degrees != 0.0f) {
        QMatrix4x4 turn;
        turn.translate(drag.origin);
        turn.rotate(degrees, drag.axisDirection);
        turn.translate(-drag.origin);
        result = turn * drag.startMatrix;
    }
    return true;
}

bool TransformGizmo::scaled(const GizmoCamera::Ray& ray, const float* snap, QMatrix4x4& result) const
{
    float parameter = 0.0f;
    if (!closestAxisParameter(drag.origin, drag.axisDirection, ray, parameter))
        return false;
    const float factor = std::max(snapped(parameter / drag.startParameter, snap ? snap[0] : 0.0f),
                                  smallestScaleFactor);
    result = drag.startMatrix;
    if (factor != 1.0f)
        result.setColumn(drag.axis, drag.startMatrix.column(drag.axis) * factor);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TransformGizmo::draw(const GizmoCamera& camera, const HandleFrame& frame, int operation, int highlightedAxis)
{
    QVector2D centre;
    if (!drawList || !camera.project(frame.origin, centre))
        return;
    for (int axis = 0; axis < 3; ++axis) {
        const ImU32 colour = axis == highlightedAxis ? highlightColour : axisColours[axis];
        if (operation == Rotate)
            drawCircle(camera, frame, axis, colour);
        else
            drawAxis(camera, frame, axis, operation == Translate, colour);
    }
    drawList->AddCircleFilled(toImVec(centre), centreRadius, centreColour);
}

void TransformGizmo::drawAxis(const GizmoCamera& camera, const HandleFrame& frame, int axis, bool arrowHead,
                              unsigned colour)
{
    QVector2D start;
    QVector2D end;
    if (!projectedAxis(camera, frame, axis, start, end))
        return;
    drawList->AddLine(toImVec(start), toImVec(end), colour, lineThickness);
    if (arrowHead) {
        const QVector2D along = (end - start).normalized();
        const QVector2D across(-along.y(), along.x());
        drawList->AddTriangleFilled(toImVec(end + along * arrowLength), toImVec(end + across * arrowHalfWidth),
                                    toImVec(end - across * arrowHalfWidth), colour);
    } else {
        const QVector2D corner(scaleBoxHalfSize, scaleBoxHalfSize);
        drawList->AddRectFilled(toImVec(end - corner), toImVec(end + corner), colour);
    }
}

void TransformGizmo::drawCircle(const GizmoCamera& camera, const HandleFrame& frame, int axis, unsigned colour)
{
    for (const auto& [start, end] : projectedCircle(camera, frame, axis))
        drawList->AddLine(toImVec(start), toImVec(end), colour, lineThickness);
}
