/*
 * Maps between world space and the screen pixels of one rectangle, for placing and picking
 * handles. The constructor combines the column-major view and projection, then inverts the product
 * once; project and pixelsPerWorldUnit use the forward matrix, and rayThrough uses the inverse.
 * project divides by clip w and flips y so the top of the rectangle is pixel y 0.
 */
#include "gizmo/GizmoCamera.h"

#include <QVector4D>
#include <algorithm>

namespace {

// Clip w at or below this lies on the eye's plane or behind it.
const float nearestVisibleW = 1e-6f;

} // namespace

GizmoCamera::GizmoCamera(const float* viewValues, const float* projectionValues, const QRectF& screenRect)
    : view(fromColumnMajor(viewValues))
    , viewProjection(fromColumnMajor(projectionValues) * view)
    , rect(screenRect)
{
    inverseViewProjection = viewProjection.inverted(&invertible);
}

QMatrix4x4 GizmoCamera::fromColumnMajor(const float* values)
{
    QMatrix4x4 matrix;
    // QMatrix4x4 stores its data column-major, so the 16 values copy straight in.
    std::copy(values, values + 16, matrix.data());
    return matrix;
}

bool GizmoCamera::project(const QVector3D& world, QVector2D& screen) const
{
    const QVector4D clip = viewProjection * QVector4D(world, 1.0f);
    if (clip.w() <= nearestVisibleW)
        return false;
    const float ndcX = clip.x() / clip.w();
    const float ndcY = clip.y() / clip.w();
    // Example: ndcX 0 and ndcY 1 give the rectangle's horizontal middle and its top edge.
    screen = QVector2D(float(rect.x() + (ndcX * 0.5 + 0.5) * rect.width()),
                       float(rect.y() + (0.5 - ndcY * 0.5) * rect.height()));
    return true;
}

bool GizmoCamera::rayThrough(const QVector2D& screen, Ray& ray) const
{
    if (!invertible || rect.width() <= 0.0 || rect.height() <= 0.0)
        return false;
    // This undoes project's mapping; the near and far points at NDC z -1 and 1 are unprojected,
    // and the ray runs between them.
    const float ndcX = float((screen.x() - rect.x()) / rect.width() * 2.0 - 1.0);
    const float ndcY = float(1.0 - (screen.y() - rect.y()) / rect.height() * 2.0);
    const QVector4D nearPoint = inverseViewProjection * QVector4D(ndcX, ndcY, -1.0f, 1.0f);
    const QVector4D farPoint = inverseViewProjection * QVector4D(ndcX, ndcY, 1.0f, 1.0f);
    if (qFuzzyIsNull(nearPoint.w()) || qFuzzyIsNull(farPoint.w()))
        return false;
    ray.origin = nearPoint.toVector3DAffine();
    const QVector3D towardFar = farPoint.toVector3DAffine() - ray.origin;
    if (towardFar.isNull())
        return false;
    ray.direction = towardFar.normalized();
    return true;
}

float GizmoCamera::pixelsPerWorldUnit(const QVector3D& world) const
{
    // The camera's right vector in world space is the first row of the view's rotation.
    const QVector3D cameraRight = QVector3D(view(0, 0), view(0, 1), view(0, 2)).normalized();
    QVector2D at;
    QVector2D besideAt;
    if (cameraRight.isNull() || !project(world, at) || !project(world + cameraRight, besideAt))
        return 0.0f;
    // The on-screen distance between the point and one world unit to its right.
    return (besideAt - at).length();
}
