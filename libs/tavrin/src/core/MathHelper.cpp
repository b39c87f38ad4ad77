/*
 * Geometry and numeric helpers: closest points and distances on planes, segments and triangles,
 * projection to screen coordinates, ray and frustum tests, averages and bounds over point lists,
 * polyline and spline sampling, building and converting rotations, easing curves and random
 * values. Apart from the random ones, each function depends only on its arguments. Most random
 * helpers draw from RandomDraws, getRandomVector advances one shared engine, and
 * getNormalDistributionValue seeds a fresh engine on every call. computeBoundingSphere and
 * leastSquares leave their pointed-to outputs unchanged when they get too few points.
 */
#include "core/MathHelper.h"

// Sections:
//   - random sources
//   - closest points, distances, planes, rays and frusta
//   - sets of points and lists of numbers
//   - interpolation and curves
//   - rotations and frames
//   - easing, colour and scalar helpers
//   - random helpers

#include "core/RandomDraws.h"
#include "core/SmallestEnclosingBall.h"

#include <QDebug>
#include <QVector2D>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

// Starting value for the min and max searches: any finite value replaces it, so an empty input
// returns the sentinel itself.
constexpr float largestFloat = FLT_MAX;
// Converts an acos result in radians to the degrees that QQuaternion::fromAxisAndAngle takes.
constexpr float radiansToDegrees = 57.29578f;
// The direction that isAlongZ and the rotation builders measure against.
const QVector3D zAxis(0.0f, 0.0f, 1.0f);

// ---------------------------------------------------------------------------------------------
// Random sources. The C-style draws come from RandomDraws at 0..32767, so the divisions by 32767
// below behave the same everywhere; the engine is default-seeded once.

std::mt19937& sharedEngine()
{
    // A function-local static built on first use with the default seed, so each run of the program
    // draws the same sequence.
    static std::mt19937 engine;
    return engine;
}

float clampUnit(float value)
{
    // Clamps into 0..1. A NaN, which a degenerate triangle produces by dividing by a zero edge
    // length, comes out as 0 because both comparisons fail against it.
    return std::max(0.0f, std::min(value, 1.0f));
}

// The rotation taking +Z onto the direction of v; a v along -Z turns half a turn about +X, a v
// along +Z (or of zero length) gives the identity, where the cross product has no direction.
bool isAlongZ(const QVector3D& v)
{
    // A zero-length v normalises to the null vector, whose cross product with Z is zero, so it
    // counts as along Z.
    const QVector3D unit = v.normalized();
    // The bound on the squared cross length accepts only directions within about 1e-6 radians of
    // the axis.
    return QVector3D::crossProduct(zAxis, unit).lengthSquared() < 1e-12f;
}

QQuaternion rotationFromZAlongZ(const QVector3D& v)
{
    // Only the sign of z decides, because x and y are already negligible here.
    if (v.z() < 0.0f)
        return QQuaternion::fromAxisAndAngle(QVector3D(1.0f, 0.0f, 0.0f), 180.0f);
    return QQuaternion();
}

// Builds I + sin(theta)·K + (1 − cos(theta))·K², where K is the cross-product matrix of k. The
// result is a rotation only for a unit-length k. Only the upper 3×3 block is written; the rest
// stays identity.
QMatrix4x4 rodriguesRotation(const QVector3D& k, float theta)
{
    const float crossMatrix[3][3] = {{0.0f, -k.z(), k.y()}, {k.z(), 0.0f, -k.x()}, {-k.y(), k.x(), 0.0f}};
    QMatrix4x4 rotation;
    const float sine = std::sin(theta);
    const float versine = 1.0f - std::cos(theta);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float squared = 0.0f;
            // Entry (r, c) of K², computed inline.
            for (int i = 0; i < 3; ++i)
                squared += crossMatrix[r][i] * crossMatrix[i][c];
            rotation(r, c) = (r == c ? 1.0f : 0.0f) + sine * crossMatrix[r][c] + versine * squared;
        }
    }
    return rotation;
}

