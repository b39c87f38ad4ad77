#pragma once

// Exact smallest enclosing ball of a set of points in 3D (Welzl's move-to-front algorithm with
// pivoting, as in Gärtner's Miniball), computed in double precision.

#include <QVector3D>
#include <array>
#include <list>
#include <vector>

class SmallestEnclosingBall
{
public:
    explicit SmallestEnclosingBall(const std::vector<QVector3D>& points);

    // Both are meaningless for an empty point set (squared radius -1).
    QVector3D centre() const;
    double squaredRadius() const;

private:
    using Point = std::array<double, 3>;

    void pivotBall();
    void moveToFrontBall(std::list<int>::iterator end);
    void moveToFront(std::list<int>::iterator position);
    void pivotToFront(int index);
    double excess(int index) const;
    bool pushSupport(int index);
    void popSupport();
    bool ballThroughSupport();

    std::vector<Point> points;
    // Candidates for the support set; [begin, supportEnd) supports the current ball.
    std::list<int> candidates;
    std::list<int>::iterator supportEnd;
    std::vector<int> support;
    Point ballCentre{0.0, 0.0, 0.0};
    double ballSquaredRadius = -1.0;
};
