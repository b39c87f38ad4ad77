/*
 * Fills a synthetic molecular data set. load registers two protein types, lays out two grids of
 * instances and then computes the bounding box. Both generateGrid overloads funnel into
 * appendGrid, which walks an nx by ny by nz lattice and skips any point inside an optional hole
 * box. Each kept point becomes one entry in each of the three instance arrays.
 */
#include "demos/TestLoader.h"

namespace {

const QString covidFolder = QStringLiteral("data/velquor/Covid/");

bool inside(const QVector3D& point, const QVector3D& low, const QVector3D& high)
{
    return point.x() >= low.x() && point.x() <= high.x() && point.y() >= low.y() && point.y() <= high.y()
        && point.z() >= low.z() && point.z() <= high.z();
}

} // namespace

TestLoader::TestLoader(Tavrin* core)
    : MolecularLoader(core)
{
}

void TestLoader::load()
{
    loadNewProteinType("ntd", "ntd", "ntd", covidFolder, false);
    loadNewProteinType("e", "e", "e", covidFolder, false);
    // Worked example: start is -0.25 and step is 0.1, so each axis gets -0.25, -0.15, -0.05, 0.05
    // and 0.15. Only ±0.05 fall inside the hole's ±0.125, so 8 of the 125 points are dropped,
    // leaving 117 instances of type 0.
    generateGrid(QVector3D(0, 0, 0), QVector3D(0.5f, 0.5f, 0.5f), QVector3D(0.25f, 0.25f, 0.25f), 5, 5, 5, 0);
    // Per axis this gives -0.125, about -0.042 and about 0.042, all inside the first grid's hole,
    // so 27 instances of type 1.
    generateGrid(QVector3D(0, 0, 0), QVector3D(0.25f, 0.25f, 0.25f), 3, 3, 3, 1);
    computeBoundingBox();
}

void TestLoader::generateGrid(QVector3D center, QVector3D size, QVector3D holeSize, int nx, int ny, int nz, int type)
{
    appendGrid(center, size, &holeSize, nx, ny, nz, type);
}

void TestLoader::generateGrid(QVector3D center, QVector3D size, int nx, int ny, int nz, int type)
{
    appendGrid(center, size, nullptr, nx, ny, nz, type);
}

// The grid starts at the lower corner and stops one step short of the upper one.
void TestLoader::appendGrid(QVector3D center, QVector3D size, const QVector3D* holeSize, int nx, int ny, int nz,
                            int type)
{
    const QVector3D start = center - size * 0.5f;
    // A count of zero runs no loop iteration and adds nothing.
    const QVector3D step(size.x() / float(nx), size.y() / float(ny), size.z() / float(nz));
    const QVector3D holeLow = holeSize ? center - *holeSize * 0.5f : QVector3D();
    const QVector3D holeHigh = holeSize ? center + *holeSize * 0.5f : QVector3D();
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            for (int k = 0; k < nz; ++k) {
                const QVector3D point(start.x() + float(i) * step.x(), start.y() + float(j) * step.y(),
                                      start.z() + float(k) * step.z());
                // The bounds test is inclusive, so a point lying exactly on the hole's face is
                // dropped too.
                if (holeSize && inside(point, holeLow, holeHigh))
                    continue;
                appendInstance(point, type);
            }
        }
    }
}

// Every instance is turned half about X.
void TestLoader::appendInstance(QVector3D position, int type)
{
    proteinInstancePositions.emplace_back(position, 0.0f);
    proteinInstanceRotations.emplace_back(0.0f, 1.0f, 0.0f, 0.0f);
    // The type is stored as a float in the first component; the other three stay zero.
    proteinInstanceInfos.emplace_back(float(type), 0.0f, 0.0f, 0.0f);
}