// Returns the point at fraction t of the total length and, as the second value, start − end of the
// segment that point lies on, which points back along the polyline. lengths[i] is taken as the
// length from points[i] to points[i+1], and only as many segments as both lists cover are walked.
template <typename Points>
std::pair<QVector3D, QVector3D> interpolatePolyline(float t, const Points& points, const std::vector<float>& lengths,
                                                    float total)
{
    // Only t above 1 is rejected. A negative t gives a negative target, which stops on the first
    // segment and extrapolates before its start.
    if (t > 1.0f)
        throw std::invalid_argument("atT parameter must be in <0,1>");
    const int segmentCount = std::min(int(lengths.size()), int(points.size()) - 1);
    // With fewer than two points, or no lengths, there is no segment: the single point or the
    // origin comes back with a zero direction.
    if (segmentCount < 1) {
        if (points.empty())
            return {QVector3D(), QVector3D()};
        return {points[0], QVector3D()};
    }
    // Example: points (0,0,0), (1,0,0) and (3,0,0), lengths {1, 2}, total 3 and t 0.5 give target
    // 1.5. That passes the first segment (1.5 > 1), so segment 1 with f = 0.5 / 2 = 0.25 yields
    // the point (1.5,0,0) and the direction (−2,0,0).
    const float target = t * total;
    float accumulated = 0.0f;
    int segment = 0;
    // Rounding can make target exceed the sum of the lengths: stop on the last segment.
    while (segment < segmentCount - 1 && target > accumulated + lengths[size_t(segment)]) {
        accumulated += lengths[size_t(segment)];
        ++segment;
    }
    const float length = lengths[size_t(segment)];
    // A zero-length segment returns its start instead of dividing by zero.
    const float f = length == 0.0f ? 0.0f : (target - accumulated) / length;
    const QVector3D& start = points[segment];
    const QVector3D& end = points[segment + 1];
    return {start * (1.0f - f) + end * f, start - end};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Closest points, distances, planes, rays and frusta

float MathHelper::distanceToPlane(QVector3D p, QVector3D q, QVector3D n)
{
    // Signed: positive on the side that n points to. It is a true distance only for a unit n;
    // otherwise it is scaled by the length of n.
    return QVector3D::dotProduct(n, p - q);
}

QVector3D MathHelper::closestPointOnPlane(QVector3D p, QVector3D q, QVector3D n)
{
    // Normalising first makes the offset a true distance, so n may have any non-zero length.
    const QVector3D unitNormal = n.normalized();
    return p - unitNormal * distanceToPlane(p, q, unitNormal);
}

QVector4D MathHelper::makePlaneEquation(QVector3D n, QVector3D p)
{
    // Plane (a, b, c, d) with a·x + b·y + c·z + d = 0 for every point on it; p itself gives 0.
    return QVector4D(n, -QVector3D::dotProduct(n, p));
}

QVector3D MathHelper::closestPointOnTriangle(QVector3D p, QVector3D a, QVector3D b, QVector3D c)
{
    float s;
    float t;
    // The s and t outputs of the full overload are dropped here.
    return closestPointOnTriangle(p, a, b, c, s, t);
}

// Region tests on the unnormalised barycentric coordinates (s, t) of p's projection.
QVector3D MathHelper::closestPointOnTriangle(QVector3D p, QVector3D a, QVector3D b, QVector3D c, float& s, float& t)
{
    const QVector3D e0 = b - a;
    const QVector3D e1 = c - a;
    const QVector3D g = a - p;
    const float A = QVector3D::dotProduct(e0, e0);
    const float B = QVector3D::dotProduct(e0, e1);
    const float C = QVector3D::dotProduct(e1, e1);
    const float D = QVector3D::dotProduct(e0, g);
    const float E = QVector3D::dotProduct(e1, g);
    // det = |e0 × e1|², which is zero only for a degenerate triangle. s and t are the projection's
    // coordinates along e0 and e1 multiplied by det, so the region tests compare against det
    // instead of 1, and the code divides by det only when p projects inside.
    const float det = A * C - B * B;
    s = B * E - C * D;
    t = B * D - A * E;

    // The projection lies on a's side of edge b–c; the branches choose vertex a, edge a–c or edge
    // a–b.
    if (s + t < det) {
        if (s < 0.0f) {
            if (t < 0.0f && D < 0.0f) {
                // -D / A is the parameter of p's projection onto edge a–b; clamping stops it at a
                // or b.
                s = clampUnit(-D / A);
                t = 0.0f;
            } else {
                s = 0.0f;
                // -E / C is the parameter of p's projection along edge a–c, clamped in the same
                // way.
                t = clampUnit(-E / C);
            }
        } else if (t < 0.0f) {
            s = clampUnit(-D / A);
            t = 0.0f;
        } else {
            // Inside the triangle: undo the det scaling.
            const float inverseDet = 1.0f / det;
            s *= inverseDet;
            t *= inverseDet;
        }
    } else {
        // The projection lies past edge b–c: the closest point is on that edge, or on a–c or a–b
        // when s or t is also negative.
        if (s < 0.0f) {
            const float T0 = B + D;
            const float T1 = C + E;
            if (T1 > T0) {
                // A − 2B + C = |b − c|², so this is the parameter along edge b–c measured from c
                // toward b; t = 1 − s keeps the point on that edge.
                s = clampUnit((T1 - T0) / (A - 2.0f * B + C));
                t = 1.0f - s;
            } else {
                s = 0.0f;
                t = clampUnit(-E / C);
            }
        } else if (t < 0.0f) {
            if (A + D > B + E) {
                s = clampUnit((C + E - B - D) / (A - 2.0f * B + C));
                t = 1.0f - s;
            } else {
                s = clampUnit(-D / A);
                t = 0.0f;
            }
        } else {
            s = clampUnit((C + E - B - D) / (A - 2.0f * B + C));
            t = 1.0f - s;
        }
    }
    // Example: a (0,0,0), b (1,0,0), c (0,1,0) and p (2,2,5) give det 1 and s = t = 2, so s + t ≥
    // det with both positive. The last branch then gives s = (1 − 2 + 2) / 2 = 0.5 and t = 0.5,
    // the point (0.5,0.5,0).
    return a + s * e0 + t * e1;
}

float MathHelper::distanceToLineSegment(QVector3D p, QVector3D a, QVector3D b)
{
    const QVector3D v = b - a;
    const QVector3D w = p - a;
    // The projection falls before a, or a == b, where v is zero and the dot product is 0: return
    // the distance to a.
    if (QVector3D::dotProduct(w, v) <= 0.0f)
        return (p - a).length();
    // The projection falls beyond b: return the distance to b.
    if (QVector3D::dotProduct(p - b, v) >= 0.0f)
        return (p - b).length();
    // Between the ends: |v × w| is the parallelogram's area, and dividing by the base |v| gives
    // the height.
    return QVector3D::crossProduct(v, w).length() / v.length();
}

float MathHelper::computePositionOnLineSegment(QVector3D p, QVector3D a, QVector3D b)
{
    // A zero-length segment has no direction; 0 stands for its only point.
    if (a.x() == b.x() && a.y() == b.y() && a.z() == b.z())
        return 0.0f;
    const QVector3D direction = (b - a).normalized();
    // The parameter along a→b, not clamped: 0 at a and 1 at b. Example: a (0,0,0), b (2,0,0) and p
    // (3,1,0) give 3 / 2 = 1.5.
    return QVector3D::dotProduct(p - a, direction) / QVector3D::dotProduct(b - a, direction);
}

float MathHelper::distance(QVector4D a, QVector4D b)
{
    // The w component of both points is ignored.
    return (a.toVector3D() - b.toVector3D()).length();
}

float MathHelper::mod(QVector3D v)
{
    return std::sqrt(QVector3D::dotProduct(v, v));
}

QVector3D MathHelper::reprojectWorldPos(QMatrix4x4 A, QMatrix4x4 B, QVector4D v)
{
    // Forcing w to 1 treats v as a point, whatever w the caller passed.
    v.setW(1.0f);
    // A is applied first, then B.
    const QVector4D clip = (B * A) * v;
    // After the perspective divide, x and y move from −1..1 to 0..1 (−1 → 0, 0 → 0.5, 1 → 1); z
    // stays in −1..1 without remapping.
    return QVector3D(clip.x() / clip.w() / 2.0f + 0.5f, clip.y() / clip.w() / 2.0f + 0.5f, clip.z() / clip.w());
}

float MathHelper::getScreenSpaceDistance(QVector3D p1, QVector3D p2, QMatrix4x4 A, QMatrix4x4 B)
{
    const QVector3D first = reprojectWorldPos(A, B, QVector4D(p1, 1.0f));
    const QVector3D second = reprojectWorldPos(A, B, QVector4D(p2, 1.0f));
    // Only x and y count, so depth makes no difference. The result is in 0..1 screen units, where
    // 0.5 is half the screen.
    return (first.toVector2D() - second.toVector2D()).length();
}

// Möller-Trumbore without tolerance.
bool MathHelper::rayTriangleIntersection(QVector3D origin, QVector3D direction, QVector3D a, QVector3D b,
                                         QVector3D c, QVector3D& hit)
{
    const QVector3D e1 = b - a;
    const QVector3D e2 = c - a;
    const QVector3D h = QVector3D::crossProduct(direction, e2);
    const float det = QVector3D::dotProduct(e1, h);
    // The ray is parallel to the triangle's plane, or the triangle is degenerate; only an exact
    // zero is caught.
    if (det == 0.0f)
        return false;
    const float f = 1.0f / det;
    const QVector3D s = origin - a;
    const float u = f * QVector3D::dotProduct(s, h);
    // u and v are the barycentric weights of b and c. The boundary values 0 and 1 count as hits,
    // so a ray through an edge or a vertex hits.
    if (u < 0.0f || u > 1.0f)
        return false;
    const QVector3D q = QVector3D::crossProduct(s, e1);
    const float v = f * QVector3D::dotProduct(direction, q);
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // t is measured in units of direction's length. hit is written even when t < 0 (a triangle
    // behind the origin) and false is returned; after the earlier rejections hit is left
    // untouched.
    const float t = f * QVector3D::dotProduct(e2, q);
    hit = origin + direction * t;
    return t >= 0.0f;
}

// Left, right, bottom, top, near and far planes of a view-projection matrix, normals inwards.
void MathHelper::frustumPlanesAsFloat(QVector4D* planes, QMatrix4x4 M)
{
    // The caller's array must hold six planes. Each plane is row 3 plus or minus one of rows 0..2
    // and is not normalised, so plane·(x, y, z, 1) is non-negative inside but is not a distance.
    const QVector4D fourthRow = M.row(3);
    for (int axis = 0; axis < 3; ++axis) {
        planes[2 * axis] = fourthRow + M.row(axis);
        planes[2 * axis + 1] = fourthRow - M.row(axis);
    }
}

// ---------------------------------------------------------------------------------------------
// Sets of points and lists of numbers

QVector4D MathHelper::computeAverage(const std::vector<QVector4D>& points, int start, int count)
{
    // A negative start compares as a huge unsigned index: it selects nothing.
    if (start < 0 || size_t(start) >= points.size())
        return QVector4D();
    // start + count is summed in 64 bits, so a large count cannot overflow, and the end is cut to
    // the vector size. Example: 5 points, start 3 and count 10 give end 5 and the mean of two
    // points.
    const int64_t end = std::min<int64_t>(int64_t(points.size()), int64_t(start) + count);
    // A zero or negative count selects nothing.
    if (end <= start)
        return QVector4D();
    QVector4D sum;
    for (int64_t i = start; i < end; ++i)
        sum += points[size_t(i)];
    // All four components are averaged, w included.
    return sum / float(end - start);
}

QVector3D MathHelper::computeBoundingBox(const std::vector<QVector4D>& points, QVector3D& min, QVector3D& max,
                                         int start, int count)
{
    // A start of −1 reads from the first point, and a count of −1 reads to the end.
    const int64_t first = start == -1 ? 0 : start;
    const int64_t size = int64_t(points.size());
    const int64_t end = count == -1 ? size : std::min<int64_t>(size, first + count);
    // The first point read replaces both sentinels; an empty range leaves them as they are.
    min = QVector3D(largestFloat, largestFloat, largestFloat);
    max = QVector3D(-largestFloat, -largestFloat, -largestFloat);
    for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i) {
        const QVector4D& point = points[size_t(i)];
        for (int axis = 0; axis < 3; ++axis) {
            min[axis] = std::min(min[axis], point[axis]);
            max[axis] = std::max(max[axis], point[axis]);
        }
    }
    // Half the extent on each axis: points spanning x from 2 to 6 give 2. The centre is (min +
    // max) / 2, taken from the outputs.
    return (max - min) / 2.0f;
}

