#include "core/SmallestEnclosingBall.h"

// Sections:
//   - construction and results
//   - pivoting and move-to-front recursion
//   - the ball with every support point on its boundary

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int dimension = 3;
// A support set whose difference vectors are this close to linear dependence is treated as
// degenerate: its ball is not defined by all of its points, so one of them is not needed.
constexpr double degenerateRatio = 1e-12;

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> difference(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Solves the small system m·x = rhs by Gaussian elimination with partial pivoting.
template <int N>
bool solve(double (&m)[N][N], double (&rhs)[N], int size, double (&x)[N])
{
    for (int column = 0; column < size; ++column) {
        int pivot = column;
        for (int row = column + 1; row < size; ++row)
            if (std::fabs(m[row][column]) > std::fabs(m[pivot][column]))
                pivot = row;
        if (m[pivot][column] == 0.0)
            return false;
        std::swap(m[pivot], m[column]);
        std::swap(rhs[pivot], rhs[column]);
        for (int row = column + 1; row < size; ++row) {
            const double factor = m[row][column] / m[column][column];
            for (int k = column; k < size; ++k)
                m[row][k] -= factor * m[column][k];
            rhs[row] -= factor * rhs[column];
        }
    }
    for (int row = size - 1; row >= 0; --row) {
        double sum = rhs[row];
        for (int k = row + 1; k < size; ++k)
            sum -= m[row][k] * x[k];
        x[row] = sum / m[row][row];
    }
    return true;
}

} // namespace

SmallestEnclosingBall::SmallestEnclosingBall(const std::vector<QVector3D>& input)
{
    points.reserve(input.size());
    for (const QVector3D& point : input)
        points.push_back({double(point.x()), double(point.y()), double(point.z())});
    supportEnd = candidates.begin();
    if (!points.empty())
        pivotBall();
}

QVector3D SmallestEnclosingBall::centre() const
{
    return QVector3D(float(ballCentre[0]), float(ballCentre[1]), float(ballCentre[2]));
}

double SmallestEnclosingBall::squaredRadius() const
{
    return ballSquaredRadius;
}

// Repeatedly takes the point farthest outside the current ball as a pivot and recomputes the
// ball of the pivot and the previous support, until the ball stops growing.
void SmallestEnclosingBall::pivotBall()
{
    double previousSquaredRadius;
    do {
        previousSquaredRadius = ballSquaredRadius;
        int pivot = 0;
        double largestExcess = 0.0;
        for (int index = 0; index < int(points.size()); ++index) {
            const double e = excess(index);
            if (e > largestExcess) {
                largestExcess = e;
                pivot = index;
            }
        }
        if (largestExcess > 0.0 && std::find(candidates.begin(), supportEnd, pivot) == supportEnd) {
            if (pushSupport(pivot)) {
                moveToFrontBall(supportEnd);
                popSupport();
                pivotToFront(pivot);
            }
        }
    } while (previousSquaredRadius < ballSquaredRadius);
}

void SmallestEnclosingBall::moveToFrontBall(std::list<int>::iterator end)
{
    supportEnd = candidates.begin();
    if (int(support.size()) == dimension + 1)
        return;
    for (auto it = candidates.begin(); it != end;) {
        const auto current = it++;
        if (excess(*current) > 0.0 && pushSupport(*current)) {
            moveToFrontBall(current);
            popSupport();
            moveToFront(current);
        }
    }
}

void SmallestEnclosingBall::moveToFront(std::list<int>::iterator position)
{
    if (supportEnd == position)
        ++supportEnd;
    candidates.splice(candidates.begin(), candidates, position);
}

void SmallestEnclosingBall::pivotToFront(int index)
{
    candidates.push_front(index);
    if (std::distance(candidates.begin(), supportEnd) == dimension + 2)
        --supportEnd;
}

double SmallestEnclosingBall::excess(int index) const
{
    const Point offset = difference(points[size_t(index)], ballCentre);
    return dot(offset, offset) - ballSquaredRadius;
}

bool SmallestEnclosingBall::pushSupport(int index)
{
    support.push_back(index);
    if (ballThroughSupport())
        return true;
    support.pop_back();
    return false;
}

// Leaves the ball as it is: the recursion that pushed the point has already grown it.
void SmallestEnclosingBall::popSupport()
{
    support.pop_back();
}

// The smallest ball with every support point on its boundary: its centre lies in the affine hull
// of the support, c = s0 + sum lambda_i (s_i - s0), with 2 (s_i - s0)·(c - s0) = |s_i - s0|^2.
bool SmallestEnclosingBall::ballThroughSupport()
{
    const Point& origin = points[size_t(support.front())];
    const int size = int(support.size()) - 1;
    Point offsets[dimension];
    double gram[dimension][dimension] = {};
    double rhs[dimension] = {};
    double lambda[dimension] = {};
    for (int i = 0; i < size; ++i)
        offsets[i] = difference(points[size_t(support[size_t(i) + 1])], origin);

    // Gram-Schmidt residuals tell whether the offsets are (nearly) linearly dependent.
    Point orthogonal[dimension];
    for (int i = 0; i < size; ++i) {
        orthogonal[i] = offsets[i];
        for (int j = 0; j < i; ++j) {
            const double scale = dot(orthogonal[i], orthogonal[j]) / dot(orthogonal[j], orthogonal[j]);
            for (int a = 0; a < dimension; ++a)
                orthogonal[i][a] -= scale * orthogonal[j][a];
        }
        if (dot(orthogonal[i], orthogonal[i]) <= degenerateRatio * dot(offsets[i], offsets[i]))
            return false;
    }

    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j)
            gram[i][j] = 2.0 * dot(offsets[i], offsets[j]);
        rhs[i] = dot(offsets[i], offsets[i]);
    }
    if (!solve(gram, rhs, size, lambda))
        return false;

    Point centre = origin;
    for (int i = 0; i < size; ++i)
        for (int a = 0; a < dimension; ++a)
            centre[a] += lambda[i] * offsets[i][a];
    ballCentre = centre;
    ballSquaredRadius = 0.0;
    for (int index : support) {
        const Point offset = difference(points[size_t(index)], centre);
        ballSquaredRadius = std::max(ballSquaredRadius, dot(offset, offset));
    }
    return true;
}
