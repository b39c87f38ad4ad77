// Marching cubes over bit volumes: empty and full volumes, single voxels, normals, counts, the
// mapping into scene units, and closed outward-facing surfaces of atom balls.
#include "modeling/surface/MeshFace.h"
#include "modeling/surface/MolecularGrid.h"
#include "modeling/surface/MolecularSurface.h"
#include "modeling/surface/SurfaceMesh.h"
#include "modeling/surface/SurfaceVertex.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QHash>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

using Occupancy = std::function<bool(int x, int y, int z)>;

// Builds an n-voxel cube by asking the predicate about each voxel and returns it by value.
BinaryVolume makeVolume(int n, const Occupancy& occupied)
{
    BinaryVolume volume(n);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z)
                volume.setBit(x, y, z, occupied(x, y, z));
    return volume;
}

// Extracts with zero smoothing passes. The caller owns the returned mesh, and the volume must stay
// alive for the call, because the surface is given its address.
std::unique_ptr<SurfaceMesh> extract(BinaryVolume& volume, float scale = 1.0f, QVector3D offset = {})
{
    MolecularSurface surface(&volume, 0);
    return std::unique_ptr<SurfaceMesh>(surface.extract(scale, offset));
}

TEST(MolecularSurfaceTest, EmptyAndFullVolumesGiveEmptyMeshes)
{
    // With all voxels equal, every cube is case 0 or case 255, and both of those rows are empty,
    // so no triangle is made.
    for (bool value : {false, true}) {
        SCOPED_TRACE(value);
        BinaryVolume volume = makeVolume(6, [value](int, int, int) { return value; });
        const auto mesh = extract(volume);
        EXPECT_TRUE(mesh->getVertices().isEmpty());
        EXPECT_TRUE(mesh->getFaces().isEmpty());
    }
}

TEST(MolecularSurfaceTest, OneVoxelGivesEightFacesWithNormalsAwayFromIt)
{
    // A lone voxel in the middle of a 5-cube is a corner of 8 cubes. Each of those cubes has one
    // set corner and gets one triangle, and vertices are not shared, so the mesh has 8 faces and
    // 24 vertices.
    BinaryVolume volume = makeVolume(5, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2; });
    const auto mesh = extract(volume);
    ASSERT_EQ(8, mesh->getFaces().size());
    ASSERT_EQ(24, mesh->getVertices().size());
    for (SurfaceVertex* vertex : mesh->getVertices()) {
        SCOPED_TRACE(::testing::PrintToString(vertex->getPosition()));
        // Each vertex is an edge midpoint half a voxel from the set voxel along one axis, so
        // doubling the offset gives a unit axis vector. The normal must equal it exactly, pointing
        // from the set voxel towards the clear one.
        const QVector3D away = (vertex->getPosition() - QVector3D(2, 2, 2)) * 2;
        EXPECT_NEAR(1.0f, away.length(), 1e-6f);
        EXPECT_TRUE(vertex->hasNormal());
        EXPECT_EQ(away, vertex->getNormal());
    }
}