void MathHelper::computeBoundingSphere(const std::vector<QVector3D>& points, QVector3D* centre, float* radius)
{
    // With no points, centre and radius are left unchanged.
    if (points.empty())
        return;
    const SmallestEnclosingBall ball(points);
    *centre = ball.centre();
    *radius = float(std::sqrt(ball.squaredRadius()));
}

void MathHelper::leastSquares(const QVector<QVector3D>& points, QVector3D* centroid, QVector3D* direction)
{
    // Fewer than two points leave both outputs unchanged.
    if (points.size() < 2)
        return;
    QVector3D mean;
    for (const QVector3D& point : points)
        mean += point;
    mean /= float(points.size());
    QVector3D sums;
    for (const QVector3D& point : points) {
        const QVector3D d = point - mean;
        // Accumulates only x·x, x·y and x·z of each offset from the mean, the first row of the
        // scatter sums. When all points share one x these sums are zero and the direction comes
        // out null.
        sums += QVector3D(d.x() * d.x(), d.x() * d.y(), d.x() * d.z());
    }
    *centroid = mean;
    *direction = sums.normalized();
}

void MathHelper::findMinMax(const std::vector<float>& values, float& min, float& max)
{
    // Empty input leaves min at the largest float and max at its negative. A NaN value never
    // replaces either, because std::min and std::max keep their first argument when the comparison
    // fails.
    min = largestFloat;
    max = -largestFloat;
    for (float value : values) {
        min = std::min(min, value);
        max = std::max(max, value);
    }
}

