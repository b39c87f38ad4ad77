// The exact smallest enclosing ball behind MathHelper::computeBoundingSphere, checked against a
// brute-force minimal ball: every ball through 1 to 4 of the points (solved here with closed
// formulas, independently of the library's solver), the smallest that holds all points.

#include "core/MathHelper.h"
#include "core/SmallestEnclosingBall.h"

#include <QVector3D>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

// One candidate ball in double precision; bruteForceBall starts with an infinite radius to mean
// that no enclosing candidate has been found yet.
struct Ball
{
    Vec centre;
    double radius;
};

// Small vector helpers on Vec so the reference never goes through QVector3D or the library's float
// maths.
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec scaled(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Euclidean length of a - b, the square root of its dot product with itself.
double distance(const Vec& a, const Vec& b) { return std::sqrt(dot(sub(a, b), sub(a, b))); }

// Circumcentre of a triangle in its own plane.
std::optional<Vec> circumcentre(const Vec& a, const Vec& b, const Vec& c)
{
    // The centre is a + ((n × ab)|ac|² + (ac × n)|ab|²) / (2|n|²) with n = ab × ac; for a =
    // (0,0,0), b = (2,0,0), c = (0,2,0) this gives n = (0,0,4), offset (32,32,0)/32, centre
    // (1,1,0), the midpoint of the hypotenuse.
    const Vec ab = sub(b, a);
    const Vec ac = sub(c, a);
    const Vec normal = cross(ab, ac);
    const double normalSquared = dot(normal, normal);
    // A near-zero normal means the three points are collinear or coincide, so there is no single
    // circle; the pair midpoints still cover such sets.
    if (normalSquared < 1e-18)
        return std::nullopt;
    const Vec offset = scaled(add(scaled(cross(normal, ab), dot(ac, ac)), scaled(cross(ac, normal), dot(ab, ab))),
                              1.0 / (2.0 * normalSquared));
    return add(a, offset);
}

// Circumcentre of a tetrahedron by Cramer's rule on 2 (p_i - p_0) · c = |p_i|^2 - |p_0|^2.
std::optional<Vec> circumcentre(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3)
{
    // Equating |c - p0|² with |c - pi|² cancels |c|² and leaves these three linear equations, one
    // row per extra point.
    const Vec rows[3] = {scaled(sub(p1, p0), 2), scaled(sub(p2, p0), 2), scaled(sub(p3, p0), 2)};
    const double rhs[3] = {dot(p1, p1) - dot(p0, p0), dot(p2, p2) - dot(p0, p0), dot(p3, p3) - dot(p0, p0)};
    // The determinant of the rows is their scalar triple product; it is near zero when the four
    // points are coplanar or repeated, and those sets are covered by the triangle and pair
    // candidates.
    const double det = dot(rows[0], cross(rows[1], rows[2]));
    if (std::fabs(det) < 1e-12)
        return std::nullopt;
    Vec centre;
    // Cramer's rule: for each axis, that column is replaced by the right-hand side, and the ratio
    // of determinants is that coordinate of the centre.
    for (int axis = 0; axis < 3; ++axis) {
        Vec columns[3] = {rows[0], rows[1], rows[2]};
        for (int row = 0; row < 3; ++row)
            columns[row][axis] = rhs[row];
        centre[axis] = dot(columns[0], cross(columns[1], columns[2])) / det;
    }
    return centre;
}

// Tries the ball of every subset of 1 to 4 points whose centre is equidistant from all of its
// points: the point itself, pair midpoints, triangle circumcentres and tetrahedron circumcentres.
// It keeps the smallest ball that holds every point, in O(n^5) time, so it is fit only for small
// sets.
Ball bruteForceBall(const std::vector<Vec>& points)
{
    // With an empty list the result stays at the origin with an infinite radius; the tests never
    // pass one.
    Ball best{{0, 0, 0}, INFINITY};
    auto consider = [&](const std::optional<Vec>& centre, const Vec& onBoundary) {
        if (!centre)
            return;
        const double radius = distance(*centre, onBoundary);
        // Candidates that are not strictly smaller are dropped before the O(n) containment scan,
        // so among equal balls the first one found is kept.
        if (radius >= best.radius)
            return;
        // The relative and absolute slack lets boundary points that round to just outside still
        // count as inside; the absolute term matters for radius 0, when all points coincide.
        for (const Vec& point : points)
            if (distance(*centre, point) > radius * (1 + 1e-9) + 1e-9)
                return;
        best = {*centre, radius};
    };
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        // A single point as its own centre gives radius 0, which encloses the set only when every
        // point equals it.
        consider(points[i], points[i]);
        for (size_t j = i + 1; j < n; ++j) {
            consider(scaled(add(points[i], points[j]), 0.5), points[i]);
            for (size_t k = j + 1; k < n; ++k) {
                consider(circumcentre(points[i], points[j], points[k]), points[i]);
                for (size_t l = k + 1; l < n; ++l)
                    consider(circumcentre(points[i], points[j], points[k], points[l]), points[i]);
            }
        }
    }
    return best;
}

// Widens the float points to double, so the reference is computed more precisely than the float
// result it is compared with.
std::vector<Vec> asDoubles(const std::vector<QVector3D>& points)
{
    std::vector<Vec> converted;
    for (const QVector3D& point : points)
        converted.push_back({point.x(), point.y(), point.z()});
    return converted;
}

} // namespace

