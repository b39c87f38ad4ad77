// Tables per MathHelper function, checked against hand-computed values and, where one exists,
// an independent reference (dense sampling, a direct matrix product).
//   - closest points, distances, planes, rays, frusta, reprojection
//   - point sets: averages, boxes, least squares, extremes
//   - interpolation and curves
//   - rotations and frames
//   - easing, colour and scalar helpers
//   - random helpers (the sequences of a fresh process: see RandomSequences)

#include "core/MathHelper.h"
#include "support/MessageCapture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtGlobal>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr float tolerance = 1e-5f;

// Compares each axis on its own with the same absolute bound, so a failure names the axis that is
// off instead of reporting only the length of the difference.
void expectNear(const QVector3D& expected, const QVector3D& actual, float within = tolerance)
{
    EXPECT_NEAR(expected.x(), actual.x(), within);
    EXPECT_NEAR(expected.y(), actual.y(), within);
    EXPECT_NEAR(expected.z(), actual.z(), within);
}

// Same as the three-component form, but w is compared too, so tests of functions that carry, reset
// or drop w pin that component as well.
void expectNear(const QVector4D& expected, const QVector4D& actual, float within = tolerance)
{
    EXPECT_NEAR(expected.x(), actual.x(), within);
    EXPECT_NEAR(expected.y(), actual.y(), within);
    EXPECT_NEAR(expected.z(), actual.z(), within);
    EXPECT_NEAR(expected.w(), actual.w(), within);
}

// Quaternions q and -q are the same rotation.
void expectSameRotation(const QQuaternion& expected, const QQuaternion& actual, float within = 1e-5f)
{
    // Both sides are normalised first, so only the rotation counts and not the length; the
    // absolute value makes q and −q agree, e.g. identity (1, 0, 0, 0) against (−1, 0, 0, 0) gives
    // |−1| = 1.
    const float alignment = std::fabs(QQuaternion::dotProduct(expected.normalized(), actual.normalized()));
    // Prints both quaternions in scalar-first order, so a failing case shows which components
    // differ.
    EXPECT_NEAR(1.0f, alignment, within) << "expected " << expected.scalar() << " " << expected.x() << " "
                                         << expected.y() << " " << expected.z() << ", got " << actual.scalar()
                                         << " " << actual.x() << " " << actual.y() << " " << actual.z();
}

// Used before a quaternion rotates a vector, so a NaN from a degenerate input fails one clear
// assertion instead of three near-comparisons.
bool isFinite(const QQuaternion& q)
{
    return std::isfinite(q.scalar()) && std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z());
}

// A right triangle in the plane z = 0 with legs of length 1 on the x and y axes, shared by the
// closest-point and ray tests, so every expected answer can be read off by hand.
const QVector3D triangleA(0, 0, 0);
const QVector3D triangleB(1, 0, 0);
const QVector3D triangleC(0, 1, 0);

} // namespace

// ---------------------------------------------------------------------------------------------
// Closest points, distances, planes, rays, frusta, reprojection

TEST(MathHelperClosestPointOnTriangle, RegionsOfTheUnitTriangle)
{
    // With a at the origin and the edges along x and y, s and t are the x and y of the answer.
    const struct {
        const char* region;
        QVector3D p;
        // For a point beside edge bc the answer is its foot on the line x + y = 1: (1.2, 0.4) has
        // x + y = 1.6, so 0.3 comes off each coordinate, giving (0.9, 0.1).
        QVector3D expected;
    } cases[] = {
        {"above the interior", {0.25f, 0.25f, 5}, {0.25f, 0.25f, 0}},
        {"below the interior", {0.1f, 0.6f, -2}, {0.1f, 0.6f, 0}},
        {"beyond vertex a", {-1, -1, 0}, {0, 0, 0}},
        {"beyond vertex b", {2, -1, 0}, {1, 0, 0}},
        {"beyond vertex c", {-1, 2, 0}, {0, 1, 0}},
        {"beyond edge ab, foot inside", {0.5f, -2, 1}, {0.5f, 0, 0}},
        {"beyond edge ac, foot inside", {-1, 0.5f, 3}, {0, 0.5f, 0}},
        {"beyond edge bc", {1, 1, 0}, {0.5f, 0.5f, 0}},
        {"beyond edge bc, off centre", {1.2f, 0.4f, 0}, {0.9f, 0.1f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region);
        // s and t start at −7, a value no valid weight takes, so a call that never writes them
        // fails the weight checks below.
        float s = -7;
        float t = -7;
        const QVector3D closest = MathHelper::closestPointOnTriangle(c.p, triangleA, triangleB, triangleC, s, t);
        expectNear(c.expected, closest);
        EXPECT_NEAR(c.expected.x(), s, tolerance);
        EXPECT_NEAR(c.expected.y(), t, tolerance);
        // The overload without output weights must give the same point as the one that reports
        // them.
        expectNear(c.expected, MathHelper::closestPointOnTriangle(c.p, triangleA, triangleB, triangleC));
    }
}

TEST(MathHelperClosestPointOnTriangle, BeyondEdgeBcGivesWeightsSummingToOne)
{
    // Left uninitialised on purpose: the check passes only if the call writes both weights.
    float s;
    float t;
    // For (3, 2, 1) the foot on bc is (2, 2, 1)·(−1, 1, 0) / 2 = 0 of the way from b, i.e. b
    // itself with s = 1 and t = 0; the check only requires that the weights lie on the edge.
    MathHelper::closestPointOnTriangle({3, 2, 1}, triangleA, triangleB, triangleC, s, t);
    EXPECT_NEAR(1.0f, s + t, tolerance);
}

// Reference: the nearest of a dense barycentric grid over the triangle.
TEST(MathHelperClosestPointOnTriangle, MatchesDenseSamplingOnRandomTriangles)
{
    // Fixed seed, so the same 60 triangles and query points come up on every run.
    std::mt19937 engine(11);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    auto randomPoint = [&] { return QVector3D(coordinate(engine), coordinate(engine), coordinate(engine)); };
    constexpr int grid = 300;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const QVector3D a = randomPoint();
        const QVector3D b = randomPoint();
        const QVector3D c = randomPoint();
        // Doubling spreads queries over [−4, 4] while the triangle stays in [−2, 2], so many land
        // beyond edges and vertices rather than above the interior.
        const QVector3D p = randomPoint() * 2.0f;
        float sampledDistance = FLT_MAX;
        // Barycentric steps of 1/300 with i + j ≤ grid cover the whole triangle and nothing
        // outside it.
        for (int i = 0; i <= grid; ++i)
            for (int j = 0; i + j <= grid; ++j) {
                const QVector3D sample = a + (b - a) * (float(i) / grid) + (c - a) * (float(j) / grid);
                sampledDistance = std::min(sampledDistance, (sample - p).length());
            }
        const QVector3D closest = MathHelper::closestPointOnTriangle(p, a, b, c);
        // The longest edge bounds how far apart neighbouring grid samples can be, which sets the
        // slack of the lower bound.
        const float edge = std::max({(b - a).length(), (c - a).length(), (c - b).length()});
        // The exact answer can never be farther than the best sample; 1e-4 absorbs float rounding
        // in both paths.
        EXPECT_LE((closest - p).length(), sampledDistance + 1e-4f);
        // The true nearest point lies within about edge / grid of some sample, so the sampled
        // distance overshoots by at most that; the factor 2 gives room. An edge of 4 allows 2 · 4
        // / 300 ≈ 0.027.
        EXPECT_GE((closest - p).length(), sampledDistance - 2.0f * edge / grid);
    }
}