TEST(MolecularSurfaceTest, NormalsFollowTheOccupancyAroundTheEdge)
{
    // Each row gives an occupancy, the position of one vertex on an edge between a set and a clear
    // voxel, and the normal expected there.
    const struct
    {
        const char* name;
        Occupancy occupied;
        QVector3D vertex;
        QVector3D expected;
    } cases[] = {
        {"set at x, clear at x + 1", [](int x, int y, int z) { return x == 2 && y == 2 && z == 2; },
         {2.5f, 2, 2}, {1, 0, 0}},
        // The staircase x + y <= 4: along x the edge counts twice, the y differences once per end.
        {"staircase", [](int x, int y, int z) { return x + y <= 4 && z >= 1 && z <= 4; }, {2.5f, 2, 2},
         QVector3D(1, 1, 0).normalized()},
        {"slab under y = 3", [](int, int y, int) { return y <= 2; }, {3, 2.5f, 3}, {0, 1, 0}},
        {"clear hole in a block", [](int x, int y, int z) { return !(x == 3 && y == 3 && z == 3); },
         {3, 3, 2.5f}, {0, 0, 1}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        BinaryVolume volume = makeVolume(7, row.occupied);
        const auto mesh = extract(volume);
        int matches = 0;
        for (SurfaceVertex* vertex : mesh->getVertices()) {
            // Several faces can produce a vertex at the same position, and every one of them must
            // carry the expected normal.
            if (vertex->getPosition() != row.vertex)
                continue;
            ++matches;
            EXPECT_NEAR(0.0f, (vertex->getNormal() - row.expected).length(), 1e-6f);
        }
        // Guards against a pass with no checks, which would happen if no vertex landed at the
        // chosen position.
        EXPECT_GT(matches, 0);
    }
}

// Random volumes with a clear border: three vertices per face, and the triangles, joined at equal
// positions, close up with every edge met once in each direction.
TEST(MolecularSurfaceTest, RandomVolumesGiveClosedConsistentlyWoundMeshes)
{
    // A default-seeded engine draws the same volumes on every run, so a failure can be repeated.
    std::mt19937 engine;
    for (double density : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        SCOPED_TRACE(density);
        std::bernoulli_distribution draw(density);
        const int n = 9;
        BinaryVolume volume = makeVolume(n, [&](int x, int y, int z) {
            // Keeping the border layer clear means no set voxel touches the volume's outside, so
            // the surface has nowhere to stay open.
            const bool inner = x > 0 && y > 0 && z > 0 && x < n - 1 && y < n - 1 && z < n - 1;
            return inner && draw(engine);
        });
        const auto mesh = extract(volume);
        const QList<SurfaceVertex*> vertices = mesh->getVertices();
        const QList<MeshFace*> faces = mesh->getFaces();
        ASSERT_FALSE(faces.isEmpty());
        // Vertices are not shared: each face brings its own three.
        EXPECT_EQ(3 * faces.size(), vertices.size());

        // With scale 1 and no offset, positions are multiples of 0.5 below 9, so doubled
        // coordinates are integers under 18. Packing them in base 64 gives each position its own
        // key.
        auto key = [&](int index) {
            const QVector3D doubled = vertices[index]->getPosition() * 2;
            return (int(doubled.x()) * 64 + int(doubled.y())) * 64 + int(doubled.z());
        };
        QHash<QPair<int, int>, int> directedEdges;
        for (MeshFace* face : faces)
            for (int corner = 0; corner < 3; ++corner)
                ++directedEdges[{key(face->getVertexIndex(corner)), key(face->getVertexIndex((corner + 1) % 3))}];
        // Each directed edge must occur exactly once, and its reverse must occur exactly once too.
        // So every edge is shared by exactly two faces that run it in opposite directions, which
        // makes the surface closed and consistently wound.
        for (auto edge = directedEdges.cbegin(); edge != directedEdges.cend(); ++edge) {
            ASSERT_EQ(1, edge.value());
            ASSERT_EQ(1, directedEdges.value({edge.key().second, edge.key().first}));
        }
    }
}

TEST(MolecularSurfaceTest, ScaleAndOffsetMapGridUnitsToTheScene)
{
    BinaryVolume volume = makeVolume(5, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2; });
    const float h = 0.25f;
    const QVector3D m(10, -20, 30);
    const auto inGrid = extract(volume);
    const auto inScene = extract(volume, h, m);
    ASSERT_EQ(inGrid->getVertices().size(), inScene->getVertices().size());
    bool found = false;
    for (int index = 0; index < inGrid->getVertices().size(); ++index) {
        const QVector3D grid = inGrid->getVertices()[index]->getPosition();
        const QVector3D scene = inScene->getVertices()[index]->getPosition();
        // Exact equality holds because h is a power of two and grid coordinates are halves, so the
        // products and sums are exact in float.
        EXPECT_EQ(m + grid * h, scene);
        // Scale and offset move positions only; normals stay the same.
        EXPECT_EQ(inGrid->getVertices()[index]->getNormal(), inScene->getVertices()[index]->getNormal());
        if (grid == QVector3D(2.5f, 2, 2)) {
            found = true;
            // For the vertex (2.5, 2, 2) this is (10.625, -19.5, 30.5).
            EXPECT_EQ(m + QVector3D(2.5f * h, 2 * h, 2 * h), scene);
        }
    }
    EXPECT_TRUE(found);
}

TEST(MolecularSurfaceTest, SmoothingIsNotOfferedAndASecondExtractionGivesNothing)
{
    BinaryVolume volume = makeVolume(5, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2; });
    MessageCapture capture;
    // Two smoothing passes are requested; the expected log shows they are skipped, so the
    // positions must match an unsmoothed extraction.
    MolecularSurface surface(&volume, 2);
    const std::unique_ptr<SurfaceMesh> mesh(surface.extract(1.0f, QVector3D()));
    const auto unsmoothed = extract(volume);
    ASSERT_EQ(unsmoothed->getVertices().size(), mesh->getVertices().size());
    for (int index = 0; index < mesh->getVertices().size(); ++index)
        EXPECT_EQ(unsmoothed->getVertices()[index]->getPosition(), mesh->getVertices()[index]->getPosition());
    // The surface extracts only once. A second call on the same object returns an empty mesh and
    // logs a message.
    const std::unique_ptr<SurfaceMesh> again(surface.extract(1.0f, QVector3D()));
    EXPECT_TRUE(again->getVertices().isEmpty());
    EXPECT_EQ(QStringList({"Molecular surface: smoothing is not offered, the 2 requested passes are skipped",
                           "Molecular surface: the mesh was already extracted"}),
              capture.texts());
}

