// SmoothCamera
//   - construction and matrices
//   - input events
//   - motion requests
//   - per-frame update: zoom, orbit, pan, flight, keys
//   - easing helpers

#include "core/SmoothCamera.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {
// The yaw axis for orbiting, so horizontal drags turn around world y rather than the camera's own
// tilted up vector.
const QVector3D worldUp(0.0f, 1.0f, 0.0f);
// Distance moved per update call, not scaled by dt. Ctrl multiplies it by 10 and Shift by 100, so
// holding both gives 1.0 per update.
const float keySpeed = 0.001f;
}

// ---------------------------------------------------------------------------------------------
// Construction and matrices

SmoothCamera::SmoothCamera()
    : SmoothCamera(QVector3D(0.0f, 0.0f, 0.0f), QQuaternion(), 0.1f, 1.0f, 45.0f, QRect(), 1.0f)
{
}

// The start pose is kept separately so reset() can return to it.
SmoothCamera::SmoothCamera(QVector3D position, QQuaternion rotation, float nearPlane, float farPlane, float fov,
                           QRect viewport, float screenRatio)
    : position(position)
    , rotation(rotation)
    , fov(fov)
    , screenRatio(screenRatio)
    , nearPlane(nearPlane)
    , farPlane(farPlane)
    , viewport(viewport)
    , startPosition(position)
    , startRotation(rotation)
{
}

SmoothCamera::~SmoothCamera() = default;

QMatrix4x4 SmoothCamera::computeModelViewMatrix(QVector3D p, QQuaternion q)
{
    QMatrix4x4 matrix;
    // The quaternion's local +z is the view direction and its local +y is screen up.
    matrix.lookAt(p, p + q.rotatedVector(QVector3D(0.0f, 0.0f, 1.0f)), q.rotatedVector(QVector3D(0.0f, 1.0f, 0.0f)));
    return matrix;
}

QMatrix4x4 SmoothCamera::getModelViewMatrix() const
{
    return computeModelViewMatrix(position, rotation);
}

QMatrix4x4 SmoothCamera::getTargetModelViewMatrix() const
{
    return computeModelViewMatrix(flyTarget, flyFinalRotation);
}

QMatrix4x4 SmoothCamera::getProjectionMatrix() const
{
    QMatrix4x4 matrix;
    matrix.perspective(fov, screenRatio, nearPlane, farPlane);
    return matrix;
}

QVector3D SmoothCamera::screenToWorldPoint(QVector3D w) const
{
    // Unprojecting divides by the viewport size; before the first resize the viewport is empty.
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return QVector3D();
    // Maps window coordinates through the inverse of projection times model-view, using the same
    // viewport as the rendering.
    return w.unproject(getModelViewMatrix(), getProjectionMatrix(), viewport);
}

float SmoothCamera::depthViewToScreenSpace(float z) const
{
    // The view looks down the negative z axis of view space, and unproject() takes a window depth
    // in [0, 1]: a distance z in front of the camera becomes the window depth of (0, 0, -z).
    const QVector4D clip = getProjectionMatrix() * QVector4D(0.0f, 0.0f, -z, 1.0f);
    // Maps NDC depth from [-1, 1] to [0, 1]. For example, z equal to nearPlane gives 0, and z
    // equal to farPlane gives 1.
    return 0.5f * (clip.z() / clip.w()) + 0.5f;
}

QVector3D SmoothCamera::forward() const
{
    return rotation.rotatedVector(QVector3D(0.0f, 0.0f, 1.0f));
}

QVector3D SmoothCamera::right() const
{
    return rotation.rotatedVector(QVector3D(1.0f, 0.0f, 0.0f));
}

QVector3D SmoothCamera::up() const
{
    return rotation.rotatedVector(QVector3D(0.0f, 1.0f, 0.0f));
}

