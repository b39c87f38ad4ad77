#pragma once

#include <QVector3D>
#include <QVector4D>
#include <random>
#include <vector>

// Spheres (centre, radius) spread uniformly through a ball of the given radius around the origin.
inline std::vector<QVector4D> ballOfSpheres(int count, float ballRadius, float sphereRadius, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<QVector4D> spheres;
    while (int(spheres.size()) < count) {
        const QVector3D point(unit(random), unit(random), unit(random));
        if (point.lengthSquared() <= 1.0f)
            spheres.emplace_back(point * ballRadius, sphereRadius);
    }
    return spheres;
}
