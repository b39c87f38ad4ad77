#pragma once

#include "modeling/surface/BinaryVolume.h"
#include "modeling/surface/DistanceVoxel.h"
#include "modeling/surface/SphereCellIndex.h"
#include "modeling/surface/WaitingVoxelTable.h"

#include <QList>
#include <QVector3D>
#include <QVector4D>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// Occupancy volume of a molecule: an n x n x n voxel cube over atom spheres (centre in x, y, z, radius
// in w). With a probe size of 0 the set voxels are the union of the spheres; with a larger probe they
// form the solvent-excluded volume: the spheres are grown by the probe (first region growth) and the
// grown region is shrunk again by the probe from its outer boundary (second region growth). The outer
// layer of voxels always stays clear, so a surface extracted from the volume closes.
//
// Only the voxels waiting in a growth front and the boundary voxels between the two growths have a
// record, so memory beyond the one-bit-per-voxel volume follows the fronts and the boundary, not the
// cube.
class MolecularGrid
{
public:
    static constexpr int minimumSubdivision = 3;
    // Keeps the bit and voxel indices inside int and the volume at 128 MB.
    static constexpr int maximumSubdivision = 1024;

    MolecularGrid(int subdivision, float probeSize, QList<QVector4D> spheres);
    MolecularGrid(const MolecularGrid&) = delete;
    MolecularGrid& operator=(const MolecularGrid&) = delete;

    BinaryVolume* getVolume() { return &volume; }
    float getVoxelSize() const { return voxelSize; }
    QVector3D getMinimum() const { return minimum; }
    QVector3D getMaximum() const { return maximum; }
    QVector3D gridToWorld(int i, int j, int k) const;
    int getIndex(int x, int y, int z) const { return z + subdivision * (y + x * subdivision); }

    // One breadth-first region growth from the front. Takes ownership of the front's records; those
    // that are their own source (boundary records) stay alive, as later records measure from them.
    // A grid that refused its input has nothing to grow and only releases the records.
    void expandRegion(QList<DistanceVoxel*> front, bool fill, QList<DistanceVoxel*>* boundary);

private:
    static int acceptedSubdivision(int requested);
    static float acceptedProbeSize(float requested);
    void acceptSpheres(const QList<QVector4D>& requested);
    QList<DistanceVoxel*> seedFront();
    void handleRecord(DistanceVoxel& current, bool fill, std::deque<DistanceVoxel>& grown,
                      QList<DistanceVoxel*>* boundary);
    void growInto(const DistanceVoxel& from, int x, int y, int z, bool fill, std::deque<DistanceVoxel>& grown,
                  QList<DistanceVoxel*>* boundary);
    void markBoundary(int x, int y, int z, QList<DistanceVoxel*>* boundary);
    bool isOnBorder(int x, int y, int z) const;
    float distanceFrom(const DistanceVoxel& from, int x, int y, int z) const;
    void measureToNearestSphere(DistanceVoxel& voxel) const;
    static void inheritReference(DistanceVoxel& to, const DistanceVoxel& from);
    void releaseBoundaryRecords();

    int subdivision = 0;
    float probeSize = 0.0f;
    QVector3D minimum;
    QVector3D maximum;
    float voxelSize = 0.0f;
    // The records waiting in the front, by voxel.
    WaitingVoxelTable voxels;
    BinaryVolume volume;
    std::array<std::array<int16_t, 3>, 6> neighbourOffsets{
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

    // Records point into this list, which is never changed after construction.
    std::vector<QVector4D> spheres;
    std::unique_ptr<SphereCellIndex> sphereIndex;
    // Boundary records stay where they are while the second growth measures from them.
    std::deque<DistanceVoxel> boundaryRecords;
};
