// TransformGizmo driven through a real Dear ImGui context with a synthetic mouse, one frame at a time.
// The camera looks down -z from (0, 0, 5) at an 800x600 display, so world points at one depth map
// linearly to pixels and the expected moves are worked out from the projection alone.
//   - fixture: context, camera, frames and drags
//   - the matrix stays as it is without a drag
//   - translate along the x handle, perspective and orthographic, near and far
//   - local and world frames
//   - rotate and scale drags, snapping, delta matrix
//   - is-over and is-using
//   - drawing into the draw list
//   - calls the kit refuses
#include "gizmo/TransformGizmo.h"
#include "support/MessageCapture.h"
#include "tavrin/gui/ImGuiContextFixture.h"

#include <QMatrix4x4>
#include <QSet>
#include <QVector2D>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "imgui.h"

namespace {

const float displayWidth = 800.0f;
const float displayHeight = 600.0f;
const float eyeDistance = 5.0f;
const float fieldOfViewDegrees = 60.0f;
const float orthographicHalfWidth = 4.0f;
const float orthographicHalfHeight = 3.0f;
const QVector2D screenCentre(displayWidth / 2.0f, displayHeight / 2.0f);
const QVector2D farFromHandles(700.0f, 80.0f);
const float tolerance = 1e-4f;

enum class Lens { Perspective, Orthographic };

QMatrix4x4 projectionFor(Lens lens)
{
    QMatrix4x4 projection;
    if (lens == Lens::Perspective)
        projection.perspective(fieldOfViewDegrees, displayWidth / displayHeight, 0.1f, 100.0f);
    else
        projection.ortho(-orthographicHalfWidth, orthographicHalfWidth, -orthographicHalfHeight,
                         orthographicHalfHeight, 0.1f, 100.0f);
    return projection;
}

// World x seen at pixel column `pixelX` on the plane `depth` in front of the eye.
float worldXAtPixel(Lens lens, float pixelX, float depth)
{
    const float ndcX = pixelX / (displayWidth / 2.0f) - 1.0f;
    if (lens == Lens::Orthographic)
        return ndcX * orthographicHalfWidth;
    const float halfHeight = depth * std::tan(qDegreesToRadians(fieldOfViewDegrees / 2.0f));
    return ndcX * halfHeight * displayWidth / displayHeight;
}

// World y seen at pixel row `pixelY` (rows go down) on the plane `depth` in front of the eye.
float worldYAtPixel(float pixelY, float depth)
{
    const float ndcY = 1.0f - pixelY / (displayHeight / 2.0f);
    return ndcY * depth * std::tan(qDegreesToRadians(fieldOfViewDegrees / 2.0f));
}

QMatrix4x4 turnedAboutZ(float degrees)
{
    QMatrix4x4 matrix;
    matrix.rotate(degrees, 0.0f, 0.0f, 1.0f);
    return matrix;
}

void expectMatrixNear(const QMatrix4x4& actual, const QMatrix4x4& expected, float within = tolerance)
{
    for (int index = 0; index < 16; ++index)
        EXPECT_NEAR(actual.constData()[index], expected.constData()[index], within) << "element " << index;
}

} // namespace

class TransformGizmoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.lookAt(QVector3D(0, 0, eyeDistance), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
        projection = projectionFor(Lens::Perspective);
    }

    // One Dear ImGui frame with the cursor at `mouse` and the left button `down`, the kit manipulating `object`.
    void frame(const QVector2D& mouse, bool down, int operation, int mode = GizmoKit::World,
               const float* snap = nullptr, float* delta = nullptr)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(mouse.x(), mouse.y());
        io.MouseDown[ImGuiMouseButton_Left] = down;
        ImGui::NewFrame();
        gizmo.beginFrame();
        gizmo.setRect(0.0f, 0.0f, displayWidth, displayHeight);
        gizmo.manipulate(view.constData(), projection.constData(), operation, mode, object.data(), delta, snap);
        ImGui::Render();
    }

    // A frame in which the scene draws no handles.
    void frameWithoutHandles()
    {
        ImGui::NewFrame();
        ImGui::Render();
    }

    // Hover, press at `from`, move to `to` in a few steps with the button held, release there.
    void drag(const QVector2D& from, const QVector2D& to, int operation, int mode = GizmoKit::World,
              const float* snap = nullptr)
    {
        frame(from, false, operation, mode, snap);
        frame(from, true, operation, mode, snap);
        const int steps = 4;
        for (int step = 1; step <= steps; ++step)
            frame(from + (to - from) * (float(step) / steps), true, operation, mode, snap);
        frame(to, false, operation, mode, snap);
    }

    // Colours of every vertex the last frame put into the draw data.
    static QSet<ImU32> drawnColours(int* vertexCount = nullptr)
    {
        QSet<ImU32> colours;
        int count = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int list = 0; data && list < data->CmdListsCount; ++list) {
            for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer)
                colours.insert(vertex.col);
            count += data->CmdLists[list]->VtxBuffer.Size;
        }
        if (vertexCount)
            *vertexCount = count;
        return colours;
    }

    float handleLength() const
    {
        return gizmo.handleLengthPixels();
    }

    ImGuiTestContext imgui{displayWidth, displayHeight};
    QMatrix4x4 view;
    QMatrix4x4 projection;
    QMatrix4x4 object;
    TransformGizmo gizmo;
};

