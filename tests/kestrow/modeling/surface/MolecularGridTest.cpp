// Occupancy of the molecular grid: atom balls, probe-filled crevices, separate regions, deep voxels,
// coincident seeds, and the input the grid refuses or clamps.
#include "modeling/surface/DistanceVoxel.h"
#include "modeling/surface/MolecularGrid.h"
#include "modeling/surface/MolecularSurface.h"
#include "modeling/surface/SurfaceMesh.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QVector>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

int edgeOf(MolecularGrid& grid)
{
    return int(grid.getVolume()->getDimensions().x());
}

// Calls visit(world position, set) for every voxel of the grid.
template<typename Visit>
void forEachVoxel(MolecularGrid& grid, Visit visit)
{
    const int n = edgeOf(grid);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z)
                visit(grid.gridToWorld(x, y, z), grid.getVolume()->getBit(x, y, z));
}

bool voxelNearestIsSet(MolecularGrid& grid, QVector3D world)
{
    const QVector3D grid3 = (world - grid.getMinimum()) / grid.getVoxelSize();
    return grid.getVolume()->getBit(int(std::lround(grid3.x())), int(std::lround(grid3.y())),
                                    int(std::lround(grid3.z())));
}

// Number of 6-connected regions of set voxels.
int countSetRegions(MolecularGrid& grid)
{
    const int n = edgeOf(grid);
    BinaryVolume* volume = grid.getVolume();
    QVector<bool> seen(n * n * n, false);
    int regions = 0;
    for (int start = 0; start < n * n * n; ++start) {
        const int sx = start / (n * n), sy = (start / n) % n, sz = start % n;
        if (seen[start] || !volume->getBit(sx, sy, sz))
            continue;
        ++regions;
        QVector<int> stack{start};
        seen[start] = true;
        while (!stack.isEmpty()) {
            const int index = stack.takeLast();
            const int x = index / (n * n), y = (index / n) % n, z = index % n;
            const int steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const auto& step : steps) {
                const int nx = x + step[0], ny = y + step[1], nz = z + step[2];
                if (nx < 0 || ny < 0 || nz < 0 || nx >= n || ny >= n || nz >= n)
                    continue;
                const int next = (nx * n + ny) * n + nz;
                if (!seen[next] && volume->getBit(nx, ny, nz)) {
                    seen[next] = true;
                    stack.append(next);
                }
            }
        }
    }
    return regions;
}

float nearestSurfaceDistance(const QList<QVector4D>& spheres, QVector3D point)
{
    float nearest = std::numeric_limits<float>::max();
    for (const QVector4D& sphere : spheres)
        nearest = std::min(nearest, (point - sphere.toVector3D()).length() - sphere.w());
    return nearest;
}

TEST(MolecularGridTest, OneAtomWithoutProbeFillsItsBallWithinOneVoxel)
{
    const QVector4D atom(1.3f, -0.7f, 2.1f, 2.0f);
    const int n = 41;
    MolecularGrid grid(n, 0.0f, {atom});

    const float edge = 2.0f * atom.w() * n / (n - 2);
    EXPECT_NEAR(edge, grid.getMaximum().x() - grid.getMinimum().x(), 1e-4f);
    EXPECT_NEAR(edge, grid.getMaximum().z() - grid.getMinimum().z(), 1e-4f);
    EXPECT_NEAR(0.0f, ((grid.getMinimum() + grid.getMaximum()) / 2 - atom.toVector3D()).length(), 1e-4f);
    EXPECT_NEAR(edge / (n - 1), grid.getVoxelSize(), 1e-6f);

    const float h = grid.getVoxelSize();
    int setCount = 0;
    forEachVoxel(grid, [&](QVector3D world, bool set) {
        const float distance = (world - atom.toVector3D()).length();
        if (distance < atom.w() - 1e-4f) {
            ASSERT_TRUE(set) << "inside the atom at " << distance;
        }
        if (set) {
            ASSERT_LT(distance, atom.w() + h + 1e-4f);
        }
        setCount += set;
    });
    EXPECT_GT(setCount, 0);
}

TEST(MolecularGridTest, ProbeFillsTheCreviceThatBareAtomsLeaveOpen)
{
    // Surfaces 0.6 apart: a probe of 1.5 cannot pass between them and the neck fills up to about
    // 0.6 off the axis; bare atoms leave the middle 0.3 away from either surface.
    const QList<QVector4D> atoms{{-1.3f, 0.0f, 0.0f, 1.0f}, {1.3f, 0.0f, 0.0f, 1.0f}};
    MolecularGrid bare(61, 0.0f, atoms);
    MolecularGrid probed(61, 1.5f, atoms);

    EXPECT_FALSE(voxelNearestIsSet(bare, QVector3D(0, 0, 0)));
    EXPECT_TRUE(voxelNearestIsSet(probed, QVector3D(0, 0, 0)));
    EXPECT_TRUE(voxelNearestIsSet(probed, QVector3D(0, 0.3f, 0)));
    // The outer sides shrink back to the atoms: 0.8 past the surface is clear again.
    EXPECT_FALSE(voxelNearestIsSet(probed, QVector3D(-3.1f, 0, 0)));
    EXPECT_FALSE(voxelNearestIsSet(probed, QVector3D(1.3f, 1.8f, 0)));
}