TEST(MathHelperDistanceToLineSegment, FootInsideAndOutside)
{
    const struct {
        const char* name;
        QVector3D p, a, b;
        // Worked values: for the slanted case the parameter is (1, 2)·(2, 2) / 8 = 0.75, the foot
        // is (0.5, 1.5) and the distance is √0.5; a zero-length segment reduces to the distance
        // from its single point, 5.
        float expected;
    } cases[] = {
        {"foot inside", {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, 1.0f},
        {"foot before a", {-1, 0, 0}, {0, 0, 0}, {2, 0, 0}, 1.0f},
        {"foot beyond b", {3, 4, 0}, {0, 0, 0}, {2, 0, 0}, std::sqrt(17.0f)},
        {"foot exactly at a", {0, 3, 4}, {0, 0, 0}, {2, 0, 0}, 5.0f},
        {"degenerate segment", {3, 4, 0}, {0, 0, 0}, {0, 0, 0}, 5.0f},
        {"slanted segment", {0, 2, 0}, {-1, 0, 0}, {1, 2, 0}, std::sqrt(0.5f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expected, MathHelper::distanceToLineSegment(c.p, c.a, c.b), tolerance);
    }
}

TEST(MathHelperComputePositionOnLineSegment, FractionUnclamped)
{
    const struct {
        const char* name;
        QVector3D p, a, b;
        // Expected is the projection parameter (p − a)·(b − a) / |b − a|², not clamped: (4, 0, 0)
        // on (0, 0, 0)–(2, 0, 0) gives 8 / 4 = 2. Equal ends must give 0 rather than a division by
        // zero.
        float expected;
    } cases[] = {
        {"identical ends", {5, 5, 5}, {1, 1, 1}, {1, 1, 1}, 0.0f},
        {"at a", {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, 0.0f},
        {"at b", {2, 0, 0}, {0, 0, 0}, {2, 0, 0}, 1.0f},
        {"halfway, off the line", {1, 5, 0}, {0, 0, 0}, {2, 0, 0}, 0.5f},
        {"beyond b", {4, 0, 0}, {0, 0, 0}, {2, 0, 0}, 2.0f},
        {"before a", {-1, 0, 0}, {0, 0, 0}, {2, 0, 0}, -0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expected, MathHelper::computePositionOnLineSegment(c.p, c.a, c.b), tolerance);
    }
}

TEST(MathHelperPlanes, DistanceClosestPointAndEquation)
{
    // The normal is deliberately not unit length: distanceToPlane scales with it.
    EXPECT_FLOAT_EQ(4.0f, MathHelper::distanceToPlane({0, 0, 3}, {0, 0, 1}, {0, 0, 2}));
    // Arguments are point, point on plane, normal: (5, 5, 0) is 1 below the plane through (0, 0,
    // 1), times the normal length 2, giving −2. Likewise (0, 0, 3) is 2 above, giving 4.
    EXPECT_FLOAT_EQ(-2.0f, MathHelper::distanceToPlane({5, 5, 0}, {0, 0, 1}, {0, 0, 2}));
    // The foot is perpendicular whatever the normal's length: (7, −3, 3) drops straight to z = 1.
    expectNear(QVector3D(7, -3, 1), MathHelper::closestPointOnPlane({7, -3, 3}, {0, 0, 1}, {0, 0, 2}));
    // (2, 2, 0) is (1, 1, 0)·(1, 1, 0) / 2 = 1 normal length past (1, 1, 0), so it returns to
    // exactly that point.
    expectNear(QVector3D(1, 1, 0), MathHelper::closestPointOnPlane({2, 2, 0}, {1, 1, 0}, {1, 1, 0}));
    expectNear(QVector4D(0, 0, -1, 0), MathHelper::makePlaneEquation({0, 0, -1}, {0, 0, 0}));
    // Here the normal comes first and the point second; d is −n·p, so normal (1, 2, 3) through (1,
    // 1, 1) gives −(1 + 2 + 3) = −6.
    expectNear(QVector4D(1, 2, 3, -6), MathHelper::makePlaneEquation({1, 2, 3}, {1, 1, 1}));
}

TEST(MathHelperRayTriangleIntersection, HitsAndMisses)
{
    // A sentinel hit point, so each case can check whether the output was written.
    const QVector3D untouched(-99, -99, -99);
    const struct {
        const char* name;
        QVector3D origin, direction;
        bool expectedResult;
        // Misses expect the sentinel, pinning that they leave the output alone. The slanted hit is
        // (0.5, 0, −1) + 1 · (−0.25, 0.25, 1) = (0.25, 0.25, 0). The case with the triangle behind
        // the origin expects false yet still expects the plane crossing in the output.
        QVector3D expectedHit;
    } cases[] = {
        {"hit from above", {0.25f, 0.25f, 1}, {0, 0, -1}, true, {0.25f, 0.25f, 0}},
        {"hit from below, slanted", {0.5f, 0, -1}, {-0.25f, 0.25f, 1}, true, {0.25f, 0.25f, 0}},
        {"hit on a vertex", {0, 0, 1}, {0, 0, -1}, true, {0, 0, 0}},
        {"miss beyond edge bc", {0.8f, 0.8f, 1}, {0, 0, -1}, false, untouched},
        {"miss beside edge ac", {-0.1f, 0.5f, 1}, {0, 0, -1}, false, untouched},
        {"miss below edge ab", {0.5f, -0.1f, 1}, {0, 0, -1}, false, untouched},
        {"parallel to the plane", {0.25f, 0.25f, 1}, {1, 0, 0}, false, untouched},
        {"triangle behind the origin", {0.25f, 0.25f, 1}, {0, 0, 1}, false, {0.25f, 0.25f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so one case's write cannot satisfy the next case's check.
        QVector3D hit = untouched;
        EXPECT_EQ(c.expectedResult,
                  MathHelper::rayTriangleIntersection(c.origin, c.direction, triangleA, triangleB, triangleC, hit));
        expectNear(c.expectedHit, hit);
    }
}

TEST(MathHelperFrustumPlanes, PerspectivePlanesPointInwards)
{
    QMatrix4x4 projection;
    // A 60 degree vertical field of view: at depth 5 the half-height is 5 · tan 30° ≈ 2.89, so
    // points at ±100 are outside only the one side plane they cross.
    projection.perspective(60.0f, 1.0f, 1.0f, 10.0f);
    QMatrix4x4 view;
    // Eye at the origin looking down −z with y up, so view space equals world space here.
    view.lookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    QVector4D planes[6];
    // The planes come from the combined clip matrix, projection applied after view.
    MathHelper::frustumPlanesAsFloat(planes, projection * view);

    // Planes in order: left, right, bottom, top, near, far.
    const struct {
        const char* name;
        QVector3D point;
        // The near plane is 1 unit from the eye, so z = −0.5 falls in front of it; the far plane
        // at 10 puts z = −11 beyond it.
        int outsidePlane; // -1: inside all six
    } cases[] = {
        {"centre", {0, 0, -5}, -1},       {"left", {-100, 0, -5}, 0}, {"right", {100, 0, -5}, 1},
        {"bottom", {0, -100, -5}, 2},     {"top", {0, 100, -5}, 3},   {"in front of near", {0, 0, -0.5f}, 4},
        {"beyond far", {0, 0, -11}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 6; ++i) {
            // A non-negative dot product with (point, 1) counts as inside, which holds only if all
            // six planes face inwards.
            const float side = QVector4D::dotProduct(planes[i], QVector4D(c.point, 1.0f));
            // Each point must be outside only its own plane and inside the other five.
            EXPECT_EQ(i != c.outsidePlane, side >= 0.0f) << "plane " << i;
        }
    }
}

// An orthographic box [-1, 1]^3: corners of a smaller cube are inside all six planes; corners of
// a larger one are each outside exactly the three planes they cross.
TEST(MathHelperFrustumPlanes, ClassifiesCubeCorners)
{
    QMatrix4x4 box;
    // Bounds −1 and 1 on every axis, with near −1 and far 1.
    box.ortho(-1, 1, -1, 1, -1, 1);
    QVector4D planes[6];
    MathHelper::frustumPlanesAsFloat(planes, box);
    for (float half : {0.9f, 1.1f}) {
        for (int corner = 0; corner < 8; ++corner) {
            // The three low bits choose the sign per axis: corner 5, binary 101, is (+half, −half,
            // +half).
            const QVector3D point((corner & 1) ? half : -half, (corner & 2) ? half : -half, (corner & 4) ? half : -half);
            SCOPED_TRACE(::testing::Message() << "half " << half << " corner " << corner);
            int outside = 0;
            for (const QVector4D& plane : planes)
                outside += QVector4D::dotProduct(plane, QVector4D(point, 1.0f)) < 0.0f ? 1 : 0;
            // At half 1.1 each corner crosses one plane per axis, hence three.
            EXPECT_EQ(half < 1.0f ? 0 : 3, outside);
        }
    }
}

TEST(MathHelperReprojection, ViewportCoordinatesAndScreenDistance)
{
    const QMatrix4x4 identity;
    // w is forced to 1; x and y map from [-1, 1] to [0, 1], z stays normalised device depth.
    expectNear(QVector3D(0.75f, 0.25f, 0.25f), MathHelper::reprojectWorldPos(identity, identity, {0.5f, -0.5f, 0.25f, 7}));
    QMatrix4x4 projection;
    // With 90 degrees, tan 45° = 1, so at depth 10 the visible half-width is 10.
    projection.perspective(90.0f, 1.0f, 1.0f, 100.0f);
    QMatrix4x4 view;
    // Moves the world 10 units in front of the camera, down −z.
    view.translate(0, 0, -10);
    // A point on the axis lands in the middle of the viewport; B x A is applied (projection last).
    const QVector3D onAxis = MathHelper::reprojectWorldPos(view, projection, {0, 0, 0, 1});
    EXPECT_NEAR(0.5f, onAxis.x(), tolerance);
    EXPECT_NEAR(0.5f, onAxis.y(), tolerance);
    // At distance 10 with a 90 degree field of view, x = 10 reaches the right edge.
    EXPECT_NEAR(1.0f, MathHelper::reprojectWorldPos(view, projection, {10, 0, 0, 1}).x(), tolerance);
    // Under identity matrices x = 1 and x = −1 map to viewport 1 and 0, a distance of 1.
    EXPECT_NEAR(1.0f, MathHelper::getScreenSpaceDistance({1, 0, 0}, {-1, 0, 0}, identity, identity), tolerance);
    // The origin lands at viewport 0.5 and x = 10 at the right edge, 1, so they are half a
    // viewport apart.
    EXPECT_NEAR(0.5f, MathHelper::getScreenSpaceDistance({0, 0, 0}, {10, 0, 0}, view, projection), tolerance);
}

TEST(MathHelperDistances, DistanceIgnoresWAndModIsLength)
{
    // The w components differ by 200, so any use of w would move the result far from 5.
    EXPECT_FLOAT_EQ(5.0f, MathHelper::distance({0, 0, 0, 100}, {3, 4, 0, -100}));
    // √(9 + 16 + 144) = 13.
    EXPECT_FLOAT_EQ(13.0f, MathHelper::mod({3, 4, 12}));
}

// ---------------------------------------------------------------------------------------------
// Point sets: averages, boxes, least squares, extremes

TEST(MathHelperComputeAverage, RangesAndEmptyRanges)
{
    const std::vector<QVector4D> points = {{1, 2, 3, 4}, {3, 4, 5, 6}, {5, 0, -1, 2}};
    const struct {
        const char* name;
        std::vector<QVector4D> points;
        int start, count;
        // A count past the end averages only the points that exist: start 1 covers the last two,
        // giving ((3 + 5) / 2, (4 + 0) / 2, (5 − 1) / 2, (6 + 2) / 2) = (4, 2, 2, 4). Invalid
        // starts, non-positive counts and an empty list all give the zero vector.
        QVector4D expected;
    } cases[] = {
        {"first two, all four components", points, 0, 2, {2, 3, 4, 5}},
        {"count past the end", points, 1, 10, {4, 2, 2, 4}},
        {"whole list", points, 0, 3, {3, 2, 7.0f / 3, 4}},
        {"start -1", points, -1, 2, {0, 0, 0, 0}},
        {"start at the size", points, 3, 1, {0, 0, 0, 0}},
        {"zero count", points, 1, 0, {0, 0, 0, 0}},
        {"negative count", points, 1, -5, {0, 0, 0, 0}},
        {"empty list", {}, 0, 4, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector4D average = MathHelper::computeAverage(c.points, c.start, c.count);
        expectNear(c.expected, average);
    }
}

TEST(MathHelperComputeBoundingBox, RangesAndHalfExtent)
{
    // Every w is 9, so any use of w would show up in the box.
    const std::vector<QVector4D> points = {{1, 2, 3, 9}, {-1, 5, 0, 9}, {4, -2, 1, 9}};
    // The empty result: min stays at +FLT_MAX and max at −FLT_MAX on every axis.
    const QVector3D F(FLT_MAX, FLT_MAX, FLT_MAX);
    const struct {
        const char* name;
        int start, count;
        // Start −1 means 0 and count −1 means to the end; a count of 100 from 1 is cut to points 1
        // and 2, min (−1, −2, 0) and max (4, 5, 1).
        QVector3D expectedMin, expectedMax;
    } cases[] = {
        {"whole list (-1, -1)", -1, -1, {-1, -2, 0}, {4, 5, 3}},
        {"start -1 means 0", -1, 2, {-1, 2, 0}, {1, 5, 3}},
        {"one point", 1, 1, {-1, 5, 0}, {-1, 5, 0}},
        {"count past the end", 1, 100, {-1, -2, 0}, {4, 5, 1}},
        {"start beyond the end", 5, -1, F, -F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector3D min;
        QVector3D max;
        // The return value is half of max − min.
        const QVector3D halfExtent = MathHelper::computeBoundingBox(points, min, max, c.start, c.count);
        EXPECT_EQ(c.expectedMin, min);
        EXPECT_EQ(c.expectedMax, max);
        // Skipped for the empty box, where max − min is −FLT_MAX − FLT_MAX and overflows to
        // −infinity.
        if (c.expectedMin != F)
            expectNear((c.expectedMax - c.expectedMin) / 2.0f, halfExtent);
    }
}

TEST(MathHelperLeastSquares, LineDirectionAndTooFewPoints)
{
    // Sentinels: a single point is too few for a fit and must leave both outputs untouched.
    QVector3D centroid(-9, -9, -9);
    QVector3D direction(-9, -9, -9);
    MathHelper::leastSquares({{1, 1, 1}}, &centroid, &direction);
    EXPECT_EQ(QVector3D(-9, -9, -9), centroid);
    EXPECT_EQ(QVector3D(-9, -9, -9), direction);

    // Four points on the line through the origin along (1, 2, 3); the centroid is their mean, (6,
    // 12, 18) / 4 = (1.5, 3, 4.5).
    MathHelper::leastSquares({{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}}, &centroid, &direction);
    expectNear(QVector3D(1.5f, 3, 4.5f), centroid);
    // The test pins the unit direction with its sign along +(1, 2, 3), i.e. (1, 2, 3) / √14.
    expectNear(QVector3D(1, 2, 3).normalized(), direction);
}

TEST(MathHelperExtremes, FindMinMaxMinAndMax)
{
    const struct {
        const char* name;
        std::vector<float> values;
        float expectedMin, expectedMax;
    } cases[] = {
        {"negative numbers", {-3, -1, -7, -2}, -7, -1},
        {"mixed", {0.5f, -2, 8, 3}, -2, 8},
        {"single", {4}, 4, 4},
        {"empty", {}, FLT_MAX, -FLT_MAX},
    };
    // min and max are called on an instance, while findMinMax is called as a static function.
    MathHelper helper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both start at 0 so the empty case can only pass if findMinMax resets them to FLT_MAX and
        // −FLT_MAX.
        float min = 0;
        float max = 0;
        MathHelper::findMinMax(c.values, min, max);
        EXPECT_EQ(c.expectedMin, min);
        EXPECT_EQ(c.expectedMax, max);
        EXPECT_EQ(c.expectedMin, helper.min(c.values));
        EXPECT_EQ(c.expectedMax, helper.max(c.values));
    }
}

// ---------------------------------------------------------------------------------------------
// Interpolation and curves

TEST(MathHelperLerp, VectorsScalarsAndFourVectors)
{
    // A quarter of the way from 0 to (4, 8, 12) is (1, 2, 3).
    expectNear(QVector3D(1, 2, 3), MathHelper::lerp(QVector3D(0, 0, 0), QVector3D(4, 8, 12), 0.25f));
    EXPECT_FLOAT_EQ(7.0f, MathHelper::lerp(5.0f, 13.0f, 0.25f));
    // No clamping of t: 5 + 2 · (10 − 5) = 15.
    EXPECT_FLOAT_EQ(15.0f, MathHelper::lerp(5.0f, 10.0f, 2.0f));
    // The fourth component is a's, not blended.
    expectNear(QVector4D(2, 2, 2, 7), MathHelper::linearInterpolation(QVector4D(0, 0, 0, 7), QVector4D(4, 4, 4, 1), 0.5f));
}

TEST(MathHelperLerp, QuaternionsBlendThenNormalise)
{
    const QQuaternion identity;
    // A quarter turn about z, whose scalar and z parts are both cos 45° ≈ 0.7071.
    const QQuaternion quarterTurn = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    expectSameRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 45), MathHelper::linearInterpolation(identity, quarterTurn, 0.5f));
    // Unnormalised, 0.7 · (1, 0, 0, 0) + 0.3 · (0.7071, 0, 0, 0.7071) has length about 0.94, so a
    // result of length 1 shows the blend is normalised.
    EXPECT_NEAR(1.0f, MathHelper::linearInterpolation(identity, quarterTurn, 0.3f).length(), tolerance);
    // No sign alignment: q and -q cancel half way.
    EXPECT_NEAR(0.0f, MathHelper::linearInterpolation(quarterTurn, -quarterTurn, 0.5f).length(), tolerance);
}

TEST(MathHelperPolylineInterpolation, PointsAndSegmentVectors)
{
    // Segment lengths 1 and 2 give a total of 3.
    const std::vector<QVector3D> points = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    const std::vector<float> lengths = {1, 2};
    const struct {
        const char* name;
        float t;
        float total;
        // segment is the start minus the end of the segment that holds the point: (0, 0, 0) − (1,
        // 0, 0) = (−1, 0, 0). At t = 0.5 the distance is 1.5, a quarter of the way into the second
        // segment of length 2, giving (1, 0.5, 0).
        QVector3D point, segment;
    } cases[] = {
        {"t = 0 gives the first point", 0.0f, 3, {0, 0, 0}, {-1, 0, 0}},
        {"end of the first segment", 1.0f / 3, 3, {1, 0, 0}, {-1, 0, 0}},
        {"inside the second segment", 0.5f, 3, {1, 0.5f, 0}, {0, -2, 0}},
        {"t = 1 gives the last point", 1.0f, 3, {1, 2, 0}, {0, -2, 0}},
        {"negative t extrapolates backwards", -1.0f / 3, 3, {-1, 0, 0}, {-1, 0, 0}},
        // A total a little above the sum of lengths, as float sums give: the walk stops on the last segment.
        {"total above the sum of lengths", 1.0f, 3.0003f, {1, 2.0003f, 0}, {0, -2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The QList overload must give exactly the same pair as the vector overload.
        const QList<QVector3D> pointList(points.begin(), points.end());
        const auto fromVector = MathHelper::linearInterpolation(c.t, points, lengths, c.total);
        const auto fromList = MathHelper::linearInterpolation(c.t, pointList, lengths, c.total);
        // Looser bound because the last case extrapolates 0.0003 past the end along the final
        // segment, to (1, 2.0003, 0).
        expectNear(c.point, fromVector.first, 1e-4f);
        expectNear(c.segment, fromVector.second);
        EXPECT_EQ(fromVector, fromList);
    }
}

TEST(MathHelperPolylineInterpolation, DegenerateInputs)
{
    const struct {
        const char* name;
        std::vector<QVector3D> points;
        std::vector<float> lengths;
        float t, total;
        // With more lengths than segments only the first applies: distance 12 on the single
        // segment of length 2 extrapolates to (12, 0, 0). Zero-length segments report (0, 0, 0) as
        // their vector.
        QVector3D point, segment;
    } cases[] = {
        {"empty", {}, {}, 0.5f, 0, {0, 0, 0}, {0, 0, 0}},
        {"one point", {{4, 5, 6}}, {}, 0.5f, 0, {4, 5, 6}, {0, 0, 0}},
        {"first segment of zero length", {{1, 1, 1}, {1, 1, 1}, {2, 1, 1}}, {0, 1}, 0.0f, 1, {1, 1, 1}, {0, 0, 0}},
        {"last segment of zero length", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {1, 0}, 1.0f, 1.5f, {1, 0, 0}, {0, 0, 0}},
        {"more lengths than segments", {{0, 0, 0}, {2, 0, 0}}, {2, 5, 5}, 1.0f, 12, {12, 0, 0}, {-2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = MathHelper::linearInterpolation(c.t, c.points, c.lengths, c.total);
        // Zero-length segments are where dividing by a segment length would produce NaN; this
        // check fails those cases directly.
        EXPECT_TRUE(std::isfinite(result.first.x()) && std::isfinite(result.first.y()));
        expectNear(c.point, result.first);
        expectNear(c.segment, result.second);
    }
}

TEST(MathHelperPolylineInterpolation, ParameterAboveOneThrows)
{
    const std::vector<QVector3D> points = {{0, 0, 0}, {1, 0, 0}};
    const QList<QVector3D> pointList = {{0, 0, 0}, {1, 0, 0}};
    // 1.0000001f rounds to the smallest float above 1, so even the least excess must throw;
    // negative t is accepted, as the extrapolation case above shows.
    for (float t : {1.0000001f, 2.0f}) {
        SCOPED_TRACE(t);
        try {
            MathHelper::linearInterpolation(t, points, {1}, 1);
            FAIL() << "no exception";
        } catch (const std::invalid_argument& error) {
            // The vector overload's message is pinned exactly; the list overload below is checked
            // for the exception type only.
            EXPECT_STREQ("atT parameter must be in <0,1>", error.what());
        }
        EXPECT_THROW(MathHelper::linearInterpolation(t, pointList, {1}, 1), std::invalid_argument);
    }
}

TEST(MathHelperCurves, CubicInterpolatePassesThroughInnerPoints)
{
    const QVector3D y0(0, 0, 0), y1(1, 1, 0), y2(2, 0, 1), y3(3, 5, 2);
    // At t = 0 and 1 the curve passes through y1 and y2; y0 and y3 only shape it in between.
    expectNear(y1, MathHelper::cubicInterpolate(y0, y1, y2, y3, 0.0f));
    expectNear(y2, MathHelper::cubicInterpolate(y0, y1, y2, y3, 1.0f));
    // Evenly spaced collinear points give a straight, evenly paced curve, so t = 0.5 lands on the
    // midpoint of y1 and y2.
    expectNear(QVector3D(1.5f, 0, 0), MathHelper::cubicInterpolate({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.5f));
}

TEST(MathHelperCurves, DeCastelJau)
{
    // A quadratic Bézier sampled at evenly spaced parameters: at t = 0.25, 2 · 0.25 · 0.75 · (1,
    // 2) + 0.0625 · (2, 0) = (0.5, 0.75).
    const QVector3D start(0, 0, 0), end(2, 0, 0), control(1, 2, 0);
    const struct {
        const char* name;
        int n;
        std::vector<QVector3D> expected;
    } cases[] = {
        {"three points", 3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}},
        {"two points", 2, {{0, 0, 0}, {2, 0, 0}}},
        {"five points", 5, {{0, 0, 0}, {0.5f, 0.75f, 0}, {1, 1, 0}, {1.5f, 0.75f, 0}, {2, 0, 0}}},
        {"one point is the start", 1, {{0, 0, 0}}},
        {"none", 0, {}},
        {"negative", -3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QVector3D> curve = MathHelper::deCastelJau(start, end, control, c.n);
        // Asserted rather than expected, so the loop never reads past the shorter vector.
        ASSERT_EQ(c.expected.size(), curve.size());
        for (size_t i = 0; i < curve.size(); ++i)
            expectNear(c.expected[i], curve[i]);
    }
}

TEST(MathHelperCurves, ResampleControlPointsBeginsWithExtensionAndKeepsSpacing)
{
    const std::vector<QVector4D> points = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}};
    const float spacing = 0.25f;
    const std::vector<QVector4D> resampled = MathHelper::resampleControlPoints(points, spacing);
    // An L-shaped path of length 3 at spacing 0.25 must give well over ten samples.
    ASSERT_GT(resampled.size(), 10u);
    // The first sample lies 0.5 behind the first point along the first segment's direction, and
    // the second is the first point itself.
    expectNear(QVector4D(-0.5f, 0, 0, 0), resampled[0]);
    expectNear(QVector4D(0, 0, 0, 0), resampled[1]);
    for (size_t i = 2; i < resampled.size(); ++i) {
        SCOPED_TRACE(i);
        const float chord = (resampled[i] - resampled[i - 1]).length();
        EXPECT_GT(chord, spacing);
        // The scan moves by 0.01 of a unit-length segment: the first sample beyond spacing is close to it.
        EXPECT_LT(chord, spacing + 0.03f);
        // Every later sample has w reset to 0.
        EXPECT_EQ(0.0f, resampled[i].w());
    }
    // The curve ends before the last control point.
    EXPECT_LE((resampled.back().toVector3D() - QVector3D(2, 1, 0)).length(), spacing + 0.03f);
}

TEST(MathHelperCurves, ResampleControlPointsCarriesFirstW)
{
    // The first distance is measured with the first point's own w, so a w of 1 emits at once.
    const std::vector<QVector4D> resampled =
        MathHelper::resampleControlPoints({{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}}, 0.25f);
    // At least the two leading samples and the immediate one that follows them.
    ASSERT_GE(resampled.size(), 3u);
    expectNear(QVector4D(-0.5f, 0, 0, 1), resampled[0]);
    expectNear(QVector4D(0, 0, 0, 1), resampled[1]);
    // The third sample sits at the origin with w 0; its 4D distance from (0, 0, 0, 1) is 1, far
    // above the 0.25 spacing.
    expectNear(QVector4D(0, 0, 0, 0), resampled[2]);
}

TEST(MathHelperCurves, ResampleControlPointsNeedsTwoPoints)
{
    // Zero points and one point: each must return an empty vector and log one message.
    for (const std::vector<QVector4D>& points : {std::vector<QVector4D>{}, std::vector<QVector4D>{{1, 2, 3, 0}}}) {
        SCOPED_TRACE(points.size());
        // A new capture per iteration, so each count covers a single call.
        MessageCapture capture;
        EXPECT_TRUE(MathHelper::resampleControlPoints(points, 0.1f).empty());
        EXPECT_EQ(1, capture.messages().size());
    }
}

TEST(MathHelperCurves, SmoothNormals)
{
    // Every w is 5, and the expected normals have w 0, so w is not carried through.
    const std::vector<QVector4D> three = {{0, 0, 0, 5}, {1, 0, 0, 5}, {2, 1, 0, 5}};
    const std::vector<QVector4D> normals = MathHelper::getSmoothNormals(three);
    ASSERT_EQ(3u, normals.size());
    // The path turns in the plane z = 0, so the first two normals are expected to be −z.
    expectNear(QVector4D(0, 0, -1, 0), normals[0]);
    expectNear(QVector4D(0, 0, -1, 0), normals[1]);
    // The last normal is a copy of the one before it.
    EXPECT_EQ(normals[1], normals[2]);

    // Along a helix each normal is unit length and perpendicular to its tangent.
    std::vector<QVector4D> helix;
    for (int i = 0; i < 40; ++i)
        helix.push_back(QVector4D(std::cos(i * 0.3f), std::sin(i * 0.3f), i * 0.1f, 0));
    const std::vector<QVector4D> helixNormals = MathHelper::getSmoothNormals(helix);
    ASSERT_EQ(helix.size(), helixNormals.size());
    // End points are skipped because the central-difference tangent needs both neighbours.
    for (size_t i = 1; i + 1 < helix.size(); ++i) {
        SCOPED_TRACE(i);
        const QVector3D tangent = (helix[i + 1] - helix[i - 1]).toVector3D().normalized();
        EXPECT_NEAR(1.0f, helixNormals[i].length(), 1e-4f);
        EXPECT_NEAR(0.0f, QVector3D::dotProduct(tangent, helixNormals[i].toVector3D()), 1e-4f);
    }
}

TEST(MathHelperCurves, SmoothNormalsNeedThreePoints)
{
    MessageCapture capture;
    EXPECT_TRUE(MathHelper::getSmoothNormals({{0, 0, 0, 0}, {1, 0, 0, 0}}).empty());
    EXPECT_TRUE(MathHelper::getSmoothNormals({}).empty());
    // Two calls with too few points, one message each.
    EXPECT_EQ(2, capture.messages().size());
}

// ---------------------------------------------------------------------------------------------
// Rotations and frames

// For a rotation matrix the result is the inverse rotation (the matrix is read row for column).
TEST(MathHelperMatrixToQuaternion, AllFourBranchesGiveTheInverseRotation)
{
    const struct {
        const char* name;
        QQuaternion rotation;
    } cases[] = {
        {"identity (positive trace)", QQuaternion()},
        {"small turn (positive trace)", QQuaternion::fromAxisAndAngle(1, 2, 3, 40)},
        {"half turn about x", QQuaternion::fromAxisAndAngle(1, 0, 0, 180)},
        {"half turn about y", QQuaternion::fromAxisAndAngle(0, 1, 0, 180)},
        {"half turn about z", QQuaternion::fromAxisAndAngle(0, 0, 1, 180)},
        {"large turn about a mostly-x axis", QQuaternion::fromAxisAndAngle(1, 0.2f, 0.1f, 170)},
        {"large turn about a mostly-y axis", QQuaternion::fromAxisAndAngle(0.1f, 1, 0.3f, 160)},
        {"large turn about a mostly-z axis", QQuaternion::fromAxisAndAngle(0.2f, 0.1f, 1, 175)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMatrix4x4 matrix;
        matrix.rotate(c.rotation);
        const QQuaternion result = MathHelper::matrixToQuaternion(matrix);
        // Checked separately, since the rotation comparison normalises both sides and would hide a
        // wrong length.
        EXPECT_NEAR(1.0f, result.length(), 1e-4f);
        expectSameRotation(c.rotation.conjugated(), result, 1e-4f);
    }
}

TEST(MathHelperRotationsToVectors, QuaternionsTakeZOntoTheVector)
{
    // The first element of each pair is set to (7, 7, 7) and must not affect the result.
    const QVector3D unused(7, 7, 7);
    const std::vector<QVector3D> targets = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0.3f, -2, 0.5f}, {0, 0, 1},
                                            {0, 0, 5}, {0, 0, -1}, {0, 0, -3}, {0, 0, 0}, {1e-9f, 0, 1}};
    std::vector<std::pair<QVector3D, QVector3D>> pairs;
    for (const QVector3D& target : targets)
        pairs.emplace_back(unused, target);
    const std::vector<QQuaternion> rotations = MathHelper::getRotationToVectorsInQuat(pairs);
    ASSERT_EQ(targets.size(), rotations.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "target " << targets[i].x() << " " << targets[i].y() << " " << targets[i].z());
        ASSERT_TRUE(isFinite(rotations[i]));
        // For the zero target, z itself is expected back.
        const QVector3D expected = targets[i].isNull() ? QVector3D(0, 0, 1) : targets[i].normalized();
        expectNear(expected, rotations[i].rotatedVector({0, 0, 1}), 1e-4f);
    }
}

TEST(MathHelperRotationsToVectors, MatricesTakeZOntoTheVectorAndQuaternionsXOntoItsReverse)
{
    const std::vector<QVector3D> targets = {{1, 0, 0}, {0, 1, 0}, QVector3D(1, 1, 1).normalized(),
                                            QVector3D(0.3f, -2, 0.5f).normalized(), {0, 0, 1}, {0, 0, -1}};
    std::vector<std::pair<QVector3D, QVector3D>> pairs;
    for (const QVector3D& target : targets)
        pairs.emplace_back(QVector3D(), target);
    const auto rotations = MathHelper::getRotationsToVectors(pairs);
    ASSERT_EQ(targets.size(), rotations.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(i);
        const QMatrix4x4& matrix = rotations[i].first;
        // The matrix must send +z onto the target itself.
        expectNear(targets[i], matrix.map(QVector3D(0, 0, 1)), 1e-4f);
        // A pure rotation: orthonormal, determinant 1, identity fourth row and column.
        EXPECT_NEAR(1.0f, matrix.determinant(), 1e-4f);
        expectNear(QVector4D(0, 0, 0, 1), matrix.row(3));
        expectNear(QVector4D(0, 0, 0, 1), matrix.column(3));
        // The quaternion must send +x onto the reversed target: for (0, 1, 0), (1, 0, 0) goes to
        // (0, −1, 0).
        expectNear(-targets[i], rotations[i].second.rotatedVector({1, 0, 0}), 1e-4f);
    }
}

TEST(MathHelperUnityConversion, PositionAndRotation)
{
    // Only z changes sign; x, y and w are kept.
    expectNear(QVector4D(1, 2, -3, 4), MathHelper::unityToTavrinPositionConvert({1, 2, 3, 4}));
    const struct {
        float pitch, yaw, roll;
    } cases[] = {{10, 20, 30}, {0, 90, 0}, {-45, 0, 60}, {30, -120, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pitch << " " << c.yaw << " " << c.roll);
        const QQuaternion converted =
            MathHelper::unityToTavrinRotationConvert(QQuaternion::fromEulerAngles(c.pitch, c.yaw, c.roll));
        // The expected rotation keeps pitch and negates yaw and roll, checked over mixed and
        // negative angles.
        expectSameRotation(QQuaternion::fromEulerAngles(c.pitch, -c.yaw, -c.roll), converted, 1e-4f);
    }
}

// ---------------------------------------------------------------------------------------------
// Easing, colour and scalar helpers

TEST(MathHelperEasing, Constants)
{
    const struct {
        const char* name;
        // A plain function pointer, so every easing function must have the signature float(float).
        float (*ease)(float);
        float t;
        float expected;
    } cases[] = {
        {"easeOutExp(0)", MathHelper::easeOutExp, 0.0f, 0.0f},
        {"easeOutExp(1)", MathHelper::easeOutExp, 1.0f, 1.0f - std::pow(2.0f, -10.0f)},
        {"easeInExp(1)", MathHelper::easeInExp, 1.0f, 1.0f},
        {"easeInExp(0)", MathHelper::easeInExp, 0.0f, std::pow(2.0f, -10.0f)},
        {"easeInOutExp(0)", MathHelper::easeInOutExp, 0.0f, std::pow(2.0f, -11.0f)},
        {"easeInOutExp(1)", MathHelper::easeInOutExp, 1.0f, 1.0f - std::pow(2.0f, -11.0f)},
        {"easeInOutExp(0.5)", MathHelper::easeInOutExp, 0.5f, 0.5f},
        {"easeInOutExp(0.25)", MathHelper::easeInOutExp, 0.25f, 0.5f * std::pow(2.0f, -5.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact constants, so the comparison uses EXPECT_FLOAT_EQ, which allows only a few units
        // in the last place.
        EXPECT_FLOAT_EQ(c.expected, c.ease(c.t));
    }
}

TEST(MathHelperScalars, ClipAndComplementaryColor)
{
    EXPECT_EQ(1.0f, MathHelper::clip(3.0f, -1.0f, 1.0f));
    EXPECT_EQ(-1.0f, MathHelper::clip(-3.0f, -1.0f, 1.0f));
    EXPECT_EQ(0.5f, MathHelper::clip(0.5f, -1.0f, 1.0f));
    // Each colour channel becomes 1 − c, so (0.25, 0.5, 1) gives (0.75, 0.5, 0), and alpha is set
    // to 1 rather than keeping 0.1.
    expectNear(QVector4D(0.75f, 0.5f, 0, 1), MathHelper::complementaryColor({0.25f, 0.5f, 1, 0.1f}));
}

// ---------------------------------------------------------------------------------------------
// Random helpers

TEST(MathHelperRandom, IntervalStepsAndGuards)
{
    // Fixed seed for the C library generator, so the draws below repeat between runs.
    std::srand(3);
    for (int draw = 0; draw < 500; ++draw) {
        // Ten steps over [0, 1] allow only multiples of 0.1 from 0 to 0.9; the upper end is never
        // returned.
        const float value = MathHelper::getRandomFromInterval(0.0f, 1.0f, 10);
        const float scaled = value * 10.0f;
        // Scaled by ten, each value must be an integer up to float rounding.
        EXPECT_NEAR(std::round(scaled), scaled, 1e-4f) << value;
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 0.9f + 1e-6f);
    }
    // Zero or negative steps give back the lower bound.
    EXPECT_EQ(2.5f, MathHelper::getRandomFromInterval(2.5f, 4.0f, 0));
    EXPECT_EQ(2.5f, MathHelper::getRandomFromInterval(2.5f, 4.0f, -3));
    for (int draw = 0; draw < 100; ++draw) {
        // The bounds come from the smallest and largest entries, −2 and 7, whatever their order in
        // the list; 7 is excluded.
        const float value = MathHelper::getRandomFromInterval(std::vector<float>{3, -2, 7});
        EXPECT_GE(value, -2.0f);
        EXPECT_LT(value, 7.0f);
    }
    // An empty list gives 0.
    EXPECT_EQ(0.0f, MathHelper::getRandomFromInterval(std::vector<float>{}));
}

TEST(MathHelperRandom, NormalDistributionValue)
{
    // An empty range returns its single value.
    EXPECT_EQ(4.0f, MathHelper::getNormalDistributionValue(4.0f, 4.0f));
    // A fresh default-seeded engine per call: one draw of the distribution, clamped.
    const struct {
        float min, max;
    } cases[] = {{0, 10}, {-3, -1}, {100, 101}, {0, 1e-3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << " " << c.max);
        // 5489 is the default seed of std::mt19937, so this reference engine starts where a
        // default-constructed one does.
        std::mt19937 engine(5489u);
        // Mean at the middle of the range and standard deviation half its width: for [0, 10], mean
        // 5 and deviation 5.
        std::normal_distribution<float> reference(c.min + (c.max - c.min) / 2, (c.max - c.min) / 2);
        const float expected = MathHelper::clip(reference(engine), c.min, c.max);
        const float value = MathHelper::getNormalDistributionValue(c.min, c.max);
        EXPECT_FLOAT_EQ(expected, value);
        // A second call gives the same value, because each call starts again from a fresh engine.
        EXPECT_EQ(value, MathHelper::getNormalDistributionValue(c.min, c.max));
        EXPECT_GE(value, c.min);
        EXPECT_LE(value, c.max);
    }
}

TEST(MathHelperRandom, QrandHelpersRepeatAfterReseedingAndStayInRange)
{
    // Draws 20 of each value, checks its range, and records a sample of components so two runs can
    // be compared.
    auto drawAll = [] {
        std::vector<float> values;
        for (int i = 0; i < 20; ++i) {
            const QVector4D colour = MathHelper::getRandomColor();
            const QVector3D unit = MathHelper::getRandomUnitVector();
            const QQuaternion rotation = MathHelper::getRandomRotation();
            const QVector3D old = MathHelper::getRandomVectorOld(2.0f);
            EXPECT_EQ(1.0f, colour.w());
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_GE(colour[axis], 0.0f);
                EXPECT_LE(colour[axis], 1.0f);
                // Components of the unit vector are never negative, so it lies in the first
                // octant.
                EXPECT_GE(unit[axis], 0.0f);
                EXPECT_LT(std::fabs(old[axis]), 2.0f);
            }
            EXPECT_NEAR(1.0f, unit.length(), 1e-5f);
            EXPECT_NEAR(1.0f, rotation.length(), 1e-5f);
            values.insert(values.end(), {colour.x(), colour.y(), colour.z(), unit.x(), rotation.scalar(), old.x()});
        }
        return values;
    };
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(17);
    const std::vector<float> first = drawAll();
    qsrand(17);
    QT_WARNING_POP
    const std::vector<float> second = drawAll();
    EXPECT_EQ(first, second);
}

TEST(MathHelperRandom, RandomVectorStaysInScaledCube)
{
    for (int draw = 0; draw < 200; ++draw) {
        // Components must stay in [−3, 3): the lower bound is included, the upper one is not.
        const QVector3D vector = MathHelper::getRandomVector(3.0f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(vector[axis], -3.0f);
            EXPECT_LT(vector[axis], 3.0f);
        }
    }
}

// Run only as a child process by RandomSequences: prints the first draws of a fresh process.
TEST(MathHelperRandomChild, DISABLED_PrintFirstDraws)
{
    // Four lines of seven values each: a vector, a colour and an interval draw.
    for (int i = 0; i < 4; ++i) {
        const QVector3D vector = MathHelper::getRandomVector(1.0f);
        const QVector4D colour = MathHelper::getRandomColor();
        const float interval = MathHelper::getRandomFromInterval(0.0f, 1.0f, 1000);
        // %.9g prints enough significant digits to read a float back exactly, so parsed values can
        // be compared as floats.
        std::printf("DRAW %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", vector.x(), vector.y(), vector.z(), colour.x(),
                    colour.y(), colour.z(), interval);
    }
}

namespace {

QStringList firstDrawsOfAFreshProcess()
{
    // The child is this same test executable, started fresh so its generators hold their initial
    // state.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    // DISABLED_ tests run only with --gtest_also_run_disabled_tests, and the filter limits the
    // child to that one test.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=MathHelperRandomChild.DISABLED_PrintFirstDraws"});
    // After 30 seconds without finishing, an empty list comes back, which fails the size assertion
    // in the caller.
    if (!child.waitForFinished(30000))
        return {};
    QStringList draws;
    // Only lines starting with "DRAW " are kept, which drops the test framework's own output.
    for (const QString& line : QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n'))
        if (line.startsWith("DRAW "))
            draws << line;
    return draws;
}

} // namespace

TEST(MathHelperRandom, RandomSequencesRepeatAcrossRuns)
{
    // Two separate processes: identical output shows the sequences depend only on initial
    // generator state, not on earlier calls in this process.
    const QStringList firstRun = firstDrawsOfAFreshProcess();
    const QStringList secondRun = firstDrawsOfAFreshProcess();
    // Asserted so that the field indexing below never runs on a missing line.
    ASSERT_EQ(4, firstRun.size());
    EXPECT_EQ(firstRun, secondRun);

    // The vectors come from a default-seeded MT19937 shared by every call.
    std::mt19937 engine;
    // Matches a vector of scale 1 with every component in [−1, 1).
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const QString& line : firstRun) {
        // Field 0 is the "DRAW" tag and fields 1 to 3 are the vector; only the vector is checked
        // against the reference, while colours and intervals are checked only for repeating.
        const QStringList fields = line.split(' ');
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(unit(engine), fields[1 + axis].toFloat()) << line.toStdString();
    }
}