QVector3D SmoothCamera::forwardFinal() const
{
    return flyFinalRotation.rotatedVector(QVector3D(0.0f, 0.0f, 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Input events

void SmoothCamera::processKeyPress(QKeyEvent* event)
{
    // Flags stay set until the matching release, and applyKeyMotion reads them on every update.
    // Other keys are ignored.
    switch (event->key()) {
    case Qt::Key_W: keyW = true; break;
    case Qt::Key_S: keyS = true; break;
    case Qt::Key_A: keyA = true; break;
    case Qt::Key_D: keyD = true; break;
    case Qt::Key_Shift: keyShift = true; break;
    case Qt::Key_Control: keyCtrl = true; break;
    default: break;
    }
}

void SmoothCamera::processKeyRelease(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_W: keyW = false; break;
    case Qt::Key_S: keyS = false; break;
    case Qt::Key_A: keyA = false; break;
    case Qt::Key_D: keyD = false; break;
    case Qt::Key_Shift: keyShift = false; break;
    case Qt::Key_Control: keyCtrl = false; break;
    default: break;
    }
}

void SmoothCamera::processMousePress(QMouseEvent* event)
{
    // Reference point for the next move's delta.
    lastMousePos = event->localPos();
    dragging = true;
}

void SmoothCamera::processMouseRelease(QMouseEvent*)
{
    dragging = false;
}

void SmoothCamera::processMouseMove(QMouseEvent* event)
{
    const QPointF delta = event->localPos() - lastMousePos;
    // These are exact button comparisons: left alone orbits and middle alone pans. Any other
    // combination returns before lastMousePos is updated or the signal is emitted.
    if (event->buttons() == Qt::LeftButton) {
        dragging = true;
        orbitTime = 0.0f;
        orbitPreviousPitch = 0.0f;
        orbitPreviousYaw = 0.0f;
        // Each move replaces the orbit target with the latest delta and restarts the channel. With
        // orbitSpeed 0.5, a 10-pixel horizontal move turns 5 degrees over smoothingTime.
        orbitTargetYaw = float(delta.x()) * orbitSpeed;
        orbitTargetPitch = float(delta.y()) * orbitSpeed;
    } else if (event->buttons() == Qt::MiddleButton) {
        // The pan restarts from the current position, so an unfinished earlier pan is dropped. A
        // 20-pixel horizontal move targets 0.02 along right().
        panStart = position;
        panPrevious = position;
        panTarget = position + up() * (float(delta.y()) * panSpeed) + right() * (float(delta.x()) * panSpeed);
        panTime = 0.0f;
    } else {
        return;
    }
    lastMousePos = event->localPos();
    emit cameraManuallyMoving();
}

void SmoothCamera::processWheel(QWheelEvent* event)
{
    // Ctrl and Shift each multiply by 10. One wheel step of 120 gives 120 × 0.00025 = 0.03, or 3.0
    // with both keys held.
    const float factor = (keyCtrl ? 10.0f : 1.0f) * (keyShift ? 10.0f : 1.0f);
    zoomTarget = float(event->angleDelta().y()) * zoomSpeed * factor;
    zoomPrevious = 0.0f;
    zoomTime = 0.0f;
    // Kept in widget pixels with y down; updateZoom flips the y axis.
    zoomCursor = event->position().toPoint();
}

// ---------------------------------------------------------------------------------------------
// Motion requests

void SmoothCamera::setTargetPosition(QVector3D p)
{
    // The flight starts from the current position. flyPrevious is set so the first update adds no
    // jump. Time does not advance until canFly is set.
    flyTarget = p;
    flyStart = position;
    flyPrevious = position;
    flyTime = 0.0f;
    flyProgress = 0.0f;
}

void SmoothCamera::setTargetIncrRotation(QQuaternion q)
{
    // The final rotation is computed from the rotation at the time of the request. Resetting
    // flyPreviousIncr to identity makes updateFlight apply the turn from its beginning.
    flyIncrRotation = q;
    flyPreviousIncr = QQuaternion();
    flyFinalRotation = q * rotation;
}

void SmoothCamera::initiateFlying()
{
    canFly = true;
}

void SmoothCamera::setCanDoFlyTowards(bool value)
{
    canFly = value;
}

bool SmoothCamera::isFlyingInProgress() const
{
    // In progress only while canFly is set and the flight is unfinished; flyingIsFinished ignores
    // canFly.
    return flyProgress < 1.0f && canFly;
}

bool SmoothCamera::flyingIsFinished() const
{
    return flyProgress >= 1.0f;
}

void SmoothCamera::setFlyAnimationTime(int ms)
{
    // The flight progress divides by this time: a flight takes at least one millisecond.
    if (ms < 1) {
        qWarning() << "SmoothCamera: fly animation time" << ms << "ms is not positive, using 1 ms";
        ms = 1;
    }
    // Same time unit as the dt passed to update, as with smoothingTime.
    flyAnimationTime = float(ms);
}

void SmoothCamera::setCustomZoomAmount(float distance)
{
    zoomTarget = distance;
    zoomPrevious = 0.0f;
    zoomTime = 0.0f;
    // Programmatic zooms are anchored at the viewport centre.
    zoomCursor = QPoint(viewport.width() / 2, viewport.height() / 2);
}

void SmoothCamera::orbitAroundCenterByDegrees(float degrees)
{
    // Turns both the position about the pivot and the orientation, so the pivot stays in the same
    // place on screen.
    const QQuaternion q = QQuaternion::fromAxisAndAngle(worldUp, -degrees);
    position = pivot + q.rotatedVector(position - pivot);
    rotation = q * rotation;
    qDebug() << position;
    qDebug() << rotation;
}

void SmoothCamera::rotate(QQuaternion q)
{
    rotation = q * rotation;
}

void SmoothCamera::translate(QVector3D v)
{
    position += v;
}

void SmoothCamera::reset()
{
    position = startPosition;
    rotation = startRotation;
}

bool SmoothCamera::frameSpheres(const QList<QVector4D>& spheres)
{
    if (spheres.isEmpty())
        return false;
    // Builds an axis-aligned box around all spheres, each grown by its radius w.
    QVector3D low = spheres.first().toVector3D();
    QVector3D high = low;
    for (const QVector4D& sphere : spheres) {
        const QVector3D reach(sphere.w(), sphere.w(), sphere.w());
        low = QVector3D(std::min(low.x(), sphere.x() - reach.x()), std::min(low.y(), sphere.y() - reach.y()),
                        std::min(low.z(), sphere.z() - reach.z()));
        high = QVector3D(std::max(high.x(), sphere.x() + reach.x()), std::max(high.y(), sphere.y() + reach.y()),
                         std::max(high.z(), sphere.z() + reach.z()));
    }
    // For example, spheres (0,0,0) and (4,0,0), both of radius 1, give the x range [-1, 5], centre
    // (2,0,0) and radius 2 + 1 = 3.
    const QVector3D centre = (low + high) / 2.0f;
    float radius = 0.0f;
    for (const QVector4D& sphere : spheres)
        radius = std::max(radius, (sphere.toVector3D() - centre).length() + sphere.w());
    // Rejects a zero or negative radius, as well as NaN and infinity.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return false;

    // The sphere touches the narrower of the two half-angles of the view cone.
    const float halfVertical = float(qDegreesToRadians(double(fov))) / 2.0f;
    // tan(horizontal) equals tan(vertical) times the ratio. For fov 45 and ratio 0.5, the halves
    // are 22.5° and about 11.7°, and the smaller one is used.
    const float halfHorizontal = std::atan(std::tan(halfVertical) * screenRatio);
    const float halfAngle = std::min(halfVertical, halfHorizontal);
    if (!(halfAngle > 0.0f))
        return false;
    // At distance radius / sin(halfAngle), the view cone is tangent to the sphere. Radius 3 at
    // 22.5° gives about 7.84.
    position = centre - forward() * (radius / std::sin(halfAngle));
    pivot = centre;
    // Marking the zoom timer as elapsed with a zero target stops any further zoom steps.
    zoomTarget = 0.0f;
    zoomPrevious = 0.0f;
    zoomTime = smoothingTime;
    return true;
}

void SmoothCamera::emitCameraManuallyMovedSignal()
{
    emit cameraManuallyMoving();
}

// ---------------------------------------------------------------------------------------------
// Per-frame update

void SmoothCamera::update(float dt)
{
    // Taken before updateFlight so that cameraFlyingFinished fires only on the update where
    // progress crosses 1.
    const float flyProgressBefore = flyTime / flyAnimationTime;
    // updateZoom assigns isMoving and the later channels OR into it, so zoom must run first.
    updateZoom(dt);
    updateOrbit(dt);
    updatePan(dt);
    updateFlight(dt);
    // Key motion sets isMoving after this emit, so the signal reflects the eased channels of this
    // update.
    if (isMoving)
        emit cameraIsMoving();
    if (applyKeyMotion()) {
        isMoving = true;
        emit cameraManuallyMoving();
    }
    if (flyProgressBefore < 1.0f && flyProgress >= 1.0f)
        emit cameraFlyingFinished();
}

float SmoothCamera::advanceTimer(float& timer, float dt, float duration)
{
    // Clamping keeps progress at 1 once the duration has passed. easeOutExp(1) is 1 − 2^-10, so a
    // channel covers about 99.9% of its target.
    timer = std::min(timer + dt, duration);
    return timer / duration;
}

void SmoothCamera::updateZoom(float dt)
{
    const float progress = advanceTimer(zoomTime, dt, smoothingTime);
    const float zoomValue = zoomTarget * easeOutExp(progress);
    // Only the increment since the previous update is applied, so the increments sum to the eased
    // target. A new request resets zoomPrevious.
    const float step = zoomValue - zoomPrevious;
    zoomPrevious = zoomValue;
    if (step != 0.0f) {
        // Anchor the zoom at the cursor: the world point under it before the move is put back
        // under it after the move.
        const float cursorX = float(zoomCursor.x());
        // Flips to unproject's bottom-up y.
        const float cursorY = float(viewport.height() - zoomCursor.y());
        // A positive step moves the camera back, so the point 1 unit ahead becomes 1 + step ahead.
        // The difference between the two unprojections along the cursor ray is the sideways drift,
        // which is then subtracted.
        const QVector3D before = screenToWorldPoint(QVector3D(cursorX, cursorY, depthViewToScreenSpace(1.0f)));
        position -= forward() * step;
        const QVector3D after = screenToWorldPoint(QVector3D(cursorX, cursorY, depthViewToScreenSpace(1.0f + step)));
        position -= after - before;
    }
    // Assigned rather than OR'd, which clears isMoving from the previous update.
    isMoving = progress < 1.0f;
}

void SmoothCamera::updateOrbit(float dt)
{
    const float progress = advanceTimer(orbitTime, dt, smoothingTime);
    const float eased = easeOutExp(progress);
    const float pitch = orbitTargetPitch * eased;
    const float yaw = orbitTargetYaw * eased;
    const float deltaPitch = pitch - orbitPreviousPitch;
    const float deltaYaw = yaw - orbitPreviousYaw;
    orbitPreviousPitch = pitch;
    orbitPreviousYaw = yaw;
    // Yaw turns around world up and pitch around the camera's right. Only the change since the
    // previous update is applied.
    const QQuaternion q =
        QQuaternion::fromAxisAndAngle(worldUp, -deltaYaw) * QQuaternion::fromAxisAndAngle(right(), deltaPitch);
    position = pivot + q.rotatedVector(position - pivot);
    rotation = q * rotation;
    isMoving = isMoving || progress < 1.0f;
}

void SmoothCamera::updatePan(float dt)
{
    const float progress = advanceTimer(panTime, dt, smoothingTime);
    // Position moves by the difference from the last eased point, so changes other channels make
    // to position are kept.
    const QVector3D panned = lerp(panStart, panTarget, easeOutExp(progress));
    position += panned - panPrevious;
    panPrevious = panned;
    isMoving = isMoving || progress < 1.0f;
}

void SmoothCamera::updateFlight(float dt)
{
    // Time advances only while canFly is set.
    if (canFly)
        flyTime += dt;
    flyTime = std::min(flyTime, flyAnimationTime);
    // With a flyAnimationTime of 2500 and a dt of 16, progress grows by 0.0064 per update.
    flyProgress = flyTime / flyAnimationTime;
    const float eased = easeInOutExp(flyProgress);

    const QVector3D flown = lerp(flyStart, flyTarget, eased);
    position += flown - flyPrevious;
    flyPrevious = flown;

    // Undoing the previous increment and applying the new one turns by the change only. Without
    // other rotations, the flight ends at flyIncrRotation times the start rotation.
    const QQuaternion turned = QQuaternion::slerp(QQuaternion(), flyIncrRotation, eased);
    rotation = turned * flyPreviousIncr.inverted() * rotation;
    flyPreviousIncr = turned;

    // A flight counts as moving only while progress is strictly between 0 and 1.
    isMoving = isMoving || (flyProgress > 0.0f && flyProgress < 1.0f);
}

bool SmoothCamera::applyKeyMotion()
{
    const float speed = keySpeed * (keyCtrl ? 10.0f : 1.0f) * (keyShift ? 100.0f : 1.0f);
    bool moved = false;
    // W wins over S and A wins over D when both keys of a pair are held.
    if (keyW) {
        position += forward() * speed;
        moved = true;
    } else if (keyS) {
        position -= forward() * speed;
        moved = true;
    }
    if (keyA) {
        position += right() * speed;
        moved = true;
    } else if (keyD) {
        position -= right() * speed;
        moved = true;
    }
    return moved;
}

// ---------------------------------------------------------------------------------------------
// Easing helpers

float SmoothCamera::easeOutExp(float t)
{
    // Gives 0 at t = 0, about 0.969 at 0.5 and about 0.99902 at 1.
    return float(1.0 - std::pow(2.0, -10.0 * double(t)));
}

float SmoothCamera::easeInOutExp(float t)
{
    // Gives about 0.00049 at t = 0, 0.5 at t = 0.5 and about 0.99951 at t = 1.
    const double u = 2.0 * double(t);
    if (u < 1.0)
        return float(0.5 * std::pow(2.0, 10.0 * (u - 1.0)));
    return float(0.5 * (2.0 - std::pow(2.0, -10.0 * (u - 1.0))));
}

QVector3D SmoothCamera::lerp(QVector3D a, QVector3D b, float t)
{
    return a * (1.0f - t) + b * t;
}