float MathHelper::min(const std::vector<float>& values)
{
    // Empty input returns the largest float; NaN entries are skipped, as in findMinMax.
    float smallest = largestFloat;
    for (float value : values)
        smallest = std::min(smallest, value);
    return smallest;
}

float MathHelper::max(const std::vector<float>& values)
{
    // Empty input returns the negative largest float; NaN entries are skipped.
    float largest = -largestFloat;
    for (float value : values)
        largest = std::max(largest, value);
    return largest;
}

// ---------------------------------------------------------------------------------------------
// Interpolation and curves

QVector3D MathHelper::lerp(QVector3D a, QVector3D b, float t)
{
    // t is not clamped: 1.5 extrapolates half a step past b.
    return a * (1.0f - t) + b * t;
}

float MathHelper::lerp(float a, float b, float t)
{
    return a * (1.0f - t) + b * t;
}

QVector4D MathHelper::linearInterpolation(QVector4D a, QVector4D b, float t)
{
    // Only x, y and z are blended; w is taken from a.
    return QVector4D(lerp(a.toVector3D(), b.toVector3D(), t), a.w());
}

QQuaternion MathHelper::linearInterpolation(QQuaternion a, QQuaternion b, float t)
{
    // A straight blend of unit quaternions is shorter than 1 between the ends, so it is
    // normalised. a and b are blended with the signs they have.
    return QQuaternion(a.toVector4D() * (1.0f - t) + b.toVector4D() * t).normalized();
}