// ---------------------------------------------------------------------------------------------
// Without a drag the matrix comes back bit for bit

TEST_F(TransformGizmoTest, MatrixIsUntouchedWithoutADragOnAHandle)
{
    for (int operation : {GizmoKit::Translate, GizmoKit::Rotate, GizmoKit::Scale}) {
        SCOPED_TRACE(operation);
        object = turnedAboutZ(30.0f);
        object.translate(0.3f, -0.2f, 0.1f);
        const QMatrix4x4 before = object;
        // Hovering every handle, then a press on empty space dragged right across the handles.
        for (const QVector2D& hover : {screenCentre + QVector2D(handleLength(), 0.0f),
                                       screenCentre + QVector2D(0.0f, -handleLength() * 0.7f), screenCentre})
            frame(hover, false, operation);
        drag(QVector2D(screenCentre.x() - 2.0f * handleLength(), screenCentre.y()),
             QVector2D(screenCentre.x() + 2.0f * handleLength(), screenCentre.y()), operation);
        EXPECT_EQ(std::memcmp(before.constData(), object.constData(), 16 * sizeof(float)), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Translate along the x handle: the handle follows the cursor on the plane of the object

struct TranslateCase
{
    const char* name;
    Lens lens;
    float objectZ;
    float dragPixels;
};

void PrintTo(const TranslateCase& row, std::ostream* out)
{
    *out << row.name;
}

class TransformGizmoTranslateTest : public TransformGizmoTest, public ::testing::WithParamInterface<TranslateCase>
{
};

TEST_P(TransformGizmoTranslateTest, XHandleMovesByTheWorldDistanceUnderTheCursor)
{
    const TranslateCase& testCase = GetParam();
    projection = projectionFor(testCase.lens);
    object.translate(0.0f, 0.0f, testCase.objectZ);
    const float depth = eyeDistance - testCase.objectZ;
    const QVector2D grab = screenCentre + QVector2D(0.6f * handleLength(), 0.0f);
    const QVector2D release = grab + QVector2D(testCase.dragPixels, 0.0f);

    drag(grab, release, GizmoKit::Translate);

    QMatrix4x4 expected;
    expected.translate(worldXAtPixel(testCase.lens, release.x(), depth) - worldXAtPixel(testCase.lens, grab.x(), depth),
                       0.0f, testCase.objectZ);
    expectMatrixNear(object, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lenses, TransformGizmoTranslateTest,
    ::testing::Values(TranslateCase{"PerspectiveRight", Lens::Perspective, 0.0f, 120.0f},
                      TranslateCase{"PerspectiveLeftPastTheOrigin", Lens::Perspective, 0.0f, -200.0f},
                      TranslateCase{"PerspectiveFarAway", Lens::Perspective, -15.0f, 75.0f},
                      TranslateCase{"OrthographicRight", Lens::Orthographic, 0.0f, 90.0f},
                      TranslateCase{"OrthographicFarAway", Lens::Orthographic, -15.0f, -40.0f}),
    [](const ::testing::TestParamInfo<TranslateCase>& info) { return std::string(info.param.name); });

TEST_F(TransformGizmoTest, XHandleSeenFromAnAngleFollowsTheCursorAlongTheProjectedAxis)
{
    view.setToIdentity();
    view.lookAt(QVector3D(3.0f, 2.0f, 4.0f), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    const QMatrix4x4 viewProjection = projection * view;
    const auto toPixel = [&](const QVector3D& world) {
        const QVector3D ndc = viewProjection.map(world);
        return QVector2D(std::round((ndc.x() * 0.5f + 0.5f) * displayWidth),
                         std::round((0.5f - ndc.y() * 0.5f) * displayHeight));
    };
    const float pixelsPerUnitAlongX = (toPixel(QVector3D(0.1f, 0, 0)) - toPixel(QVector3D(0, 0, 0))).length() / 0.1f;
    const float grabX = 0.5f * handleLength() / pixelsPerUnitAlongX;
    const float moveX = 0.7f;
    // One whole pixel of the cursor, in world units along x at the object.
    const float pixelTolerance = 1.5f / pixelsPerUnitAlongX;

    drag(toPixel(QVector3D(grabX, 0, 0)), toPixel(QVector3D(grabX + moveX, 0, 0)), GizmoKit::Translate);

    EXPECT_NEAR(object(0, 3), moveX, pixelTolerance);
    EXPECT_FLOAT_EQ(object(1, 3), 0.0f);
    EXPECT_FLOAT_EQ(object(2, 3), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Local and world frames: an object turned 90 degrees about z has its own x axis along world y

TEST_F(TransformGizmoTest, LocalModeMovesAlongTheObjectsOwnAxis)
{
    object = turnedAboutZ(90.0f);
    const QVector2D grab = screenCentre - QVector2D(0.0f, 0.6f * handleLength());
    const QVector2D release = grab - QVector2D(0.0f, 80.0f);

    drag(grab, release, GizmoKit::Translate, GizmoKit::Local);

    QMatrix4x4 expected;
    expected.translate(0.0f, worldYAtPixel(release.y(), eyeDistance) - worldYAtPixel(grab.y(), eyeDistance), 0.0f);
    expected.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    expectMatrixNear(object, expected);
}

TEST_F(TransformGizmoTest, WorldModeMovesAlongTheWorldAxisWhateverTheObjectsTurn)
{
    object = turnedAboutZ(90.0f);
    const QVector2D grab = screenCentre + QVector2D(0.6f * handleLength(), 0.0f);
    const QVector2D release = grab + QVector2D(80.0f, 0.0f);

    drag(grab, release, GizmoKit::Translate, GizmoKit::World);

    QMatrix4x4 expected;
    expected.translate(worldXAtPixel(Lens::Perspective, release.x(), eyeDistance)
                           - worldXAtPixel(Lens::Perspective, grab.x(), eyeDistance),
                       0.0f, 0.0f);
    expected.rotate(90.0f, 0.0f, 0.0f, 1.0f);
    expectMatrixNear(object, expected);
}

// ---------------------------------------------------------------------------------------------
// Rotate and scale

namespace {

// A point of the z circle (it faces the camera) at an angle counted anticlockwise on screen, on a
// whole pixel: Dear ImGui floors the cursor position, and the expected turn is taken from these pixels.
QVector2D onZCircle(const QVector2D& centre, float radius, float degrees)
{
    const float radians = qDegreesToRadians(degrees);
    return QVector2D(std::round(centre.x() + radius * std::cos(radians)),
                     std::round(centre.y() - radius * std::sin(radians)));
}

QVector2D onZCircle(float radius, float degrees)
{
    return onZCircle(screenCentre, radius, degrees);
}

// Anticlockwise turn on screen, in degrees, from one cursor position to another about a centre. The
// z circle lies at one depth, so the turn on screen is the turn in the world.
float screenTurn(const QVector2D& centre, const QVector2D& from, const QVector2D& to)
{
    const QVector2D start = from - centre;
    const QVector2D end = to - centre;
    // Rows grow downwards, hence the sign.
    const float sine = -(start.x() * end.y() - start.y() * end.x());
    return qRadiansToDegrees(std::atan2(sine, QVector2D::dotProduct(start, end)));
}

} // namespace

TEST_F(TransformGizmoTest, DraggingAlongTheZCircleTurnsAboutZAndKeepsThePosition)
{
    struct
    {
        const char* name;
        float fromDegrees;
        float toDegrees;
        float snapDegrees;
    } cases[] = {
        {"quarter turn anticlockwise", 45.0f, 135.0f, 0.0f},
        {"clockwise", 45.0f, 15.0f, 0.0f},
        {"snapped to 30 degrees", 45.0f, 95.0f, 30.0f},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        object.setToIdentity();
        const float snap[3] = {testCase.snapDegrees, 0.0f, 0.0f};
        const QVector2D from = onZCircle(handleLength(), testCase.fromDegrees);
        const QVector2D to = onZCircle(handleLength(), testCase.toDegrees);
        drag(from, to, GizmoKit::Rotate, GizmoKit::World, testCase.snapDegrees > 0.0f ? snap : nullptr);
        const float turn = screenTurn(screenCentre, from, to);
        const float expected = testCase.snapDegrees > 0.0f ? std::round(turn / snap[0]) * snap[0] : turn;
        expectMatrixNear(object, turnedAboutZ(expected));
    }
}

TEST_F(TransformGizmoTest, RotationTurnsAboutTheHandleCentreNotTheWorldOrigin)
{
    object.translate(0.5f, 0.0f, 0.0f);
    const float worldPerPixel = worldXAtPixel(Lens::Perspective, displayWidth / 2.0f + 1.0f, eyeDistance);
    const QVector2D centre(displayWidth / 2.0f + 0.5f / worldPerPixel, screenCentre.y());
    const QVector2D from = onZCircle(centre, handleLength(), 45.0f);
    const QVector2D to = onZCircle(centre, handleLength(), 135.0f);

    drag(from, to, GizmoKit::Rotate);

    QMatrix4x4 expected;
    expected.translate(0.5f, 0.0f, 0.0f);
    expected.rotate(screenTurn(centre, from, to), 0.0f, 0.0f, 1.0f);
    expectMatrixNear(object, expected);
}

TEST_F(TransformGizmoTest, ScaleHandleEndDraggedTwiceAsFarDoublesThatAxis)
{
    struct
    {
        const char* name;
        float turnDegrees;
        QVector2D handleDirection; // screen direction of the object's own x axis
        int mode;
    } cases[] = {
        {"unturned", 0.0f, QVector2D(1.0f, 0.0f), GizmoKit::World},
        // Scaling works on the object's own axes in both frames.
        {"turned, world frame", 90.0f, QVector2D(0.0f, -1.0f), GizmoKit::World},
        {"turned, local frame", 90.0f, QVector2D(0.0f, -1.0f), GizmoKit::Local},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        object = turnedAboutZ(testCase.turnDegrees);
        const QMatrix4x4 before = object;
        drag(screenCentre + testCase.handleDirection * handleLength(),
             screenCentre + testCase.handleDirection * 2.0f * handleLength(), GizmoKit::Scale, testCase.mode);
        QMatrix4x4 expected = before;
        expected.scale(2.0f, 1.0f, 1.0f);
        expectMatrixNear(object, expected);
    }
}

TEST_F(TransformGizmoTest, ScaleDraggedThroughTheOriginStaysPositive)
{
    drag(screenCentre + QVector2D(handleLength(), 0.0f), screenCentre - QVector2D(handleLength(), 0.0f),
         GizmoKit::Scale);
    EXPECT_GT(object(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(object(1, 1), 1.0f);
}

TEST_F(TransformGizmoTest, TranslateSnapsToTheStepAndReportsTheDelta)
{
    const float snap[3] = {0.25f, 0.25f, 0.25f};
    const QVector2D grab = screenCentre + QVector2D(0.6f * handleLength(), 0.0f);
    frame(grab, false, GizmoKit::Translate, GizmoKit::World, snap);
    frame(grab, true, GizmoKit::Translate, GizmoKit::World, snap);
    const QMatrix4x4 before = object;
    QMatrix4x4 delta;
    frame(grab + QVector2D(70.0f, 0.0f), true, GizmoKit::Translate, GizmoKit::World, snap, delta.data());

    const float raw = worldXAtPixel(Lens::Perspective, grab.x() + 70.0f, eyeDistance)
                      - worldXAtPixel(Lens::Perspective, grab.x(), eyeDistance);
    EXPECT_FLOAT_EQ(object(0, 3), std::round(raw / 0.25f) * 0.25f);
    EXPECT_NE(object(0, 3), 0.0f);
    expectMatrixNear(delta * before, object);

    // A frame without movement reports no change.
    frame(grab + QVector2D(70.0f, 0.0f), true, GizmoKit::Translate, GizmoKit::World, snap, delta.data());
    expectMatrixNear(delta, QMatrix4x4());
}

// ---------------------------------------------------------------------------------------------
// Is-over and is-using

TEST_F(TransformGizmoTest, IsOverHandlesOfEachOperationAndNowhereElse)
{
    const float length = handleLength();
    struct
    {
        const char* name;
        int operation;
        QVector2D offset; // from the projected origin
        bool expected;
    } cases[] = {
        {"translate x arrow", GizmoKit::Translate, QVector2D(0.6f * length, 0.0f), true},
        {"translate y arrow, off by a few pixels", GizmoKit::Translate, QVector2D(4.0f, -0.8f * length), true},
        {"translate, beside the x arrow", GizmoKit::Translate, QVector2D(0.6f * length, 20.0f), false},
        {"translate, beyond the arrow tips", GizmoKit::Translate, QVector2D(1.5f * length, 0.0f), false},
        {"translate, empty space", GizmoKit::Translate, farFromHandles - screenCentre, false},
        {"rotate z circle", GizmoKit::Rotate, onZCircle(length, 120.0f) - screenCentre, true},
        {"rotate x circle, seen edge-on", GizmoKit::Rotate, QVector2D(0.0f, -0.5f * length), true},
        {"rotate, inside the circles", GizmoKit::Rotate, QVector2D(0.4f * length, 0.4f * length), false},
        {"rotate, empty space", GizmoKit::Rotate, farFromHandles - screenCentre, false},
        {"scale x box", GizmoKit::Scale, QVector2D(length + 3.0f, 3.0f), true},
        {"scale y line", GizmoKit::Scale, QVector2D(0.0f, -0.5f * length), true},
        {"scale, empty space", GizmoKit::Scale, farFromHandles - screenCentre, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        frame(screenCentre + testCase.offset, false, testCase.operation);
        EXPECT_EQ(gizmo.isOver(), testCase.expected);
        EXPECT_FALSE(gizmo.isUsing());
        // A point is tested against the drawn handles wherever the frame saw the cursor.
        const QVector2D point = screenCentre + testCase.offset;
        frame(testCase.expected ? farFromHandles : screenCentre + QVector2D(0.6f * length, 0.0f), false,
              testCase.operation);
        EXPECT_EQ(gizmo.isOverAt(point.x(), point.y()), testCase.expected);
    }
}

TEST_F(TransformGizmoTest, DragKeepsIsOverAndIsUsingUntilTheRelease)
{
    const QVector2D grab = screenCentre + QVector2D(0.6f * handleLength(), 0.0f);
    frame(grab, false, GizmoKit::Translate);
    EXPECT_FALSE(gizmo.isUsing());
    frame(grab, true, GizmoKit::Translate);
    EXPECT_TRUE(gizmo.isUsing());
    frame(farFromHandles, true, GizmoKit::Translate);
    EXPECT_TRUE(gizmo.isUsing());
    EXPECT_TRUE(gizmo.isOver()) << "the cursor left the handle but still drags it";
    frame(farFromHandles, false, GizmoKit::Translate);
    EXPECT_FALSE(gizmo.isUsing());
    EXPECT_FALSE(gizmo.isOver());
}

TEST_F(TransformGizmoTest, HoverNoLongerCountsOnceTheHandlesAreNotDrawn)
{
    frame(screenCentre + QVector2D(0.6f * handleLength(), 0.0f), false, GizmoKit::Translate);
    ASSERT_TRUE(gizmo.isOver());
    // Mouse events arrive between frames: the previous frame's handles still count.
    frameWithoutHandles();
    EXPECT_TRUE(gizmo.isOver());
    frameWithoutHandles();
    EXPECT_FALSE(gizmo.isOver());
    const QVector2D onArrow = screenCentre + QVector2D(0.6f * handleLength(), 0.0f);
    EXPECT_FALSE(gizmo.isOverAt(onArrow.x(), onArrow.y()));
}

TEST_F(TransformGizmoTest, PanelUnderTheCursorTakesTheMouseFromTheHandles)
{
    const QVector2D overArrow = screenCentre + QVector2D(0.6f * handleLength(), 0.0f);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(overArrow.x(), overArrow.y());
    for (int round = 0; round < 3; ++round) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(overArrow.x() - 30.0f, overArrow.y() - 30.0f));
        ImGui::SetNextWindowSize(ImVec2(60.0f, 60.0f));
        ImGui::Begin("panel");
        ImGui::End();
        gizmo.beginFrame();
        gizmo.manipulate(view.constData(), projection.constData(), GizmoKit::Translate, GizmoKit::World,
                         object.data());
        ImGui::Render();
    }
    EXPECT_FALSE(gizmo.isOver());
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(TransformGizmoTest, HandlesDrawIntoTheDrawListAndHighlightTheHoveredOne)
{
    const float length = handleLength();
    struct
    {
        int operation;
        QVector2D overHandle;
    } cases[] = {
        {GizmoKit::Translate, screenCentre + QVector2D(0.6f * length, 0.0f)},
        {GizmoKit::Rotate, onZCircle(length, 120.0f)},
        {GizmoKit::Scale, screenCentre + QVector2D(length, 0.0f)},
    };
    for (const auto& [operation, overHandle] : cases) {
        SCOPED_TRACE(operation);
        frameWithoutHandles();
        int vertexCount = 0;
        drawnColours(&vertexCount);
        EXPECT_EQ(vertexCount, 0);

        frame(farFromHandles, false, operation);
        const QSet<ImU32> idleColours = drawnColours(&vertexCount);
        EXPECT_GT(vertexCount, 0);
        EXPECT_GE(idleColours.size(), 3) << "one colour per axis";

        frame(overHandle, false, operation);
        ASSERT_TRUE(gizmo.isOver());
        const QSet<ImU32> hoveredColours = drawnColours();
        EXPECT_FALSE((hoveredColours - idleColours).isEmpty()) << "the hovered handle takes another colour";
    }
}

// Callers keep labels beyond the reach: nothing the handles draw may stick out of it.
TEST_F(TransformGizmoTest, EverythingDrawnLiesWithinTheReach)
{
    for (int operation : {GizmoKit::Translate, GizmoKit::Rotate, GizmoKit::Scale}) {
        SCOPED_TRACE(operation);
        frame(farFromHandles, false, operation);
        float farthest = 0.0f;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int list = 0; data && list < data->CmdListsCount; ++list)
            for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer)
                farthest = std::max(farthest, (QVector2D(vertex.pos.x, vertex.pos.y) - screenCentre).length());
        EXPECT_GT(farthest, handleLength() * 0.9f);
        // Anti-aliased lines add a pixel or two of fringe beyond their thickness.
        EXPECT_LE(farthest, gizmo.reachPixels() + 3.0f);
    }
}

TEST_F(TransformGizmoTest, HandlesFollowTheSetRectangle)
{
    const QVector2D rectangleOrigin(100.0f, 50.0f);
    const QVector2D rectangleSize(400.0f, 300.0f);
    ImGuiIO& io = ImGui::GetIO();
    const QVector2D centre = rectangleOrigin + rectangleSize / 2.0f;
    io.MousePos = ImVec2(centre.x() + 0.6f * rectangleSize.y() * 0.15f, centre.y());
    ImGui::NewFrame();
    gizmo.beginFrame();
    gizmo.setRect(rectangleOrigin.x(), rectangleOrigin.y(), rectangleSize.x(), rectangleSize.y());
    EXPECT_FLOAT_EQ(gizmo.handleLengthPixels(), rectangleSize.y() * 0.15f);
    gizmo.manipulate(view.constData(), projection.constData(), GizmoKit::Translate, GizmoKit::World, object.data());
    ImGui::Render();
    EXPECT_TRUE(gizmo.isOver());
}

// ---------------------------------------------------------------------------------------------
// Calls the kit refuses

TEST_F(TransformGizmoTest, RefusedCallsLogAndLeaveTheMatrix)
{
    MessageCapture capture;
    const QMatrix4x4 before = object;
    gizmo.manipulate(view.constData(), projection.constData(), GizmoKit::Translate, GizmoKit::World, object.data());
    EXPECT_TRUE(capture.contains("Transform handles: manipulate called outside a Dear ImGui frame"));

    ImGui::NewFrame();
    gizmo.manipulate(view.constData(), projection.constData(), GizmoKit::Translate, GizmoKit::World, nullptr);
    EXPECT_TRUE(capture.contains("Transform handles: manipulate needs a view, a projection and a matrix"));
    gizmo.manipulate(view.constData(), projection.constData(), 7, GizmoKit::World, object.data());
    EXPECT_TRUE(capture.contains("Transform handles: unknown operation 7 or mode 1"));
    ImGui::Render();
    EXPECT_EQ(object, before);
    EXPECT_FALSE(gizmo.isOver());
}
