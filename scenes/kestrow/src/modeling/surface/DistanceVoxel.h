#pragma once

#include <QVector4D>
#include <cstdint>

// A voxel waiting in, or produced by, the region growth of the molecular grid. Its distance is
// measured either to the surface of an atom sphere or, in grid steps, from a boundary voxel.
class DistanceVoxel
{
public:
    DistanceVoxel(int16_t x, int16_t y, int16_t z) : x(x), y(y), z(z) {}

    void setNearestSphere(const QVector4D* sphere) { nearestSphere = sphere; }
    const QVector4D* getNearestSphere() const { return nearestSphere; }
    void setSource(DistanceVoxel* voxel) { source = voxel; }
    DistanceVoxel* getSource() const { return source; }
    void setDistance(float value) { distance = value; }
    float getDistance() const { return distance; }

    int16_t x;
    int16_t y;
    int16_t z;

private:
    const QVector4D* nearestSphere = nullptr;
    DistanceVoxel* source = nullptr;
    float distance = 0.0f;
};