std::pair<QVector3D, QVector3D> MathHelper::linearInterpolation(float t, const QList<QVector3D>& points,
                                                                const std::vector<float>& lengths, float total)
{
    return interpolatePolyline(t, points, lengths, total);
}

std::pair<QVector3D, QVector3D> MathHelper::linearInterpolation(float t, const std::vector<QVector3D>& points,
                                                                const std::vector<float>& lengths, float total)
{
    return interpolatePolyline(t, points, lengths, total);
}

QVector3D MathHelper::cubicInterpolate(QVector3D y0, QVector3D y1, QVector3D y2, QVector3D y3, float mu)
{
    // These coefficients give a cubic that passes through y1 at mu 0 and y2 at mu 1: at mu = 1, a0
    // + a1 + a2 + a3 reduces to y2. y0 and y3 only shape the slopes, and mu outside 0..1
    // extrapolates.
    const QVector3D a0 = y3 - y2 - y0 + y1;
    const QVector3D a1 = y0 - y1 - a0;
    const QVector3D a2 = y2 - y0;
    const QVector3D a3 = y1;
    const float mu2 = mu * mu;
    return a0 * mu * mu2 + a1 * mu2 + a2 * mu + a3;
}

std::vector<QVector3D> MathHelper::deCastelJau(QVector3D start, QVector3D end, QVector3D control, int n)
{
    std::vector<QVector3D> curve;
    if (n <= 0)
        return curve;
    curve.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // A single point is the start of the curve.
        const float u = n == 1 ? 0.0f : float(i) / float(n - 1);
        // Two rounds of lerp give the quadratic Bezier point. Example: n = 3 gives u = 0, 0.5 and
        // 1, and the middle point is 0.25·start + 0.5·control + 0.25·end.
        curve.push_back(lerp(lerp(start, control, u), lerp(control, end, u), u));
    }
    return curve;
}