TEST(MolecularGridTest, ProbeShrinksTheGrownBallBackOnlyWhenPositive)
{
    // One pass would leave the ball grown by the whole probe (13 voxels and more here); the second
    // pass takes it back to the atom within a few voxels. Without a probe the ball is exact within one.
    const QVector4D atom(0.1f, -0.2f, 0.3f, 1.5f);
    const struct
    {
        float probeSize;
        float voxelsOutside;
    } cases[] = {{0.0f, 1.0f}, {2.0f, 3.5f}, {4.0f, 3.5f}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.probeSize);
        MolecularGrid grid(48, row.probeSize, {atom});
        const float h = grid.getVoxelSize();
        forEachVoxel(grid, [&](QVector3D world, bool set) {
            const float distance = (world - atom.toVector3D()).length();
            if (set) {
                ASSERT_LT(distance, atom.w() + row.voxelsOutside * h + 1e-4f);
            }
        });
    }
}

TEST(MolecularGridTest, OuterLayerStaysClearSoTheSurfaceCloses)
{
    // With an odd subdivision the atom centre sits on a voxel, and the growth's one-voxel overshoot
    // would reach the outer layer at the atom's extreme points.
    for (float probe : {0.0f, 0.7f}) {
        SCOPED_TRACE(probe);
        const int n = 41;
        MolecularGrid grid(n, probe, {{0, 0, 0, 2}});
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                for (int side : {0, n - 1}) {
                    ASSERT_FALSE(grid.getVolume()->getBit(side, a, b));
                    ASSERT_FALSE(grid.getVolume()->getBit(a, side, b));
                    ASSERT_FALSE(grid.getVolume()->getBit(a, b, side));
                }
            }
        }
    }
}

TEST(MolecularGridTest, SeparatedAtomsStaySeparate)
{
    // Grown by the largest probe the spheres are still 2 apart, about ten voxels.
    const QList<QVector4D> atoms{{0.0f, 0.0f, 0.0f, 1.0f}, {6.0f, 0.5f, 0.0f, 1.0f}};
    for (float probe : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(probe);
        MolecularGrid grid(50, probe, atoms);
        EXPECT_EQ(2, countSetRegions(grid));
    }
}

TEST(MolecularGridTest, VoxelsDeeperThanOneVoxelInsideAnAtomAreNeverCleared)
{
    for (float probe : {0.0f, 0.5f, 1.4f, 3.0f}) {
        for (const QVector4D& atom : {QVector4D(0, 0, 0, 1.5f), QVector4D(0.37f, -1.1f, 2.9f, 1.1f)}) {
            SCOPED_TRACE(::testing::Message() << "probe " << probe << " radius " << atom.w());
            MolecularGrid grid(40, probe, {atom});
            const float h = grid.getVoxelSize();
            forEachVoxel(grid, [&](QVector3D world, bool set) {
                if ((world - atom.toVector3D()).length() - atom.w() < -h) {
                    ASSERT_TRUE(set);
                }
            });
        }
    }
}

TEST(MolecularGridTest, DeepVoxelsWhereAtomsMeetAreNeverCleared)
{
    // Where atoms meet, the distances of the second pass are measured from the boundary voxel its
    // growth started from, not always the nearest one: it may bite a little over one voxel deep.
    const QList<QVector4D> atoms{
        {0.0f, 0.0f, 0.0f, 1.5f}, {2.4f, 0.0f, 0.0f, 1.2f}, {1.2f, 2.1f, 0.0f, 1.6f}, {1.2f, 0.7f, 2.0f, 1.4f}};
    for (float probe : {0.0f, 0.5f, 1.4f, 3.0f}) {
        SCOPED_TRACE(probe);
        MolecularGrid grid(40, probe, atoms);
        const float h = grid.getVoxelSize();
        int deepVoxels = 0;
        forEachVoxel(grid, [&](QVector3D world, bool set) {
            if (nearestSurfaceDistance(atoms, world) < -2 * h) {
                ++deepVoxels;
                ASSERT_TRUE(set);
            }
        });
        EXPECT_GT(deepVoxels, 100);
    }
}

TEST(MolecularGridTest, NoHollowOpensInsideTheAtoms)
{
    // A shell of small atoms around a large one: growth from the shell atoms reaches deep into the
    // large atom first, and must not wall off a pocket of it that the second pass would hollow out.
    const QList<QVector4D> atoms = [] {
        QList<QVector4D> shell{{0, 0, 0, 5}};
        const float golden = float(M_PI) * (3.0f - std::sqrt(5.0f));
        const int count = 200;
        for (int i = 0; i < count; ++i) {
            const float y = 1 - 2 * (i + 0.5f) / count;
            const float ring = std::sqrt(1 - y * y);
            shell.append(QVector4D(6 * ring * std::cos(golden * i), 6 * y, 6 * ring * std::sin(golden * i), 1.5f));
        }
        return shell;
    }();
    for (float probe : {0.0f, 0.6f}) {
        SCOPED_TRACE(probe);
        MolecularGrid grid(80, probe, atoms);
        const float h = grid.getVoxelSize();
        forEachVoxel(grid, [&](QVector3D world, bool set) {
            if (world.length() < atoms.first().w() - 2 * h) {
                ASSERT_TRUE(set) << ::testing::PrintToString(world);
            }
        });
    }
}

