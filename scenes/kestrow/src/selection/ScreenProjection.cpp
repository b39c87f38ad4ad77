/*
 * Maps world points to pixels by applying the view-projection matrix, dividing by w and scaling to
 * the display, and maps back with the inverse computed once at construction.
 */
#include "selection/ScreenProjection.h"

#include <QVector4D>

namespace {

// Clip w at or below this lies on the eye's plane or behind it.
constexpr float nearestVisibleW = 1e-6f;

} // namespace

ScreenProjection::ScreenProjection(const QMatrix4x4& matrix, float displayWidth, float displayHeight)
    : viewProjection(matrix)
    , width(displayWidth)
    , height(displayHeight)
{
    inverse = viewProjection.inverted(&invertible);
}

bool ScreenProjection::toScreen(const QVector3D& world, QVector3D& screen) const
{
    const QVector4D clip = viewProjection * QVector4D(world, 1.0f);
    if (clip.w() <= nearestVisibleW)
        return false;
    const QVector3D ndc = clip.toVector3D() / clip.w();
    // NDC -1..1 spans the display with y flipped: on an 800 by 600 display, ndc (0, 0.5) lands at
    // pixel (400, 150).
    screen = QVector3D((ndc.x() + 1.0f) * 0.5f * width, (1.0f - ndc.y()) * 0.5f * height, ndc.z());
    return true;
}

QVector3D ScreenProjection::toWorld(const QVector3D& screen) const
{
    const QVector4D ndc(screen.x() / width * 2.0f - 1.0f, 1.0f - screen.y() / height * 2.0f, screen.z(), 1.0f);
    const QVector4D world = inverse * ndc;
    // Falls back to the input when the inverse failed or the point maps to infinity.
    if (!invertible || world.w() == 0.0f)
        return screen;
    return world.toVector3D() / world.w();
}