TEST(MathHelperBoundingSphere, HandComputedBalls)
{
    // With coordinates ±1/√3 every tetrahedron vertex has length √(3 · 1/3) = 1, and their
    // centroid is the origin.
    const float third = 1.0f / std::sqrt(3.0f);
    // Each row gives points with a known ball: for the obtuse triangle, the apex (0, 0.5) lies
    // within 2 of the midpoint of the long side, so the diameter ball of that side wins over the
    // larger circumcircle; in the cube, the inner point (1,1,1) does not change the corner ball of
    // radius √3.
    const struct {
        const char* name;
        std::vector<QVector3D> points;
        QVector3D centre;
        float radius;
    } cases[] = {
        {"one point", {{1, 2, 3}}, {1, 2, 3}, 0},
        {"the same point many times", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {1, 2, 3}, 0},
        {"two points", {{-1, 0, 0}, {3, 0, 0}}, {1, 0, 0}, 2},
        {"collinear points", {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {2.5f, 0, 0}, 2.5f},
        {"obtuse triangle: the long side decides", {{-2, 0, 0}, {2, 0, 0}, {0, 0.5f, 0}}, {0, 0, 0}, 2},
        {"equilateral triangle", {{1, 0, 0}, {-0.5f, std::sqrt(3.0f) / 2, 0}, {-0.5f, -std::sqrt(3.0f) / 2, 0}}, {0, 0, 0}, 1},
        {"regular tetrahedron", {{third, third, third}, {third, -third, -third}, {-third, third, -third}, {-third, -third, third}},
         {0, 0, 0}, 1},
        {"cube corners and its centre", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 2, 0}, {2, 0, 2}, {0, 2, 2}, {2, 2, 2}, {1, 1, 1}},
         {1, 1, 1}, std::sqrt(3.0f)},
        {"coplanar square", {{1, 1, 5}, {-1, 1, 5}, {-1, -1, 5}, {1, -1, 5}, {0, 0, 5}}, {0, 0, 5}, std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The -9 sentinels show a failure if the function leaves an output unwritten.
        QVector3D centre(-9, -9, -9);
        float radius = -9;
        MathHelper::computeBoundingSphere(c.points, &centre, &radius);
        EXPECT_NEAR(c.radius, radius, 1e-5f);
        EXPECT_NEAR(c.centre.x(), centre.x(), 1e-5f);
        EXPECT_NEAR(c.centre.y(), centre.y(), 1e-5f);
        EXPECT_NEAR(c.centre.z(), centre.z(), 1e-5f);
    }
}

// An empty list must leave both outputs exactly as the caller set them.
TEST(MathHelperBoundingSphere, EmptyListWritesNothing)
{
    QVector3D centre(-9, -9, -9);
    float radius = -9;
    MathHelper::computeBoundingSphere({}, &centre, &radius);
    EXPECT_EQ(QVector3D(-9, -9, -9), centre);
    EXPECT_EQ(-9.0f, radius);
}

// 500 random sets of 1 to 12 points; some flattened to a plane or a line, some with repeated points.
TEST(MathHelperBoundingSphere, EqualsBruteForceMinimalBallOnRandomSets)
{
    // The fixed seed makes the 500 sets reproducible, and SCOPED_TRACE names the failing set.
    std::mt19937 engine(2024);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int> sizes(1, 12);
    for (int set = 0; set < 500; ++set) {
        SCOPED_TRACE(set);
        const int count = sizes(engine);
        std::vector<QVector3D> points;
        for (int i = 0; i < count; ++i) {
            QVector3D point(coordinate(engine), coordinate(engine), coordinate(engine));
            // Set numbers ≡ 1 mod 5 put every point on the plane z = 0.25, ≡ 2 on a line through
            // the origin, and ≡ 3 copy earlier points: i = 3, 6 and 9 take points[1], points[3]
            // and points[4].
            if (set % 5 == 1)
                point.setZ(0.25f);
            if (set % 5 == 2)
                point = QVector3D(point.x(), 0.5f * point.x(), -point.x());
            if (set % 5 == 3 && i > 0 && i % 3 == 0)
                point = points[size_t(i) / 2];
            points.push_back(point);
        }
        const Ball reference = bruteForceBall(asDoubles(points));
        QVector3D centre;
        float radius = -1;
        MathHelper::computeBoundingSphere(points, &centre, &radius);
        // A tolerance of 1e-4 absorbs the float rounding of the library against the double
        // reference.
        EXPECT_NEAR(reference.radius, radius, 1e-4);
        EXPECT_NEAR(reference.centre[0], centre.x(), 1e-4);
        EXPECT_NEAR(reference.centre[1], centre.y(), 1e-4);
        EXPECT_NEAR(reference.centre[2], centre.z(), 1e-4);
    }
}

// Large sets cannot be brute-forced: the ball holds every point and no smaller ball about the
// same support does (at least two points lie on its boundary).
TEST(SmallestEnclosingBall, LargeSetIsEnclosedWithPointsOnTheBoundary)
{
    // 20000 points with standard deviation 10 are far beyond what the quartic brute force could
    // handle.
    std::mt19937 engine(7);
    std::normal_distribution<float> coordinate(0.0f, 10.0f);
    std::vector<QVector3D> points;
    for (int i = 0; i < 20000; ++i)
        points.emplace_back(coordinate(engine), coordinate(engine), coordinate(engine));
    const SmallestEnclosingBall ball(points);
    const double radius = std::sqrt(ball.squaredRadius());
    int onBoundary = 0;
    for (const QVector3D& point : points) {
        const double d = double((point - ball.centre()).length());
        EXPECT_LE(d, radius * (1 + 1e-6));
        // The boundary tolerance is ten times the containment slack, because distances go through
        // QVector3D floats.
        onBoundary += std::fabs(d - radius) < radius * 1e-5 ? 1 : 0;
    }
    EXPECT_GE(onBoundary, 2);
}