std::vector<QVector4D> MathHelper::resampleControlPoints(const std::vector<QVector4D>& points, float spacing)
{
    std::vector<QVector4D> resampled;
    const size_t n = points.size();
    if (n < 2) {
        qWarning() << "MathHelper::resampleControlPoints: needs at least two control points, got" << n;
        return resampled;
    }
    std::vector<QVector4D> extended;
    extended.reserve(n + 2);
    // A phantom point half a step before the first control point, and one after the last, gives
    // each end span a neighbour for cubicInterpolate.
    extended.push_back(points[0] + (points[0] - points[1]) / 2.0f);
    extended.insert(extended.end(), points.begin(), points.end());
    extended.push_back(points[n - 1] + (points[n - 1] - points[n - 2]) / 2.0f);

    // The output starts with the phantom point and then the first control point, which is also the
    // first reference for spacing.
    resampled.push_back(extended[0]);
    resampled.push_back(extended[1]);
    QVector4D last = extended[1];
    // i indexes extended: span i runs from extended[i] to extended[i + 1], with their neighbours,
    // for i = 1 .. n − 1, which covers every original span.
    size_t i = 1;
    float u = 0.0f;
    while (i + 2 < n + 2) {
        const QVector3D p0 = extended[i - 1].toVector3D();
        const QVector3D p1 = extended[i].toVector3D();
        const QVector3D p2 = extended[i + 1].toVector3D();
        const QVector3D p3 = extended[i + 2].toVector3D();
        bool emitted = false;
        // u is not reset after an emission, so the search resumes where the last point was found;
        // the first check there sees the point just emitted at distance 0 and moves on. Distances
        // use four components and emitted points have w 0, so the first comparison also counts the
        // first control point's w.
        for (; u <= 1.0f; u += 0.01f) {
            const QVector3D c = cubicInterpolate(p0, p1, p2, p3, u);
            if ((last - QVector4D(c, 0.0f)).length() > spacing) {
                last = QVector4D(c, 0.0f);
                resampled.push_back(last);
                emitted = true;
                break;
            }
        }
        // This span has no further point beyond spacing, so the next span starts at u = 0. The
        // last control point is not appended on its own.
        if (!emitted) {
            u = 0.0f;
            ++i;
        }
    }
    return resampled;
}

std::vector<QVector4D> MathHelper::getSmoothNormals(const std::vector<QVector4D>& points)
{
    std::vector<QVector4D> normals;
    const size_t n = points.size();
    if (n < 3) {
        qWarning() << "MathHelper::getSmoothNormals: needs at least three points, got" << n;
        return normals;
    }
    normals.reserve(n);
    const QVector3D p0 = points[0].toVector3D();
    const QVector3D p1 = points[1].toVector3D();
    const QVector3D p2 = points[2].toVector3D();
    // The first normal is the normal of the plane through the first three points. If those points
    // are collinear it is null, and since every later normal comes from the one before, all the
    // others are null too.
    normals.push_back(QVector4D(QVector3D::crossProduct(p0 - p1, p2 - p1).normalized(), 0.0f));
    for (size_t i = 1; i + 1 < n; ++i) {
        // Central difference: the tangent at i points from the point before to the point after.
        const QVector3D tangent = (points[i + 1] - points[i - 1]).toVector3D().normalized();
        const QVector3D previous = normals.back().toVector3D();
        const QVector3D binormal = QVector3D::crossProduct(tangent, previous).normalized();
        // −t × (t × previous) = previous − t(t·previous): the previous normal with its tangent
        // part removed, then renormalised, so each normal stays as close as it can to the one
        // before.
        normals.push_back(QVector4D(-QVector3D::crossProduct(tangent, binormal).normalized(), 0.0f));
    }
    // The last point reuses the normal before it, giving n normals for n points.
    normals.push_back(normals.back());
    return normals;
}

// ---------------------------------------------------------------------------------------------
// Rotations and frames

// Reads the matrix row for column: for a rotation R it yields the quaternion of R's inverse.
QQuaternion MathHelper::matrixToQuaternion(QMatrix4x4 m)
{
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    float w;
    float x;
    float y;
    float z;
    // The branch picks the largest of the trace and the three diagonal entries, so the square root
    // is taken of the largest available quantity and dividing by it stays well conditioned.
    if (trace > 0.0f) {
        const float S = 0.5f / std::sqrt(trace + 1.0f);
        w = 0.25f / S;
        x = (m(1, 2) - m(2, 1)) * S;
        y = (m(2, 0) - m(0, 2)) * S;
        z = (m(0, 1) - m(1, 0)) * S;
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const float S = 2.0f * std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2));
        w = (m(1, 2) - m(2, 1)) / S;
        x = 0.25f * S;
        y = (m(1, 0) + m(0, 1)) / S;
        z = (m(2, 0) + m(0, 2)) / S;
    } else if (m(1, 1) > m(2, 2)) {
        const float S = 2.0f * std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2));
        w = (m(2, 0) - m(0, 2)) / S;
        x = (m(1, 0) + m(0, 1)) / S;
        y = 0.25f * S;
        z = (m(2, 1) + m(1, 2)) / S;
    } else {
        const float S = 2.0f * std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1));
        w = (m(0, 1) - m(1, 0)) / S;
        x = (m(2, 0) + m(0, 2)) / S;
        y = (m(2, 1) + m(1, 2)) / S;
        z = 0.25f * S;
    }
    // QQuaternion takes the scalar part first.
    return QQuaternion(w, x, y, z);
}

