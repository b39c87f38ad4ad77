// SmoothCamera driven by synthetic Qt input events.
//   - wheel zoom: notch size, Ctrl and Shift multipliers, per-frame easing, anchoring at the cursor
//   - orbit and pan drags, the immediate orbit
//   - flights and their end signal
//   - keys
//   - the moving state of a fresh camera
#include "core/SmoothCamera.h"
#include "support/MessageCapture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {

// What a finished ease-out channel has applied of its target: the curve ends at 1 - 2^-10.
const float easedOutEnd = 1.0f - 1.0f / 1024.0f;
// Its centre (160, 90) is where the wheel tests point the cursor so that the zoom needs no
// sideways correction.
const QRect smallViewport(0, 0, 320, 180);

// The aspect ratio comes from the viewport, e.g. 320 / 180 ≈ 1.78; max(1, height) avoids a
// division by zero for a viewport with no height.
SmoothCamera makeCamera(QVector3D position = QVector3D(0, 0, 5), QRect viewport = smallViewport)
{
    return SmoothCamera(position, QQuaternion(), 0.1f, 100.0f, 45.0f, viewport,
                        float(viewport.width()) / float(std::max(1, viewport.height())));
}

// Runs the camera past the first second, in which the idle channels still report motion.
void settle(SmoothCamera& camera)
{
    // The moving-state test shows that exactly 1000 ms in total is where getIsMoving turns false,
    // so one update of that length suffices.
    camera.update(1000.0f);
}

void pressKey(SmoothCamera& camera, Qt::Key key)
{
    // Events carry no modifier flags; Ctrl and Shift reach the camera only as separate key
    // presses, which is how the wheel and key tests apply them.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    camera.processKeyPress(&event);
}

void releaseKey(SmoothCamera& camera, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
    camera.processKeyRelease(&event);
}

void wheel(SmoothCamera& camera, int angle, QPointF cursor)
{
    // angleDelta (0, angle) is a vertical wheel turn in Qt's eighths of a degree, so 120 is one
    // notch; pixelDelta stays empty.
    QWheelEvent event(cursor, cursor, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    camera.processWheel(&event);
}

void drag(SmoothCamera& camera, QPointF from, QPointF to, Qt::MouseButtons buttons)
{
    // Sends a press and a single move but no release, so the camera is still dragging afterwards;
    // the pressed button is always LeftButton, so the middle-drag test depends on the buttons
    // state alone.
    QMouseEvent press(QEvent::MouseButtonPress, from, Qt::LeftButton, buttons, Qt::NoModifier);
    camera.processMousePress(&press);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, buttons, Qt::NoModifier);
    camera.processMouseMove(&move);
}

void expectNear(QVector3D expected, QVector3D actual, float tolerance)
{
    EXPECT_NEAR(expected.x(), actual.x(), tolerance);
    EXPECT_NEAR(expected.y(), actual.y(), tolerance);
    EXPECT_NEAR(expected.z(), actual.z(), tolerance);
}