TEST(MolecularGridTest, SpheresOnOneVoxelBothSeedTheGrowth)
{
    // Whichever comes first, the larger sphere decides the ball.
    const QVector4D small(0.2f, 0.1f, 0.0f, 1.0f);
    const QVector4D large(0.2f, 0.1f, 0.0f, 2.0f);
    for (const QList<QVector4D>& atoms : {QList<QVector4D>{small, large}, QList<QVector4D>{large, small}}) {
        SCOPED_TRACE(atoms.first().w());
        MolecularGrid grid(40, 0.0f, atoms);
        const float h = grid.getVoxelSize();
        forEachVoxel(grid, [&](QVector3D world, bool set) {
            const float distance = (world - large.toVector3D()).length();
            if (distance < large.w() - 1e-4f) {
                ASSERT_TRUE(set);
            }
            if (set) {
                ASSERT_LT(distance, large.w() + h + 1e-4f);
            }
        });
    }
}

TEST(MolecularGridTest, RefusedInputLeavesAnEmptyGridAndMesh)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        int subdivision;
        QList<QVector4D> spheres;
        QStringList expectedLog;
    } cases[] = {
        {"subdivision 2", 2, {{0, 0, 0, 1}}, {"Molecular grid: subdivision 2 is below 3 - no grid is built"}},
        {"subdivision 0", 0, {{0, 0, 0, 1}}, {"Molecular grid: subdivision 0 is below 3 - no grid is built"}},
        {"negative subdivision", -7, {{0, 0, 0, 1}},
         {"Molecular grid: subdivision -7 is below 3 - no grid is built"}},
        {"no atoms", 20, {}, {"Molecular grid: no atom spheres, the grid stays empty"}},
        {"only broken atoms", 20, {{nan, 0, 0, 1}, {0, 0, 0, -1}},
         {"Molecular grid: skipped 2 atom spheres with a non-finite centre or radius or a negative radius",
          "Molecular grid: no atom spheres, the grid stays empty"}},
        {"a point atom", 20, {{1, 2, 3, 0}},
         {"Molecular grid: the atom spheres enclose no volume, the grid stays empty"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        MessageCapture capture;
        MolecularGrid grid(row.subdivision, 0.0f, row.spheres);
        EXPECT_EQ(row.expectedLog, capture.texts());
        EXPECT_EQ(QVector3D(0, 0, 0), grid.getVolume()->getDimensions());
        grid.expandRegion({new DistanceVoxel(1, 1, 1)}, true, nullptr);

        MolecularSurface surface(grid.getVolume(), 0);
        std::unique_ptr<SurfaceMesh> mesh(surface.extract(grid.getVoxelSize(), grid.getMinimum()));
        EXPECT_TRUE(mesh->getVertices().isEmpty());
        EXPECT_TRUE(mesh->getFaces().isEmpty());
    }
}

TEST(MolecularGridTest, BrokenAtomsAndProbeAreSkippedAndTheRestIsBuilt)
{
    const float infinity = std::numeric_limits<float>::infinity();
    MessageCapture capture;
    MolecularGrid grid(30, -1.0f, {{0, 0, 0, 1}, {infinity, 0, 0, 1}, {1, 0, 0, 1}});
    EXPECT_EQ(QStringList({"Molecular grid: skipped 1 atom spheres with a non-finite centre or radius or a "
                           "negative radius",
                           "Molecular grid: probe size -1 is not a length - using 0"}),
              capture.texts());
    EXPECT_EQ(QVector3D(30, 30, 30), grid.getVolume()->getDimensions());
    EXPECT_TRUE(voxelNearestIsSet(grid, QVector3D(0.5f, 0, 0)));
}

TEST(MolecularGridTest, HugeSubdivisionIsClampedAndStaysSparse)
{
    // Two small atoms far apart: the clamped cube is large, the occupied part a few voxels.
    MessageCapture capture;
    MolecularGrid grid(100000, 0.0f, {{0, 0, 0, 0.3f}, {100, 0, 0, 0.3f}});
    EXPECT_EQ(QStringList({"Molecular grid: subdivision 100000 is above 1024 - using 1024"}), capture.texts());
    const int n = MolecularGrid::maximumSubdivision;
    EXPECT_EQ(QVector3D(n, n, n), grid.getVolume()->getDimensions());
    EXPECT_TRUE(voxelNearestIsSet(grid, QVector3D(0, 0, 0)));
    EXPECT_TRUE(voxelNearestIsSet(grid, QVector3D(100, 0, 0)));
    EXPECT_FALSE(voxelNearestIsSet(grid, QVector3D(50, 0, 0)));
}

} // namespace