std::vector<QQuaternion> MathHelper::getRotationToVectorsInQuat(
    const std::vector<std::pair<QVector3D, QVector3D>>& vectors)
{
    std::vector<QQuaternion> rotations;
    rotations.reserve(vectors.size());
    for (const auto& pair : vectors) {
        // Only the second vector of each pair is used. It is normalised, so its length does not
        // matter.
        const QVector3D v = pair.second.normalized();
        // Along +Z, or of zero length, gives the identity; along −Z gives half a turn about X.
        if (isAlongZ(v)) {
            rotations.push_back(rotationFromZAlongZ(v));
            continue;
        }
        const QVector3D axis = QVector3D::crossProduct(zAxis, v).normalized();
        // The clip keeps acos defined when rounding puts the dot product just outside −1..1. The
        // angle goes to fromAxisAndAngle in degrees.
        const float angle = std::acos(clip(QVector3D::dotProduct(zAxis, v), -1.0f, 1.0f)) * radiansToDegrees;
        rotations.push_back(QQuaternion::fromAxisAndAngle(axis, angle));
    }
    return rotations;
}

std::vector<std::pair<QMatrix4x4, QQuaternion>> MathHelper::getRotationsToVectors(
    const std::vector<std::pair<QVector3D, QVector3D>>& vectors)
{
    std::vector<std::pair<QMatrix4x4, QQuaternion>> rotations;
    rotations.reserve(vectors.size());
    for (const auto& pair : vectors) {
        // Here too, the first vector of each pair is ignored.
        const QVector3D v = pair.second;
        QMatrix4x4 matrix;
        if (isAlongZ(v)) {
            matrix = QMatrix4x4(rotationFromZAlongZ(v).toRotationMatrix());
        } else {
            const QVector3D k = QVector3D::crossProduct(zAxis, v).normalized();
            // v is used as given; the clamp keeps acos defined for a v slightly longer than 1.
            const float theta = std::acos(clip(QVector3D::dotProduct(zAxis, v), -1.0f, 1.0f));
            // The angle stays in radians, which rodriguesRotation takes directly.
            matrix = rodriguesRotation(k, theta);
        }
        // Computed independently of the matrix: this is the rotation taking +X onto −v, not +Z
        // onto v.
        const QQuaternion q = QQuaternion::rotationTo(QVector3D(1.0f, 0.0f, 0.0f), -v);
        rotations.emplace_back(matrix, q);
    }
    return rotations;
}

QVector4D MathHelper::unityToTavrinPositionConvert(QVector4D position)
{
    // Negates z; x, y and w pass through unchanged.
    return QVector4D(position.x(), position.y(), -position.z(), position.w());
}

QQuaternion MathHelper::unityToTavrinRotationConvert(QQuaternion q)
{
    float pitch;
    float yaw;
    float roll;
    // Qt reads the angles in degrees: pitch about X, yaw about Y and roll about Z.
    q.getEulerAngles(&pitch, &yaw, &roll);
    // Rebuilt as yaw about Y, then pitch about X, then roll about Z, the order
    // QQuaternion::fromEulerAngles composes, with yaw and roll negated and pitch kept.
    return QQuaternion::fromAxisAndAngle(QVector3D(0.0f, 1.0f, 0.0f), -yaw)
        * QQuaternion::fromAxisAndAngle(QVector3D(1.0f, 0.0f, 0.0f), pitch)
        * QQuaternion::fromAxisAndAngle(QVector3D(0.0f, 0.0f, 1.0f), -roll);
}

// ---------------------------------------------------------------------------------------------
// Easing, colour and scalar helpers

float MathHelper::clip(float n, float lower, float upper)
{
    // If lower exceeds upper the result is lower; a NaN n also gives lower.
    return std::max(lower, std::min(n, upper));
}

float MathHelper::easeInExp(float t)
{
    // Exactly 1 at t = 1, but 2^−10 (about 0.001) at t = 0, not 0.
    return std::pow(2.0f, 10.0f * (t - 1.0f));
}

float MathHelper::easeOutExp(float t)
{
    // Exactly 0 at t = 0, and 1 − 2^−10 at t = 1.
    return 1.0f - std::pow(2.0f, -10.0f * t);
}