// A radius-5 atom at the origin inside a shell of radius-1.5 atoms whose centres lie at distance
// 6, so each shell atom overlaps the centre atom (5 + 1.5 > 6).
QList<QVector4D> ballOfAtoms()
{
    // A large atom under a shell of 400 small ones.
    QList<QVector4D> atoms{{0, 0, 0, 5}};
    // The golden angle in radians, about 2.4. Turning by it between successive points, while y
    // steps evenly, spreads the points roughly uniformly over the sphere.
    const float golden = float(M_PI) * (3.0f - std::sqrt(5.0f));
    const int count = 400;
    for (int i = 0; i < count; ++i) {
        // The half-step offset keeps y strictly inside (-1, 1): i = 0 gives 0.9975, so ring is
        // never zero.
        const float y = 1 - 2 * (i + 0.5f) / count;
        const float ring = std::sqrt(1 - y * y);
        atoms.append(QVector4D(6 * ring * std::cos(golden * i), 6 * y, 6 * ring * std::sin(golden * i), 1.5f));
    }
    return atoms;
}

// Joined at equal positions, the triangles must close up with every edge met once in each direction.
void expectClosedAndConsistentlyWound(const SurfaceMesh& mesh, const MolecularGrid& grid)
{
    const QList<SurfaceVertex*> vertices = mesh.getVertices();
    auto key = [&](int index) {
        // Maps scene positions back to grid half-steps. lround absorbs the float error left by
        // scale and offset.
        const QVector3D doubled = (vertices[index]->getPosition() - grid.getMinimum()) / grid.getVoxelSize() * 2;
        // Doubled coordinates stay below 2 x 1024 = 2048 for subdivisions up to 1024, so base 4096
        // keeps keys distinct, and qint64 keeps the product from overflowing.
        return (qint64(std::lround(doubled.x())) * 4096 + std::lround(doubled.y())) * 4096 + std::lround(doubled.z());
    };
    QHash<QPair<qint64, qint64>, int> directedEdges;
    for (MeshFace* face : mesh.getFaces()) {
        for (int corner = 0; corner < 3; ++corner)
            ++directedEdges[{key(face->getVertexIndex(corner)), key(face->getVertexIndex((corner + 1) % 3))}];
    }
    for (auto edge = directedEdges.cbegin(); edge != directedEdges.cend(); ++edge) {
        ASSERT_EQ(1, edge.value());
        ASSERT_EQ(1, directedEdges.value({edge.key().second, edge.key().first}));
    }
}

TEST(MolecularSurfaceTest, BallOfAtomsGivesAClosedSurfaceFacingOutwards)
{
    const QList<QVector4D> atoms = ballOfAtoms();
    // Several subdivisions change where the voxel boundaries fall against the spheres.
    for (int subdivision : {40, 60, 80}) {
        SCOPED_TRACE(subdivision);
        MolecularGrid grid(subdivision, 0.0f, atoms);
        MolecularSurface surface(grid.getVolume(), 0);
        const std::unique_ptr<SurfaceMesh> mesh(surface.extract(grid.getVoxelSize(), grid.getMinimum()));
        ASSERT_GT(mesh->getFaces().size(), 1000);
        EXPECT_EQ(3 * mesh->getFaces().size(), mesh->getVertices().size());
        for (SurfaceVertex* vertex : mesh->getVertices()) {
            // The ball is centred at the origin, so an outward normal has a positive dot product
            // with its vertex position.
            ASSERT_GT(QVector3D::dotProduct(vertex->getNormal(), vertex->getPosition()), 0.0f)
                << ::testing::PrintToString(vertex->getPosition());
        }
        expectClosedAndConsistentlyWound(*mesh, grid);
    }
}

TEST(MolecularSurfaceTest, BallOfAtomsWithProbeGivesAClosedSurfaceFacingOutwards)
{
    // The second pass measures from the boundary voxel its growth started from, not always the
    // nearest, and leaves bumps of up to three voxels: a few normals on their flanks may tip over.
    const QList<QVector4D> atoms = ballOfAtoms();
    for (float probe : {0.6f, 1.4f}) {
        SCOPED_TRACE(probe);
        MolecularGrid grid(60, probe, atoms);
        MolecularSurface surface(grid.getVolume(), 0);
        const std::unique_ptr<SurfaceMesh> mesh(surface.extract(grid.getVoxelSize(), grid.getMinimum()));
        const QList<SurfaceVertex*> vertices = mesh->getVertices();
        ASSERT_GT(vertices.size(), 1000);
        int outwards = 0;
        for (SurfaceVertex* vertex : vertices)
            outwards += QVector3D::dotProduct(vertex->getNormal(), vertex->getPosition()) > 0.0f;
        // Tolerates the flank normals the comment above allows: at least 99 percent must face
        // outwards, and closure is still required in full.
        EXPECT_GE(outwards, 0.99 * vertices.size());
        expectClosedAndConsistentlyWound(*mesh, grid);
    }
}

} // namespace
