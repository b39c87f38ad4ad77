#pragma once

#include <QVector3D>

// One sphere of a fibre: a point of a sphere chain with its radius and colour.
class Sphere
{
public:
    // Marks a sphere that belongs to no fibre, or whose place along its fibre is unknown.
    static constexpr int noFiber = -1;

    Sphere() = default;
    Sphere(QVector3D position, double radius, QVector3D color);

    QVector3D position;
    double radius = 0.0;
    QVector3D color;
    int fiberId = noFiber;
    int indexInFiber = noFiber;
};
