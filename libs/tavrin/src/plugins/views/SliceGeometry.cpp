/*
 * Stateless helpers that turn a volume box and the camera matrices into slice quads. volumeBox
 * gives the corners and projectedDepthRange their normalised depth span. sliceDepths spreads
 * evenly spaced depths over that span, and sliceCorners, fed the matrix from unprojection, gives
 * the model-space quad at each depth, with textureCoordinates for its corners.
 */
#include "plugins/views/SliceGeometry.h"

#include <QVector4D>
#include <algorithm>

std::array<QVector3D, 8> SliceGeometry::volumeBox(float zRatio)
{
    // With the default ratio 1.9785969, h is about 0.5054, so the box is 2 x 2 x about 1.011.
    const float h = float(1.0 / double(zRatio));
    return {QVector3D(-1, -1, -h), QVector3D(1, -1, -h), QVector3D(-1, 1, -h), QVector3D(1, 1, -h),
            QVector3D(-1, -1, h),  QVector3D(1, -1, h),  QVector3D(-1, 1, h),  QVector3D(1, 1, h)};
}

SliceGeometry::DepthRange SliceGeometry::projectedDepthRange(const std::array<QVector3D, 8>& corners,
                                                             const QMatrix4x4& modelView,
                                                             const QMatrix4x4& projection)
{
    const QMatrix4x4 modelViewProjection = projection * modelView;
    DepthRange range{0.0, 0.0};
    bool first = true;
    for (const QVector3D& corner : corners) {
        const QVector4D projected = modelViewProjection * QVector4D(corner, 1.0f);
        // Dividing by w gives the normalised device depth in which the slices are spaced.
        const double depth = double(projected.z() / projected.w());
        range.minimum = first ? depth : std::min(range.minimum, depth);
        range.maximum = first ? depth : std::max(range.maximum, depth);
        first = false;
    }
    return range;
}

QMatrix4x4 SliceGeometry::unprojection(const QMatrix4x4& modelView, const QMatrix4x4& projection)
{
    // The inverse of projection x model-view is the product of the two inverses in reverse order.
    return modelView.inverted() * projection.inverted();
}

std::vector<float> SliceGeometry::sliceDepths(DepthRange range, float step)
{
    // Normalised device depth runs from -1 at the near plane to 1 at the far plane: the whole
    // visible part of the box lies in that range.
    const double minimum = std::max(range.minimum, -1.0);
    const double maximum = std::min(range.maximum, 1.0);
    std::vector<float> depths;
    if (maximum < minimum)
        return depths;
    const double increment = double(step);
    // Example: range -0.2 to 0.6 with step 0.004 gives -0.2, -0.1968, and so on up to 0.5968 at t
    // = 0.996; t = 1 itself is overshot, so the far end gets no slice.
    for (double t = 0.0; t <= 1.0; t += increment)
        depths.push_back(float(minimum + t * (maximum - minimum)));
    return depths;
}

std::array<QVector3D, 4> SliceGeometry::sliceCorners(const QMatrix4x4& unprojection, float depth)
{
    const QVector4D device[4] = {QVector4D(-1, 1, depth, 1), QVector4D(1, 1, depth, 1), QVector4D(1, -1, depth, 1),
                                 QVector4D(-1, -1, depth, 1)};
    std::array<QVector3D, 4> corners;
    for (int index = 0; index < 4; ++index) {
        const QVector4D model = unprojection * device[index];
        // Dividing by w undoes the perspective and gives ordinary 3D points.
        corners[size_t(index)] = model.toVector3D() / model.w();
    }
    return corners;
}

const std::array<QVector2D, 4>& SliceGeometry::textureCoordinates()
{
    // Built once, on the first call; the corner order matches sliceCorners, so the top-left device
    // corner gets (0, 1).
    static const std::array<QVector2D, 4> coordinates = {QVector2D(0, 1), QVector2D(1, 1), QVector2D(1, 0),
                                                         QVector2D(0, 0)};
    return coordinates;
}
