// Slice geometry of the slicing views: box, projected depth range, slice depths and quads.
#include "plugins/views/SliceGeometry.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The box spans -1 to 1 in x and y and -halfDepth to halfDepth in z, so a larger ratio gives a
// thinner box.
const double halfDepth = 1.0 / double(SliceGeometry::defaultZRatio);

TEST(SliceGeometryTest, BoxCornersInTheirOrder)
{
    const float h = float(halfDepth);
    const std::array<QVector3D, 8> box = SliceGeometry::volumeBox(SliceGeometry::defaultZRatio);
    // Corners run with x changing fastest, then y, then z, so bit 0 of a corner's index picks the
    // x side, bit 1 the y side and bit 2 the z side.
    const std::array<QVector3D, 8> expected = {QVector3D(-1, -1, -h), QVector3D(1, -1, -h), QVector3D(-1, 1, -h),
                                               QVector3D(1, 1, -h),   QVector3D(-1, -1, h), QVector3D(1, -1, h),
                                               QVector3D(-1, 1, h),   QVector3D(1, 1, h)};
    EXPECT_EQ(expected, box);
    EXPECT_NEAR(0.5054, double(h), 1e-4);
}

// The table of depth ranges: identity view, a box between 0.2 and 0.8, a box wholly in front of 0.
struct DepthCase
{
    const char* name;
    SliceGeometry::DepthRange range;
    // Spacing passed to sliceDepths; the table's ends imply it is a fraction of the range width,
    // since widths 0.6 and 2 × halfDepth both give 334 slices.
    float step;
    size_t slices;
    float first;
    float last;
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const DepthCase& row, std::ostream* out)
{
    *out << row.name;
}

class SliceDepthsTest : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P(SliceDepthsTest, CountAndEnds)
{
    const DepthCase& c = GetParam();
    // Inside: 0.2 to 0.8 yields 334 depths 0.0018 apart (0.003 of the width), ending at 0.2 + 333
    // × 0.0018 = 0.7994. Ranges partly beyond -1 or 1 are clamped first; ranges wholly beyond give
    // no slices.
    const std::vector<float> depths = SliceGeometry::sliceDepths(c.range, c.step);
    ASSERT_EQ(c.slices, depths.size());
    // Stops front() and back() from being read on the empty results of the out-of-range rows.
    if (depths.empty())
        return;
    EXPECT_NEAR(c.first, depths.front(), 1e-6);
    // The last depth gets a looser tolerance because it builds up over hundreds of steps.
    EXPECT_NEAR(c.last, depths.back(), 1e-4);
    // Depths must rise strictly, so slices are drawn from depth minimum towards maximum without
    // repeats.
    for (size_t index = 1; index < depths.size(); ++index)
        ASSERT_GT(depths[index], depths[index - 1]) << index;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SliceDepthsTest,
    ::testing::Values(DepthCase{"IdentityWholeBox", {-halfDepth, halfDepth}, SliceGeometry::simpleSliceStep, 334,
                                float(-halfDepth), float(-halfDepth + 0.999 * 2.0 * halfDepth)},
                      DepthCase{"Inside", {0.2, 0.8}, SliceGeometry::simpleSliceStep, 334, 0.2f, 0.7994f},
                      DepthCase{"Multichannel", {0.2, 0.8}, SliceGeometry::multichannelSliceStep, 250, 0.2f,
                                0.7976f},
                      DepthCase{"InFrontOfDepthZero", {-0.8, -0.2}, SliceGeometry::simpleSliceStep, 334, -0.8f,
                                -0.2006f},
                      DepthCase{"AllBeforeNearPlane", {-1.5, -1.2}, SliceGeometry::simpleSliceStep, 0, 0, 0},
                      DepthCase{"ClampedAtNearPlane", {-1.7, 0.5}, SliceGeometry::simpleSliceStep, 334, -1.0f,
                                0.4985f},
                      DepthCase{"AllBehindFarPlane", {1.2, 1.5}, SliceGeometry::simpleSliceStep, 0, 0, 0},
                      DepthCase{"ClampedAtOne", {0.5, 1.7}, SliceGeometry::simpleSliceStep, 334, 0.5f, 0.9995f}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST(SliceGeometryTest, IdentityMatricesGiveTheBoxDepths)
{
    // With identity matrices the projected depth is the model z itself, so the range is the box's
    // own z extent.
    const SliceGeometry::DepthRange range = SliceGeometry::projectedDepthRange(
        SliceGeometry::volumeBox(SliceGeometry::defaultZRatio), QMatrix4x4(), QMatrix4x4());
    EXPECT_NEAR(-halfDepth, range.minimum, 1e-6);
    EXPECT_NEAR(halfDepth, range.maximum, 1e-6);
}

TEST(SliceGeometryTest, PerspectiveDepthRangeMatchesHandProjection)
{
    QMatrix4x4 modelView;
    modelView.translate(0, 0, -4);
    QMatrix4x4 projection;
    projection.perspective(60.0f, 1.0f, 1.0f, 10.0f);
    const SliceGeometry::DepthRange range = SliceGeometry::projectedDepthRange(
        SliceGeometry::volumeBox(SliceGeometry::defaultZRatio), modelView, projection);
    // Depth of eye distance d for near 1, far 10: (11 d - 20) / (9 d).
    auto depthAt = [](double d) { return (11.0 * d - 20.0) / (9.0 * d); };
    // The box sits 4 units in front of the eye, so its front face is at distance 4 - halfDepth and
    // gives the smallest depth.
    EXPECT_NEAR(depthAt(4.0 - halfDepth), range.minimum, 1e-5);
    EXPECT_NEAR(depthAt(4.0 + halfDepth), range.maximum, 1e-5);
}

TEST(SliceGeometryTest, SliceCornersUnprojectToTheScreenCornersAtTheirDepth)
{
    QMatrix4x4 modelView;
    modelView.translate(0.3f, -0.2f, -4);
    modelView.rotate(30.0f, 1, 1, 0);
    QMatrix4x4 projection;
    projection.perspective(50.0f, 16.0f / 9.0f, 0.5f, 20.0f);
    // Checked only by projecting the corners back through projection * modelView, so the test does
    // not depend on how the unprojection is built.
    const QMatrix4x4 unprojection = SliceGeometry::unprojection(modelView, projection);
    const std::array<QVector3D, 4> corners = SliceGeometry::sliceCorners(unprojection, 0.4f);
    const QVector2D device[4] = {QVector2D(-1, 1), QVector2D(1, 1), QVector2D(1, -1), QVector2D(-1, -1)};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        // Dividing by w undoes the perspective, bringing the point back to device coordinates.
        const QVector4D projected = projection * modelView * QVector4D(corners[size_t(index)], 1);
        EXPECT_NEAR(device[index].x(), projected.x() / projected.w(), 1e-4);
        EXPECT_NEAR(device[index].y(), projected.y() / projected.w(), 1e-4);
        EXPECT_NEAR(0.4, projected.z() / projected.w(), 1e-4);
    }
    // Texture coordinates follow the corner order, so the top-left corner (-1, 1) maps to (0, 1)
    // and the bottom-left one to (0, 0).
    const std::array<QVector2D, 4> expected = {QVector2D(0, 1), QVector2D(1, 1), QVector2D(1, 0), QVector2D(0, 0)};
    EXPECT_EQ(expected, SliceGeometry::textureCoordinates());
}

} // namespace
