#pragma once

#include <QMatrix4x4>
#include <QVector2D>
#include <QVector3D>
#include <array>
#include <vector>

// Geometry of view-aligned slices through a volume box, shared by the slicing views. Pure
// functions: the box, the projected depth range of its corners, and one screen-filling quad per
// slice depth, unprojected into the box's model space.
class SliceGeometry
{
public:
    // Depth ratio of the volumes these views were made for: the box is 2 x 2 x 2 / zRatio.
    static constexpr float defaultZRatio = 1.9785969f;
    // Parameter steps of the simple and multichannel views: 334 and 250 slices.
    static constexpr float simpleSliceStep = 0.003f;
    static constexpr float multichannelSliceStep = 0.004f;

    struct DepthRange
    {
        double minimum;
        double maximum;
    };

    // Corners of the box x, y in [-1, 1], z in [-h, h] with h = 1 / zRatio, in the order
    // (-1,-1,-h), (1,-1,-h), (-1,1,-h), (1,1,-h), then the same at +h.
    static std::array<QVector3D, 8> volumeBox(float zRatio);
    // Smallest and largest normalised depth of the corners under projection x model-view.
    static DepthRange projectedDepthRange(const std::array<QVector3D, 8>& corners, const QMatrix4x4& modelView,
                                          const QMatrix4x4& projection);
    // Inverse of projection x model-view: normalised device points back to model space.
    static QMatrix4x4 unprojection(const QMatrix4x4& modelView, const QMatrix4x4& projection);
    // Depths of the slices, front to back: the range is clamped to the visible depths [-1, 1], then
    // t runs from 0 in single-precision steps (added in double precision) while t <= 1. A range
    // that is empty after clamping (the box wholly before the near or beyond the far plane) gives
    // no slice.
    static std::vector<float> sliceDepths(DepthRange range, float step);
    // The quad at a normalised depth: the device corners (-1,1), (1,1), (1,-1), (-1,-1) unprojected.
    static std::array<QVector3D, 4> sliceCorners(const QMatrix4x4& unprojection, float depth);
    // Texture coordinates of the four quad corners, in corner order.
    static const std::array<QVector2D, 4>& textureCoordinates();
};
