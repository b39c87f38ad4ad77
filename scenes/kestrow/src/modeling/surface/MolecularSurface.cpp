// Molecular surface
//   - extraction: cubes in x, y, z order, normals, scale and offset
//   - one cube: corner flags, case vertices, faces
//   - normals from the occupancy around each vertex's edge
#include "modeling/surface/MolecularSurface.h"

#include "modeling/surface/BinaryVolume.h"
#include "modeling/surface/MeshFace.h"
#include "modeling/surface/SurfaceMesh.h"
#include "modeling/surface/SurfaceVertex.h"

#include <QDebug>
#include <cmath>

// A null volume leaves all three sizes at 0, so extract visits no cubes and returns an empty mesh.
MolecularSurface::MolecularSurface(BinaryVolume* volume, int smoothingPasses)
    : mesh(new SurfaceMesh)
    , volume(volume)
    , smoothingPasses(smoothingPasses)
{
    if (volume) {
        const QVector3D dimensions = volume->getDimensions();
        sizeX = int(dimensions.x());
        sizeY = int(dimensions.y());
        sizeZ = int(dimensions.z());
    }
}

MolecularSurface::~MolecularSurface()
{
    // After extract the pointer is null, so the mesh handed to the caller is never deleted here.
    delete mesh;
}

// ---------------------------------------------------------------------------------------------
// Extraction

SurfaceMesh* MolecularSurface::extract(float scale, QVector3D offset)
{
    // A second call returns a fresh empty mesh rather than null, so the result is non-null on both
    // paths.
    if (!mesh) {
        qWarning() << "Molecular surface: the mesh was already extracted";
        return new SurfaceMesh;
    }
    // Cubes are anchored at their lowest corner, so the last index on each axis is only ever a far
    // corner; an edge of 0 or 1 visits no cube.
    for (int x = 0; x < sizeX - 1; ++x) {
        for (int y = 0; y < sizeY - 1; ++y) {
            for (int z = 0; z < sizeZ - 1; ++z)
                processCube(x, y, z);
        }
    }
    // Normals come before scaling because occupancyNormal reads each vertex position in grid
    // units.
    computeNormals();
    if (smoothingPasses > 0)
        qDebug() << "Molecular surface: smoothing is not offered, the" << smoothingPasses
                 << "requested passes are skipped";
    scaleAndShift(scale, offset);

    // Handing the pointer over and clearing it both marks this object as extracted and keeps the
    // destructor off the caller's mesh.
    SurfaceMesh* result = mesh;
    mesh = nullptr;
    return result;
}

void MolecularSurface::scaleAndShift(float scale, QVector3D offset)
{
    for (SurfaceVertex* vertex : mesh->getVertices())
        vertex->setPosition(vertex->getPosition() * scale + offset);
}

// ---------------------------------------------------------------------------------------------
// One cube

void MolecularSurface::processCube(int x, int y, int z)
{
    // Flags are written at 4i + 2j + k, the layout that getCaseVertices reads.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            for (int k = 0; k < 2; ++k)
                corners[getCornerIndex(i, j, k)] = volume->getBit(x + i, y + j, z + k);
        }
    }
    const QVector<QVector3D> midpoints = tables.getCaseVertices(corners);
    // A case without triangles adds nothing to the mesh.
    if (midpoints.isEmpty())
        return;

    cubeIndices.clear();
    // Adding the cube origin turns cube coordinates into grid coordinates: midpoint (0.5, 0, 1) of
    // cube (3, 4, 5) lands at (3.5, 4, 6).
    const QVector3D cubeOrigin(x, y, z);
    for (const QVector3D& midpoint : midpoints) {
        // Each corner gets a new vertex whose index is the vertex count before it is added, so
        // vertices are never shared between triangles.
        cubeIndices.append(mesh->getVertices().size());
        mesh->addVertex(new SurfaceVertex(cubeOrigin + midpoint));
    }
    // Three consecutive indices make one face; the first + 2 < size test stops before a leftover
    // of one or two indices.
    for (int first = 0; first + 2 < cubeIndices.size(); first += 3)
        mesh->addFace(new MeshFace(cubeIndices[first], cubeIndices[first + 1], cubeIndices[first + 2]));
}

// ---------------------------------------------------------------------------------------------
// Normals

void MolecularSurface::computeNormals()
{
    // A zero occupancy difference normalises to the null vector, so such a vertex keeps a zero
    // normal.
    for (SurfaceVertex* vertex : mesh->getVertices())
        vertex->setNormal(occupancyNormal(vertex->getPosition()).normalized());
}

bool MolecularSurface::getOccupied(int x, int y, int z) const
{
    // Voxels outside the volume count as clear, which gives border voxels a defined difference.
    if (x < 0 || y < 0 || z < 0 || x >= sizeX || y >= sizeY || z >= sizeZ)
        return false;
    return volume->getBit(x, y, z);
}

int MolecularSurface::occupancyStep(bool a, bool b)
{
    // Gives +1 when only the lower-side voxel is set and -1 when only the higher one is, so the
    // sum points from set towards clear.
    if (a == b)
        return 0;
    return a ? 1 : -1;
}

// A vertex lies on the middle of a cube edge, so exactly one of its grid coordinates has a half. The
// normal is the central difference of the occupancy at both ends of that edge, counted twice along it.
QVector3D MolecularSurface::occupancyNormal(QVector3D gridPosition) const
{
    // Flooring gives the lower end of the edge: a midpoint at x = 3.5 lies on the edge from voxel
    // 3 to voxel 4.
    const int x = int(std::floor(gridPosition.x()));
    const int y = int(std::floor(gridPosition.y()));
    const int z = int(std::floor(gridPosition.z()));
    QVector3D normal;
    // A fractional x puts the vertex on an x edge; the difference across it is doubled to weigh as
    // much as the two side differences summed below.
    if (gridPosition.x() != float(x)) {
        normal.setX(2 * occupancyStep(getOccupied(x, y, z), getOccupied(x + 1, y, z)));
        for (int i = 0; i < 2; ++i) {
            // Side components are central differences taken at both edge ends: y - 1 set and y + 1
            // clear at each end adds 2 to y.
            normal[1] += occupancyStep(getOccupied(x + i, y - 1, z), getOccupied(x + i, y + 1, z));
            normal[2] += occupancyStep(getOccupied(x + i, y, z - 1), getOccupied(x + i, y, z + 1));
        }
    } else if (gridPosition.y() != float(y)) {
        normal.setY(2 * occupancyStep(getOccupied(x, y, z), getOccupied(x, y + 1, z)));
        for (int j = 0; j < 2; ++j) {
            normal[0] += occupancyStep(getOccupied(x - 1, y + j, z), getOccupied(x + 1, y + j, z));
            normal[2] += occupancyStep(getOccupied(x, y + j, z - 1), getOccupied(x, y + j, z + 1));
        }
    } else {
        // This branch assumes that the half lies in z without checking it.
        normal.setZ(2 * occupancyStep(getOccupied(x, y, z), getOccupied(x, y, z + 1)));
        for (int k = 0; k < 2; ++k) {
            normal[0] += occupancyStep(getOccupied(x - 1, y, z + k), getOccupied(x + 1, y, z + k));
            normal[1] += occupancyStep(getOccupied(x, y - 1, z + k), getOccupied(x, y + 1, z + k));
        }
    }
    // The normal is returned unnormalised; computeNormals normalises it.
    return normal;
}
