#pragma once

#include <QBitArray>
#include <QVector3D>

// Occupancy of a cubic voxel grid, one bit per voxel. Voxel (x, y, z) is bit x * dy * dz + y * dz + z.
class BinaryVolume
{
public:
    explicit BinaryVolume(int n);

    bool getBit(int x, int y, int z) const { return bits.testBit(bitIndex(x, y, z)); }
    void setBit(int x, int y, int z, bool value) { bits.setBit(bitIndex(x, y, z), value); }
    QVector3D getDimensions() const;

private:
    int bitIndex(int x, int y, int z) const { return (x * sizeY + y) * sizeZ + z; }

    QBitArray bits;
    int sizeX = 0;
    int sizeY = 0;
    int sizeZ = 0;
};
