#pragma once

#include "modeling/surface/MarchingCubesTables.h"

#include <QList>
#include <QVector3D>

class BinaryVolume;
class SurfaceMesh;

// Marching cubes over a binary volume. Triangle corners sit on the midpoints of the cube edges that
// separate set from clear voxels (a bit volume has nothing to interpolate); every triangle has its
// own three vertices, and each vertex gets a normal from the occupancy around its edge, pointing from
// set towards clear voxels.
class MolecularSurface
{
public:
    // The volume is not owned and must outlive the extraction. Smoothing is not offered: a pass count
    // above 0 is logged and the mesh is left as extracted.
    MolecularSurface(BinaryVolume* volume, int smoothingPasses);
    ~MolecularSurface();
    MolecularSurface(const MolecularSurface&) = delete;
    MolecularSurface& operator=(const MolecularSurface&) = delete;

    // Builds the mesh in grid units, then maps every vertex to position * scale + offset. The caller
    // owns the result; a surface object extracts once.
    SurfaceMesh* extract(float scale, QVector3D offset);

    void processCube(int x, int y, int z);
    void computeNormals();
    bool getOccupied(int x, int y, int z) const;
    static int occupancyStep(bool a, bool b);
    static int getCornerIndex(int i, int j, int k) { return MarchingCubesTables::cornerIndex(i, j, k); }

private:
    QVector3D occupancyNormal(QVector3D gridPosition) const;
    void scaleAndShift(float scale, QVector3D offset);

    SurfaceMesh* mesh;
    BinaryVolume* volume;
    int smoothingPasses;
    bool corners[8] = {};
    QList<int> cubeIndices;
    MarchingCubesTables tables;
    int sizeX = 0;
    int sizeY = 0;
    int sizeZ = 0;
};