float MathHelper::easeInOutExp(float t)
{
    // The two halves meet at t = 0.5, where both give 0.5; the ends come out at about 0.0005 and
    // 0.9995.
    const float u = 2.0f * t;
    if (u < 1.0f)
        return 0.5f * std::pow(2.0f, 10.0f * (u - 1.0f));
    return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f)));
}

QVector4D MathHelper::complementaryColor(QVector4D c)
{
    // Each colour channel is subtracted from 1, and alpha is always 1 whatever c holds.
    return QVector4D(1.0f - c.x(), 1.0f - c.y(), 1.0f - c.z(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Random helpers

QVector4D MathHelper::getRandomColor()
{
    // Each channel is a draw divided by 32767, so it falls in 0..1 inclusive.
    const float x = float(RandomDraws::qrandUpTo32767()) / 32767.0f;
    const float y = float(RandomDraws::qrandUpTo32767()) / 32767.0f;
    const float z = float(RandomDraws::qrandUpTo32767()) / 32767.0f;
    return QVector4D(x, y, z, 1.0f);
}

QVector3D MathHelper::getRandomUnitVector()
{
    // All three components are in 0..1, so the direction always lies in the positive octant; three
    // zero draws give the null vector.
    const float x = float(RandomDraws::qrandUpTo32767()) / 32767.0f;
    const float y = float(RandomDraws::qrandUpTo32767()) / 32767.0f;
    const float z = float(RandomDraws::qrandUpTo32767()) / 32767.0f;
    return QVector3D(x, y, z).normalized();
}

QQuaternion MathHelper::getRandomRotation()
{
    const QVector3D axis = getRandomUnitVector();
    // Whole degrees from 0 to 359. The 32768 possible draws do not divide evenly by 360, so 0..7
    // come up once more often than the other values.
    const float angle = float(RandomDraws::qrandUpTo32767() % 360);
    return QQuaternion::fromAxisAndAngle(axis, angle);
}

QVector3D MathHelper::getRandomVector(float scale)
{
    // Each component is uniform in −1..1 and then scaled; every call advances the shared engine by
    // three draws.
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::mt19937& engine = sharedEngine();
    const float x = distribution(engine);
    const float y = distribution(engine);
    const float z = distribution(engine);
    return scale * QVector3D(x, y, z);
}

QVector3D MathHelper::getRandomVectorOld(float scale)
{
    QVector3D vector;
    for (int axis = 0; axis < 3; ++axis) {
        const int draw = RandomDraws::qrandUpTo32767();
        // The magnitude comes from the draw's last four decimal digits and the sign from its
        // parity: a draw of 12345 gives 0.2345·scale, negated because it is odd.
        const float magnitude = scale * float(draw % 10000) / 10000.0f;
        vector[axis] = draw % 2 == 1 ? -magnitude : magnitude;
    }
    return vector;
}

float MathHelper::getRandomFromInterval(float min, float max, int steps)
{
    // With no steps, the lower end is returned.
    if (steps <= 0)
        return min;
    // k runs from 0 to steps − 1 (for steps up to 32768), so the result min + (max − min)·k /
    // steps never reaches max. Example: min 2, max 4 and steps 4 give one of 2, 2.5, 3 or 3.5.
    return min + (max - min) * (float(RandomDraws::randUpTo32767() % steps) / float(steps));
}

float MathHelper::getRandomFromInterval(const std::vector<float>& values)
{
    // Empty input returns 0.
    if (values.empty())
        return 0.0f;
    float smallest;
    float largest;
    findMinMax(values, smallest, largest);
    // Draws between the smallest and largest value in 10000 steps, not from the values themselves.
    return getRandomFromInterval(smallest, largest, 10000);
}

// A fresh engine per call: equal arguments always give the same value. The draw is scaled by hand
// (mean + deviation * standard draw, as the distribution itself does) so that max < min stays defined.
float MathHelper::getNormalDistributionValue(float min, float max)
{
    // Near-equal bounds return min without drawing.
    if (std::fabs(max - min) < FLT_EPSILON)
        return min;
    std::mt19937 engine;
    std::normal_distribution<float> standard(0.0f, 1.0f);
    // The mean is the midpoint and the deviation is half the range, and the result is clipped to
    // the range. Example: min 0 and max 10 give mean 5 and deviation 5, so a standard draw of 1.2
    // gives 11, clipped to 10.
    const float value = standard(engine) * ((max - min) / 2.0f) + (min + (max - min) / 2.0f);
    return clip(value, std::min(min, max), std::max(min, max));
}
