#pragma once

// The interactive camera: eased zoom, orbit and pan channels driven by wheel, drag and key input,
// flights to a target pose, and the view and projection matrices of every frame.
//   - construction and matrices
//   - input events
//   - motion requests and the per-frame update
//   - plain accessors

#include <QMatrix4x4>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QQuaternion>
#include <QRect>
#include <QString>
#include <QList>
#include <QVector3D>
#include <QVector4D>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

class SmoothCamera : public QObject
{
    Q_OBJECT
public:
    SmoothCamera();
    SmoothCamera(QVector3D position, QQuaternion rotation, float nearPlane, float farPlane, float fov, QRect viewport,
                 float screenRatio);
    ~SmoothCamera() override;

    static QMatrix4x4 computeModelViewMatrix(QVector3D p, QQuaternion q);
    QMatrix4x4 getModelViewMatrix() const;
    QMatrix4x4 getTargetModelViewMatrix() const;
    QMatrix4x4 getProjectionMatrix() const;
    // x, y in viewport pixels with y up from the bottom, z a depth value; an empty viewport gives (0, 0, 0).
    QVector3D screenToWorldPoint(QVector3D w) const;

    QVector3D forward() const;
    QVector3D right() const;
    QVector3D up() const;
    QVector3D forwardFinal() const;

    void processKeyPress(QKeyEvent* event);
    void processKeyRelease(QKeyEvent* event);
    void processMousePress(QMouseEvent* event);
    void processMouseRelease(QMouseEvent* event);
    void processMouseMove(QMouseEvent* event);
    void processWheel(QWheelEvent* event);

    void setTargetPosition(QVector3D p);
    void setTargetIncrRotation(QQuaternion q);
    void setCanDoFlyTowards(bool value);
    bool isFlyingInProgress() const;
    bool flyingIsFinished() const;
    void setFlyAnimationTime(int ms);
    void setCustomZoomAmount(float distance);
    void orbitAroundCenterByDegrees(float degrees);
    void rotate(QQuaternion q);
    void translate(QVector3D v);
    void reset();
    // Backs the camera off along its view direction, looking at the spheres' common centre, until
    // every sphere is in view at the current field of view and screen ratio; the orientation stays
    // and a zoom in progress stops. An empty list, or spheres of no extent, change nothing: the
    // answer is whether the camera moved.
    bool frameSpheres(const QList<QVector4D>& spheres);
    void emitCameraManuallyMovedSignal();
    void update(float dt);

    QVector3D getPosition() const { return position; }
    void setPosition(QVector3D value) { position = value; }
    QQuaternion getRotation() const { return rotation; }
    void setRotation(QQuaternion value) { rotation = value; }
    float getFOV() const { return fov; }
    void setFOV(float value) { fov = value; }
    float getNear() const { return nearPlane; }
    void setNear(float value) { nearPlane = value; }
    float getFar() const { return farPlane; }
    void setFar(float value) { farPlane = value; }
    float getScreenRatio() const { return screenRatio; }
    void setScreenRatio(float value) { screenRatio = value; }
    QRect getViewport() const { return viewport; }
    void setViewport(QRect value) { viewport = value; }
    QVector3D getPivot() const { return pivot; }
    void setPivot(QVector3D value) { pivot = value; }
    QString getName() const { return name; }
    void setName(QString value) { name = value; }
    bool getDragging() const { return dragging; }
    void setDragging(bool value) { dragging = value; }
    bool getIsMoving() const { return isMoving; }
    QVector3D getPanning() const { return panTarget; }
    QVector3D getTargetPosition() const { return flyTarget; }
    void setHoveredInstancePos(QVector3D value) { hoveredInstancePos = value; }

public slots:
    void initiateFlying();

signals:
    void cameraIsMoving();
    void cameraFlyingFinished();
    void cameraManuallyMoving();

private:
    // Advances a channel timer by dt, clamped to the duration; returns the progress in [0, 1].
    static float advanceTimer(float& timer, float dt, float duration);
    // Window depth of the point at distance z in front of the camera.
    float depthViewToScreenSpace(float z) const;
    static float easeOutExp(float t);
    static float easeInOutExp(float t);
    static QVector3D lerp(QVector3D a, QVector3D b, float t);

    void updateZoom(float dt);
    void updateOrbit(float dt);
    void updatePan(float dt);
    void updateFlight(float dt);
    bool applyKeyMotion();

    QString name;
    QVector3D position;
    QQuaternion rotation;
    float fov;
    float screenRatio;
    float nearPlane;
    float farPlane;
    QRect viewport;
    bool isMoving = false;
    QVector3D startPosition;
    QQuaternion startRotation;
    float smoothingTime = 1000.0f;
    float flyAnimationTime = 2500.0f;
    QPoint zoomCursor;
    QPointF lastMousePos;
    bool dragging = false;
    QVector3D hoveredInstancePos;
    QVector3D panStart;
    QVector3D panTarget;
    QVector3D panPrevious;
    float panTime = 0.0f;
    float panSpeed = 0.001f;
    float zoomTarget = 0.0f;
    float zoomPrevious = 0.0f;
    float zoomTime = 0.0f;
    float zoomSpeed = 0.00025f;
    float orbitTime = 0.0f;
    float orbitTargetPitch = 0.0f;
    float orbitTargetYaw = 0.0f;
    float orbitPreviousPitch = 0.0f;
    float orbitPreviousYaw = 0.0f;
    float orbitSpeed = 0.5f;
    QVector3D pivot;
    bool canFly = false;
    QVector3D flyStart;
    QVector3D flyTarget;
    QVector3D flyPrevious;
    float flyTime = 0.0f;
    float flyProgress = 0.0f;
    QQuaternion flyIncrRotation;
    QQuaternion flyPreviousIncr;
    QQuaternion flyFinalRotation;
    bool keyCtrl = false;
    bool keyShift = false;
    bool keyW = false;
    bool keyS = false;
    bool keyA = false;
    bool keyD = false;
};
