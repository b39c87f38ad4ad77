// Molecular grid
//   - construction: accepted input, bounds, seeding, the two region growths
//   - region growth: front handling, growth into neighbours, boundary voxels, distances, nearest spheres
//   - grid geometry
#include "modeling/surface/MolecularGrid.h"

#include "modeling/surface/DistanceVoxel.h"
#include "modeling/surface/GridBounds.h"

#include <QDebug>
#include <QtGlobal>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Construction

MolecularGrid::MolecularGrid(int requestedSubdivision, float requestedProbeSize, QList<QVector4D> atomSpheres)
    : volume(0)
{
    acceptSpheres(atomSpheres);
    const int accepted = acceptedSubdivision(requestedSubdivision);
    if (accepted == 0)
        return;
    if (spheres.empty()) {
        qWarning() << "Molecular grid: no atom spheres, the grid stays empty";
        return;
    }

    const float probe = acceptedProbeSize(requestedProbeSize);
    const float padding = float(accepted) / float(accepted - 2);
    const GridBounds bounds(QList<QVector4D>(spheres.begin(), spheres.end()), probe, padding);
    if (!(bounds.getMaximum().x() > bounds.getMinimum().x())) {
        qWarning() << "Molecular grid: the atom spheres enclose no volume, the grid stays empty";
        return;
    }

    subdivision = accepted;
    probeSize = probe;
    minimum = bounds.getMinimum();
    maximum = bounds.getMaximum();
    voxelSize = (maximum.x() - minimum.x()) / float(accepted - 1);
    volume = BinaryVolume(accepted);
    voxels = WaitingVoxelTable(accepted);
    sphereIndex = std::make_unique<SphereCellIndex>(spheres, probeSize);

    // Without a probe there is no second pass, and no use for the boundary voxels.
    const bool shrink = probeSize > 0.0f;
    QList<DistanceVoxel*> boundary;
    expandRegion(seedFront(), true, shrink ? &boundary : nullptr);
    if (shrink)
        expandRegion(boundary, false, nullptr);
    releaseBoundaryRecords();
}

int MolecularGrid::acceptedSubdivision(int requested)
{
    if (requested < minimumSubdivision) {
        qWarning() << "Molecular grid: subdivision" << requested << "is below" << minimumSubdivision
                   << "- no grid is built";
        return 0;
    }
    if (requested > maximumSubdivision) {
        qWarning() << "Molecular grid: subdivision" << requested << "is above" << maximumSubdivision
                   << "- using" << maximumSubdivision;
        return maximumSubdivision;
    }
    return requested;
}

float MolecularGrid::acceptedProbeSize(float requested)
{
    if (std::isfinite(requested) && requested >= 0.0f)
        return requested;
    qWarning() << "Molecular grid: probe size" << requested << "is not a length - using 0";
    return 0.0f;
}

void MolecularGrid::acceptSpheres(const QList<QVector4D>& requested)
{
    int skipped = 0;
    spheres.reserve(size_t(requested.size()));
    for (const QVector4D& sphere : requested) {
        const bool finite = std::isfinite(sphere.x()) && std::isfinite(sphere.y()) && std::isfinite(sphere.z())
                            && std::isfinite(sphere.w());
        if (finite && sphere.w() >= 0.0f)
            spheres.push_back(sphere);
        else
            ++skipped;
    }
    if (skipped > 0)
        qWarning() << "Molecular grid: skipped" << skipped << "atom spheres with a non-finite centre or radius"
                   << "or a negative radius";
}

// Every sphere seeds the growth at the voxel nearest its centre, at the distance -radius from its
// surface. Spheres on the same voxel all seed; the table keeps the later record.
QList<DistanceVoxel*> MolecularGrid::seedFront()
{
    QList<DistanceVoxel*> front;
    const int last = subdivision - 1;
    for (const QVector4D& sphere : spheres) {
        int16_t coordinates[3];
        for (int axis = 0; axis < 3; ++axis) {
            const float position = (sphere[axis] - minimum[axis]) * float(last) / (maximum[axis] - minimum[axis]);
            coordinates[axis] = int16_t(qBound(0L, std::lround(position), long(last)));
        }
        auto* seed = new DistanceVoxel(coordinates[0], coordinates[1], coordinates[2]);
        seed->setNearestSphere(&sphere);
        seed->setDistance(-sphere.w());
        volume.setBit(seed->x, seed->y, seed->z, true);
        voxels.insert(seed->x, seed->y, seed->z, seed);
        front.append(seed);
    }
    return front;
}

void MolecularGrid::releaseBoundaryRecords()
{
    std::deque<DistanceVoxel>().swap(boundaryRecords);
}

// ---------------------------------------------------------------------------------------------
// Region growth