// Guards against NaN or infinity from an empty viewport or a zero fly time before positions are
// compared.
bool isFinite(QVector3D v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Wheel zoom

struct WheelCase
{
    // Row name, shown by PrintTo and used as the test name.
    const char* name;
    // Whether Ctrl is held as a pressed key while the wheel event arrives.
    bool ctrl;
    bool shift;
    int angle;
    // Total distance the zoom should move forward: 0.03 per notch, ×10 for Ctrl or Shift, ×100 for
    // both, negative for a backward turn.
    float expectedTarget;
};

// Lets gtest show a row by its name instead of a byte dump.
void PrintTo(const WheelCase& row, std::ostream* out)
{
    *out << row.name;
}

class SmoothCameraWheelTest : public ::testing::TestWithParam<WheelCase>
{
};

TEST_P(SmoothCameraWheelTest, ZoomsByNotchTimesModifiers)
{
    const WheelCase& c = GetParam();
    SmoothCamera camera = makeCamera();
    // Settling first keeps the start-up motion of the idle channels out of the measured positions.
    settle(camera);
    if (c.ctrl)
        pressKey(camera, Qt::Key_Control);
    if (c.shift)
        pressKey(camera, Qt::Key_Shift);
    wheel(camera, c.angle, QPointF(160, 90));
    // The keys are released before any update, so the expectations show the multiplier is fixed
    // when the wheel event arrives.
    if (c.ctrl)
        releaseKey(camera, Qt::Key_Control);
    if (c.shift)
        releaseKey(camera, Qt::Key_Shift);

    // Half of the smoothing time applies 1 - 2^-5 of the target, a time past its end the rest of the curve.
    camera.update(500.0f);
    // The tolerance grows with the target, e.g. 3e-5 for the 3.0 Ctrl and Shift row.
    expectNear(QVector3D(0, 0, 5 - c.expectedTarget * (1.0f - 1.0f / 32.0f)), camera.getPosition(),
               1e-5f * std::max(1.0f, c.expectedTarget));
    // Going well past the smoothing time must still stop at 1 - 2^-10 of the target.
    camera.update(5000.0f);
    // The wheel zoom moves against forward(); at the viewport centre there is no sideways correction.
    expectNear(QVector3D(0, 0, 5 - c.expectedTarget * easedOutEnd), camera.getPosition(),
               1e-5f * std::max(1.0f, c.expectedTarget));
    // A further update after the curve has ended must not creep on toward the full target.
    camera.update(100.0f);
    expectNear(QVector3D(0, 0, 5 - c.expectedTarget * easedOutEnd), camera.getPosition(),
               1e-5f * std::max(1.0f, c.expectedTarget));
}

INSTANTIATE_TEST_SUITE_P(Modifiers, SmoothCameraWheelTest,
                         ::testing::Values(WheelCase{"Notch", false, false, 120, 0.03f},
                                           WheelCase{"NotchBack", false, false, -120, -0.03f},
                                           WheelCase{"Ctrl", true, false, 120, 0.3f},
                                           WheelCase{"Shift", false, true, 120, 0.3f},
                                           WheelCase{"CtrlShift", true, true, 120, 3.0f}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return info.param.name; });

struct AnchorCase
{
    const char* name;
    QRect viewport;
    QPoint cursor;
    bool custom;
};

void PrintTo(const AnchorCase& row, std::ostream* out)
{
    *out << row.name;
}

class SmoothCameraZoomAnchorTest : public ::testing::TestWithParam<AnchorCase>
{
};

// A point on the ray under the cursor stays under the cursor while the camera zooms.
TEST_P(SmoothCameraZoomAnchorTest, KeepsThePointUnderTheCursor)
{
    const AnchorCase& c = GetParam();
    // A camera turned 150° about y and moved off the origin, so the anchor is checked away from
    // the world axes.
    SmoothCamera camera(QVector3D(1, 2, 5), QQuaternion::fromAxisAndAngle(QVector3D(0, 1, 0), 150.0f), 0.1f, 100.0f,
                        45.0f, c.viewport, float(c.viewport.width()) / float(c.viewport.height()));
    settle(camera);
    const QVector3D startPosition = camera.getPosition();
    // The cursor's y is flipped into the bottom-up window y that QVector3D::project and unproject
    // use; depth 0.5 picks a point partway along the ray.
    const QVector3D windowPoint(float(c.cursor.x()), float(c.viewport.height() - c.cursor.y()), 0.5f);
    const QVector3D anchored =
        windowPoint.unproject(camera.getModelViewMatrix(), camera.getProjectionMatrix(), c.viewport);

    if (c.custom)
        camera.setCustomZoomAmount(0.4f);
    else
        wheel(camera, 120 * 10, QPointF(c.cursor));
    // Sixty frames of 1/60 s add up to one full second of easing.
    for (int frame = 0; frame < 60; ++frame)
        camera.update(1000.0f / 60.0f);

    const QVector3D projected =
        anchored.project(camera.getModelViewMatrix(), camera.getProjectionMatrix(), c.viewport);
    EXPECT_NEAR(windowPoint.x(), projected.x(), 0.02f);
    EXPECT_NEAR(windowPoint.y(), projected.y(), 0.02f);
    // Without this, a camera that did not move at all would keep the point under the cursor
    // trivially.
    EXPECT_GT((camera.getPosition() - startPosition).length(), 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Cursors, SmoothCameraZoomAnchorTest,
                         ::testing::Values(AnchorCase{"TopLeftArea", QRect(0, 0, 320, 180), QPoint(40, 30), false},
                                           AnchorCase{"BottomRightArea", QRect(0, 0, 320, 180), QPoint(300, 170), false},
                                           // An odd-sized viewport anchors a custom zoom at the integer halves (400, 300).
                                           AnchorCase{"CustomZoomOddViewport", QRect(0, 0, 801, 601), QPoint(400, 300),
                                                      true}),
                         [](const ::testing::TestParamInfo<AnchorCase>& info) { return info.param.name; });

TEST(SmoothCameraTest, ZoomWithEmptyViewportMovesAlongForwardWithoutNaN)
{
    // A default-constructed camera; the test expects screenToWorldPoint to return the zero vector
    // for it, so the zoom cannot use a cursor ray.
    SmoothCamera camera;
    camera.setPosition(QVector3D(0, 0, 5));
    settle(camera);
    wheel(camera, 120, QPointF(10, 10));
    camera.update(2000.0f);
    ASSERT_TRUE(isFinite(camera.getPosition()));
    // 0.03 is one notch without modifiers, eased to 1 - 2^-10 after two seconds.
    expectNear(QVector3D(0, 0, 5 - 0.03f * easedOutEnd), camera.getPosition(), 1e-6f);
    EXPECT_EQ(QVector3D(), camera.screenToWorldPoint(QVector3D(1, 1, 0.5f)));
}

// ---------------------------------------------------------------------------------------------
// Orbit and pan

TEST(SmoothCameraTest, OrbitAroundCenterByNinetyDegrees)
{
    // The test expects exactly two messages to be logged during this orbit.
    MessageCapture capture;
    SmoothCamera camera = makeCamera(QVector3D(0, 0, 5));
    camera.setPivot(QVector3D(0, 0, 0));
    // A 90° orbit about the origin takes (0,0,5) to (-5,0,0) at once, turned to look along -x, at
    // the pivot.
    camera.orbitAroundCenterByDegrees(90.0f);
    expectNear(QVector3D(-5, 0, 0), camera.getPosition(), 1e-5f);
    const QQuaternion expected = QQuaternion::fromAxisAndAngle(QVector3D(0, 1, 0), -90.0f);
    // The absolute value of the dot product is used because q and -q give the same rotation.
    EXPECT_NEAR(1.0f, std::abs(QQuaternion::dotProduct(expected, camera.getRotation())), 1e-6f);
    expectNear(QVector3D(-1, 0, 0), camera.forward(), 1e-6f);
    EXPECT_EQ(2, capture.messages().size());
}

struct DragCase
{
    const char* name;
    // Pixel offset of the move from the press point at (100, 100).
    QPointF delta;
    // Expected yaw target in degrees: half a degree per horizontal pixel.
    float yawDegrees;
    // Expected pitch target in degrees: half a degree per pixel of downward motion.
    float pitchDegrees;
};

void PrintTo(const DragCase& row, std::ostream* out)
{
    *out << row.name;
}

class SmoothCameraOrbitDragTest : public ::testing::TestWithParam<DragCase>
{
};

TEST_P(SmoothCameraOrbitDragTest, LeftDragOrbitsHalfADegreePerPixel)
{
    const DragCase& c = GetParam();
    SmoothCamera camera = makeCamera(QVector3D(0, 0, 5));
    settle(camera);
    // The spy is created after settling, so only signals from the drag are counted.
    QSignalSpy manual(&camera, &SmoothCamera::cameraManuallyMoving);
    drag(camera, QPointF(100, 100), QPointF(100, 100) + c.delta, Qt::LeftButton);
    // One press and one move give one cameraManuallyMoving signal.
    EXPECT_EQ(1, manual.count());
    EXPECT_TRUE(camera.getDragging());
    // One second of easing applies 1 - 2^-10 of each angle.
    camera.update(1000.0f);

    // Hand-computed: yaw turns about world y by -yaw, pitch about the camera's x axis (still world x here).
    const double yaw = -double(c.yawDegrees) * double(easedOutEnd) * M_PI / 180.0;
    const double pitch = double(c.pitchDegrees) * double(easedOutEnd) * M_PI / 180.0;
    // The expected position lies on a circle of radius 5 about the origin: for RightNinetyDegrees,
    // yaw ≈ -90°, so x ≈ -5 and z ≈ 0; for DownFortyFiveDegrees, y = -5 sin 45° ≈ -3.54.
    const QVector3D expected(float(5.0 * std::sin(yaw)), float(-5.0 * std::sin(pitch)),
                             float(5.0 * std::cos(yaw) * std::cos(pitch)));
    expectNear(expected, camera.getPosition(), 1e-4f);
    // The drag is still held but the eased motion has ended, so the camera reports that it is not
    // moving.
    EXPECT_FALSE(camera.getIsMoving());
}

INSTANTIATE_TEST_SUITE_P(Drags, SmoothCameraOrbitDragTest,
                         ::testing::Values(DragCase{"RightNinetyDegrees", QPointF(180, 0), 90.0f, 0.0f},
                                           DragCase{"LeftThirtyDegrees", QPointF(-60, 0), -30.0f, 0.0f},
                                           DragCase{"DownFortyFiveDegrees", QPointF(0, 90), 0.0f, 45.0f}),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST(SmoothCameraTest, NewDragReplacesTheRestOfTheOrbit)
{
    SmoothCamera camera = makeCamera(QVector3D(0, 0, 5));
    settle(camera);
    drag(camera, QPointF(0, 0), QPointF(180, 0), Qt::LeftButton);
    camera.update(100.0f);
    // 180 px is a 90° target; 100 ms applies 1 - 2^-1 of it, i.e. 45°.
    const float appliedFirst = 90.0f * (1.0f - std::pow(2.0f, -1.0f));
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // This move adds 20 px, a 10° target, and the expectation below shows that the 45° not yet
    // applied of the first target is dropped.
    camera.processMouseMove(&move);
    camera.update(1000.0f);
    const double yaw = -double(appliedFirst + 10.0f * easedOutEnd) * M_PI / 180.0;
    expectNear(QVector3D(float(5.0 * std::sin(yaw)), 0, float(5.0 * std::cos(yaw))), camera.getPosition(), 1e-4f);
}

TEST(SmoothCameraTest, MiddleDragPansAlongUpAndRight)
{
    // Turning about (1,1,0) makes up() and right() differ from the world axes, so panning along
    // them differs from a world-axis pan.
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(QVector3D(1, 1, 0).normalized(), 40.0f);
    SmoothCamera camera(QVector3D(1, 1, 1), rotation, 0.1f, 100.0f, 45.0f, smallViewport, 16.0f / 9.0f);
    settle(camera);
    QSignalSpy manual(&camera, &SmoothCamera::cameraManuallyMoving);
    // A move of 100 px right and 50 px down.
    drag(camera, QPointF(10, 10), QPointF(110, 60), Qt::MiddleButton);
    EXPECT_EQ(1, manual.count());
    // 0.001 per pixel: 50 px down gives 0.05 along up() and 100 px right gives 0.1 along right();
    // getPanning is expected to hold this target before any update.
    const QVector3D target = QVector3D(1, 1, 1) + camera.up() * 0.05f + camera.right() * 0.1f;
    expectNear(target, camera.getPanning(), 1e-6f);
    camera.update(1000.0f);
    // After one second the position has covered 1 - 2^-10 of the way to the pan target.
    expectNear(QVector3D(1, 1, 1) + (target - QVector3D(1, 1, 1)) * easedOutEnd, camera.getPosition(), 1e-6f);
}

TEST(SmoothCameraTest, DragWithTwoButtonsDoesNothing)
{
    SmoothCamera camera = makeCamera();
    settle(camera);
    QSignalSpy manual(&camera, &SmoothCamera::cameraManuallyMoving);
    QSignalSpy moving(&camera, &SmoothCamera::cameraIsMoving);
    // Left and middle together must start neither an orbit nor a pan.
    drag(camera, QPointF(0, 0), QPointF(200, 100), Qt::LeftButton | Qt::MiddleButton);
    camera.update(500.0f);
    EXPECT_EQ(0, manual.count());
    EXPECT_EQ(0, moving.count());
    EXPECT_EQ(QVector3D(0, 0, 5), camera.getPosition());
    EXPECT_EQ(QQuaternion(), camera.getRotation());
}

// ---------------------------------------------------------------------------------------------
// Flights

TEST(SmoothCameraTest, FlightEndsShortOfTargetAndSignalsOnce)
{
    SmoothCamera camera = makeCamera(QVector3D(0, 0, 0));
    settle(camera);
    // The flight combines a move of 10 along x with a 120° turn about y.
    const QQuaternion turn = QQuaternion::fromAxisAndAngle(QVector3D(0, 1, 0), 120.0f);
    QSignalSpy finished(&camera, &SmoothCamera::cameraFlyingFinished);
    camera.setTargetPosition(QVector3D(10, 0, 0));
    camera.setTargetIncrRotation(turn);
    camera.initiateFlying();
    EXPECT_TRUE(camera.isFlyingInProgress());

    // Frames are 100 ms apart, so the finishing frame gives the flight's length: frame 25 is 2.5
    // s.
    int finishedAtFrame = -1;
    for (int frame = 1; frame <= 40; ++frame) {
        camera.update(100.0f);
        if (finished.count() == 1 && finishedAtFrame < 0)
            finishedAtFrame = frame;
    }
    // The signal fires once and never again in the 15 frames after the flight has ended.
    EXPECT_EQ(1, finished.count());
    EXPECT_EQ(25, finishedAtFrame);
    EXPECT_TRUE(camera.flyingIsFinished());
    EXPECT_FALSE(camera.isFlyingInProgress());

    const float easedInOutEnd = 1.0f - 1.0f / 2048.0f;
    // The flight's curve ends at 1 - 2^-11, so it stops 10/2048 short of x = 10.
    expectNear(QVector3D(10 * easedInOutEnd, 0, 0), camera.getPosition(), 1e-5f);
    const QQuaternion expected = QQuaternion::slerp(QQuaternion(), turn, easedInOutEnd);
    EXPECT_NEAR(1.0f, std::abs(QQuaternion::dotProduct(expected, camera.getRotation())), 1e-6f);
    // The flight leaves the stored target untouched: zero tolerance.
    expectNear(QVector3D(10, 0, 0), camera.getTargetPosition(), 0.0f);
}

TEST(SmoothCameraTest, FlightWaitsUntilInitiated)
{
    SmoothCamera camera = makeCamera(QVector3D(0, 0, 0));
    settle(camera);
    // 2048 is chosen so that a 2^-11 step is exactly one unit.
    camera.setTargetPosition(QVector3D(2048, 0, 0));
    camera.update(100.0f);
    camera.update(100.0f);
    // Only the first eased step, 2^-11 of the way, is taken before the flight is allowed.
    expectNear(QVector3D(1, 0, 0), camera.getPosition(), 1e-4f);
    // Setting a target without initiateFlying leaves the flight not in progress.
    EXPECT_FALSE(camera.isFlyingInProgress());
    camera.setCanDoFlyTowards(true);
    camera.update(3000.0f);
    // Once flying is allowed, the flight ends at 2048 × (1 - 2^-11) = 2047.
    expectNear(QVector3D(2047, 0, 0), camera.getPosition(), 1e-2f);
}

TEST(SmoothCameraTest, ZeroFlyTimeIsLoggedAndEndsInOneUpdate)
{
    MessageCapture capture;
    SmoothCamera camera = makeCamera(QVector3D(0, 0, 0));
    settle(camera);
    // Setting a fly time of zero logs exactly one message.
    camera.setFlyAnimationTime(0);
    EXPECT_EQ(1, capture.messages().size());
    QSignalSpy finished(&camera, &SmoothCamera::cameraFlyingFinished);
    camera.setTargetPosition(QVector3D(4, 0, 0));
    camera.initiateFlying();
    // Two short updates suffice; the position must stay finite despite the zero duration.
    camera.update(16.0f);
    camera.update(16.0f);
    ASSERT_TRUE(isFinite(camera.getPosition()));
    EXPECT_EQ(1, finished.count());
    // Even the zero-time flight stops at 1 - 2^-11 of the way to x = 4.
    expectNear(QVector3D(4.0f * (1.0f - 1.0f / 2048.0f), 0, 0), camera.getPosition(), 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Keys

struct KeyCase
{
    const char* name;
    std::vector<Qt::Key> keys;
    // Expected displacement along forward() in one update: 0.001 by default, ×10 with Ctrl, ×100
    // with Shift, ×1000 with both.
    float forwardDistance;
    // Expected displacement along right(): +0.001 for A, -0.001 for D.
    float rightDistance;
};

void PrintTo(const KeyCase& row, std::ostream* out)
{
    *out << row.name;
}

class SmoothCameraKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(SmoothCameraKeyTest, MovesOncePerUpdate)
{
    const KeyCase& c = GetParam();
    // The 30° turn about y keeps forward() and right() off the world axes.
    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(QVector3D(0, 1, 0), 30.0f);
    SmoothCamera camera(QVector3D(0, 0, 0), rotation, 0.1f, 100.0f, 45.0f, smallViewport, 16.0f / 9.0f);
    settle(camera);
    for (Qt::Key key : c.keys)
        pressKey(camera, key);
    QSignalSpy manual(&camera, &SmoothCamera::cameraManuallyMoving);
    QSignalSpy moving(&camera, &SmoothCamera::cameraIsMoving);
    // The displacements do not depend on the 123 ms frame time; each update moves by one fixed
    // step.
    camera.update(123.0f);
    // In the rows, W wins over S and A wins over D when both are held.
    const QVector3D expected = camera.forward() * c.forwardDistance + camera.right() * c.rightDistance;
    expectNear(expected, camera.getPosition(), 1e-6f * std::max(1.0f, expected.length()));
    // Rows with no displacement, such as a key that is ignored, expect neither a signal nor the
    // moving state.
    const bool moved = c.forwardDistance != 0.0f || c.rightDistance != 0.0f;
    EXPECT_EQ(moved ? 1 : 0, manual.count());
    EXPECT_EQ(moved, camera.getIsMoving());
    // The key motion follows the moving signal of the eased channels, which are idle here.
    EXPECT_EQ(0, moving.count());

    // With every key released, the next update must leave the position unchanged.
    for (Qt::Key key : c.keys)
        releaseKey(camera, key);
    const QVector3D stopped = camera.getPosition();
    camera.update(123.0f);
    expectNear(stopped, camera.getPosition(), 1e-7f);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SmoothCameraKeyTest,
    ::testing::Values(KeyCase{"W", {Qt::Key_W}, 0.001f, 0.0f}, KeyCase{"S", {Qt::Key_S}, -0.001f, 0.0f},
                      KeyCase{"A", {Qt::Key_A}, 0.0f, 0.001f}, KeyCase{"D", {Qt::Key_D}, 0.0f, -0.001f},
                      KeyCase{"WAndSMovesForward", {Qt::Key_W, Qt::Key_S}, 0.001f, 0.0f},
                      KeyCase{"DAndAMovesRight", {Qt::Key_D, Qt::Key_A}, 0.0f, 0.001f},
                      KeyCase{"WAndD", {Qt::Key_W, Qt::Key_D}, 0.001f, -0.001f},
                      KeyCase{"CtrlW", {Qt::Key_Control, Qt::Key_W}, 0.01f, 0.0f},
                      KeyCase{"ShiftW", {Qt::Key_Shift, Qt::Key_W}, 0.1f, 0.0f},
                      KeyCase{"CtrlShiftW", {Qt::Key_Control, Qt::Key_Shift, Qt::Key_W}, 1.0f, 0.0f},
                      KeyCase{"OtherKeyIgnored", {Qt::Key_Q}, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Moving state

TEST(SmoothCameraTest, FreshCameraReportsMovingForItsFirstSecondWithoutMoving)
{
    SmoothCamera camera = makeCamera();
    // The spy is attached before the first update, so every update of the first second is counted.
    QSignalSpy moving(&camera, &SmoothCamera::cameraIsMoving);
    camera.update(0.0f);
    EXPECT_TRUE(camera.getIsMoving());
    camera.update(500.0f);
    camera.update(499.0f);
    EXPECT_TRUE(camera.getIsMoving());
    // One cameraIsMoving signal per update while the first second lasts: 0, 500 and 499 ms give
    // three.
    EXPECT_EQ(3, moving.count());
    // Reaching a total of 1000 ms ends the moving state, and later updates emit no further
    // signals.
    camera.update(1.0f);
    EXPECT_FALSE(camera.getIsMoving());
    camera.update(100.0f);
    EXPECT_EQ(3, moving.count());
    EXPECT_EQ(QVector3D(0, 0, 5), camera.getPosition());
    EXPECT_EQ(QQuaternion(), camera.getRotation());
}

TEST(SmoothCameraTest, ResetRestoresTheStartPose)
{
    SmoothCamera camera = makeCamera(QVector3D(1, 2, 3));
    // Translation and rotation after construction are both undone by reset, back to the pose the
    // camera was built with.
    camera.translate(QVector3D(5, 5, 5));
    camera.rotate(QQuaternion::fromAxisAndAngle(QVector3D(0, 0, 1), 30.0f));
    camera.reset();
    EXPECT_EQ(QVector3D(1, 2, 3), camera.getPosition());
    EXPECT_EQ(QQuaternion(), camera.getRotation());
}

// ---------------------------------------------------------------------------------------------
// Framing

namespace {

struct FramingCase
{
    const char* name;
    // Each sphere is centre (x, y, z) and radius w.
    QList<QVector4D> spheres;
    QRect viewport;
    QQuaternion rotation;
};

void PrintTo(const FramingCase& row, std::ostream* out)
{
    *out << row.name;
}

class SmoothCameraFramingTest : public ::testing::TestWithParam<FramingCase>
{
};

// The largest |x| or |y| in normalised device coordinates over the six extreme points of each
// sphere along the view axes; at most 1 means every sphere is in view.
float farthestFromCentre(const SmoothCamera& camera, const QList<QVector4D>& spheres)
{
    // Centres are mapped into view space, where offsets along the axes are offsets along the
    // view's own axes; the projection's map divides by w, giving device coordinates.
    const QMatrix4x4 projection = camera.getProjectionMatrix();
    const QMatrix4x4 view = camera.getModelViewMatrix();
    float farthest = 0.0f;
    for (const QVector4D& sphere : spheres) {
        const QVector3D centre = view.map(sphere.toVector3D());
        for (const QVector3D& offset : {QVector3D(1, 0, 0), QVector3D(-1, 0, 0), QVector3D(0, 1, 0),
                                        QVector3D(0, -1, 0), QVector3D(0, 0, 1), QVector3D(0, 0, -1)}) {
            const QVector3D point = centre + offset * sphere.w();
            // In this view space the camera looks down -z, so every extreme point must have a
            // negative z.
            EXPECT_LT(point.z(), 0.0f) << "behind the camera";
            const QVector3D device = projection.map(point);
            farthest = std::max({farthest, std::abs(device.x()), std::abs(device.y())});
        }
    }
    return farthest;
}

TEST_P(SmoothCameraFramingTest, EverySphereIsInViewAndTheFrameIsTight)
{
    const FramingCase& row = GetParam();
    // A narrow 20° field of view and a near plane of 0.001 let the camera come close to small
    // spheres.
    SmoothCamera camera(QVector3D(0.0f, 0.0f, 0.2f), row.rotation, 0.001f, 100.0f, 20.0f, row.viewport,
                        float(row.viewport.width()) / float(row.viewport.height()));
    // frameSpheres is expected to return true for a non-empty list of spheres with a radius.
    ASSERT_TRUE(camera.frameSpheres(row.spheres));
    EXPECT_EQ(row.rotation, camera.getRotation()) << "framing keeps the direction of view";
    const float farthest = farthestFromCentre(camera, row.spheres);
    EXPECT_LE(farthest, 1.0f);
    // The lower bound keeps framing from passing by backing far away.
    EXPECT_GT(farthest, 0.6f) << "the spheres fill a good part of the view";

    // The frame holds: the next frames move nothing.
    const QVector3D framed = camera.getPosition();
    // The framed position is taken right after frameSpheres, and the updates must not move it.
    camera.update(16.0f);
    camera.update(1000.0f);
    EXPECT_LT((camera.getPosition() - framed).length(), 1e-6f);
}

// The wide and tall viewports test each aspect limit, the shell surrounds the origin, and the
// turned camera views off-centre spheres from an oblique direction.
INSTANTIATE_TEST_SUITE_P(
    Spheres, SmoothCameraFramingTest,
    ::testing::Values(
        FramingCase{"OneSphereWide", {QVector4D(0, 0, 0, 0.05f)}, QRect(0, 0, 1600, 900),
                    QQuaternion::fromAxisAndAngle(0, 1, 0, 180)},
        FramingCase{"OneSphereTall", {QVector4D(0.3f, -0.1f, 0.2f, 0.05f)}, QRect(0, 0, 400, 900),
                    QQuaternion::fromAxisAndAngle(0, 1, 0, 180)},
        FramingCase{"ShellOfSmallSpheres",
                    {QVector4D(0.08f, 0, 0, 0.01f), QVector4D(-0.08f, 0, 0, 0.01f), QVector4D(0, 0.08f, 0, 0.01f),
                     QVector4D(0, -0.08f, 0, 0.01f), QVector4D(0, 0, 0.08f, 0.01f), QVector4D(0, 0, -0.08f, 0.01f)},
                    QRect(0, 0, 320, 180), QQuaternion::fromAxisAndAngle(0, 1, 0, 180)},
        FramingCase{"TurnedCameraOffCentreSpheres",
                    {QVector4D(1, 2, 3, 0.2f), QVector4D(1.5f, 2, 3, 0.1f)}, QRect(0, 0, 320, 180),
                    QQuaternion::fromEulerAngles(30, 45, 0)}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST(SmoothCameraTest, FramingNothingLeavesTheCameraWhereItIs)
{
    SmoothCamera camera = makeCamera();
    // Both an empty list and a single sphere of zero radius return false.
    EXPECT_FALSE(camera.frameSpheres({}));
    EXPECT_FALSE(camera.frameSpheres({QVector4D(1, 1, 1, 0)}));
    EXPECT_EQ(QVector3D(0, 0, 5), camera.getPosition());
}

} // namespace