// The records grown here queue behind the given front in a deque that holds them by value: they are
// made and released in queue order, so they sit together in memory and need no allocation each.
void MolecularGrid::expandRegion(QList<DistanceVoxel*> front, bool fill, QList<DistanceVoxel*>* boundary)
{
    std::deque<DistanceVoxel> grown;
    for (DistanceVoxel* record : qAsConst(front)) {
        if (subdivision > 0)
            handleRecord(*record, fill, grown, boundary);
        if (record->getSource() != record)
            delete record;
    }
    while (!grown.empty()) {
        handleRecord(grown.front(), fill, grown, boundary);
        grown.pop_front();
    }
}

void MolecularGrid::handleRecord(DistanceVoxel& current, bool fill, std::deque<DistanceVoxel>& grown,
                                 QList<DistanceVoxel*>* boundary)
{
    if (volume.getBit(current.x, current.y, current.z) != fill) {
        if (voxels.value(current.x, current.y, current.z) == &current)
            voxels.remove(current.x, current.y, current.z);
        return;
    }
    voxels.remove(current.x, current.y, current.z);
    measureToNearestSphere(current);
    const int last = subdivision - 1;
    for (const auto& offset : neighbourOffsets) {
        const int x = current.x + offset[0];
        const int y = current.y + offset[1];
        const int z = current.z + offset[2];
        if (x < 0 || y < 0 || z < 0 || x > last || y > last || z > last)
            continue;
        growInto(current, x, y, z, fill, grown, boundary);
    }
}

void MolecularGrid::growInto(const DistanceVoxel& from, int x, int y, int z, bool fill,
                             std::deque<DistanceVoxel>& grown, QList<DistanceVoxel*>* boundary)
{
    if (volume.getBit(x, y, z) != fill) {
        // The outer layer of the cube stands for the outside and is never filled: the growth may
        // overshoot the atoms by a voxel, which would otherwise reach it and leave the mesh open there.
        if (from.getDistance() >= probeSize || (fill && isOnBorder(x, y, z))) {
            markBoundary(x, y, z, boundary);
            return;
        }
        volume.setBit(x, y, z, fill);
        DistanceVoxel& record = grown.emplace_back(int16_t(x), int16_t(y), int16_t(z));
        record.setDistance(distanceFrom(from, x, y, z));
        inheritReference(record, from);
        voxels.insert(x, y, z, &record);
        return;
    }

    // A record still waiting here may be nearer to this one's surface than to its own.
    DistanceVoxel* waiting = voxels.value(x, y, z);
    const float relaxed = from.getDistance() + voxelSize;
    if (waiting && waiting->getDistance() > relaxed) {
        waiting->setDistance(relaxed);
        inheritReference(*waiting, from);
    }
}

// The voxel stays as it is and may be reached again from another neighbour; each visit adds a
// record that measures from itself.
void MolecularGrid::markBoundary(int x, int y, int z, QList<DistanceVoxel*>* boundary)
{
    voxels.remove(x, y, z);
    if (!boundary)
        return;
    DistanceVoxel& record = boundaryRecords.emplace_back(int16_t(x), int16_t(y), int16_t(z));
    record.setSource(&record);
    boundary->append(&record);
}

bool MolecularGrid::isOnBorder(int x, int y, int z) const
{
    const int last = subdivision - 1;
    return x == 0 || y == 0 || z == 0 || x == last || y == last || z == last;
}

float MolecularGrid::distanceFrom(const DistanceVoxel& from, int x, int y, int z) const
{
    if (const QVector4D* sphere = from.getNearestSphere())
        return (gridToWorld(x, y, z) - sphere->toVector3D()).length() - sphere->w();
    if (const DistanceVoxel* source = from.getSource())
        return QVector3D(x - source->x, y - source->y, z - source->z).length() * voxelSize;
    return 0.0f;
}

// A voxel is measured to the sphere whose growth reached it first, which need not be the nearest one.
// Before such a voxel stops the growth, the nearest sphere is asked: otherwise voxels set from one
// atom can wall off part of another, whose growth never gets there, and the second pass then
// hollows out that part from the walled-off voxels.
void MolecularGrid::measureToNearestSphere(DistanceVoxel& voxel) const
{
    if (!voxel.getNearestSphere() || voxel.getDistance() < probeSize)
        return;
    float distance = 0.0f;
    if (const QVector4D* nearest = sphereIndex->nearestWithinReach(gridToWorld(voxel.x, voxel.y, voxel.z), &distance)) {
        voxel.setNearestSphere(nearest);
        voxel.setDistance(distance);
    }
}

void MolecularGrid::inheritReference(DistanceVoxel& to, const DistanceVoxel& from)
{
    if (from.getNearestSphere())
        to.setNearestSphere(from.getNearestSphere());
    else
        to.setSource(from.getSource());
}

// ---------------------------------------------------------------------------------------------
// Grid geometry

QVector3D MolecularGrid::gridToWorld(int i, int j, int k) const
{
    if (subdivision < 2)
        return minimum;
    const float last = float(subdivision - 1);
    const QVector3D extent = maximum - minimum;
    return QVector3D(minimum.x() + float(i) / last * extent.x(), minimum.y() + float(j) / last * extent.y(),
                     minimum.z() + float(k) / last * extent.z());
}
